/*
 * Tests the preview panel's state and drawing plans: camera projection, mouse panning and wheel
 * zoom, the animation clock and wheel spin, sprite quad size, which delta slots are overlaid for
 * given door bars, the figures drawn for dummies, and how a start file is classified.
 * TPreviewState reads time only through the clock it is built with, so the tests move it by
 * setting FakeClock::now before each Step. Dummy figures are compared as text from Described, so a
 * failure shows kind, colour, width and every point.
 */
#include "u_wsm_preview.h"
#include "wsm_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "sys_file.h"
#include "temp_folder.h"

namespace {

// Stands in for the millisecond clock; the returned function captures this, so the FakeClock must
// outlive any TPreviewState given it, and each change to now is seen on the next read.
struct FakeClock {
    int64_t now = 1000;
    TMillisecondClock Clock()
    {
        return [this] { return now; };
    }
};

// A model with a sheet file and slots 0, 2 to 6, 21 and 27 marked used; slot 1 and the rest stay
// unused so that OverlayPlan's skipping shows.
TVehicleModel VehicleWithDoors()
{
    TVehicleModel m;
    m.SheetFileName = "car.png";
    for (int slot : {0, 2, 3, 4, 5, 6, 21, 27}) m.DeltaSlots[size_t(slot)].Used = true;
    return m;
}

}  // namespace

TEST(Preview, CameraDragAndWheel)
{
    FakeClock clock;
    TPreviewState s(clock.Clock());
    // At zoom 1 the half extents equal the panel sides over 500: 353 / 500 = 0.706 and 570 / 500 =
    // 1.14, around the centre (0.25, 0.1975).
    const TPreviewProjection p = s.Projection(353, 570);
    EXPECT_DOUBLE_EQ(p.Left, 0.25 - 0.706);
    EXPECT_DOUBLE_EQ(p.Right, 0.25 + 0.706);
    EXPECT_DOUBLE_EQ(p.Bottom, 0.1975 - 1.14);
    EXPECT_DOUBLE_EQ(p.Top, 0.1975 + 1.14);
    EXPECT_EQ(p.Near, -1);
    EXPECT_EQ(p.Far, 500);

    // Without a press the mouse moves nothing.
    s.MouseMove(500, 500, 353, 570);
    EXPECT_EQ(s.PreviewPanX, -1.0);
    // A drag moves the pan by the pointer's travel over the panel size: 100 pixels across 353 add
    // 100 / 353 to PanX, and no vertical travel leaves PanY at its starting 0.79.
    s.MouseDown(10, 20);
    s.MouseMove(110, 20, 353, 570);
    EXPECT_DOUBLE_EQ(s.PreviewPanX, -1.0 + 100.0 / 353);
    EXPECT_DOUBLE_EQ(s.PreviewPanY, 0.79);
    // A panel without area: the pan stays, the drag goes on from the new point.
    s.MouseMove(200, 200, 0, 570);
    // The zero-width move only reset the drag point to (200, 200), so just 57 pixels of vertical
    // travel count here: 57 / 570 = 0.1 added to PanY, PanX unchanged.
    s.MouseMove(200, 257, 353, 570);
    EXPECT_DOUBLE_EQ(s.PreviewPanX, -1.0 + 100.0 / 353);
    EXPECT_DOUBLE_EQ(s.PreviewPanY, 0.79 + 0.1);
    s.MouseUp();
    EXPECT_FALSE(s.PreviewDragging);

    // Each 120 wheel units take 0.06 off the zoom, 1.0 to 0.94; then -240 adds 0.12, giving 1.06.
    s.Wheel(120);
    EXPECT_DOUBLE_EQ(s.PreviewZoom, 0.94);
    s.Wheel(-240);
    EXPECT_DOUBLE_EQ(s.PreviewZoom, 1.06);
    // Forty more notches would go below the floor, so the zoom stops at MinPreviewZoom, and the
    // projection there must still have positive width.
    for (int i = 0; i < 40; ++i) s.Wheel(120);
    EXPECT_EQ(s.PreviewZoom, MinPreviewZoom);
    const TPreviewProjection floor = s.Projection(353, 570);
    EXPECT_GT(floor.Right, floor.Left);
}

TEST(Preview, ClockAndSpin)
{
    FakeClock clock;
    TPreviewState s(clock.Clock());
    EXPECT_EQ(s.StartTick, 1000);
    // Truncated averages: (0 + 100) / 2 = 50, (50 + 200) / 2 = 125, (125 + 300) / 2 = 212, (212 +
    // 350) / 2 = 281.
    const int64_t ticks[] = {1100, 1200, 1300, 1350};
    const int64_t clocks[] = {50, 125, 212, 281};  // (previous + elapsed) div 2
    for (size_t i = 0; i < 4; ++i) {
        clock.now = ticks[i];
        s.Step();
        EXPECT_EQ(s.AnimClock, clocks[i]);
        // PreviousClock holds what AnimClock was before this Step, 0 before the first.
        EXPECT_EQ(s.PreviousClock, i == 0 ? 0 : clocks[i - 1]);
    }
    // The wheel turns one degree backwards every 20 ms: -281 / 20 = -14.05.
    EXPECT_DOUBLE_EQ(s.SpinAngle(), -281 / 20.0);
    // A week later the angle is still reduced and exact to the millisecond.
    s.AnimClock = int64_t(7) * 24 * 3600 * 1000 + 7201;
    EXPECT_NEAR(s.SpinAngle(), -0.05, 1e-6);
    // One turn plus 20 ms, hence -1 degree.
    s.AnimClock = 7200 + 20;
    EXPECT_NEAR(s.SpinAngle(), -1.0, 1e-12);
}

TEST(Preview, SpriteQuad)
{
    // Half sizes are the pixel sides over 128 times the scale: 128 / 128 = 1, 64 / 128 = 0.5, and
    // 128 / 256 = 0.5 at scale 2.
    EXPECT_EQ(SpriteQuadHalfSize(128, 64, 1).HalfWidth, 1.0f);
    EXPECT_EQ(SpriteQuadHalfSize(128, 64, 1).HalfHeight, 0.5f);
    EXPECT_EQ(SpriteQuadHalfSize(128, 64, 2).HalfWidth, 0.5f);
}

TEST(Preview, OverlayPlan)
{
    TVehicleModel m = VehicleWithDoors();
    struct Case {
        const char* name;
        TDoorBars bars;
        std::vector<int> plan;
    };
    // After slot 0, each bar above 0 picks one slot, in the order of the four bars: {4, 1, 2, 4}
    // gives 5, 6, 21 and 27; a picked slot not marked used, as 7, 20 and 24 are for {1, 2, 1, 1},
    // is dropped.
    for (const Case& c : {
             Case{"all at 0", {}, {0}},
             Case{"front left 3", {3, 0, 0, 0}, {0, 4}},
             Case{"order of the four", {4, 1, 2, 4}, {0, 5, 6, 21, 27}},
             Case{"unused slots skipped", {1, 2, 1, 1}, {0, 2}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OverlayPlan(m, c.bars), c.plan);
    }
    // Once slot 1 is used it is appended after the door slots.
    m.DeltaSlots[1].Used = true;
    EXPECT_EQ(OverlayPlan(m, {1, 0, 0, 0}), (std::vector<int>{0, 2, 1}));
    // Without a sheet file the plan is empty, even though slot 0 is used.
    m.SheetFileName.clear();
    EXPECT_TRUE(OverlayPlan(m, {1, 0, 0, 0}).empty());
}

// A figure as text, its coordinates to three decimals: "Marker red 1 (0.500 -0.250)".
std::string Described(const TFigure& f)
{
    // Indexed by the figure's Kind, so this order has to match the enum's.
    static const char* kinds[] = {"Marker", "WheelMarker", "Line", "LineLoop"};
    // Any other colour prints as ?, and LineWidth is cut to an int.
    const char* colour = f.Colour == FigureRed ? "red" : f.Colour == FigureWhite ? "white" : f.Colour == FigureBlue ? "blue" : "?";
    std::string text = std::string(kinds[int(f.Kind)]) + " " + colour + " " + std::to_string(int(f.LineWidth));
    char point[64];
    for (const Vector2& p : f.Points) {
        std::snprintf(point, sizeof point, " (%.3f %.3f)", double(p.x), double(p.y));
        text += point;
    }
    return text;
}

// Every dummy is drawn once, in list order, the selected one last and red over the others (white); a
// selection outside the list selects none. The last dummy draws something, so that its selection shows.
TEST(Preview, DummyFigures)
{
    // One dummy per case: a door with a seat, a walk-in door at the origin, a door without seat
    // offset, a rear wheel pair, and two physics shapes, the first without points.
    std::vector<Tdummy> d(6);
    d[0].Type = DummyNormalDoor;
    d[0].X = 0.5f;
    d[0].Y = 0.25f;
    d[0].SitOffset = 51;  // s = 0.2
    d[1].Type = DummyWalkInDoor;
    d[1].SitOffset = 51;  // at X = 0 the seat is at -s
    d[2].Type = DummyNormalDoor;
    d[2].X = -0.5f;  // SitOffset 0: a plain marker
    d[3].Type = DummyRearWheel;
    d[3].X = -0.75f;
    d[3].Y = 1;
    d[4].Type = DummyPhysicsShape;  // no points: nothing
    d[5].Type = DummyPhysicsShape;
    d[5].X = 9;  // not used
    d[5].Points = {{1, 2}, {-1, 2}, {0, -3}};
    // Each dummy's figures, its own colour given.
    const auto figures = [](size_t i, const std::string& c) -> std::vector<std::string> {
        switch (i) {
        case 0: return {"Marker " + c + " 1 (0.500 -0.250)", "Marker blue 1 (0.300 -0.250)",
                        "Line blue 1 (0.500 -0.250) (0.300 -0.250)"};
        case 1: return {"Marker " + c + " 1 (0.000 -0.000)", "Marker blue 1 (-0.200 -0.000)",
                        "Line blue 1 (0.000 -0.000) (-0.200 -0.000)"};
        case 2: return {"Marker " + c + " 1 (-0.500 -0.000)"};
        case 3: return {"WheelMarker " + c + " 1 (0.750 -1.000)", "WheelMarker " + c + " 1 (-0.750 -1.000)",
                        "Line blue 2 (0.750 -1.000) (-0.750 -1.000)"};
        case 4: return {};
        default: return {"LineLoop " + c + " 1 (1.000 -2.000) (-1.000 -2.000) (0.000 3.000)"};
        }
    };
    struct Case {
        const char* name;
        int selected;
    };
    for (const Case& c : {Case{"first", 0}, Case{"middle", 3}, Case{"last", 5}, Case{"none", -1},
                          Case{"just past the list", 6}, Case{"far past the list", 99}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected;
        for (size_t i = 0; i < d.size(); ++i)
            if (int(i) != c.selected)
                for (const std::string& f : figures(i, "white")) expected.push_back(f);
        if (c.selected >= 0 && size_t(c.selected) < d.size())
            for (const std::string& f : figures(size_t(c.selected), "red")) expected.push_back(f);
        std::vector<std::string> drawn;
        for (const TFigure& f : DummyFigures(d, c.selected)) drawn.push_back(Described(f));
        EXPECT_EQ(drawn, expected);
    }
}

TEST(Preview, StartFileKind)
{
    TempFolder folder;
    const std::filesystem::path dir = folder.path();
    const std::filesystem::path png = dir / "CAR.PNG", cd32 = dir / "x.cd32", bmp = dir / "car.bmp";
    // Each file holds one byte, so the kind follows from the name and the file's presence, not
    // from valid image content.
    for (const auto& p : {png, cd32, bmp}) SaveBytesToFile(p, std::vector<uint8_t>{1});
    // The extension is matched without regard to case.
    EXPECT_EQ(StartFileKind(png), TWheelsmithFile::Sheet);
    EXPECT_EQ(StartFileKind(cd32), TWheelsmithFile::Sprite);
    EXPECT_EQ(StartFileKind(bmp), TWheelsmithFile::Other);
    // A .png name with no such file is Other, and so is a folder.
    EXPECT_EQ(StartFileKind(dir / "missing.png"), TWheelsmithFile::Other);
    EXPECT_EQ(StartFileKind(dir), TWheelsmithFile::Other);
}
