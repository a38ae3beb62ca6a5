// The editor's cell edits on a full 256 x 256 x 8 map, each figure beside a baseline on the same data in
// the same run: a whole-map clear with its undo step, then Undo and Redo, beside three plain copies of
// the grid's bytes; a shape written over the whole map beside a plain loop writing the word; a
// 1,000-cell draw stroke (an undo step and the cache probes per cell, a cache folder holding the
// region's files) beside the same 24,000 plain existence checks; Copy and Paste of a 64 x 64 x 8 box
// beside a plain copy of its bytes. The ratios are the counters "over_baseline".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../foundation/testing/core/temp_folder.h"
#include "Editor_tools.h"
#include "Editor_undo.h"
#include "Editor_view.h"
#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "sys_file.h"

namespace {

namespace fs = std::filesystem;

struct Bench {
    TempFolder folder;
    TPlexburyCubeMap map;
    TEditorView editor;

    Bench()
    {
        map.MapMaxX = 255;
        map.MapMaxY = 255;
        map.MapMaxZ = 7;
        map.Grid.resize(256 * 256 * 8);
        for (size_t i = 0; i < map.Grid.size(); ++i) {
            Tblock& c = map.Grid[i];
            c.Shape = PackFaceWord(uint16_t(i % 60), (i & 1) != 0, 1);
            for (int f = 0; f < 5; ++f) c.Faces[f] = PackFaceWord(uint16_t(1 + (i + f) % 100), false, int32_t(i % 4));
        }
        map.Loaded = true;
        // The map in its own folder, the undo step's cache folder beside it, holding region (0, 0).
        fs::create_directories(folder.path() / "maps");
        fs::create_directories(folder.path() / "cache");
        map.FileName = (folder.path() / "maps" / "town.cmp").u16string();
        editor.View.SetSelectionStart(0, 0, 0);
        editor.View.SetSelectionEnd(255, 255, 7);
    }
    // The region's cache files, as a generator would leave them (the undo step deletes them again).
    void WriteRegionCaches()
    {
        for (int32_t kind = 0; kind < 3; ++kind)
            for (int32_t level = 0; level <= map.MapMaxZ; ++level)
                SaveBytesToFile(folder.path() / "cache" / (u"town" + map.SliceCacheFileName(0, 0, kind, level)),
                                std::vector<uint8_t>{1});
    }
};

Bench& TheBench()
{
    static Bench b;
    return b;
}

std::map<std::string, double>& Figures()
{
    static std::map<std::string, double> ms;
    return ms;
}

template <class F>
double MeanMs(benchmark::State& state, F work)
{
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / double(state.iterations());
}

void Ratio(benchmark::State& state, const std::string& figure, double baselineMs)
{
    const auto it = Figures().find(figure);
    if (it != Figures().end() && baselineMs > 0) state.counters["over_baseline"] = it->second / baselineMs;
}

void BM_AirWholeMapUndoRedo(benchmark::State& state)
{
    Bench& b = TheBench();
    const TCityMapGrid original = b.map.Grid;
    TUndoHistory history;
    Figures()["air"] = MeanMs(state, [&] {
        history.Reset();
        RunSelectionCommand(TSelectionCommand::Air, b.map, b.editor.View, TDefaultTiles{}, history);
        history.Undo(b.map);
        history.Redo(b.map);
    });
    b.map.Grid = original;
}

void BM_Baseline_ThreeGridCopies(benchmark::State& state)
{
    Bench& b = TheBench();
    const size_t bytes = b.map.Grid.size() * sizeof(Tblock);
    std::vector<uint8_t> copy(bytes);
    const double ms = MeanMs(state, [&] {
        for (int i = 0; i < 3; ++i) {
            std::memcpy(copy.data(), b.map.Grid.data(), bytes);
            benchmark::DoNotOptimize(copy.data());
        }
    });
    Ratio(state, "air", ms);
}

void BM_ShapeOverWholeMap(benchmark::State& state)
{
    Bench& b = TheBench();
    const TCellBox all{0, 0, 0, 255, 255, 7};
    Figures()["shape"] = MeanMs(state, [&] { forwholeselection(b.map, all, [](Tblock& c) { SetCellShape(c, 61); }); });
}

void BM_Baseline_PlainWordLoop(benchmark::State& state)
{
    Bench& b = TheBench();
    const double ms = MeanMs(state, [&] {
        for (Tblock& c : b.map.Grid) c.Shape = uint16_t((c.Shape & ~0x1FFF) | 61);
        benchmark::DoNotOptimize(b.map.Grid.data());
    });
    Ratio(state, "shape", ms);
}

void BM_DrawStroke1000Cells(benchmark::State& state)
{
    Bench& b = TheBench();
    b.WriteRegionCaches();
    b.editor.EditSubTool = SubToolRotate;
    TUndoHistory history;
    Figures()["stroke"] = MeanMs(state, [&] {
        history.Reset();
        b.editor.LastDrawX = b.editor.LastDrawY = b.editor.LastDrawZ = -1;
        for (int32_t i = 0; i < 1000; ++i) pencildraw(b.editor, b.map, &history, false, i % 40, i / 40, 0, FaceLid);
    });
}

void BM_Baseline_24000ExistenceChecks(benchmark::State& state)
{
    Bench& b = TheBench();
    b.WriteRegionCaches();
    std::vector<fs::path> names;
    for (int32_t kind = 0; kind < 3; ++kind)
        for (int32_t level = 0; level <= 7; ++level)
            names.push_back(b.folder.path() / "cache" / (u"town" + b.map.SliceCacheFileName(0, 0, kind, level)));
    const double ms = MeanMs(state, [&] {
        int found = 0;
        for (int i = 0; i < 1000; ++i)
            for (const fs::path& n : names) found += IsRegularCacheFile(n) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    });
    Ratio(state, "stroke", ms);
}

void BM_CopyPaste64x64x8(benchmark::State& state)
{
    Bench& b = TheBench();
    TBlockClipboard clip;
    TUndoHistory history;
    b.map.FileName.clear();  // the cache probes are the stroke's figure
    Figures()["clipboard"] = MeanMs(state, [&] {
        history.Reset();
        b.editor.View.SetSelectionStart(10, 10, 0);
        b.editor.View.SetSelectionEnd(73, 73, 7);
        clip.Copy(b.editor.View, b.map);
        b.editor.View.SetSelectionStart(100, 100, 7);
        b.editor.View.SetSelectionEnd(100, 100, 7);
        clip.Paste(b.editor.View, b.map, history);
    });
}

void BM_Baseline_BoxBytesCopy(benchmark::State& state)
{
    Bench& b = TheBench();
    std::vector<Tblock> box(64 * 64 * 8);
    const double ms = MeanMs(state, [&] {
        // Out of the grid and back in, row by row, as the copy and the paste move them.
        size_t k = 0;
        for (int32_t z = 0; z <= 7; ++z)
            for (int32_t y = 10; y <= 73; ++y, k += 64)
                std::memcpy(&box[k], &b.map.Grid[size_t(b.map.CellIndex(10, y, z))], 64 * sizeof(Tblock));
        k = 0;
        for (int32_t z = 0; z <= 7; ++z)
            for (int32_t y = 100; y <= 163; ++y, k += 64)
                std::memcpy(&b.map.Grid[size_t(b.map.CellIndex(100, y, z))], &box[k], 64 * sizeof(Tblock));
        benchmark::DoNotOptimize(b.map.Grid.data());
    });
    Ratio(state, "clipboard", ms);
}

}  // namespace

BENCHMARK(BM_AirWholeMapUndoRedo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ThreeGridCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeOverWholeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PlainWordLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawStroke1000Cells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_24000ExistenceChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPaste64x64x8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_BoxBytesCopy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
