/*
 * Exercises the dummy editing helpers: reading and correcting the count, sit-offset and
 * shape-height edits, resizing and removing dummies, the pop-up position actions, mapping between
 * screen pixels and dummy units, vertex picking on physics shapes, and giving doors their delta
 * animations by position. Dummies are compared through the bytes WriteDummy produces, so every
 * written field takes part in each comparison. Each test builds its own dummy list and shares no
 * state with the others.
 */
#include "u_wsm_dummies.h"

#include <gtest/gtest.h>

#include <string>

#include "sys_file.h"
#include "u_wsm_model.h"

namespace {

// Serialises one dummy into a fresh file, so two dummies compare equal exactly when every written
// field matches.
std::vector<uint8_t> Bytes(const Tdummy& d)
{
    Tfile f;
    WriteDummy(d, f);
    return std::vector<uint8_t>(f.Bytes().begin(), f.Bytes().end());
}

// Every field depends on k and the dummy carries k shape points, so dummies of different k differ
// in their bytes and a shifted or dropped entry shows after a resize or removal; Type stays within
// 0..14.
Tdummy Numbered(int k)
{
    Tdummy d;
    d.X = float(k);
    d.Y = -0.5f * k;
    d.Type = uint8_t(k % 15);
    d.SitOffset = uint8_t(10 * k);
    d.Colour = 0x00102030u * uint32_t(k);
    d.ShapeHeight = 0.01f * k;
    for (int j = 0; j < k; ++j) d.Points.push_back({float(j), float(-j)});
    return d;
}

// DeltaAnimation starts at 9, outside the 0..3 the door tests expect, so a door that SetDoorDeltas
// leaves alone is visible.
Tdummy Door(float x, float y)
{
    Tdummy d;
    d.X = x;
    d.Y = y;
    d.DeltaAnimation = 9;
    return d;
}

}  // namespace

TEST(DummyEditor, CountAddRemove)
{
    struct Case {
        std::u16string text;
        int32_t count;
        std::optional<std::u16string> newText;
    };
    // Text above 40, unparseable, empty or overflowing text gives the count 40 and the corrected
    // text "40"; a negative count becomes 0 with "0"; text that is already valid gives no
    // corrected text.
    for (const Case& c : {Case{u"55", 40, u"40"}, Case{u"-3", 0, u"0"}, Case{u"abc", 40, u"40"},
                          Case{u"", 40, u"40"}, Case{u"12", 12, std::nullopt}, Case{u"40", 40, std::nullopt},
                          Case{u"99999999999999999999", 40, u"40"}}) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const TDummyCount r = DummyCountOfText(c.text);
        EXPECT_EQ(r.Count, c.count);
        EXPECT_EQ(r.NewText, c.newText);
    }
    EXPECT_EQ(AddDummyText(u"40"), u"41");  // which the count turns back into 40
    EXPECT_EQ(DummyCountOfText(AddDummyText(u"40")).Count, 40);
    EXPECT_EQ(AddDummyText(u"x"), u"1");
    EXPECT_EQ(RemoveDummyText(u"x"), u"-1");
    EXPECT_EQ(RemoveDummyText(u"5"), u"4");

    std::vector<Tdummy> d = {Numbered(1)};
    ResizeDummies(d, 3);
    EXPECT_EQ(Bytes(d[0]), Bytes(Numbered(1)));
    EXPECT_EQ(Bytes(d[2]), Bytes(Tdummy{}));
    // Only the first item is labelled as the driver's door; the rest are numbered from 2.
    EXPECT_EQ(DummyItemTexts(3), (std::vector<std::u16string>{u"Drivers Door: 1", u"Dummy: 2", u"Dummy: 3"}));

    d = {Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5)};
    // Removing index 1 (Numbered(2)) moves the later dummies down; the resize to the count read
    // from "4" then keeps the four that remain, in the order the kept table gives.
    RemoveDummyAt(d, 1);
    ResizeDummies(d, DummyCountOfText(RemoveDummyText(u"5")).Count);
    ASSERT_EQ(d.size(), 4u);
    const int kept[] = {1, 3, 4, 5};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Bytes(d[i]), Bytes(Numbered(kept[i]))) << i;
    RemoveDummyAt(d, 7);  // out of range
    EXPECT_EQ(d.size(), 4u);
}

TEST(DummyEditor, SitOffsetAndHeight)
{
    struct Case {
        std::u16string text;
        uint8_t stored;
    };
    // Held to 64 bits 0.5 stays below 127.5; in plain double it would give 128.
    for (const Case& c : {Case{u"0.5", 127}, Case{u"0.1", 25}, Case{u"0.9", 229}, Case{u"0.3", 76}, Case{u"1.7", 255},
                          Case{u"-1", 0}, Case{u"x", 0}, Case{u"1", 255}, Case{u" 0.251 ", 64}}) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // Each expected byte lies at or just below the text's value times 255 (0.1 × 255 = 25.5 is
        // stored as 25, 0.251 × 255 = 64.005 as 64); values above 1 give 255, negative or
        // unparseable text gives 0, and surrounding spaces are accepted.
        EXPECT_EQ(SitOffsetOfText(c.text), c.stored);
    }
    // Shown as the byte over 255 with three decimals: 127 / 255 = 0.498.
    EXPECT_EQ(SitOffsetText(127), u"0.498");
    EXPECT_EQ(SitOffsetText(0), u"0.000");

    // Both 0.3 and unparseable text are expected to read as 0.25, while 0.125 is kept; the display
    // uses five decimals.
    EXPECT_EQ(ShapeHeightOfText(u"0.3"), 0.25f);
    EXPECT_EQ(ShapeHeightOfText(u"x"), 0.25f);
    EXPECT_EQ(ShapeHeightOfText(u"0.125"), 0.125f);
    EXPECT_EQ(ShapeHeightText(0.25f), u"0.25000");
}

TEST(DummyEditor, PopUpItems)
{
    // Flip copies the previous dummy's position with Y negated and Mirror copies it with X
    // negated; index 0 has no previous dummy, so both return false and leave it as it was.
    std::vector<Tdummy> d(2);
    d[0].X = 0.5f;
    d[0].Y = 0.25f;
    EXPECT_TRUE(FlipPrevious(d, 1));
    EXPECT_EQ((Vector2{d[1].X, d[1].Y}), (Vector2{0.5f, -0.25f}));
    EXPECT_TRUE(MirrorPrevious(d, 1));
    EXPECT_EQ((Vector2{d[1].X, d[1].Y}), (Vector2{-0.5f, 0.25f}));
    EXPECT_FALSE(FlipPrevious(d, 0));
    EXPECT_FALSE(MirrorPrevious(d, 0));
    EXPECT_EQ((Vector2{d[0].X, d[0].Y}), (Vector2{0.5f, 0.25f}));
    EXPECT_TRUE(CenterX(d, 0));
    EXPECT_EQ((Vector2{d[0].X, d[0].Y}), (Vector2{0, 0.25f}));
    EXPECT_TRUE(ResetPosition(d, 1));
    EXPECT_EQ((Vector2{d[1].X, d[1].Y}), (Vector2{0, 0}));
    EXPECT_FALSE(ResetPosition(d, -1));
}

TEST(DummyEditor, MappingAndPlacing)
{
    // One dummy unit is the picture's width of 128 pixels on both axes, and Y is not flipped: 64
    // pixels right is 0.5 and 128 pixels up is -1.
    const TDummyPicturePlace place{10, 20, 128, 64};  // centre at (74, 52)
    EXPECT_EQ(DummyPointOfScreen(place, 74, 52), (Vector2{0, 0}));
    EXPECT_EQ(DummyPointOfScreen(place, 74 + 64, 52 - 128), (Vector2{0.5f, -1}));
    EXPECT_EQ(DummyToScreenX(place, 0.5f), 138);
    EXPECT_EQ(DummyToScreenY(place, -1), 52 - 128);
    // 74 + 2.5 = 76.5 gives 76 and 74 + 3.5 = 77.5 gives 78; a NaN or a position too large to map
    // gives no value.
    EXPECT_EQ(DummyToScreenX(place, 2.5f / 128), 76);   // 2.5 px rounds to even
    EXPECT_EQ(DummyToScreenX(place, 3.5f / 128), 78);
    EXPECT_EQ(DummyToScreenX(place, std::numeric_limits<float>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(DummyToScreenY(place, 1e30f), std::nullopt);

    Tdummy normal;
    normal.Type = DummyHeadlight;
    EXPECT_TRUE(DummyManipulatorClick(normal, {0.5f, 0.25f}, ShapeVertexSelect, -1).Changed);
    EXPECT_EQ((Vector2{normal.X, normal.Y}), (Vector2{0.5f, 0.25f}));

    Tdummy shape;
    shape.Type = DummyPhysicsShape;
    EXPECT_EQ(DummyManipulatorClick(shape, {1, 1}, ShapeVertexSelect, -1).SelectVertex, -1);  // no points
    shape.Points = {{1, 0}, {-1, 0}, {0, 3}};
    // Selection takes the nearest vertex: (0, 0) lies 1 from both (1, 0) and (-1, 0), and a click
    // at (20, 0) lies 19 from the nearest.
    const TManipulation tie = DummyManipulatorClick(shape, {0, 0}, ShapeVertexSelect, -1);
    EXPECT_FALSE(tie.Changed);
    EXPECT_EQ(tie.SelectVertex, 0);  // the first of two at the same distance
    EXPECT_EQ(DummyManipulatorClick(shape, {0.1f, 2}, ShapeVertexSelect, -1).SelectVertex, 2);
    EXPECT_EQ(DummyManipulatorClick(shape, {20, 0}, ShapeVertexSelect, -1).SelectVertex, -1);  // 15 units or more
    // Move mode moves the vertex at the given index to the click and leaves the dummy's own
    // position at (0, 0); with index -1 nothing changes.
    EXPECT_TRUE(DummyManipulatorClick(shape, {5, 6}, ShapeVertexMove, 1).Changed);
    EXPECT_EQ(shape.Points[1], (Vector2{5, 6}));
    EXPECT_FALSE(DummyManipulatorClick(shape, {5, 6}, ShapeVertexMove, -1).Changed);
    EXPECT_EQ((Vector2{shape.X, shape.Y}), (Vector2{0, 0}));
}

TEST(DummyEditor, DoorSets)
{
    std::vector<Tdummy> four = {Door(1, 1), Door(1, -1), Door(-1, 1), Door(-1, -1), Tdummy{}};
    four[4].Type = DummyEngine;
    // Each door takes 0 to 3 by its side of the centre of the doors' box: X and Y both above it
    // give 0, X above and Y below 1, X below and Y above 2, both below 3; the engine is no door
    // and stays 0.
    EXPECT_TRUE(SetDoorDeltas(four, 5));
    EXPECT_EQ((std::vector<int>{four[0].DeltaAnimation, four[1].DeltaAnimation, four[2].DeltaAnimation,
                                four[3].DeltaAnimation, four[4].DeltaAnimation}),
              (std::vector<int>{0, 1, 2, 3, 0}));

    std::vector<Tdummy> two = {Door(-1, 1), Door(-1, -1)};
    // The call returns false for this pair, yet the deltas are still written: 2 and 3, as for the
    // two left-hand doors of the set of four.
    EXPECT_FALSE(SetDoorDeltas(two, 2));
    EXPECT_EQ(two[0].DeltaAnimation, 2);
    EXPECT_EQ(two[1].DeltaAnimation, 3);

    std::vector<Tdummy> one = {Door(-3, -7)};
    // A lone door takes 0 wherever it stands.
    EXPECT_TRUE(SetDoorDeltas(one, 1));
    EXPECT_EQ(one[0].DeltaAnimation, 0);

    std::vector<Tdummy> none(2);
    none[0].Type = none[1].Type = DummyFrontWheel;
    EXPECT_FALSE(SetDoorDeltas(none, 2));

    // A door at (0, 0) counts in the box: the centre is (1, 1), so (2, 2) is the driver's.
    std::vector<Tdummy> origin = {Door(0, 0), Door(2, 2)};
    EXPECT_TRUE(SetDoorDeltas(origin, 2));
    EXPECT_EQ(origin[0].DeltaAnimation, 3);
    EXPECT_EQ(origin[1].DeltaAnimation, 0);

    // Only the list's dummies count.
    std::vector<Tdummy> beyond = {Door(1, 1), Door(-1, -1)};
    EXPECT_TRUE(SetDoorDeltas(beyond, 1));
    EXPECT_EQ(beyond[1].DeltaAnimation, 9);
}

TEST(DummyEditor, TypeText)
{
    // Types past the named ones, here 14 and 255, are shown by number.
    EXPECT_EQ(DummyTypeText(0), u"Normal Door");
    EXPECT_EQ(DummyTypeText(13), u"Physics shape");
    EXPECT_EQ(DummyTypeText(14), u"Unknown type 14");
    EXPECT_EQ(DummyTypeText(255), u"Unknown type 255");
}
