#include "u_wsm_doorgen.h"
#include "wsm_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "u_wsm_model.h"

namespace {

TImage32 Grey(int w, int h, uint8_t v)
{
    TImage32 image(w, h);
    image.Fill(0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | v);
    return image;
}

uint8_t Alpha(const TImage32& image, int x, int y)
{
    return uint8_t(image.Pixel(x, y) >> 24);
}

// The pixel of highest alpha.
std::pair<int, int> Brightest(const TImage32& image)
{
    std::pair<int, int> best{-1, -1};
    int top = -1;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (Alpha(image, x, y) > top) {
                top = Alpha(image, x, y);
                best = {x, y};
            }
    return best;
}

}  // namespace

TEST(DoorGenerator, Points)
{
    EXPECT_EQ(ParseDoorPoint(u"681,722"), (TDoorPoint{681, 722}));
    EXPECT_EQ(ParseDoorPoint(u" -3 , 4"), (TDoorPoint{-3, 4}));
    for (const std::u16string_view bad : {u"", u"12", u"a,3", u"3,", u"1,2,3", u"99999999999,1"})
        EXPECT_EQ(ParseDoorPoint(bad), std::nullopt);
    EXPECT_EQ(DoorPointText(681, 722), u"681,722");
    EXPECT_EQ(ParseDoorPoints({u"1,2", u"junk", u"3,4"}), (std::vector<TDoorPoint>{{1, 2}, {3, 4}}));
    const TDoorPoint pivot = *ParseDoorPoint(DefaultDoorPivot);
    EXPECT_EQ((TDoorPoint{pivot.X / 4, pivot.Y / 4}), (TDoorPoint{170, 180}));
    EXPECT_EQ(ClampByte(-5), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampToRange(-1, 9), 0);
    EXPECT_EQ(ClampToRange(12, 9), 9);
}

TEST(DoorGenerator, Rasterizer)
{
    // A square drawn at 4x and reduced: 255 inside, 0 outside.
    const TImage32 mask = MakeDoorMask({{16, 16}, {48, 16}, {48, 48}, {16, 48}}, 16, 16);
    EXPECT_EQ(mask.Pixel(8, 8) & 0xFF, 255u);
    EXPECT_EQ(mask.Pixel(5, 10) & 0xFF, 255u);
    EXPECT_EQ(mask.Pixel(1, 1) & 0xFF, 0u);
    EXPECT_EQ(mask.Pixel(14, 8) & 0xFF, 0u);

    // A five-pointed star drawn through its points: the centre is crossed twice (even-odd) and stays empty.
    TImage32 star(100, 100);
    std::vector<TDoorPoint> points;
    for (int k = 0; k < 5; ++k) {
        const double a = (k * 144 - 90) * M_PI / 180;
        points.push_back({int(50 + 45 * std::cos(a)), int(50 + 45 * std::sin(a))});
    }
    DrawMaskPolygon(star, 0xFFFFFFFF, points);
    EXPECT_EQ(star.Pixel(50, 50), 0u);
    EXPECT_EQ(star.Pixel(50, 12), 0xFFFFFFFFu);  // inside the top spike
    // One or two points: only the outline; far-away points are clipped.
    TImage32 dot(8, 8);
    DrawMaskPolygon(dot, 0xFFFFFFFF, {{3, 4}});
    EXPECT_EQ(dot.Pixel(3, 4), 0xFFFFFFFFu);
    DrawMaskPolygon(dot, 0xFFFFFFFF, {{-100000, 2}, {100000, 2}, {5, 1000000}});
    EXPECT_EQ(dot.Pixel(0, 2), 0xFFFFFFFFu);
}

TEST(DoorGenerator, CutOut)
{
    TImage32 vehicle = Grey(3, 1, 200);
    vehicle.SetPixel(2, 0, 0x50404040);  // alpha 80
    TImage32 doorMask(3, 1), hideMask(3, 1);
    doorMask.SetPixel(0, 0, 0xFF808080);  // grey 128
    doorMask.SetPixel(2, 0, 0xFFFFFFFF);
    hideMask.SetPixel(1, 0, 0xFFFFFFFF);
    TImage32 door;
    CutOutDoor(doorMask, hideMask, vehicle, door);
    EXPECT_EQ(vehicle.Pixel(0, 0), 0xFF484848u);  // 200 - 128
    EXPECT_EQ(door.Pixel(0, 0), 0x80494949u);     // max(0, o - 127)
    EXPECT_EQ(vehicle.Pixel(1, 0), 0x00C8C8C8u);  // hidden: alpha 0
    EXPECT_EQ(door.Pixel(1, 0), 0u);              // mask 0: no door
    EXPECT_EQ(vehicle.Pixel(2, 0), 0x50000000u);  // black hole, alpha kept
    EXPECT_EQ(door.Pixel(2, 0), 0x50404040u);     // wholly inside: the exact value
}

TEST(DoorGenerator, Rotation)
{
    const int size = 64, px = 30, py = 32;
    const TImage32 vehicle(size, size);
    for (const int angle : {343, 378}) {
        SCOPED_TRACE(angle);
        TImage32 door(size, size);
        door.SetPixel(px + 20, py, 0xFFFFFFFF);
        const auto [x, y] = Brightest(BuildDoorState(vehicle, door, px, py, angle));
        // Counter-clockwise on the screen: 343 turns 17 degrees clockwise (down on a y-down screen).
        const double a = (angle - 360) * M_PI / 180;
        EXPECT_NEAR(x, px + 20 * std::cos(a), 1.0);
        EXPECT_NEAR(y, py - 20 * std::sin(a), 1.0);
        // The pivot pixel stays where it is; outside samples are transparent, so nothing smears.
        TImage32 pivot(size, size);
        pivot.SetPixel(px, py, 0xFF102030);
        const TImage32 turned = BuildDoorState(vehicle, pivot, px, py, angle);
        EXPECT_EQ(Brightest(turned), (std::pair<int, int>{px, py}));
        EXPECT_EQ(Alpha(turned, 0, 0), 0);
    }
    // A pivot outside the cell is no fault.
    TImage32 door = Grey(8, 8, 50);
    EXPECT_NO_THROW(BuildDoorState(TImage32(8, 8), door, -500, 9000, 309));
}

TEST(DoorGenerator, SheetCellsAndAngles)
{
    const int w = 16, h = 16;
    TVehicleModel m;
    m.ImportSheetImage(SheetOf(CleanCells(w, h)), false, "car.png");
    TDoorGenInput in;
    in.Pivot = {u"0,0"};
    // An empty door list: every state equals the vehicle without door, which with empty masks is the
    // vehicle itself.
    const TImage32 empty = GenerateDoorSheet(m, in);
    EXPECT_EQ(empty, m.DeltaSheet);

    in.DoorMask = {u"8,8", u"40,8", u"40,40", u"8,40"};
    in.Pivot = {u"bad", u"8,24"};
    std::vector<std::u16string> texts;
    const TImage32 front = GenerateDoorSheet(m, in, [&](const std::u16string& t) { texts.push_back(t); });
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Preparing image masks", u"Preparing door 1", u"Preparing door 2",
                                                  u"Preparing door 3", u"Preparing door 4", u"finishing"}));
    in.RearDoors = true;
    const TImage32 rear = GenerateDoorSheet(m, in);
    in.RotateFurther = true;
    const TImage32 further = GenerateDoorSheet(m, in);
    const auto cell = [&](const TImage32& sheet, int i) {
        TImage32 c(w, h);
        CopyRect(sheet, DeltaOnImageStartX(w, i, 0), DeltaOnImageStartY(h, i, 0), w, h, c, 0, 0);
        return c;
    };
    // Each state is the door cut out and turned about the pivot (cell pixel (2, 6)) through its angle.
    TImage32 vehicle = cell(m.DeltaSheet, 0), door;
    CutOutDoor(MakeDoorMask(ParseDoorPoints(in.DoorMask), w, h), MakeDoorMask({}, w, h), vehicle, door);
    const int normal[] = {343, 326, 309, 303}, vans[] = {378, 396, 414, 432};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const TImage32 turned = BuildDoorState(vehicle, door, 2, 6, normal[n]);
        EXPECT_EQ(cell(front, 2 + n), turned);
        EXPECT_EQ(cell(front, 6 + n), cell(m.DeltaSheet, 6 + n));
        EXPECT_EQ(cell(rear, 6 + n), turned);
        EXPECT_EQ(cell(rear, 2 + n), cell(m.DeltaSheet, 2 + n));
        EXPECT_EQ(cell(further, 6 + n), BuildDoorState(vehicle, door, 2, 6, vans[n]));
        // The states differ from one another, so a wrong order shows.
        if (n > 0) EXPECT_NE(turned, BuildDoorState(vehicle, door, 2, 6, normal[n - 1]));
    }
    EXPECT_EQ(cell(front, 0), cell(m.DeltaSheet, 0));

    // Taken back by the model: the front door slots and their mirrors are used.
    m.ImportSheetImage(front, true, "car.png");
    for (int slot : {2, 3, 4, 5, 20, 21, 22, 23}) EXPECT_TRUE(m.DeltaSlots[size_t(slot)].Used) << slot;
    for (int slot : {6, 7, 8, 9, 24}) EXPECT_FALSE(m.DeltaSlots[size_t(slot)].Used) << slot;
}
