// The cell faces drawn in runs give the very pixels, depth-tested results and stencil that one draw call a
// face gives, in both passes and every view mode, on a map of varied faces, on a town of long runs and on
// varied faces far out along x, where the GL's float error spans pixels; the picking pass drawn into the
// one pixel under the mouse picks what the full pass shows there.
#include "Editor_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "../core/support/render_fixtures.h"
#include "editor_fixtures.h"
#include "gl_context.h"
#include "scripted_dialogs.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

constexpr int ViewSize = 128;

// Pack of opaque plain images and one image (3) whose left half is transparent.
std::vector<uint8_t> PackWithAlphaImage()
{
    const std::vector<std::array<uint8_t, 3>> colours = {{0, 0, 0},     {200, 40, 40},  {40, 200, 40}, {40, 40, 200},
                                                         {220, 220, 0}, {0, 220, 220},  {220, 0, 220}, {120, 60, 0},
                                                         {0, 120, 60},  {60, 0, 120},   {250, 250, 250}};
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<GL2DImageSource> images;
    for (size_t i = 0; i < colours.size(); ++i) {
        std::vector<uint8_t> p;
        for (int k = 0; k < 16; ++k)
            p.insert(p.end(), {colours[i][2], colours[i][1], colours[i][0], uint8_t(i == 3 && k % 4 < 2 ? 0 : 255)});
        pixels.push_back(std::move(p));
    }
    for (size_t i = 0; i < colours.size(); ++i) {
        GL2DImageSource s;
        s.width = s.height = 4;
        s.name = "tile";
        s.alpha = i == 3;
        s.data = pixels[i];
        images.push_back(s);
    }
    return WriteGL2D(images);
}

enum class MapKind { Varied, Town, FarAt2To20, FarAt2To21 };

// Varied cubes over 8 x 4 cells from column x0 of a map one level high and four rows deep, as wide as it
// must be (at most 2^24 cells, as a file may hold), seen from close by.
void MakeFarMap(TPlexburyCubeMap& map, TEditorView& editor, int32_t x0)
{
    MakeRenderMap(map, x0 + 7, 3, 0);
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 7; ++x) {
            Tblock& c = RenderCell(map, x0 + x, y, 0);
            c.Shape = PackFaceWord(1, false, 1);
            for (int k = 0; k < 5; ++k)
                c.Faces[k] = PackFaceWord(uint16_t(1 + (x + y + k) % 10), ((x + k) & 1) != 0, (y + k) % 4);
        }
    editor.View.CameraX = float(x0) + 4.3f;
    editor.View.CameraY = -2.2f;
    editor.View.CameraDistance = -3;
    editor.View.CameraYaw = 10;
    editor.View.CameraTilt = -30;
}

class BatchedFaces : public ::testing::TestWithParam<MapKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctx.Ok()) << ctx.Error();
        editor.View.CameraYaw = 30;
        editor.View.CameraTilt = -55;
        if (GetParam() == MapKind::Varied) {
            // Lids on two levels, walls with varied tiles, turns and mirrors, some pedestrian cells.
            MakeRenderMap(map, 7, 7, 2);
            for (int y = 0; y <= 7; ++y)
                for (int x = 0; x <= 7; ++x) {
                    SetCubeCell(map, x, y, 0, uint16_t(1 + (x + y) % 4), uint16_t(1 + x % 3));
                    if ((x * 3 + y) % 5 == 0) {
                        Tblock& c = RenderCell(map, x, y, 1);
                        c.Shape = PackFaceWord(1, false, 1) | 0x2000;
                        for (int k = 0; k < 5; ++k) c.Faces[k] = PackFaceWord(uint16_t(1 + (x + k) % 4), (y & 1) != 0, (x + k) % 4);
                    }
                }
            // The lid of (6, 2) lies on that of (0, 3), as a template may put it, with another tile: the
            // later one in building order wins, however many faces of (0, 3)'s tile come before (6, 2).
            // The lid of (7, 2) lies on that of (1, 3) the same way with the two tiles the other way round,
            // so that no order of the tiles, rising or falling, gives both pairs' winners.
            MakeUnitCube(map.GeometryTemplates[2]);
            for (TGL_T2F_V3F& v : map.GeometryTemplates[2].Faces[FaceLid].Vertices) {
                v.x -= 6;
                v.y -= 1;
            }
            RenderCell(map, 6, 2, 0).Shape = PackFaceWord(2, false, 1);
            RenderCell(map, 7, 2, 0).Shape = PackFaceWord(2, false, 1);
            RenderCell(map, 7, 2, 0).Faces[FaceLid] = RenderCell(map, 0, 3, 0).Faces[FaceLid];
            RenderCell(map, 1, 3, 0).Faces[FaceLid] = RenderCell(map, 6, 2, 0).Faces[FaceLid];
            // The walls of a lidless cell are drawn from both sides, those of a lidded one culled from
            // behind: (5, 4) has no lid and follows (4, 4) with walls of the same tile, which only their
            // culling tells apart. The camera looks into (5, 4).
            SetCubeCell(map, 4, 4, 1, 6, 5);
            SetCubeCell(map, 5, 4, 1, 0, 5);
            editor.View.CameraX = 4;
            editor.View.CameraY = -4;
            editor.View.CameraDistance = -6;
        } else if (GetParam() == MapKind::Town) {
            // Two blocks of the town by two, seen from above its middle.
            MakeRenderMap(map, 31, 31, 7);
            MakeTownMap(map);
            for (int y = 0; y <= 31; y += 3) RenderCell(map, 6, y, 0).Shape |= 0x2000;  // pedestrian
            editor.View.CameraX = 16;
            editor.View.CameraY = -16;
            editor.View.CameraDistance = -20;
            editor.ViewRadius = 16;
        } else {
            MakeFarMap(map, editor, GetParam() == MapKind::FarAt2To20 ? 1 << 20 : 1 << 21);
        }
        map.MapData.ShadowIntensity = 0.5f;
        map.MapData.ShadowOffsetX = 0.3f;
        map.MapData.ShadowOffsetY = -0.2f;
        map.MapData.ShadowDepthZ = 2;
        for (size_t t = 0; t < map.TileInfo.size(); ++t) map.TileInfo[t].Material = int32_t(t % 11);
        auto pack = std::make_unique<TMapGLTexturePack>();
        SaveBytesToFile(folder / "map.gl2d", PackWithAlphaImage());
        pack->Load(folder / "map.gl2d");
        map.MapTextures = std::move(pack);
        LoadGL2D(icons, u"editorobjects.gl2d");  // made by the build beside the tests
        ASSERT_GE(icons.items.size(), 21u);

        editor.View.SetSelectionStart(2, 2, 0);
        editor.View.SetSelectionEnd(4, 5, 1);
        InitGL();
        scene.Resize(ViewSize, ViewSize, 1.0);
    }
    void TearDown() override
    {
        FreeGL2D(icons);
        if (map.MapTextures) map.MapTextures->Free();
    }

    struct Frame {
        std::vector<uint8_t> colour, stencil;
        size_t pickingEntries = 0;
    };
    Frame Draw(bool batched, bool picking)
    {
        scene.Renderer().SetBatchedFaces(batched);
        editor.Flags.PickingPass = picking;
        scene.DrawEditorScene();
        editor.Flags.PickingPass = false;
        Frame f;
        f.colour = ctx.ReadPixelsRGBA(0, 0, ViewSize, ViewSize);
        f.stencil.resize(size_t(ViewSize) * ViewSize);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, ViewSize, ViewSize, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, f.stencil.data());
        f.pickingEntries = scene.Renderer().PickingEntries().Count();
        return f;
    }

    ScriptedDialogs dialogs;
    GLTestContext ctx{ViewSize, ViewSize};
    TempFolder folder;
    TPlexburyCubeMap map;
    GLTextures icons;
    TEditorView editor;
    FixedRenderContext context;
    CountingFrameHost host;
    TEditorScene scene{map, editor, context, icons, host};
};

TEST_P(BatchedFaces, DrawTheSameFramesAsOneCallAFace)
{
    for (uint8_t mode : {0, 1, 2})
        for (bool picking : {false, true}) {
            SCOPED_TRACE(testing::Message() << "overlay mode " << int(mode) << (picking ? ", picking" : ", visible"));
            editor.Flags.OverlayMode = mode;
            const Frame perFace = Draw(false, picking);
            const Frame batched = Draw(true, picking);
            EXPECT_TRUE(batched.colour == perFace.colour);
            EXPECT_TRUE(batched.stencil == perFace.stencil);
            EXPECT_EQ(batched.pickingEntries, perFace.pickingEntries);
            // The scene is not empty: something other than the clear colour was drawn.
            EXPECT_NE(std::count(perFace.colour.begin(), perFace.colour.end(), 0), std::ptrdiff_t(perFace.colour.size() * 3 / 4));
        }
}

TEST_P(BatchedFaces, LeavingOutTheFacesOutsideTheViewChangesNoPixel)
{
    // Close over the map's first cells with the selection box around them, on every level: the last faces
    // of each level in building order (its last row) lie outside the view, and the box is drawn in the
    // state the last of them leaves.
    const int32_t x0 = GetParam() == MapKind::FarAt2To20 ? 1 << 20 : GetParam() == MapKind::FarAt2To21 ? 1 << 21 : 0;
    editor.View.CameraX = float(x0) + 1.5f;
    editor.View.CameraY = -1.5f;
    editor.View.CameraDistance = -2;
    editor.View.SetSelectionStart(x0, 0, 0);
    editor.View.SetSelectionEnd(x0 + 2, 2, map.MapMaxZ);
    for (uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "overlay mode " << int(mode));
        editor.Flags.OverlayMode = mode;
        scene.Renderer().SetViewCulling(false);
        const Frame all = Draw(true, false);
        scene.Renderer().SetViewCulling(true);
        const Frame culled = Draw(true, false);
        if (x0 == 0) {  // far out the float error keeps nearly every face
            EXPECT_GT(scene.Renderer().LeftOut().Faces, 0u);
            EXPECT_GT(scene.Renderer().LeftOut().Prisms, 0u);
        }
        EXPECT_TRUE(culled.colour == all.colour);
        EXPECT_TRUE(culled.stencil == all.stencil);
        EXPECT_NE(std::count(all.stencil.begin(), all.stencil.end(), 0), std::ptrdiff_t(all.stencil.size()));  // shadows fall
    }
}

TEST_P(BatchedFaces, ThePickOfOnePixelIsWhatTheFullPickingPassShowsThere)
{
    editor.Flags.PickingPass = true;
    scene.DrawEditorScene();
    editor.Flags.PickingPass = false;
    // What the full pass shows at each pixel, as copies: every pick below refills the table.
    const std::vector<uint8_t> full = ctx.ReadPixelsRGBA(0, 0, ViewSize, ViewSize);
    std::vector<std::optional<TpickingEntry>> expected(size_t(ViewSize) * ViewSize);
    for (size_t i = 0; i < expected.size(); ++i)
        if (const TpickingEntry* e = scene.Renderer().PickingEntries().Find(
                PickingIndexFromColour(full[4 * i], full[4 * i + 1], full[4 * i + 2])))
            expected[i] = *e;

    // Every pixel of the far maps, where a few picks at the edges of faces went wrong; a grid elsewhere.
    const bool far = GetParam() == MapKind::FarAt2To20 || GetParam() == MapKind::FarAt2To21;
    const int step = far ? 1 : 6;
    int picks = 0, hits = 0, wrong = 0;
    for (int y = 1; y < ViewSize; y += step)
        for (int x = 2; x < ViewSize; x += step) {
            ++picks;
            const int row = ViewSize - 1 - y;
            const std::optional<TpickingEntry>& want = expected[size_t(row) * ViewSize + size_t(x)];
            hits += want.has_value();
            // Whatever the framebuffer held outside the pixel stays.
            gl.glClearColor(1, 0, 1, 1);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            editor.PickMouseX = x;
            editor.PickMouseY = y;
            editor.PickMouseSeen = true;
            const TpickingEntry* picked = scene.Renderer().PickingEntries().Find(scene.PickUnderMouse());
            if ((picked != nullptr) != want.has_value() || (picked && *picked != *want)) {
                ++wrong;
                ADD_FAILURE() << "the pick at " << x << ", " << y << " differs from the full pass";
            }
            const std::vector<uint8_t> after = ctx.ReadPixelsRGBA(0, 0, ViewSize, ViewSize);
            int changed = 0;
            for (size_t i = 0; i < after.size(); i += 4) changed += !(after[i] == 255 && after[i + 1] == 0 && after[i + 2] == 255);
            EXPECT_LE(changed, 1);
            if (wrong > 10) return;
        }
    EXPECT_GT(hits, picks / 5);  // the map fills a good part of the view
}

std::string MapName(const testing::TestParamInfo<MapKind>& info)
{
    static constexpr const char* names[] = {"Varied", "Town", "FarAt2To20", "FarAt2To21"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Maps, BatchedFaces,
                         testing::Values(MapKind::Varied, MapKind::Town, MapKind::FarAt2To20, MapKind::FarAt2To21), MapName);

}  // namespace
