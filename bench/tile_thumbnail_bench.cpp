// The tile and sprite pictures of the side panels (llvmpipe under Xvfb):
//  - a full grid repaint, 256 tiles at 64 x 64 and 64 tiles at 128 x 128, with the picture cache cold
//    (every picture drawn and read back on its own) and warm (the kept pictures looked up), beside the
//    same quads drawn into one framebuffer with a single read-back of the same pixel count;
//  - 200 object-list thumbnails (sprites 256 x 128 at 128 pixels high), measured the same way.
// The counter "over_baseline" of each figure is its time over its baseline's.
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/<folder>/bench/tile_thumbnail_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "../blockwright/tests/core/support/render_fixtures.h"
#include "bench_timing.h"
#include "../blockwright/tests/gl/support/editor_fixtures.h"
#include "Map_draw.h"
#include "Tile_render.h"
#include "gl_context.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

constexpr int TileCount = 256;
constexpr int SpriteCount = 200;

struct Bench {
    GLTestContext ctx{1024, 768};
    TempFolder folder;
    TPlexburyCubeMap map;
    std::vector<TObjectTypeRef> sprites;
    TThumbnailRenderer renderer;
    GLuint fbo = 0, target = 0;

    Bench()
    {
        if (!ctx.Ok()) return;
        MakeRenderMap(map, 3, 3, 0);
        std::vector<std::array<uint8_t, 3>> colours;
        for (int t = 0; t < TileCount; ++t) colours.push_back({uint8_t(t), uint8_t(255 - t), uint8_t(t * 7)});
        SaveBytesToFile(folder / "map.gl2d", SolidColourPack(colours));
        auto pack = std::make_unique<TMapGLTexturePack>();
        pack->Load(folder / "map.gl2d");
        map.MapTextures = std::move(pack);
        const std::vector<uint8_t> pixels(256 * 128 * 4, 200);
        Tdeltainfo sprite;
        sprite.Slots[0] = {true, {0, 0, 256, 128}, pixels};
        for (int i = 0; i < SpriteCount; ++i) sprites.push_back({-1, CreateSpriteTexture(sprite)});
        InitGL();
        // The baseline's one framebuffer, as large as a whole grid of pictures.
        gl.glGenFramebuffers(1, &fbo);
        gl.glGenTextures(1, &target);
        gl.glBindTexture(GL_TEXTURE_2D, target);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        ctx.MakeCurrent();
    }
};

Bench& TheBench()
{
    static Bench b;
    return b;
}

std::map<std::string, double>& BaselineMs()
{
    static std::map<std::string, double> ms;
    return ms;
}

// The pictures a grid repaint asks for: count tiles at side x side, kept as the window keeps them.
using TKey = std::tuple<int32_t, int32_t>;

void Report(benchmark::State& state, const std::string& baseline, double ms)
{
    const auto it = BaselineMs().find(baseline);
    if (it != BaselineMs().end() && it->second > 0) state.counters["over_baseline"] = ms / it->second;
}

// Arguments: count, side.
void BM_Baseline_OneFramebuffer(benchmark::State& state)
{
    Bench& b = TheBench();
    if (!b.ctx.Ok()) return state.SkipWithError(b.ctx.Error().c_str());
    const int count = int(state.range(0)), side = int(state.range(1));
    const int perRow = 2048 / side;
    const TMapGLTexturePack* pack = MapGLTextures(b.map);
    std::vector<uint8_t> pixels(size_t(count) * side * side * 4);
    const double ms = MeanMsAfterWarmUp(state, [&] {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.target, 0);
        gl.glViewport(0, 0, 2048, 2048);
        BeginOrtho2D();
        gl.glEnable(GL_TEXTURE_2D);
        gl.glDisable(GL_CULL_FACE);
        for (int i = 0; i < count; ++i) {
            const float x = float(i % perRow * side), y = float(i / perRow * side);
            gl.glBindTexture(GL_TEXTURE_2D, pack->Pack.items[size_t(i % TileCount)].texture);
            gl.glBegin(GL_QUADS);
            gl.glTexCoord2f(0, 0);
            gl.glVertex2f(x + side, y + side);
            gl.glTexCoord2f(1, 0);
            gl.glVertex2f(x, y + side);
            gl.glTexCoord2f(1, 1);
            gl.glVertex2f(x, y);
            gl.glTexCoord2f(0, 1);
            gl.glVertex2f(x + side, y);
            gl.glEnd();
        }
        EndOrtho2D();
        const int rows = (count + perRow - 1) / perRow * side;
        gl.glReadPixels(0, 0, 2048, std::min(rows, int(pixels.size() / (2048 * 4))), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        b.ctx.MakeCurrent();
    });
    BaselineMs()[std::to_string(count) + "x" + std::to_string(side)] = ms;
}

void BM_GridRepaint(benchmark::State& state)
{
    Bench& b = TheBench();
    if (!b.ctx.Ok()) return state.SkipWithError(b.ctx.Error().c_str());
    const int count = int(state.range(0)), side = int(state.range(1));
    const bool warm = state.range(2) != 0;
    std::map<TKey, TImage32> kept;
    const double ms = MeanMsAfterWarmUp(state, [&] {
        if (!warm) kept.clear();
        for (int i = 0; i < count; ++i) {
            const TKey key{i % TileCount, side};
            auto it = kept.find(key);
            if (it == kept.end()) {
                TImage32 picture;
                b.renderer.RenderTileToTexture(b.map, TileCount - 1, picture, i % TileCount, 0, false, side, side);
                it = kept.emplace(key, std::move(picture)).first;
            }
            benchmark::DoNotOptimize(it->second.Bits());
        }
    });
    Report(state, std::to_string(count) + "x" + std::to_string(side), ms);
}

void BM_ObjectListThumbnails(benchmark::State& state)
{
    Bench& b = TheBench();
    if (!b.ctx.Ok()) return state.SkipWithError(b.ctx.Error().c_str());
    const bool warm = state.range(0) != 0;
    std::map<int32_t, TImage32> kept;
    const double ms = MeanMsAfterWarmUp(state, [&] {
        if (!warm) kept.clear();
        for (int32_t i = 0; i < SpriteCount; ++i) {
            auto it = kept.find(i);
            if (it == kept.end()) {
                TImage32 picture;
                b.renderer.renderSprite(b.map, b.sprites, picture, i, TRect{0, 0, 256, 128});
                it = kept.emplace(i, std::move(picture)).first;
            }
            benchmark::DoNotOptimize(it->second.Bits());
        }
    });
    // The same pixel count as 200 pictures of 256 x 128 in the one framebuffer: 100 of 256 x 256.
    Report(state, "100x256", ms);
}

}  // namespace

BENCHMARK(BM_Baseline_OneFramebuffer)->Args({256, 64})->Args({64, 128})->Args({100, 256})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridRepaint)->Args({256, 64, 0})->Args({256, 64, 1})->Args({64, 128, 0})->Args({64, 128, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectListThumbnails)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // llvmpipe, the renderer the figures are meant for
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
