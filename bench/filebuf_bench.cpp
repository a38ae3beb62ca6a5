// The file buffer on a whole default map (256 x 256 x 8 cells of 12 bytes), each figure beside a
// baseline on the same bytes: assembling and parsing by small typed writes and reads against one
// memcpy; the ZLIB container load against zlib's own one-shot inflate.
#include "sys_file.h"
#include "sys_zlib.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

// 256 x 256 x 8 = 524,288 cells at 12 written bytes each, so the map buffer is 6,291,456 bytes.
constexpr int CellCount = 256 * 256 * 8;

// Assemble writes these fields one by one, so the buffer's layout does not depend on how the
// compiler lays out this struct.
struct Cell {
    uint16_t faces[5];
    uint8_t solidity, flags;
};

// Ground and a few storeys of buildings; the levels above are empty, as in a real map.
Cell MakeCell(int i)
{
    // The index runs x fastest, then y, then z; for example i = 65,800 gives x = 8, y = 1, z = 1.
    const int x = i % 256, y = (i / 256) % 256, z = i / (256 * 256);
    Cell c{};
    // All of level 0 is filled, and levels 1 to 3 only where (x / 8 + y / 8) is a multiple of 3;
    // the cell above (x 8, y 1, z 1) gives 1 and stays zero, like every cell of levels 4 to 7.
    if (z == 0 || (z < 4 && (x / 8 + y / 8) % 3 == 0)) {
        for (int f = 0; f < 5; ++f) c.faces[f] = static_cast<uint16_t>((x * 31 + y * 17 + f * 5 + z) % 97);
        c.solidity = 1;
        c.flags = static_cast<uint8_t>(z);
    }
    return c;
}

const std::vector<Cell>& Cells()
{
    // Built on the first call and kept for the whole process, so every benchmark works on the same
    // cells.
    static const std::vector<Cell> cells = [] {
        std::vector<Cell> v(CellCount);
        for (int i = 0; i < CellCount; ++i) v[i] = MakeCell(i);
        return v;
    }();
    return cells;
}

// Appends 12 bytes per cell: five 16-bit faces, then solidity, then flags; BM_ParseByTypedReads
// reads them back in this same order.
void Assemble(Tfile& f)
{
    for (const Cell& c : Cells()) {
        for (uint16_t face : c.faces) f.WriteUInt16(face);
        f.WriteUInt8(c.solidity);
        f.WriteUInt8(c.flags);
    }
}

const Tfile& MapBuffer()
{
    // Built once, so the timed parse, copy, save and compress figures all see identical bytes.
    static const Tfile f = [] {
        Tfile t;
        Assemble(t);
        return t;
    }();
    return f;
}

const std::vector<uint8_t>& MapContainer()
{
    static const std::vector<uint8_t> c = MakeZlibContainer(MapBuffer().Bytes(), 9);
    return c;
}

void BM_AssembleByTypedWrites(benchmark::State& state)
{
    // Generates the cells before timing, so the first iteration does not pay for building them.
    Cells();
    for (auto _ : state) {
        Tfile f;
        Assemble(f);
        benchmark::DoNotOptimize(f.Memory());
    }
    state.SetBytesProcessed(state.iterations() * MapBuffer().Size());
}

void BM_ParseByTypedReads(benchmark::State& state)
{
    // The bytes are copied in once; each pass rewinds with Seek and then reads the whole buffer
    // cell by cell.
    Tfile f;
    f.Write(MapBuffer().Memory(), MapBuffer().Size());
    for (auto _ : state) {
        f.Seek(0, 0);
        // Unsigned, so the running total simply wraps; it exists only so the reads cannot be
        // optimised away.
        uint32_t sum = 0;
        for (int i = 0; i < CellCount; ++i) {
            for (int k = 0; k < 5; ++k) sum += f.ReadUInt16();
            sum += f.ReadUInt8();
            sum += f.ReadUInt8();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * MapBuffer().Size());
}

void BM_Baseline_Memcpy(benchmark::State& state)
{
    const auto src = MapBuffer().Bytes();
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        // Makes the copied bytes count as written, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}

// A file in the page cache: what opening a recently saved map costs.
void BM_LoadFromFile(benchmark::State& state)
{
    // The process id keeps the file name apart from that of another run of this program.
    const auto path = std::filesystem::temp_directory_path() / ("filebuf_bench-" + std::to_string(::getpid()) + ".cmp");
    MapBuffer().SaveToFile(path);
    for (auto _ : state) {
        Tfile f;
        // The size comparison catches a load that succeeds but returns fewer bytes than were
        // saved.
        if (!f.LoadFromFile(path, AnyFileCap) || f.Size() != MapBuffer().Size()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(f.Memory());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * MapBuffer().Size());
}

void BM_CompressBufferLevel9(benchmark::State& state)
{
    for (auto _ : state) {
        auto packed = CompressBuffer(MapBuffer().Bytes(), 9);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(state.iterations() * MapBuffer().Size());
    // Plain size over container size, taken from the level-9 container built once.
    state.counters["ratio"] = static_cast<double>(MapBuffer().Size()) / static_cast<double>(MapContainer().size());
}

void BM_Baseline_Compress2Level9(benchmark::State& state)
{
    const auto src = MapBuffer().Bytes();
    // compressBound gives the worst-case output size; n is reset each pass because compress2
    // overwrites it with the length produced.
    std::vector<uint8_t> out(compressBound(src.size()));
    for (auto _ : state) {
        uLongf n = out.size();
        compress2(out.data(), &n, src.data(), src.size(), 9);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}

void BM_ReadZlibContainer(benchmark::State& state)
{
    for (auto _ : state) {
        auto plain = ReadZlibContainer(MapContainer(), "bench.cmp", AnyFileCap);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * MapBuffer().Size());
}

void BM_Baseline_RawInflate(benchmark::State& state)
{
    const auto& c = MapContainer();
    std::vector<uint8_t> out(static_cast<size_t>(MapBuffer().Size()));
    for (auto _ : state) {
        uLongf n = out.size();
        // Skips the container's header so that uncompress sees only the zlib stream; out already
        // holds the full plain size.
        uncompress(out.data(), &n, c.data() + ZlibContainerHeaderSize, c.size() - ZlibContainerHeaderSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * MapBuffer().Size());
}

} // namespace

// Each baseline is registered right after the figure it stands beside, so the two are reported
// next to each other.
BENCHMARK(BM_AssembleByTypedWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseByTypedReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressBufferLevel9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Compress2Level9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadZlibContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_RawInflate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
