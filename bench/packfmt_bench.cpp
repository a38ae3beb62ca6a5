// DXT decoding of a 2048 x 2048 image beside libsquish's decoder on the same blocks, and parsing a
// 512-image texture pack beside a plain copy (and a plain file read) of the same bytes. libsquish spreads
// an image over OpenMP threads, so its decoder is measured twice: held to one thread (the one-core
// baseline, which the machine's load cannot move) and with the threads a plain caller gets.
#include "DXT_decode.h"
#include "GL2D_format.h"
#include "sys_file.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 2048;

// Blocks of a smooth picture with noise and an alpha ramp, compressed once by libsquish (range fit,
// which is quick and gives the same mix of blocks a real pack has).
const std::vector<uint8_t>& Blocks(int squishFlag)
{
    static std::vector<uint8_t> blocks[2];
    std::vector<uint8_t>& b = blocks[squishFlag == squish::kDxt1 ? 0 : 1];
    if (b.empty()) {
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        std::mt19937 rng(7);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
                p[0] = uint8_t(x / 8 + rng() % 16);
                p[1] = uint8_t(y / 8 + rng() % 16);
                p[2] = uint8_t((x + y) / 16);
                p[3] = uint8_t(x ^ y);
            }
        b.resize(size_t(squish::GetStorageRequirements(kSide, kSide, squishFlag)));
        squish::CompressImage(rgba.data(), kSide, kSide, b.data(), squishFlag | squish::kColourRangeFit);
    }
    return b;
}

void BM_DecompressDXT(benchmark::State& state)
{
    const bool dxt3 = state.range(0) == 3;
    const auto& blocks = Blocks(dxt3 ? squish::kDxt3 : squish::kDxt1);
    std::vector<uint8_t> dest(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        DecompressDXT(blocks, std::span<uint8_t>(dest), kSide, kSide, dxt3 ? DXTKind3 : DXTKind1, true);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dest.size()));
}
BENCHMARK(BM_DecompressDXT)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Arguments: the side of a square DXT1 image (its blocks the first ones of the large image's), and the
// threads (1: the calling thread alone, 0: the pool), to find the size from which the pool pays.
void BM_DecompressDXTSize(benchmark::State& state)
{
    const auto side = uint16_t(state.range(0));
    const std::span<const uint8_t> blocks =
        std::span(Blocks(squish::kDxt1)).first(size_t(DXTDataSize(side, side, DXTKind1)));
    std::vector<uint8_t> dest(size_t(side) * side * 4);
    for (auto _ : state) {
        DecompressDXT(blocks, std::span<uint8_t>(dest), side, side, DXTKind1, true, unsigned(state.range(1)));
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dest.size()));
}
BENCHMARK(BM_DecompressDXTSize)
    ->ArgsProduct({{128, 256, 362, 512, 724, 1024}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// OpenMP's thread count of this thread for a scope; 0 leaves the count a plain caller gets.
class OmpThreads {
public:
    explicit OmpThreads(int threads) : saved_(omp_get_max_threads())
    {
        if (threads > 0) omp_set_num_threads(threads);
    }
    ~OmpThreads() { omp_set_num_threads(saved_); }
    OmpThreads(const OmpThreads&) = delete;
    OmpThreads& operator=(const OmpThreads&) = delete;

private:
    int saved_;
};

// Arguments: the DXT kind, and 1 for one OpenMP thread or 0 for libsquish's own.
void BM_Baseline_SquishDecompressImage(benchmark::State& state)
{
    const int flag = state.range(0) == 3 ? squish::kDxt3 : squish::kDxt1;
    const auto& blocks = Blocks(flag);
    std::vector<uint8_t> dest(size_t(kSide) * kSide * 4);
    OmpThreads threads(int(state.range(1)));
    for (auto _ : state) {
        squish::DecompressImage(dest.data(), kSide, kSide, blocks.data(), flag);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dest.size()));
    state.counters["omp_threads"] = omp_get_max_threads();
}
BENCHMARK(BM_Baseline_SquishDecompressImage)->Args({1, 1})->Args({1, 0})->Args({3, 1})->Args({3, 0})->Unit(benchmark::kMillisecond);

// 512 images of 256 x 256 DXT1 with a few atlas rectangles each (16 MiB of data).
const std::vector<uint8_t>& Pack()
{
    static const std::vector<uint8_t> pack = [] {
        std::vector<uint8_t> data(size_t(DXTDataSize(256, 256, DXTKind1)), 0x5A);
        std::vector<IOffsettedRect> atlas(4);
        std::vector<GL2DImageSource> images(512);
        for (auto& img : images) {
            img.kind = GL2DData::DXT1;
            img.width = img.height = 256;
            img.name = "tile";
            img.atlas = atlas;
            img.data = data;
        }
        return WriteGL2D(images);
    }();
    return pack;
}

void BM_ParseGL2D(benchmark::State& state)
{
    const auto& pack = Pack();
    for (auto _ : state) {
        GL2DParseResult r = ParseGL2D(pack, GL2DReader::Blockwright);
        benchmark::DoNotOptimize(r.images.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pack.size()));
}
BENCHMARK(BM_ParseGL2D)->Unit(benchmark::kMicrosecond);

void BM_Baseline_CopyPackBytes(benchmark::State& state)
{
    const auto& pack = Pack();
    std::vector<uint8_t> copy(pack.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pack.data(), pack.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pack.size()));
}
BENCHMARK(BM_Baseline_CopyPackBytes)->Unit(benchmark::kMicrosecond);

struct PackOnDisk {
    std::filesystem::path dir, file;
    PackOnDisk()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "packfmt-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        file = dir / "pack.gl2d";
        SaveBytesToFile(file, Pack());
    }
    ~PackOnDisk() { std::filesystem::remove_all(dir); }
};

const PackOnDisk& Disk()
{
    static const PackOnDisk disk;
    return disk;
}

void BM_LoadGL2DFile(benchmark::State& state)
{
    const auto& disk = Disk();
    for (auto _ : state) {
        GL2DPackFile pack = LoadGL2DFile(disk.file, GL2DReader::Blockwright);
        if (pack.parsed.images.size() != 512) state.SkipWithError("pack did not parse");
        benchmark::DoNotOptimize(pack.parsed.images.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Pack().size()));
}
BENCHMARK(BM_LoadGL2DFile)->Unit(benchmark::kMillisecond);

void BM_Baseline_ReadFileBytes(benchmark::State& state)
{
    const auto& disk = Disk();
    for (auto _ : state) {
        std::FILE* f = std::fopen(disk.file.c_str(), "rb");
        std::vector<uint8_t> bytes(Pack().size());
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Pack().size()));
}
BENCHMARK(BM_Baseline_ReadFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
