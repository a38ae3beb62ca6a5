#include "Editor_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Game_Map.h"

namespace {

TEST(EditorView, WrapAngle360)
{
    struct Case {
        float in, out;
    } cases[] = {
        {-30, 330}, {370, 10}, {360, 360}, {-720, 0}, {0, 0}, {725, 5}, {-360, 0}, {359.5f, 359.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapAngle360(c.in), c.out) << c.in;
    // A value a float cannot step through by 360 still ends in range instead of looping for ever.
    const float huge = WrapAngle360(3.0e20f);
    EXPECT_TRUE(huge >= 0 && huge <= 360) << huge;
    EXPECT_EQ(WrapAngle360(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(WrapAngle360(std::numeric_limits<float>::quiet_NaN())));
}

TEST(EditorView, ExtractFileBaseNameIgnoresDotsInFolderNames)
{
    // The rest of the rule is ExtractBareFileName's, tested with it.
    EXPECT_EQ(ExtractFileBaseName(u"c:\\maps\\town.cmp"), u"town");
    EXPECT_EQ(ExtractFileBaseName(u"c:\\old.maps\\town"), u"town");
    EXPECT_EQ(ExtractFileBaseName(u"/m/old.maps/town"), u"town");
}

// A map of the given size with a grid, as the rectangle clamping reads it.
void SizeMap(TPlexburyCubeMap& map, int32_t maxX, int32_t maxY, int32_t maxZ)
{
    map.MapMaxX = maxX;
    map.MapMaxY = maxY;
    map.MapMaxZ = maxZ;
    map.Grid.assign(size_t(maxX + 1) * size_t(maxY + 1) * size_t(maxZ + 1), Tblock{});
}

TEST(EditorView, ViewRectangleIsClampedToTheMap)
{
    TPlexburyCubeMap map;
    SizeMap(map, 255, 127, 7);
    struct Case {
        float x, y;
        int32_t radius;
        TCellRect rect;
    } cases[] = {
        {64, -64, 10, {54, 54, 74, 74}},       // the start position
        {0, 0, 10, {0, 0, 10, 10}},            // top left corner
        {255, -127, 10, {245, 117, 255, 127}}, // bottom right corner
        {64.9f, -64.9f, 1, {63, 63, 65, 65}},  // truncated, not rounded
        {300, -64, 10, {290, 54, 255, 74}},    // beyond the right edge: empty
        {-20, 0, 10, {0, 0, -10, 10}},         // beyond the left edge: empty
    };
    for (const Case& c : cases) {
        TEditorView editor;
        editor.View.CameraX = c.x;
        editor.View.CameraY = c.y;
        editor.ViewRadius = c.radius;
        EXPECT_EQ(EditorViewRectangle(editor, map), c.rect) << c.x << ", " << c.y << " r " << c.radius;
    }
    TEditorView far;
    far.View.CameraX = 300;
    EXPECT_TRUE(EditorViewRectangle(far, map).IsEmpty());
}

// Where the matrices put a world point on a width x height window, and its depth 0..1.
Vector Project(const Vector& p, const Matrix& mv, const Matrix& proj, int32_t w, int32_t h)
{
    double eye[4] = {};
    const double in[4] = {p.x, p.y, p.z, 1};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) eye[r] += double(mv[k * 4 + r]) * in[k];
    double clip[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) clip[r] += double(proj[k * 4 + r]) * eye[k];
    return Vector{float((clip[0] / clip[3] + 1) / 2 * w), float((clip[1] / clip[3] + 1) / 2 * h),
                  float((clip[2] / clip[3] + 1) / 2)};
}

TEST(EditorView, UnProjectPointReturnsWhatTheCameraProjected)
{
    TMapViewState cam;
    cam.CameraX = 64.5f;
    cam.CameraY = -64.5f;
    cam.CameraYaw = 30;
    cam.CameraTilt = -60;
    cam.CameraDistance = -12;
    const Matrix mv = EditorModelviewMatrix(cam);
    const Matrix proj = EditorProjectionMatrix(640, 480);
    const Vector points[] = {{64.5f, -64.5f, 1}, {60, -70, 0}, {70.25f, -61.75f, 2.5f}, {64, -64, 0}};
    for (const Vector& p : points) {
        const Vector w = Project(p, mv, proj, 640, 480);
        ASSERT_GT(w.z, 0);
        ASSERT_LT(w.z, 1);
        double x, y, z;
        ASSERT_TRUE(UnProjectPoint(w.x, w.y, w.z, mv, proj, {0, 0, 640, 480}, x, y, z));
        EXPECT_NEAR(x, p.x, 1e-3);
        EXPECT_NEAR(y, p.y, 1e-3);
        EXPECT_NEAR(z, p.z, 1e-3);
    }
}

TEST(EditorView, UnProjectPointRefusesASingularMatrix)
{
    Matrix zero{};
    Matrix id{};
    id[0] = id[5] = id[10] = id[15] = 1;
    double x = 7, y = 7, z = 7;
    EXPECT_FALSE(UnProjectPoint(10, 10, 0.5, zero, id, {0, 0, 100, 100}, x, y, z));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);

    // A matrix whose first column is 0 but which a row exchange cannot save either; a permutation
    // matrix needs the exchanges and inverts to its transpose.
    std::array<double, 16> perm{}, inv{};
    perm[0 * 4 + 1] = perm[1 * 4 + 0] = perm[2 * 4 + 3] = perm[3 * 4 + 2] = 1;
    ASSERT_TRUE(InvertMatrix4(perm, inv));
    EXPECT_EQ(inv, perm);
    std::array<double, 16> twoEqualRows{};
    for (int c = 0; c < 4; ++c) twoEqualRows[c * 4 + 0] = twoEqualRows[c * 4 + 1] = c + 1;
    twoEqualRows[2 * 4 + 2] = twoEqualRows[3 * 4 + 3] = 1;
    EXPECT_FALSE(InvertMatrix4(twoEqualRows, inv));
}

TEST(EditorView, ModelviewLooksDownAtTheCameraPoint)
{
    TMapViewState cam;  // start position: (64, -64), tilt -89, distance -10
    const Matrix mv = EditorModelviewMatrix(cam);
    const Matrix proj = EditorProjectionMatrix(400, 300);
    const Vector centre = Project({64, -64, 0}, mv, proj, 400, 300);
    EXPECT_NEAR(centre.x, 200, 1e-2);
    EXPECT_NEAR(centre.y, 150, 1e-2);
    // Looking almost straight down with yaw 0: +x goes right on the screen and +y (towards row 0) up.
    const Vector east = Project({65, -64, 0}, mv, proj, 400, 300);
    const Vector north = Project({64, -63, 0}, mv, proj, 400, 300);
    EXPECT_GT(east.x, centre.x + 5);
    EXPECT_NEAR(east.y, centre.y, 1);
    EXPECT_GT(north.y, centre.y + 5);

    // Yaw 90 turns the picture a quarter.
    cam.CameraYaw = 90;
    const Matrix turned = EditorModelviewMatrix(cam);
    const Vector east90 = Project({65, -64, 0}, turned, proj, 400, 300);
    EXPECT_NEAR(east90.x, 200, 1);
    EXPECT_GT(std::fabs(east90.y - 150), 5);
}

TEST(EditorView, TiltOfMinus90IsNudgedAndStored)
{
    TMapViewState a;
    a.CameraTilt = -90;
    TMapViewState b;
    b.CameraTilt = -90.1f;
    EXPECT_EQ(EditorModelviewMatrix(a), EditorModelviewMatrix(b));
    EXPECT_EQ(a.CameraTilt, -90.1f);
    for (float v : EditorModelviewMatrix(a)) EXPECT_TRUE(std::isfinite(v));
}

TEST(EditorView, TiltsPastTheVerticalTurnThePictureHalfAround)
{
    // Where a point east of the camera lands across the vertical: the half turn for tilts below -90
    // and from 270 on keeps the picture the same way round on both sides.
    auto screen = [](float tilt) {
        TMapViewState cam;
        cam.CameraTilt = tilt;
        const Matrix mv = EditorModelviewMatrix(cam);
        return Project({65, -64, 0}, mv, EditorProjectionMatrix(400, 300), 400, 300);
    };
    EXPECT_GT(screen(-89).x, 210);
    EXPECT_GT(screen(-91).x, 210);
    // Tilting on from 180 the picture stands upside down until 270 and stays so past it.
    EXPECT_LT(screen(269).x, 190);
    EXPECT_LT(screen(271).x, 190);
    for (float tilt : {-89.0f, -91.0f, 269.0f, 271.0f}) EXPECT_NEAR(screen(tilt).y, 150, 1) << tilt;
}

TEST(EditorView, ProjectionOfAZeroHeightViewStaysFinite)
{
    const Matrix p = EditorProjectionMatrix(640, 0);
    for (float v : p) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(p, EditorProjectionMatrix(640, 1));
}

TEST(EditorView, ScreenToWorldValidityAndLastValidPoint)
{
    TEditorView e;
    // Nothing valid yet: an invalid point comes back as it is.
    Vector v = AcceptScreenToWorld(e, 3, -4, 0);
    EXPECT_EQ(e.MouseWorldValid, 0);
    EXPECT_EQ(v, (Vector{3, 4, 0}));
    // 0 < z < 8 is valid and remembered; y comes back positive (a row).
    v = AcceptScreenToWorld(e, 10.5, -20.25, 1);
    EXPECT_EQ(e.MouseWorldValid, 1);
    EXPECT_EQ(v, (Vector{10.5f, 20.25f, 1}));
    EXPECT_EQ(e.LastValidMouseWorld, v);
    // Now invalid points give the last valid one.
    for (double z : {0.0, 8.0, -1.0, 4000.0}) {
        EXPECT_EQ(AcceptScreenToWorld(e, 99, -99, z), (Vector{10.5f, 20.25f, 1})) << z;
        EXPECT_EQ(e.MouseWorldValid, 0);
    }
    EXPECT_EQ(AcceptScreenToWorld(e, 1, -1, 7.99), (Vector{1, 1, 7.99f}));
}

TEST(EditorView, WidgetPixelsToFramebufferRows)
{
    int32_t col = -1, row = -1;
    // Row 0 of the widget is the top row of the framebuffer: h - 1, inside the buffer.
    ASSERT_TRUE(WidgetToFramebufferPixel(0, 0, 1.0, 200, 100, col, row));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 99);
    ASSERT_TRUE(WidgetToFramebufferPixel(199, 99, 1.0, 200, 100, col, row));
    EXPECT_EQ(col, 199);
    EXPECT_EQ(row, 0);
    // Ratio 2: widget pixel (10, 5) covers device pixels from (20, 10).
    ASSERT_TRUE(WidgetToFramebufferPixel(10, 5, 2.0, 400, 200, col, row));
    EXPECT_EQ(col, 20);
    EXPECT_EQ(row, 189);
    EXPECT_FALSE(WidgetToFramebufferPixel(200, 5, 1.0, 200, 100, col, row));
    EXPECT_FALSE(WidgetToFramebufferPixel(-1, 5, 1.0, 200, 100, col, row));
    EXPECT_FALSE(WidgetToFramebufferPixel(5, 100, 1.0, 200, 100, col, row));
}

TEST(EditorView, PickedEntries)
{
    const TpickingEntry face{-1, -1, -1, 4, 7, 2, FaceEast};
    const TpickingEntry object{-1, 5, -1, -1, -1, -1, -1};
    const TpickingEntry node{3, -1, -1, -1, -1, -1, -1};
    const TpickingEntry vertex{-1, -1, 2, 1, 6, -1, -1};

    TEditorView e;
    EXPECT_FALSE(ApplyPickEntry(e, nullptr, false).HoverChanged);
    EXPECT_TRUE(ApplyPickEntry(e, &face, false).HoverChanged);
    EXPECT_EQ((std::array{e.HoverX, e.HoverY, e.HoverZ, e.HoverFace}), (std::array{4, 7, 2, int32_t(FaceEast)}));

    // Without a press being followed, or with the right button, overlays select nothing.
    ApplyPickEntry(e, &object, false);
    e.Dragging = true;
    e.LastButton = ButtonRight;
    ApplyPickEntry(e, &node, false);
    EXPECT_FALSE(ApplyPickEntry(e, &vertex, false).ZonePicked);
    EXPECT_EQ(e.Selected.StaticObject, -1);
    EXPECT_EQ(e.Selected.RoadNode, -1);

    e.LastButton = ButtonLeft;
    EXPECT_TRUE(ApplyPickEntry(e, &object, false).ObjectPicked);
    EXPECT_TRUE(ApplyPickEntry(e, &node, false).RoadNodePicked);
    EXPECT_EQ(e.Selected.StaticObject, 5);
    EXPECT_EQ(e.Selected.RoadNode, 3);
    // The one selected already is no news for the panels (each frame of a drag picks it again).
    EXPECT_FALSE(ApplyPickEntry(e, &object, false).ObjectPicked);
    EXPECT_FALSE(ApplyPickEntry(e, &node, false).RoadNodePicked);
    const TPickOutcome z = ApplyPickEntry(e, &vertex, false);
    EXPECT_TRUE(z.ZonePicked);
    EXPECT_EQ((std::array{z.Zone, z.Area, z.Vertex}), (std::array{2, 1, 6}));
    EXPECT_EQ((std::array{e.HoverX, e.HoverY, e.HoverZ}), (std::array{4, 7, 2}));  // hover kept

    // The move tool in zone mode grabs the vertex under the press; once the pointer has moved on, the
    // drag keeps it whatever lies under the pointer.
    e.EditTool = ToolDraw;
    e.EditSubTool = SubToolMove;
    e.DragAnchorX = e.PickMouseX = 30;
    e.DragAnchorY = e.PickMouseY = 40;
    const TPickOutcome pressed = ApplyPickEntry(e, &vertex, true);
    EXPECT_TRUE(pressed.ZonePicked);
    EXPECT_EQ(pressed.Vertex, 6);
    e.PickMouseX = 35;
    EXPECT_FALSE(ApplyPickEntry(e, &vertex, true).ZonePicked);
    EXPECT_TRUE(ApplyPickEntry(e, &vertex, false).ZonePicked);
}

TEST(EditorView, RenderingFrameGuardRestoresOnEveryExit)
{
    TEditorView e;
    try {
        TRenderingFrameGuard g(e);
        EXPECT_TRUE(e.RenderingFrame);
        throw std::runtime_error("frame abandoned");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(e.RenderingFrame);
}

}  // namespace
