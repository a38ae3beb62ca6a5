// The text map export and import on a full 256 x 256 x 8 map with five textured faces in every cell
// (about 3 million lines) and on a town-like map (lids on level 0, walls on a quarter of levels 1 and 2),
// each figure beside a baseline on the same data in the same run: writing the same integers with
// std::to_chars into one buffer, and SplitLines plus std::from_chars over the same text.
#include "Game_MapText.h"
#include "sys_lines.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>

namespace {

enum class Kind { Full, Town };

// Each fixture builds its map here with a fixed seed, so every run times the same cells. Every
// cell gets a Shape, even the Town cells above level 2 and the three in four on levels 1 and 2
// that keep no faces.
void FillMap(TPlexburyCubeMap& map, Kind kind)
{
    std::mt19937 rng(2024);
    map.MapMaxX = 255;
    map.MapMaxY = 255;
    map.MapMaxZ = 7;
    // The grid must hold all 256 * 256 * 8 = 524,288 cells, matching the inclusive maxima above,
    // before CellIndex addresses any of them.
    map.Grid.assign(256 * 256 * 8, Tblock{});
    for (int32_t z = 0; z <= 7; ++z)
        for (int32_t y = 0; y <= 255; ++y)
            for (int32_t x = 0; x <= 255; ++x) {
                Tblock& cell = map.Grid[size_t(map.CellIndex(x, y, z))];
                // Each call draws three numbers in a fixed order. Tile numbers run from 1 to 4000,
                // so no face this lambda fills ever has tile 0.
                const auto tile = [&] { return PackFaceWord(uint16_t(1 + rng() % 4000), rng() % 2 == 0, int32_t(rng() % 4)); };
                cell.Shape = PackFaceWord(uint16_t(rng() % 8192), false, 1);
                if (kind == Kind::Full) {
                    for (uint16_t& face : cell.Faces) face = tile();
                } else if (z == 0) {
                    cell.Faces[FaceLid] = tile();
                } else if ((z == 1 || z == 2) && rng() % 4 == 0) {
                    for (int32_t f = FaceLid; f <= FaceSouth; ++f) cell.Faces[f] = tile();
                }
            }
}

// The text is written once from the map, so each export, import and baseline of one kind works on
// the same bytes.
struct Fixture {
    TPlexburyCubeMap map;
    std::vector<uint8_t> text;
    explicit Fixture(Kind kind)
    {
        FillMap(map, kind);
        text = TextMapBytes(map);
    }
};

// On the first call, whatever the kind, control passes both declarations, so both maps are built
// then. Later calls only pick one.
Fixture& Data(Kind kind)
{
    static Fixture full(Kind::Full);
    static Fixture town(Kind::Town);
    return kind == Kind::Full ? full : town;
}

// Throughput is always counted as the fixture's text size, even for the to_chars baseline, whose
// bytes differ. This lets the MB/s figures of one map be compared directly.
void Bytes(benchmark::State& state, const Fixture& f)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}

// The integers of the cell records, written with the same separators but nothing else of the format.
std::vector<char> ToCharsCells(const TPlexburyCubeMap& map, size_t expectedSize)
{
    std::vector<char> out;
    // Reserving the export's size keeps the vector from regrowing while it is timed.
    out.reserve(expectedSize);
    // An int32 needs at most 11 characters, for example -2147483648, so 16 always fits.
    char buf[16];
    const auto put = [&](int32_t v, char sep) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.insert(out.end(), buf, r.ptr);
        out.push_back(sep);
    };
    // The cells are visited with x outermost and z running down from 7. Each record is six
    // numbers, a face count ended by '\r', four numbers for each face with a tile, and a closing
    // '\n'.
    for (int32_t x = 0; x <= map.MapMaxX; ++x)
        for (int32_t y = 0; y <= map.MapMaxY; ++y)
            for (int32_t z = map.MapMaxZ; z >= 0; --z) {
                const Tblock& cell = map.Grid[size_t(map.CellIndex(x, y, z))];
                const int32_t faces = BlockFaceCount(cell);
                if (faces == 0) continue;
                for (int32_t v : {x, y, z, cell.ShapeIndex(), int32_t(cell.Pedestrian()), cell.Solidity()}) put(v, ' ');
                put(faces, '\r');
                for (int32_t f = 0; f < 5; ++f) {
                    if (FaceTile(cell.Faces[f]) == 0) continue;
                    for (int32_t v : {f, FaceTile(cell.Faces[f]), int32_t(FaceMirror(cell.Faces[f]))}) put(v, ' ');
                    put(FaceRotation(cell.Faces[f]), '\r');
                }
                out.push_back('\n');
            }
    return out;
}

// Every line split and every blank-separated integer in it read.
int64_t SplitAndFromChars(const std::vector<uint8_t>& text)
{
    // The view reads the bytes in place, without a copy.
    const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
    int64_t sum = 0;
    for (std::string_view line : SplitLines(all)) {
        const char* p = line.data();
        const char* end = p + line.size();
        while (p < end) {
            while (p < end && (*p < '0' || *p > '9') && *p != '-') ++p;
            int32_t v = 0;
            const auto r = std::from_chars(p, end, v);
            sum += v;
            // When nothing was read, for example a '-' not followed by a digit, the scan steps one
            // character on. This keeps the loop from stalling.
            p = r.ptr == p ? p + 1 : r.ptr;
        }
    }
    return sum;
}

void BM_Export(benchmark::State& state, Kind kind)
{
    Fixture& f = Data(kind);
    for (auto _ : state) benchmark::DoNotOptimize(TextMapBytes(f.map));
    Bytes(state, f);
}
void BM_Baseline_ToChars(benchmark::State& state, Kind kind)
{
    Fixture& f = Data(kind);
    for (auto _ : state) benchmark::DoNotOptimize(ToCharsCells(f.map, f.text.size()));
    Bytes(state, f);
}
void BM_Import(benchmark::State& state, Kind kind)
{
    Fixture& f = Data(kind);
    for (auto _ : state) {
        // The read grid is swapped into the map. The previous grid is freed when this iteration
        // ends, so freeing it is timed too.
        TCityMapGrid grid = ReadTextMapCells(f.text, u"bench.textmap", f.map);
        f.map.Grid.swap(grid);
    }
    Bytes(state, f);
}
void BM_Baseline_SplitAndFromChars(benchmark::State& state, Kind kind)
{
    Fixture& f = Data(kind);
    for (auto _ : state) benchmark::DoNotOptimize(SplitAndFromChars(f.text));
    Bytes(state, f);
}

}  // namespace

// Each figure is registered just before its baseline, and the full map's four come before the
// town's.
BENCHMARK_CAPTURE(BM_Export, full, Kind::Full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Baseline_ToChars, full, Kind::Full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, full, Kind::Full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Baseline_SplitAndFromChars, full, Kind::Full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, town, Kind::Town)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Baseline_ToChars, town, Kind::Town)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, town, Kind::Town)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Baseline_SplitAndFromChars, town, Kind::Town)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
