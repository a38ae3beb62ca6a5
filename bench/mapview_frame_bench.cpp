// One frame of the map view (the picking pass, then the visible pass with its stencil shadows) on two
// 256 x 256 x 8 maps, beside a baseline that draws the same quads from prebuilt vertex arrays: the faces
// twice with one texture, the shadow prisms twice into the stencil buffer, one call each. The ratio is
// what the view's per-face drawing costs over the bare geometry. The maps:
//   - varied: every face of every cell a cube face with another tile than its neighbours', so a run of
//     faces that share a texture is one face long (the worst case of the runs);
//   - town: ground of grass, roads and pavements, blocks of buildings of a few wall and roof tiles, so
//     runs are as long as a real town makes them.
// Runs under Xvfb with Mesa's llvmpipe:
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/<folder>/bench/mapview_frame_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "../blockwright/tests/core/support/render_fixtures.h"
#include "bench_timing.h"
#include "../blockwright/tests/gl/support/editor_fixtures.h"
#include "Editor_navigation.h"
#include "Editor_scene.h"
#include "gl_context.h"
#include "sys_bytes.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

constexpr int ViewWidth = 1024;
constexpr int ViewHeight = 768;
constexpr int TileCount = 16;

enum class Kind { Varied, Town };

// Every face of every cell, tiles varied, some mirrored or turned.
void MakeVariedMap(TPlexburyCubeMap& map)
{
    for (size_t i = 0; i < map.Grid.size(); ++i) {
        Tblock& c = map.Grid[i];
        c.Shape = PackFaceWord(1, false, 1);
        for (int k = 0; k < 5; ++k)
            c.Faces[k] = PackFaceWord(uint16_t(1 + (i + k) % (TileCount - 1)), (i & 1) != 0, int32_t(i % 4));
    }
}

// The context of the run, shared by both maps.
GLTestContext& Context()
{
    static GLTestContext ctx{ViewWidth, ViewHeight};
    return ctx;
}

// A map of the kind with shadows on, and the editor's view over its middle with the mouse at the centre.
struct Bench {
    TempFolder folder;
    TPlexburyCubeMap map;
    GLTextures icons;
    TEditorView editor;
    FixedRenderContext context;
    CountingFrameHost host;
    std::unique_ptr<TEditorScene> scene;

    explicit Bench(Kind kind)
    {
        if (!Context().Ok()) return;
        MakeRenderMap(map, 255, 255, 7);
        if (kind == Kind::Town)
            MakeTownMap(map);
        else
            MakeVariedMap(map);
        map.MapData = {1, 0.5f, -0.5f, 2, 0.5f, {}, 0, 0, {}};
        std::vector<std::array<uint8_t, 3>> colours;
        for (int t = 0; t < TileCount; ++t) colours.push_back({uint8_t(t * 16), uint8_t(255 - t * 16), uint8_t(t * 7)});
        SaveBytesToFile(folder / "map.gl2d", SolidColourPack(colours));
        auto pack = std::make_unique<TMapGLTexturePack>();
        pack->Load(folder / "map.gl2d");
        map.MapTextures = std::move(pack);
        SaveBytesToFile(folder / "icons.gl2d", SolidColourPack(std::vector<std::array<uint8_t, 3>>(21, {255, 255, 255})));
        LoadGL2D(icons, (folder / "icons.gl2d").u16string());

        editor.View.CameraX = 128.5f;
        editor.View.CameraY = -128.5f;
        editor.PickMouseX = ViewWidth / 2;
        editor.PickMouseY = ViewHeight / 2;
        editor.PickMouseSeen = true;
        scene = std::make_unique<TEditorScene>(map, editor, context, icons, host);
        InitGL();
        scene->Resize(ViewWidth, ViewHeight, 1.0);
    }
};

Bench& TheBench(Kind kind)
{
    static Bench varied(Kind::Varied);
    static Bench town(Kind::Town);
    return kind == Kind::Town ? town : varied;
}

// Mean milliseconds per frame of each map and radius, for the baseline's ratio.
using FrameTimes = std::map<std::pair<Kind, int64_t>, double>;
FrameTimes& FrameMs()
{
    static FrameTimes ms;
    return ms;
}

// The bench of the map with the view radius of the state's argument; null (the run marked failed)
// without a context.
Bench* BenchAtRadius(benchmark::State& state, Kind kind)
{
    if (!Context().Ok()) {
        state.SkipWithError(Context().Error().c_str());
        return nullptr;
    }
    Bench& b = TheBench(kind);
    b.editor.ViewRadius = int32_t(state.range(0));
    return &b;
}

// Mean milliseconds per frame of each map and radius with one draw call a face.
FrameTimes& PerFaceFrameMs()
{
    static FrameTimes ms;
    return ms;
}

// Arguments: the view radius, and 1 for faces drawn in runs (the view's way) or 0 for one call a face.
void BM_EditorFrame(benchmark::State& state, Kind kind)
{
    Bench* bench = BenchAtRadius(state, kind);
    if (bench == nullptr) return;
    Bench& b = *bench;
    const bool batched = state.range(1) != 0;
    b.scene->Renderer().SetBatchedFaces(batched);
    (batched ? FrameMs() : PerFaceFrameMs())[{kind, state.range(0)}] = MeanMsAfterWarmUp(state, [&] { b.scene->RenderEditorFrame(); });
    b.scene->Renderer().SetBatchedFaces(true);
    state.counters["hover_ok"] = b.editor.HoverFace == FaceLid ? 1 : 0;
}

// What the move handler reaches of the window during a select drag: the frame and ScreenToWorld.
struct SceneInputHost final : TEditorInputHost {
    TEditorScene& scene;
    explicit SceneInputHost(TEditorScene& s) : scene(s) {}
    void RenderEditorFrame() override { scene.RenderEditorFrame(); }
    Vector ScreenToWorld(int32_t x, int32_t y) override { return scene.ScreenToWorld(x, y); }
    void focusstealingthing() override {}
    void newselection() override {}
    void updatestatusbar() override {}
    void settexturepicker(uint16_t, int32_t, bool) override {}
    void ChooseDrawTool() override {}
    void ChooseRotateTool() override {}
    void PlaceSideFacePanels() override {}
    void CellsChanged() override {}
    void WorldChanged() override {}
    void ConnectTo1Click() override {}
    void selectedroadnodechange() override {}
    void selectedMapObjectChanged() override {}
    void Addobject1Click() override {}
    void PopupRoadMenu(int32_t, int32_t) override {}
    void PopupObjectMenu(int32_t, int32_t) override {}
};

// One step of a select drag as the move handler does it (a frame with its pick, the mouse's map point,
// the selection end), beside the plain frame of the same radius measured before it.
void BM_SelectDragStep(benchmark::State& state, Kind kind)
{
    Bench* bench = BenchAtRadius(state, kind);
    if (bench == nullptr) return;
    Bench& b = *bench;
    TUndoHistory history;
    SceneInputHost host(*b.scene);
    TEditorGestures gestures(b.editor, b.map, history, host);
    b.editor.EditTool = ToolSelect;
    b.editor.Dragging = true;
    b.editor.LastButton = ButtonLeft;
    int step = 0;
    const double ms = MeanMsAfterWarmUp(state, [&] {
        gestures.MouseMove(false, ViewWidth / 2 + (step++ % 2), ViewHeight / 2);
        gl.glFinish();
    });
    b.editor.Dragging = false;
    b.editor.PickMouseX = ViewWidth / 2;
    b.editor.PickMouseY = ViewHeight / 2;
    const auto it = FrameMs().find({kind, state.range(0)});
    if (it != FrameMs().end() && it->second > 0) state.counters["step_over_frame"] = ms / it->second;
    state.counters["selection_ok"] = b.editor.View.SelEndX == b.editor.HoverX ? 1 : 0;
}

// The same quads as the frame draws, from two prebuilt arrays.
void BM_Baseline_PrebuiltQuads(benchmark::State& state, Kind kind)
{
    Bench* bench = BenchAtRadius(state, kind);
    if (bench == nullptr) return;
    Bench& b = *bench;
    const TCellRect r = EditorViewRectangle(b.editor, b.map);
    // Faces as interleaved texture coordinates and positions (GL_T2F_V3F).
    std::vector<float> faces;
    TMapLayerCache cache;
    const TMapGLTexturePack* pack = MapGLTextures(b.map);
    const TTileAlphaFlags alpha(pack->AlphaFlags);
    for (int32_t z = 0; z <= b.map.MapMaxZ; ++z)
        for (int32_t y = r.Top; y <= r.Bottom; ++y)
            for (int32_t x = r.Left; x <= r.Right; ++x) {
                const Tblock& cell = b.map.Grid[size_t(b.map.CellIndex(x, y, z))];
                cache.Clear();
                BuildSideFaces(b.map, cell, x, y, z, alpha, cache);
                if (FaceTile(cell.Faces[FaceLid]) != 0) BuildLidFace(b.map, cell, x, y, z, 0, alpha, cache);
                for (const TBuiltFace& f : cache.Faces)
                    for (int k = 0; k < 4; ++k)
                        faces.insert(faces.end(), {f.TexCoords[k].x, f.TexCoords[k].y, f.Vertices[k].x, f.Vertices[k].y,
                                                   f.Vertices[k].z});
            }
    TShadowVolumeBuffer shadows;
    BuildShadowVolumes(b.map, shadows, ShadowRectangle(b.map, b.editor.View.CameraX, b.editor.View.CameraY, b.editor.ViewRadius));
    const GLsizei faceVertices = GLsizei(faces.size() / 5);
    const GLsizei shadowVertices = GLsizei(shadows.VertexCount());
    const Matrix modelview = EditorModelviewMatrix(b.editor.View);
    const GLuint texture = pack->Pack.items[1].texture;

    auto drawFaces = [&] {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glInterleavedArrays(GL_T2F_V3F, 0, faces.data());
        gl.glDrawArrays(GL_QUADS, 0, faceVertices);
    };
    auto frame = [&] {
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadMatrixf(modelview.data());
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glDisable(GL_CULL_FACE);
        drawFaces();  // as the picking pass
        drawFaces();  // as the visible pass
        gl.glDisable(GL_TEXTURE_2D);
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.glDepthMask(GL_FALSE);
        gl.glEnable(GL_STENCIL_TEST);
        gl.glEnable(GL_CULL_FACE);
        gl.glStencilFunc(GL_ALWAYS, 0, ~0u);
        gl.glInterleavedArrays(GL_V3F, 0, shadows.Vertices.data());
        gl.glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        gl.glCullFace(GL_BACK);
        gl.glDrawArrays(GL_QUADS, 0, shadowVertices);
        gl.glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        gl.glCullFace(GL_FRONT);
        gl.glDrawArrays(GL_QUADS, 0, shadowVertices);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glDepthMask(GL_TRUE);
        gl.glDisable(GL_STENCIL_TEST);
        gl.glCullFace(GL_BACK);
        gl.glFinish();
    };
    gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl.glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    const double baselineMs = MeanMsAfterWarmUp(state, frame);
    gl.glPopClientAttrib();
    gl.glPopAttrib();
    state.counters["quads"] = 2 * double(faceVertices / 4) + 2 * double(shadowVertices / 4);
    const auto it = FrameMs().find({kind, state.range(0)});
    if (it != FrameMs().end() && baselineMs > 0) state.counters["frame_over_baseline"] = it->second / baselineMs;
    const auto perFace = PerFaceFrameMs().find({kind, state.range(0)});
    if (perFace != PerFaceFrameMs().end() && baselineMs > 0)
        state.counters["per_face_frame_over_baseline"] = perFace->second / baselineMs;
}

}  // namespace

BENCHMARK_CAPTURE(BM_EditorFrame, town, Kind::Town)->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Baseline_PrebuiltQuads, town, Kind::Town)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_SelectDragStep, town, Kind::Town)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_EditorFrame, town, Kind::Town)->Args({30, 1})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Baseline_PrebuiltQuads, town, Kind::Town)->Arg(30)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_EditorFrame, varied, Kind::Varied)->Args({10, 1})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Baseline_PrebuiltQuads, varied, Kind::Varied)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_EditorFrame, varied, Kind::Varied)->Args({30, 0})->Args({30, 1})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Baseline_PrebuiltQuads, varied, Kind::Varied)->Arg(30)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // llvmpipe, the renderer the figures are meant for
    if (!KeepFreedMemoryMapped()) std::fprintf(stderr, "heap policy refused: frames pay for fresh pages\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
