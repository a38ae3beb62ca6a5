// The side panels' headless work on full-size data, each beside the plain pass it cannot beat:
//  - the texture picker's list over 8192 described tiles, beside a bare substring scan of the same
//    descriptions;
//  - the minimap of a full 256 x 256 x 8 map, beside one pass that reads every cell's lid word;
//  - the status bar texts of one frame (the cache probe remembered), beside the 24 file probes a frame
//    would make without it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../blockwright/tests/core/support/render_fixtures.h"
#include "Editor_statusbar.h"
#include "Editor_texpicker.h"
#include "Editor_view.h"
#include "Map_minimap.h"
#include "temp_folder.h"

namespace {

// Every tile described with a few words; every 16th holds "brick" in some case.
const TPlexburyCubeMap& DescribedMap()
{
    static const std::unique_ptr<TPlexburyCubeMap> map = [] {
        auto m = std::make_unique<TPlexburyCubeMap>();
        for (int32_t t = 0; t < 8192; ++t)
            m->TileInfo[size_t(t)].Description =
                std::u16string(t % 16 == 0 ? u"old Red BRICK wall\r\n" : u"plain concrete\r\n") + u"tile number";
        return m;
    }();
    return *map;
}

void BM_Picker_createfilteredlist(benchmark::State& state)
{
    const TPlexburyCubeMap& map = DescribedMap();
    size_t n = 0;
    for (auto _ : state) n = createfilteredlist(map, u"brick", 8191, 100).FilterTileList.size();
    state.counters["listed"] = double(n);
}

void BM_Picker_Baseline_SubstringScan(benchmark::State& state)
{
    const TPlexburyCubeMap& map = DescribedMap();
    size_t n = 0;
    for (auto _ : state) {
        n = 0;
        for (int32_t t = 0; t < 8192; ++t) n += map.TileInfo[size_t(t)].Description.find(u"BRICK") != std::u16string::npos;
        benchmark::DoNotOptimize(n);
    }
    state.counters["listed"] = double(n);
}

// Lids everywhere on level 3 and below, varied tiles and materials.
const TPlexburyCubeMap& FullMap()
{
    static const std::unique_ptr<TPlexburyCubeMap> map = [] {
        auto m = std::make_unique<TPlexburyCubeMap>();
        MakeRenderMap(*m, 255, 255, 7);
        for (int32_t z = 0; z <= 3; ++z)
            for (int32_t y = 0; y <= 255; ++y)
                for (int32_t x = 0; x <= 255; ++x) SetCubeCell(*m, x, y, z, uint16_t(1 + (x + y + z) % 11));
        for (int32_t t = 1; t <= 11; ++t) m->TileInfo[size_t(t)].Material = t - 1;
        return m;
    }();
    return *map;
}

void BM_Minimap_Rasterise(benchmark::State& state)
{
    const TPlexburyCubeMap& map = FullMap();
    const std::vector<uint8_t> alpha(16, 0);
    TImage32 image;
    for (auto _ : state) {
        RasteriseMinimap(map, alpha, image);
        benchmark::DoNotOptimize(image.Bits());
    }
}

void BM_Minimap_Baseline_EveryLidWord(benchmark::State& state)
{
    const TPlexburyCubeMap& map = FullMap();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const Tblock& c : map.Grid) sum += c.Faces[FaceLid];
        benchmark::DoNotOptimize(sum);
    }
}

struct StatusBench {
    TempFolder folder;
    TPlexburyCubeMap map;
    TEditorView editor;
    StatusBench()
    {
        map.MapMaxZ = 7;
        map.FileName = (folder.path() / "town.cmp").u16string();
        std::filesystem::create_directories(folder.path() / "cache");
        editor.View.SetSelectionStart(70, 10, 0);
    }
};

void BM_Status_TextsOfOneFrame(benchmark::State& state)
{
    StatusBench b;
    TStatusCacheProbe probe;
    for (auto _ : state) {
        const TStatusBarTexts t =
            StatusBarTexts(b.editor, 1500, probe.Names(b.map, b.editor.View.SelStartX, b.editor.View.SelStartY));
        benchmark::DoNotOptimize(t.CacheFiles.data());
    }
}

void BM_Status_Baseline_UncachedProbes(benchmark::State& state)
{
    StatusBench b;
    for (auto _ : state) {
        std::vector<std::filesystem::path> files;
        CacheFileListForRegion(b.map, StatusCacheFolder(b.map), files, 70, 10, 0, 70, 10, 0);
        benchmark::DoNotOptimize(files.data());
    }
}

}  // namespace

BENCHMARK(BM_Picker_createfilteredlist)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Picker_Baseline_SubstringScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Minimap_Rasterise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Minimap_Baseline_EveryLidWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Status_TextsOfOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Status_Baseline_UncachedProbes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
