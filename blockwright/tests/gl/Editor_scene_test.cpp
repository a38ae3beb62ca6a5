/*
 * Renders the editor scene into a real GL context and checks its matrices, picking,
 * screen-to-world and drawn pixels. The fixture builds a small map of lids with a two-image pack
 * and the editor's icons, aims the camera at the map's centre and sizes the scene to the context.
 * WidgetPixelOf projects a world point through EditorModelviewMatrix and EditorProjectionMatrix,
 * so a test can put the mouse over a known cell with PointMouseAt. The picking tests show that
 * RenderEditorFrame runs a picking pass only once PickMouseSeen is set, and that a miss leaves the
 * hover cell as it was.
 */
#include "Editor_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../core/support/render_fixtures.h"
#include "editor_fixtures.h"
#include "gl_context.h"
#include "scripted_dialogs.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

// The GL context and the scene share this size, so widget pixels and framebuffer pixels match one
// to one.
constexpr int ViewSize = 96;

// A 5 x 5 x 2 map of lids on level 0 under the scene, with the map's pack and the editor's icons loaded.
class EditorSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctx.Ok()) << ctx.Error();
        // Going by the fixture's 5 x 5 x 2 and the loops below, these are the highest x, y and z
        // indices, so the loops run to 4 inclusive.
        MakeRenderMap(map, 4, 4, 1);
        for (int y = 0; y <= 4; ++y)
            for (int x = 0; x <= 4; ++x) SetCubeCell(map, x, y, 0, 1);
        map.MapData.ShadowIntensity = 0.5f;
        auto pack = std::make_unique<TMapGLTexturePack>();
        const auto packFile = folder / "map.gl2d";
        SaveBytesToFile(packFile, SolidColourPack({{0, 0, 0}, {200, 40, 40}}));
        pack->Load(packFile);
        // Item 0 is black and item 1 is (200, 40, 40); tile 1 on every lid is what
        // TheVisiblePassShowsTheLidTexture reads back.
        ASSERT_EQ(pack->Pack.items.size(), 2u);
        map.MapTextures = std::move(pack);
        LoadGL2D(icons, u"editorobjects.gl2d");  // made by the build beside the tests
        ASSERT_GE(icons.items.size(), 21u);

        // Map rows run along negative world y, so the centre of the 5 x 5 map is (2.5, -2.5).
        editor.View.CameraX = 2.5f;
        editor.View.CameraY = -2.5f;
        editor.View.CameraDistance = -4;
        InitGL();
        scene.Resize(ViewSize, ViewSize, 1.0);
    }
    void TearDown() override
    {
        FreeGL2D(icons);
        if (map.MapTextures) map.MapTextures->Free();
    }

    // The widget pixel where a world point appears in the last frame's matrices.
    std::pair<int, int> WidgetPixelOf(const Vector& p)
    {
        const Matrix mv = EditorModelviewMatrix(editor.View);
        const Matrix proj = EditorProjectionMatrix(ViewSize, ViewSize);
        double eye[4] = {}, clip[4] = {};
        const double in[4] = {p.x, p.y, p.z, 1};
        // Matrices are column-major: element k * 4 + r is row r, column k, so this loop is eye =
        // mv * in.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) eye[r] += double(mv[k * 4 + r]) * in[k];
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) clip[r] += double(proj[k * 4 + r]) * eye[k];
        // Perspective divide, then normalised -1..1 mapped onto 0..ViewSize: x = 0 gives pixel 48
        // of 96.
        const double wx = (clip[0] / clip[3] + 1) / 2 * ViewSize;
        const double wy = (clip[1] / clip[3] + 1) / 2 * ViewSize;
        // The y axis is flipped because widget rows count down from the top: a normalised y just
        // under 1 gives wy of about 95.9, floor 95, row 0.
        return {int(std::floor(wx)), ViewSize - 1 - int(std::floor(wy))};
    }
    void PointMouseAt(std::pair<int, int> px)
    {
        editor.PickMouseX = px.first;
        editor.PickMouseY = px.second;
        // Without this flag the frame does no picking pass, as NoPickBeforeTheMouseWasOverTheView
        // shows.
        editor.PickMouseSeen = true;
    }

    ScriptedDialogs dialogs;  // no message may appear
    GLTestContext ctx{ViewSize, ViewSize};
    TempFolder folder;
    TPlexburyCubeMap map;
    GLTextures icons;
    TEditorView editor;
    FixedRenderContext context;
    CountingFrameHost host;
    // Declared last because members are built in declaration order, so everything the scene is
    // given exists before it.
    TEditorScene scene{map, editor, context, icons, host};
};

// The camera matrices equal what the GL matrix commands of the frame build, step by step.
TEST(EditorSceneMatrices, ModelviewAndProjectionAreTheGLCommandSequence)
{
    // This test is not in the fixture, so it needs its own context before any GL call.
    GLTestContext ctx(8, 8);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();
    struct Case {
        float x, y, yaw, tilt, distance;
    } cases[] = {
        {64, -64, 0, -89, -10}, {10.5f, -3.25f, 30, -60, -12}, {5, -5, 45, -90, -8},  // -90 becomes -90.1
        {3, -7, 200, 300, -10}, {7, -9, -15, -120, -6},                                // half turns
    };
    // The tolerance grows with the expected element, so large translation terms get a matching
    // allowance.
    auto expectNear = [](const Matrix& got, const Matrix& want, const char* what, float tilt) {
        for (size_t i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << what << " tilt " << tilt << " [" << i << "]";
    };
    for (const Case& c : cases) {
        TMapViewState view;
        view.CameraX = c.x;
        view.CameraY = c.y;
        view.CameraYaw = c.yaw;
        view.CameraTilt = c.tilt;
        view.CameraDistance = c.distance;
        const Matrix got = EditorModelviewMatrix(view);

        // At exactly -90 the eye would lie on the z axis, in line with the up vector (0, 0, 1)
        // given to matrixlookat.
        const float tilt = c.tilt == -90 ? -90.1f : c.tilt;
        const double t = tilt * M_PI / 180;
        Matrix lookAt{};
        // The eye sits on a circle in the y-z plane: tilt -60, distance -12 gives y = -6 and z of
        // about 10.39.
        matrixlookat(lookAt, {0, float(std::cos(t) * c.distance), float(std::sin(t) * c.distance)}, {0, 0, 0},
                     {0, 0, 1});
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        // Tilts past straight down, such as -120 or 300, turn the picture half round about z.
        if (tilt >= 270 || tilt < -90) gl.glRotatef(180, 0, 0, 1);
        gl.glTranslatef(0, 0, -10);
        gl.glMultMatrixf(lookAt.data());
        // GL multiplies each new matrix on the right, so points are translated by the camera
        // position first, then turned by yaw, then by the look-at.
        gl.glRotatef(c.yaw, 0, 0, 1);
        gl.glTranslatef(-c.x, -c.y, 0);
        Matrix want{};
        gl.glGetFloatv(GL_MODELVIEW_MATRIX, want.data());
        expectNear(got, want, "modelview", c.tilt);
    }

    // 45 degrees, near 0.1, far 5000.
    const double top = 0.1 * std::tan(22.5 * M_PI / 180);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // Widening left and right by 640 / 480 gives the aspect ratio of the 640 x 480 view.
    gl.glFrustum(-top * 640 / 480, top * 640 / 480, -top, top, 0.1, 5000);
    Matrix want{};
    gl.glGetFloatv(GL_PROJECTION_MATRIX, want.data());
    expectNear(EditorProjectionMatrix(640, 480), want, "projection", 0);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
}

TEST_F(EditorSceneTest, PicksTheLidOfEveryCellAtItsCentre)
{
    for (int y = 0; y <= 4; ++y) {
        for (int x = 0; x <= 4; ++x) {
            // -7 is neither a cell nor a face index, so a frame that set nothing cannot pass.
            editor.HoverX = editor.HoverY = editor.HoverZ = editor.HoverFace = -7;
            PointMouseAt(WidgetPixelOf({x + 0.5f, -y - 0.5f, 1}));
            scene.RenderEditorFrame();
            EXPECT_EQ((std::array{editor.HoverX, editor.HoverY, editor.HoverZ, editor.HoverFace}),
                      (std::array{x, y, 0, int32_t(FaceLid)}))
                << "cell " << x << ", " << y;
            EXPECT_FALSE(editor.RenderingFrame);
            // Both flags are expected to be cleared again once the frame returns.
            EXPECT_FALSE(editor.Flags.PickingPass);
        }
    }
}

TEST_F(EditorSceneTest, TheTopLeftPixelCanBePicked)
{
    // The camera over the bottom right cell, so near that the top left pixel shows the lid of cell (0, 0).
    editor.View.CameraX = 4.5f;
    editor.View.CameraY = -4.5f;
    // The camera is this close so that the lid of cell (0, 0) reaches the widget corner.
    editor.View.CameraDistance = -0.5f;
    PointMouseAt({0, 0});
    // 0 means nothing was picked, as the miss further down shows.
    EXPECT_NE(scene.PickUnderMouse(), 0u);
    EXPECT_EQ((std::array{editor.HoverX, editor.HoverY, editor.HoverZ, editor.HoverFace}),
              (std::array{0, 0, 0, int32_t(FaceLid)}));
}

TEST_F(EditorSceneTest, NoPickBeforeTheMouseWasOverTheViewAndAMissKeepsTheHoverCell)
{
    scene.RenderEditorFrame();
    // The hover cell is still all zeros because no pick has run.
    EXPECT_EQ(host.statusBarUpdates, 1);  // the visible pass only
    EXPECT_EQ((std::array{editor.HoverX, editor.HoverY, editor.HoverZ, editor.HoverFace}), (std::array{0, 0, 0, 0}));

    PointMouseAt(WidgetPixelOf({3.5f, -1.5f, 1}));
    scene.RenderEditorFrame();
    // The count goes from 1 to 3: this frame adds a picking pass and a visible pass.
    EXPECT_EQ(host.statusBarUpdates, 3);
    EXPECT_EQ((std::array{editor.HoverX, editor.HoverY}), (std::array{3, 1}));

    // Far outside the map: the clear colour, nothing changes.
    PointMouseAt(WidgetPixelOf({40, -40, 1}));
    // A pixel showing only the clear colour picks 0 and leaves the hover cell at (3, 1).
    EXPECT_EQ(scene.PickUnderMouse(), 0u);
    EXPECT_EQ((std::array{editor.HoverX, editor.HoverY}), (std::array{3, 1}));
}

TEST_F(EditorSceneTest, ScreenToWorldAtALidLandsInsideItsCell)
{
    scene.RenderEditorFrame();
    for (int y = 0; y <= 4; ++y) {
        for (int x = 0; x <= 4; ++x) {
            const auto px = WidgetPixelOf({x + 0.5f, -y - 0.5f, 1});
            const Vector w = scene.ScreenToWorld(px.first, px.second);
            EXPECT_EQ(editor.MouseWorldValid, 1);
            EXPECT_GT(w.x, x);
            EXPECT_LT(w.x, x + 1);
            EXPECT_GT(w.y, y);  // a row: positive
            EXPECT_LT(w.y, y + 1);
            // A lid on level 0 lies at z = 1; the depth read back is only this close.
            EXPECT_NEAR(w.z, 1, 1e-2);
        }
    }
    // The sky: not valid, the last valid point comes back.
    const Vector last = editor.LastValidMouseWorld;
    // At -10 the camera looks nearly level, so the top row of the view shows no map.
    editor.View.CameraTilt = -10;  // looking towards the horizon
    scene.RenderEditorFrame();
    const Vector sky = scene.ScreenToWorld(ViewSize / 2, 0);
    EXPECT_EQ(editor.MouseWorldValid, 0);
    EXPECT_EQ(sky, last);
}

TEST_F(EditorSceneTest, TheVisiblePassShowsTheLidTexture)
{
    map.MapData.ShadowIntensity = 0;
    scene.RenderEditorFrame();
    const auto px = WidgetPixelOf({2.5f, -2.5f, 1});
    // ctx.Pixel counts rows from the bottom, hence the flip of the widget row.
    const auto c = ctx.Pixel(px.first, ViewSize - 1 - px.second);
    EXPECT_EQ(c[0], 200);
    EXPECT_EQ(c[1], 40);
    EXPECT_EQ(c[2], 40);
    EXPECT_EQ(ctx.Pixel(0, 0)[0], 0);  // the background is the clear colour
}

// The box lies on its cell's faces: it must win the depth test there, on the ground level and above, in
// every view mode. Compared with the same frame drawn with an invisible box image, so that only the box's
// own pixels count (the selected faces' tint is in both).
TEST_F(EditorSceneTest, TheSelectionBoxShowsOverItsCellOnEveryLevel)
{
    map.MapData.ShadowIntensity = 0;
    SetCubeCell(map, 1, 3, 1, 1, 1);  // a cube with walls on level 1
    editor.View.CameraTilt = -55;     // lids and walls both in sight
    editor.View.CameraYaw = 25;
    editor.View.CameraDistance = -5;
    const uint8_t clear[16] = {};
    // Sixteen zero bytes make a 2 x 2 RGBA image that is fully transparent.
    const GLuint invisible = CreateTexture(u"invisible", 2, 2, GL_RGBA, clear, sizeof clear);
    const GLuint box = icons.items[EditorImageSelection].texture;
    // Swaps the box image in for one frame and puts the real one back before reading.
    const auto frame = [&](GLuint boxImage) {
        icons.items[EditorImageSelection].texture = boxImage;
        scene.RenderEditorFrame();
        icons.items[EditorImageSelection].texture = box;
        return ctx.ReadPixelsRGBA(0, 0, ViewSize, ViewSize);
    };
    struct Case {
        int x, y, z;
    };
    for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        editor.Flags.OverlayMode = mode;
        for (const Case c : {Case{3, 1, 0}, Case{1, 3, 1}, Case{3, 1, 1}}) {
            editor.View.SetSelectionStart(c.x, c.y, c.z);
            editor.View.SetSelectionEnd(c.x, c.y, c.z);
            const std::vector<uint8_t> without = frame(invisible);
            const std::vector<uint8_t> with = frame(box);
            // The pixels of the cell's lid: a square around its centre, well inside its edges.
            const Vector centre{c.x + 0.5f, -c.y - 0.5f, float(c.z + 1)};
            const auto [cx, cy] = WidgetPixelOf(centre);
            const auto [ex, ey] = WidgetPixelOf({centre.x + 0.3f, centre.y, centre.z});
            // The half-size is half the pixel length of 0.3 cell, at least 2, so the square stays
            // inside the lid's half-width of 0.5.
            const int r = std::max(2, int(std::hypot(ex - cx, ey - cy)) / 2);
            int differ = 0, all = 0;
            for (int py = cy - r; py <= cy + r; ++py)
                for (int px = cx - r; px <= cx + r; ++px, ++all) {
                    // ReadPixelsRGBA gives rows from the bottom up, four bytes a pixel.
                    const size_t at = (size_t(ViewSize - 1 - py) * ViewSize + size_t(px)) * 4;
                    // A total difference over 12 in the three channels counts the pixel as showing
                    // the box.
                    if (std::abs(with[at] - without[at]) + std::abs(with[at + 1] - without[at + 1]) +
                            std::abs(with[at + 2] - without[at + 2]) > 12)
                        ++differ;
                }
            EXPECT_EQ(differ, all) << "view mode " << int(mode) << ", cell " << c.x << ", " << c.y << ", " << c.z;
        }
    }
    // The invisible image is the test's own, so it is deleted here.
    gl.glDeleteTextures(1, &invisible);
}

TEST_F(EditorSceneTest, Ortho2DIsPixelExactAndRestoresTheMatrices)
{
    scene.RenderEditorFrame();
    Matrix before{};
    gl.glGetFloatv(GL_PROJECTION_MATRIX, before.data());
    BeginOrtho2D();
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_STENCIL_TEST);
    gl.glColor3ub(0, 255, 0);
    gl.glRecti(10, 20, 11, 21);  // exactly one pixel
    EndOrtho2D();
    // The one-unit rectangle fills exactly this pixel and neither neighbour, so one unit is one
    // pixel with no half-pixel shift.
    EXPECT_EQ(ctx.Pixel(10, 20)[1], 255);
    EXPECT_NE(ctx.Pixel(11, 20)[1], 255);
    EXPECT_NE(ctx.Pixel(10, 21)[1], 255);
    Matrix after{};
    gl.glGetFloatv(GL_PROJECTION_MATRIX, after.data());
    // EndOrtho2D has to restore the scene's projection and leave the modelview matrix current.
    EXPECT_EQ(before, after);
    GLint mode = 0;
    gl.glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

}  // namespace
