// The CPU side of a map view frame on a full 256 x 256 x 8 map: building the faces and the shadow prisms of
// the view rectangle, each beside a baseline that writes the same number of quads (or prism corners) into
// one prebuilt array. The ratio is what building costs over plain memory writes.
#include <benchmark/benchmark.h>

#include "Game_Map.h"
#include "Map_render.h"
#include "Map_shadow.h"

namespace {

void AddQuad(T3DFace& face, std::initializer_list<std::array<float, 5>> corners)
{
    for (const auto& c : corners) face.Vertices.push_back({c[0], c[1], 0, c[2], c[3], c[4]});
}

// Every cell a cube with a textured lid and four textured walls, half of them mirrored or turned.
const TPlexburyCubeMap& FullMap()
{
    static TPlexburyCubeMap map;
    if (map.Loaded) return map;
    map.Grid.assign(256 * 256 * 8, Tblock{});
    map.GeometryTemplates.assign(BlockTemplateCount, TBlockGeometryTemplate{});
    std::array<T3DFace, 5>& f = map.GeometryTemplates[1].Faces;
    AddQuad(f[FaceLid], {{0, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, -1, 1}, {0, 1, 0, -1, 1}});
    AddQuad(f[FaceWest], {{0, 0, 0, 0, 1}, {1, 0, 0, -1, 1}, {1, 1, 0, -1, 0}, {0, 1, 0, 0, 0}});
    AddQuad(f[FaceEast], {{0, 0, 1, -1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 0, 0}, {0, 1, 1, -1, 0}});
    AddQuad(f[FaceNorth], {{0, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 0, 0, 0}, {0, 1, 1, 0, 0}});
    AddQuad(f[FaceSouth], {{0, 0, 0, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, -1, 0}, {0, 1, 0, -1, 0}});
    for (size_t i = 0; i < map.Grid.size(); ++i) {
        Tblock& c = map.Grid[i];
        c.Shape = PackFaceWord(1, false, 1);
        for (int k = 0; k < 5; ++k) c.Faces[k] = PackFaceWord(uint16_t(1 + (i + k) % 200), (i & 1) != 0, int32_t(i % 4));
    }
    map.MapData = {1, 0.5f, -0.5f, 2, 0.5f, {}, 0, 0, {}};
    for (size_t i = 0; i < map.TileRemap.size(); ++i) map.TileRemap[i] = int32_t(i);
    map.Loaded = true;
    return map;
}

TCellRect ViewRect(const TPlexburyCubeMap& map, int32_t radius)
{
    return ClampRectToMap(MapViewRectangle(128, -128, radius), map);
}

// Quads the face building of one view rectangle yields.
size_t FaceQuads(const TPlexburyCubeMap& map, const TCellRect& r)
{
    return size_t(r.Right - r.Left + 1) * size_t(r.Bottom - r.Top + 1) * size_t(map.MapMaxZ + 1) * 5;
}

std::vector<uint8_t> AlphaFlags()
{
    std::vector<uint8_t> alpha(256);
    for (size_t i = 0; i < alpha.size(); i += 7) alpha[i] = 1;
    return alpha;
}

void BM_BuildFacesOfViewRectangle(benchmark::State& state)
{
    const TPlexburyCubeMap& map = FullMap();
    const TCellRect r = ViewRect(map, int32_t(state.range(0)));
    const std::vector<uint8_t> alpha = AlphaFlags();
    TMapLayerCache cache;  // the view reuses one cache for every cell
    size_t quads = 0;
    for (auto _ : state) {
        quads = 0;
        for (int32_t z = 0; z <= map.MapMaxZ; ++z)
            for (int32_t y = r.Top; y <= r.Bottom; ++y)
                for (int32_t x = r.Left; x <= r.Right; ++x) {
                    const Tblock& cell = map.Grid[size_t(map.LookupBlock2Index3D(z, y, x))];
                    cache.Clear();
                    BuildSideFaces(map, cell, x, y, z, alpha, cache);
                    SortLayerCache(cache);
                    quads += cache.Faces.size();
                    cache.Clear();
                    BuildLidFace(map, cell, x, y, z, 0, alpha, cache);
                    SortLayerCache(cache);
                    quads += cache.Faces.size();
                    benchmark::DoNotOptimize(cache.Faces.data());
                }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads));
    state.counters["quads"] = double(quads);
}

// The same number of quads, each its four corners and texture coordinates, into one prebuilt array.
void BM_Baseline_WriteQuadsIntoPrebuiltArray(benchmark::State& state)
{
    const TPlexburyCubeMap& map = FullMap();
    const size_t quads = FaceQuads(map, ViewRect(map, int32_t(state.range(0))));
    std::vector<TBuiltFace> out(quads);
    for (auto _ : state) {
        for (size_t q = 0; q < quads; ++q) {
            TBuiltFace& f = out[q];
            const float x = float(q & 255), y = float(q >> 8);
            for (size_t k = 0; k < 4; ++k) {
                f.TexCoords[k] = {float(k & 1), float(k >> 1), 0};
                f.Vertices[k] = {x + float(k & 1), y - float(k >> 1), 1};
            }
            f.Tile = int32_t(q);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads));
    state.counters["quads"] = double(quads);
}

void BM_BuildShadowPrismsOfViewRectangle(benchmark::State& state)
{
    const TPlexburyCubeMap& map = FullMap();
    const TCellRect r = ShadowRectangle(map, 128, -128, int32_t(state.range(0)));
    TShadowVolumeBuffer buffer;
    BuildShadowVolumes(map, buffer, r);  // the view reuses its buffer from frame to frame
    for (auto _ : state) {
        buffer.Clear();
        BuildShadowVolumes(map, buffer, r);
        benchmark::DoNotOptimize(buffer.Vertices.data());
    }
    const size_t quads = buffer.VertexCount() / 4;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.ByteSize()));
    state.counters["quads"] = double(quads);
}

// The same number of prism quads (20 corners of 12 bytes per face) into one prebuilt float array.
void BM_Baseline_WritePrismQuadsIntoPrebuiltArray(benchmark::State& state)
{
    const TPlexburyCubeMap& map = FullMap();
    const size_t prisms = FaceQuads(map, ViewRect(map, int32_t(state.range(0))));
    std::vector<float> out(prisms * ShadowPrismQuads.size() * 3);
    for (auto _ : state) {
        float* p = out.data();
        for (size_t i = 0; i < prisms; ++i) {
            const float x = float(i & 255), y = float(i >> 8);
            for (uint8_t c : ShadowPrismQuads) {
                *p++ = x + float(c & 1);
                *p++ = y - float((c >> 1) & 1);
                *p++ = float(c >> 2);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(prisms * 5));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(float)));
    state.counters["quads"] = double(prisms * 5);
}

}  // namespace

BENCHMARK(BM_BuildFacesOfViewRectangle)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_WriteQuadsIntoPrebuiltArray)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildShadowPrismsOfViewRectangle)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_WritePrismQuadsIntoPrebuiltArray)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
