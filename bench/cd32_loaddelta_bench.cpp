// Loading the vehicle sprites of a map: 300 sprites of 256 x 128 with 10 deltas and a few dummies
// each, through LoadDelta, beside a plain read of the same files into memory in the same run.
#include "Game_DeltaStorage.h"
#include "cd32_format.h"
#include "sys_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SpriteCount = 300;
constexpr int Width = 256, Height = 128;

Cd32Slot Block(Cd32Rect r, int seed)
{
    Cd32Slot s;
    s.Used = true;
    s.Rect = r;
    s.Pixels.resize(size_t(r.Right - r.Left) * size_t(r.Bottom - r.Top) * 4);
    for (size_t i = 0; i < s.Pixels.size(); ++i) s.Pixels[i] = uint8_t(i * 13 + seed);
    return s;
}

Cd32Sprite MakeSprite(int n)
{
    Cd32Sprite sprite;
    sprite.InverseScale = 1.0f;
    sprite.OpaqueBox = {8, 4, Width - 8, Height - 4};
    sprite.Slots[0] = Block({0, 0, Width, Height}, n);
    sprite.Slots[1] = Block({0, 0, Width, Height}, n + 1);  // turret: the whole cell
    for (int slot = 2; slot < 11; ++slot) {  // door states: rectangles of varied size
        const int x = (slot * 17 + n) % 160, y = (slot * 11 + n) % 64;
        sprite.Slots[size_t(slot)] = Block({x, y, x + 24 + slot * 6, y + 16 + slot * 4}, n + slot);
    }
    for (int k = 0; k < 8; ++k) {
        Tdummy d;
        d.Type = uint8_t(k);
        d.X = float(k) * 0.1f;
        d.Y = -float(k) * 0.1f;
        sprite.Dummies.push_back(d);
    }
    Tdummy shape;
    shape.Type = DummyPhysicsShape;
    shape.Points = {{-1, -0.5f}, {1, -0.5f}, {1, 0.5f}, {-1, 0.5f}, {0, 0.7f}};
    sprite.Dummies.push_back(shape);
    return sprite;
}

// The generated files, written once into a temporary folder that is removed at exit.
struct SpriteFiles {
    fs::path folder;
    std::vector<fs::path> files;
    int64_t bytes = 0;

    SpriteFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "pxb-cd32-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        for (int n = 0; n < SpriteCount; ++n) {
            const Tfile file = WriteCd32(MakeSprite(n));
            files.push_back(folder / ("sprite" + std::to_string(n) + ".cd32"));
            file.SaveToFile(files.back());
            bytes += file.Size();
        }
    }
    ~SpriteFiles()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const SpriteFiles& Files()
{
    static const SpriteFiles files;
    return files;
}

// Baseline: every file read whole into memory, nothing parsed.
void BM_PlainRead(benchmark::State& state)
{
    const SpriteFiles& f = Files();
    for (auto _ : state) {
        for (const fs::path& p : f.files) {
            Tfile file;
            file.LoadFromFile(p, SpriteFileCap);
            benchmark::DoNotOptimize(file.Memory());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["sprites"] = SpriteCount;
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_LoadDelta(benchmark::State& state)
{
    const SpriteFiles& f = Files();
    TDeltaStorage storage;
    for (auto _ : state) {
        for (const fs::path& p : f.files) storage.LoadDelta(p, false);
        benchmark::DoNotOptimize(storage[SpriteCount - 1].Dummies.data());
        state.PauseTiming();
        storage.Clear();  // as opening the next map does
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["sprites"] = SpriteCount;
}
BENCHMARK(BM_LoadDelta)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
