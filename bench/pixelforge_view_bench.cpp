// What Pixelforge's window computes for its list, its atlas text and Export all, beside the least it
// could cost:
//   - ListThumbnail of every image beside a plain copy of the same number of thumbnail bytes and beside
//     DrawTo of the same images (what each entry cost per repaint without the sampled thumbnail).
//   - The atlas text of 10,000 rectangles written and parsed back (the parse runs on every keystroke)
//     beside std::to_chars / std::from_chars of the same 80,000 numbers.
//   - Export all of 256 images of 512 x 512 beside EncodeImage of the same pictures to PNG in memory.
#include "img_codecs.h"
#include "u_forge_atlas.h"
#include "u_forge_commands.h"
#include "u_forge_view.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<TTeximagepack> Images(int count, int side)
{
    std::vector<TTeximagepack> images(count);
    std::mt19937 rng(7);
    for (auto& image : images) {
        image.bitmap.SetSize(side, side);
        uint8_t* p = image.bitmap.Bits();
        for (size_t i = 0; i < image.bitmap.ByteSize(); ++i) p[i] = uint8_t(rng() >> (i % 3 == 0 ? 24 : 3));
    }
    return images;
}

const std::vector<TTeximagepack>& Small() { static const auto images = Images(2048, 256); return images; }
const std::vector<TTeximagepack>& Large() { static const auto images = Images(16, 4096); return images; }
const std::vector<TTeximagepack>& ByArg(const benchmark::State& state) { return state.range(0) == 0 ? Small() : Large(); }

void BM_ListThumbnail(benchmark::State& state)
{
    const auto& images = ByArg(state);
    for (auto _ : state)
        for (const auto& image : images) benchmark::DoNotOptimize(ListThumbnail(image, false));
}
BENCHMARK(BM_ListThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ThumbnailBytesCopy(benchmark::State& state)  // baseline: the bytes the thumbnails hold
{
    const auto& images = ByArg(state);
    std::vector<uint8_t> from(size_t(ThumbnailWidth) * ThumbnailHeight * 4, 1), to(from.size());
    for (auto _ : state)
        for (size_t i = 0; i < images.size(); ++i) {
            std::memcpy(to.data(), from.data(), to.size());
            benchmark::ClobberMemory();
        }
}
BENCHMARK(BM_ThumbnailBytesCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawToWhole(benchmark::State& state)  // baseline: the whole picture per entry
{
    const auto& images = ByArg(state);
    TImage32 target;
    for (auto _ : state)
        for (const auto& image : images) {
            image.DrawTo(target, false);
            benchmark::DoNotOptimize(target.Bits());
        }
}
BENCHMARK(BM_DrawToWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<IOffsettedRect> Atlas()
{
    std::vector<IOffsettedRect> atlas(10000);
    for (size_t i = 0; i < atlas.size(); ++i)
        atlas[i] = {{float(i % 100 * 16), float(i / 100 * 16), float(i % 100 * 16 + 16), float(i / 100 * 16 + 16),
                     float(i % 7), 0, 1, 2}};
    return atlas;
}

void BM_AtlasFill(benchmark::State& state)
{
    const auto atlas = Atlas();
    for (auto _ : state) benchmark::DoNotOptimize(AtlasText(atlas));
}
BENCHMARK(BM_AtlasFill)->Unit(benchmark::kMillisecond);

void BM_AtlasParseEdited(benchmark::State& state)  // a keystroke: every line but one as filled
{
    const auto atlas = Atlas();
    std::string text = AtlasText(atlas);
    text.insert(text.size() / 2, "1");
    for (auto _ : state) benchmark::DoNotOptimize(AtlasFromText(text, atlas));
}
BENCHMARK(BM_AtlasParseEdited)->Unit(benchmark::kMillisecond);

void BM_AtlasParseTyped(benchmark::State& state)  // every line new: the whole-number parse
{
    const std::string text = AtlasText(Atlas());
    for (auto _ : state) benchmark::DoNotOptimize(AtlasFromText(text, {}));
}
BENCHMARK(BM_AtlasParseTyped)->Unit(benchmark::kMillisecond);

void BM_ToFromChars(benchmark::State& state)  // baseline: the same 80,000 numbers written and read
{
    std::vector<int32_t> numbers(80000);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = int32_t(i * 13 % 1700);
    std::string text(numbers.size() * 12, ' ');
    for (auto _ : state) {
        char* p = text.data();
        for (const int32_t n : numbers) p = std::to_chars(p, p + 12, n).ptr + 1;
        const char* q = text.data();
        int64_t sum = 0;
        for (size_t i = 0; i < numbers.size(); ++i) {
            int32_t v = 0;
            q = std::from_chars(q, text.data() + text.size(), v).ptr + 1;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ToFromChars)->Unit(benchmark::kMillisecond);

void BM_ExportAll(benchmark::State& state)
{
    TForgePack pack;
    pack.Images = Images(256, 512);
    for (size_t i = 0; i < pack.Images.size(); ++i) pack.Images[i].name = "image " + std::to_string(i);
    const fs::path folder = fs::temp_directory_path() / ("pixelforge_view_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (auto _ : state) benchmark::DoNotOptimize(ExportAllImages(pack, PlanExportAll(pack, folder)));
    fs::remove_all(folder);
}
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EncodePngInMemory(benchmark::State& state)  // baseline
{
    const auto images = Images(256, 512);
    for (auto _ : state)
        for (const auto& image : images) benchmark::DoNotOptimize(EncodeImage(image.bitmap, TImageFileType::Png));
}
BENCHMARK(BM_EncodePngInMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
