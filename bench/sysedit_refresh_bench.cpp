// The settings window's refresh when a map is opened (template list, the six default-tile boxes, the
// parameter edits) with 8192 templates and a 4096-image pack, beside the same refresh with an empty pack.
// The lists are models with a row count, so the ratio stays near 1: nothing is built item by item.
// Runs on Qt's offscreen platform:
//     build/<folder>/bench/sysedit_refresh_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "Map_draw.h"
#include "Editor_recentfiles.h"
#include "sysedit.h"
#include "temp_folder.h"
#include "u_cmped.h"

struct Windows {
    TempFolder config;
    std::unique_ptr<Twnd_cmped> main;
    std::unique_ptr<Twnd_options> options;

    Windows()
    {
        SetConfigurationDatabasePath(config.path() / "configuration.sqlite3");
        main = std::make_unique<Twnd_cmped>();
        options = std::make_unique<Twnd_options>();
        wnd_cmped = main.get();
        wnd_options = options.get();
        main->Map.GeometryTemplates.assign(BlockTemplateCount, TBlockGeometryTemplate{});
        main->Map.Loaded = true;
    }
    void SetPackSize(size_t images)
    {
        auto pack = std::make_unique<TMapGLTexturePack>();
        pack->Pack.items.resize(images);  // the refresh only counts the images
        main->Map.MapTextures = std::move(pack);
    }
};

namespace {

// Made in main() and gone before the application object.
Windows* g_windows = nullptr;

Windows& TheWindows()
{
    return *g_windows;
}

void BM_Refresh_4096Images(benchmark::State& state)
{
    TheWindows().SetPackSize(4096);
    for (auto _ : state) TheWindows().options->RefreshFromMap();
}

void BM_Baseline_RefreshEmptyPack(benchmark::State& state)
{
    TheWindows().SetPackSize(0);
    for (auto _ : state) TheWindows().options->RefreshFromMap();
}

}  // namespace

BENCHMARK(BM_Refresh_4096Images)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_RefreshEmptyPack)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        Windows windows;
        g_windows = &windows;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_windows = nullptr;
    }
    return 0;
}
