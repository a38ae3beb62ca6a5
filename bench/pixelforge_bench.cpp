// Pixelforge's pack work beside the least it could cost:
//   - "Compress all images" on a pack of 16 pictures of mixed sizes (64 to 1024 a side, DXT1 and DXT3)
//     beside libsquish's CompressImage on the same pixels (already in its order), one image after
//     another, twice: with libsquish's OpenMP held to one thread (the one-core baseline) and with the
//     threads a plain caller of libsquish gets.
//   - Loading and saving a large pack beside a plain read and write of the same bytes.
//   - Importing a large PNG beside libpng's own simplified read of the same file.
#include "img_codecs.h"
#include "sys_file.h"
#include "u_forge_compress.h"
#include "u_forge_pack.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <png.h>
#include <squish.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Smooth shading with noise, so the compressor has real work in every block.
TImage32 Picture(int w, int h, uint32_t seed)
{
    std::mt19937 rng(seed);
    TImage32 pic(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pic.Row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t n = rng() & 15;
            row[x * 4 + 0] = uint8_t((x + seed * 17) / 2 + n);
            row[x * 4 + 1] = uint8_t((y * 3 + x) / 4 + n);
            row[x * 4 + 2] = uint8_t((x ^ y) + n);
            row[x * 4 + 3] = uint8_t(255 - (y & 0x3F));
        }
    }
    return pic;
}

std::vector<TTeximagepack> Pack(int count, int side, bool compressed)
{
    std::vector<TTeximagepack> images(count);
    for (int i = 0; i < count; ++i) {
        images[i].name = "image " + std::to_string(i);
        images[i].alpha = i % 2 == 1;
        images[i].bitmap = Picture(side, side, uint32_t(i + 1));
        if (compressed) {
            images[i].compression = CompressionDXT1;
            images[i].data = std::vector<uint8_t>(size_t(CompressedStorageSize(side, side, CompressionDXT1)), 0x5A);
        }
    }
    return images;
}

fs::path BenchFolder()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("pixelforge_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Sides of the pictures compressed: one large, a few middling, many small, one not square and one whose
// sides are no multiples of 4, as a real pack has them.
struct Side {
    int w, h;
};
constexpr Side kCompressSides[] = {{1024, 1024}, {512, 512}, {512, 256}, {256, 256}, {256, 256}, {256, 128},
                                   {200, 100}, {128, 128}, {128, 128}, {128, 64}, {128, 128}, {64, 64},
                                   {64, 64}, {64, 64}, {64, 64}, {66, 70}};
constexpr int kCompressImages = int(std::size(kCompressSides));

std::vector<TTeximagepack> CompressPack()
{
    std::vector<TTeximagepack> images(kCompressImages);
    for (int i = 0; i < kCompressImages; ++i) {
        images[i].name = "image " + std::to_string(i);
        images[i].alpha = i % 2 == 1;  // DXT3 for every other image
        images[i].bitmap = Picture(kCompressSides[i].w, kCompressSides[i].h, uint32_t(i + 1));
    }
    return images;
}

// Argument: 1 for libsquish's OpenMP held to one thread, 0 for the threads a plain caller gets.
void BM_Baseline_SquishCompressImages(benchmark::State& state)
{
    // libsquish's own input: red, green, blue, alpha, rows in the order they are stored.
    std::vector<std::vector<uint8_t>> inputs;
    for (const TTeximagepack& img : CompressPack()) {
        TImage32 rgba = img.bitmap;
        rgba.SwapRedBlue();
        inputs.emplace_back(rgba.Bits(), rgba.Bits() + rgba.ByteSize());
    }
    const int saved = omp_get_max_threads();
    if (state.range(0) == 1) omp_set_num_threads(1);
    for (auto _ : state) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            const int flags = SquishFlagsOfMode(i % 2 ? CompressionDXT3 : CompressionDXT1);
            const Side side = kCompressSides[i];
            std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(side.w, side.h, flags)));
            squish::CompressImage(inputs[i].data(), side.w, side.h, blocks.data(), flags, nullptr);
            benchmark::DoNotOptimize(blocks.data());
        }
    }
    state.counters["omp_threads"] = omp_get_max_threads();
    omp_set_num_threads(saved);
    state.SetItemsProcessed(state.iterations() * kCompressImages);
}
BENCHMARK(BM_Baseline_SquishCompressImages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CompressAllImages(benchmark::State& state)
{
    TForgePack pack;
    pack.Images = CompressPack();
    for (auto _ : state) {
        pack.CompressAllImages();
        benchmark::DoNotOptimize(pack.Images[0].data.data());
    }
    state.SetItemsProcessed(state.iterations() * kCompressImages);
}
BENCHMARK(BM_CompressAllImages)->Unit(benchmark::kMillisecond)->Iterations(2);

// 48 raw and 16 DXT1 pictures of 512 x 512: about 52 MB on disk.
const fs::path& LargePackFile()
{
    static const fs::path file = [] {
        std::vector<TTeximagepack> images = Pack(48, 512, false);
        for (TTeximagepack& img : Pack(16, 512, true)) images.push_back(std::move(img));
        const fs::path f = BenchFolder() / "large.gl2d";
        SaveBytesToFile(f, WriteTexturePack(images));
        return f;
    }();
    return file;
}

void BM_Baseline_ReadFile(benchmark::State& state)
{
    const fs::path& file = LargePackFile();
    for (auto _ : state) {
        Tfile f;
        f.LoadFromFile(file, PackFileCap);
        benchmark::DoNotOptimize(f.Memory());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(file)));
}
BENCHMARK(BM_Baseline_ReadFile)->Unit(benchmark::kMillisecond);

void BM_LoadTexturePack(benchmark::State& state)
{
    const fs::path& file = LargePackFile();
    for (auto _ : state) {
        TForgePack pack;
        pack.LoadTexturePack(file);
        benchmark::DoNotOptimize(pack.Images.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(file)));
}
BENCHMARK(BM_LoadTexturePack)->Unit(benchmark::kMillisecond);

void BM_Baseline_WriteFile(benchmark::State& state)
{
    Tfile f;
    f.LoadFromFile(LargePackFile(), PackFileCap);
    const fs::path out = BenchFolder() / "plain.gl2d";
    for (auto _ : state) SaveBytesToFile(out, f.Bytes());
    state.SetBytesProcessed(state.iterations() * int64_t(f.Size()));
}
BENCHMARK(BM_Baseline_WriteFile)->Unit(benchmark::kMillisecond);

void BM_SaveTexturePack(benchmark::State& state)
{
    TForgePack pack;
    pack.LoadTexturePack(LargePackFile());
    const fs::path out = BenchFolder() / "saved.gl2d";
    for (auto _ : state) pack.SaveTexturePack(out);
    state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(out)));
}
BENCHMARK(BM_SaveTexturePack)->Unit(benchmark::kMillisecond);

const fs::path& LargePng()
{
    static const fs::path file = [] {
        const fs::path f = BenchFolder() / "large.png";
        SaveImageFile(Picture(2048, 2048, 7), f);
        return f;
    }();
    return file;
}

void BM_Baseline_LibpngSimplifiedRead(benchmark::State& state)
{
    const fs::path& file = LargePng();
    for (auto _ : state) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_file(&img, file.c_str());
        img.format = PNG_FORMAT_BGRA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
        png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_Baseline_LibpngSimplifiedRead)->Unit(benchmark::kMillisecond);

void BM_LoadImageFile_Png(benchmark::State& state)
{
    const fs::path& file = LargePng();
    for (auto _ : state) {
        TImage32 img = LoadImageFile(file);
        benchmark::DoNotOptimize(img.Bits());
    }
}
BENCHMARK(BM_LoadImageFile_Png)->Unit(benchmark::kMillisecond);

// Removes the scratch folder when the run ends.
struct Cleanup {
    ~Cleanup()
    {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("pixelforge_bench_" + std::to_string(::getpid())), ec);
    }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
