// Pixelforge's window on the offscreen platform, beside the work it cannot avoid:
//   - opening a pack of 512 raw 256 x 256 images through the window (progress window, list, the first
//     screen of entries painted) beside TForgePack::LoadTexturePack of the same file alone;
//   - painting Texview's exposed 1024 x 768 area of a 4096 x 4096 picture at levels -10 and 10 beside
//     drawing a 1024 x 768 picture unscaled.
#include "Application.h"
#include "u_forge.h"
#include "u_forge_widgets.h"

#include <QListView>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& PackFile()
{
    static const fs::path file = [] {
        const fs::path f = fs::temp_directory_path() / ("pixelforge_window_bench_" + std::to_string(::getpid()) + ".gl2d");
        TForgePack pack;
        pack.Images.resize(512);
        for (size_t i = 0; i < pack.Images.size(); ++i) {
            pack.Images[i].bitmap.SetSize(256, 256);
            pack.Images[i].bitmap.Fill(0xFF000000u | uint32_t(i * 2654435761u >> 8));
        }
        pack.SaveTexturePack(f);
        return f;
    }();
    return file;
}

void BM_OpenThroughWindow(benchmark::State& state)
{
    CreateForgeWindows({QStringLiteral("pixelforge")});
    QImage screen(wnd_forge->ListBox1->viewport()->size(), QImage::Format_ARGB32);
    for (auto _ : state) {
        wnd_forge->LoadTexturePack(PackFile());
        wnd_forge->ListBox1->viewport()->render(&screen);
    }
    DestroyForgeWindows();
}
BENCHMARK(BM_OpenThroughWindow)->Unit(benchmark::kMillisecond);

void BM_LoadTexturePack(benchmark::State& state)  // baseline
{
    TForgePack pack;
    for (auto _ : state) pack.LoadTexturePack(PackFile());
}
BENCHMARK(BM_LoadTexturePack)->Unit(benchmark::kMillisecond);

void BM_PaintExposedArea(benchmark::State& state)
{
    const double factor = state.range(0) == -10 ? 6.5 : 0.1;
    TForgePicture picture(nullptr);
    picture.Picture = QImage(4096, 4096, QImage::Format_ARGB32);
    picture.Picture.fill(Qt::darkCyan);
    picture.Factor = factor;
    picture.resize(int(4096 * factor), int(4096 * factor));
    QImage target(1024, 768, QImage::Format_ARGB32);
    // The middle of the scaled picture, as a scrolled view exposes it.
    const QPoint offset(std::max(0, picture.width() / 2 - 512), std::max(0, picture.height() / 2 - 384));
    for (auto _ : state) picture.render(&target, {}, QRegion(QRect(offset, QSize(1024, 768))));
}
BENCHMARK(BM_PaintExposedArea)->Arg(-10)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_DrawUnscaled(benchmark::State& state)  // baseline
{
    QImage source(1024, 768, QImage::Format_ARGB32);
    source.fill(Qt::darkCyan);
    QImage target(1024, 768, QImage::Format_ARGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, source);
    }
}
BENCHMARK(BM_DrawUnscaled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto app = StartPxbApplication(PxbProgram::Pixelforge, argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove(PackFile(), ignored);
    return 0;
}
