/*
 * Tests the delta sheet, a picture of cells laid ten to a row on two rows with white gaps, where
 * cell 0 is the clean vehicle. Size functions convert between sheet, cell and view sizes and place
 * cells; IsDeltaSheet checks a picture's white pixels; FindDeltaChanges and CutDeltaSheet find,
 * per slot, the rectangle that differs from the clean cell and its pixels as bytes, with some
 * slots built as mirrors of others, and return the sheet with its gaps repainted. Rectangles are
 * compared through Text so a failure prints all four edges.
 */
#include "u_wsm_sheet.h"
#include "wsm_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// Right and Bottom are one past the last pixel, so a one-pixel rectangle at (10, 20) reads (10,
// 20, 11, 21).
std::string Text(const Cd32Rect& r)
{
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

}  // namespace

TEST(Sheet, Geometry)
{
    // Cells are 16 pixels apart: 10 × 64 + 9 × 16 = 784 wide and 2 × 32 + 2 × 16 = 96 high; the
    // inverse truncates, so 793 × 97 still gives 64 × 32, and 100 × 30 gives (100 − 144) / 10 = −4
    // and (30 − 32) / 2 = −1.
    EXPECT_EQ(SheetCellSize({784, 96}), (TIntSize{64, 32}));
    EXPECT_EQ(SheetSizeForCell({64, 32}), (TIntSize{784, 96}));
    EXPECT_EQ(SheetCellSize({793, 97}), (TIntSize{64, 32}));  // extra pixels are cut off
    EXPECT_EQ(SheetCellSize({100, 30}), (TIntSize{-4, -1}));  // too small: callers refuse it
    EXPECT_EQ(SheetCellSize({MaxSheetSize.Width, MaxSheetSize.Height}), (TIntSize{MaxCellSide, MaxCellSide}));

    struct Row {
        int index;
        int x, y;
    };
    // A cell starts at its column (index mod 10) or row (index div 10) times the side plus 16,
    // plus the offset: cell 12 starts at 2 × 80 = 160, 48.
    for (const Row& r : {Row{0, 0, 0}, Row{9, 720, 0}, Row{10, 0, 48}, Row{12, 160, 48}, Row{19, 720, 48}}) {
        SCOPED_TRACE("cell " + std::to_string(r.index));
        EXPECT_EQ(DeltaOnImageStartX(64, r.index, 0), r.x);
        EXPECT_EQ(DeltaOnImageStartY(32, r.index, 0), r.y);
        EXPECT_EQ(DeltaOnImageStartX(64, r.index, 5), r.x + 5);
        EXPECT_EQ(DeltaOnImageStartY(32, r.index, 7), r.y + 7);
    }

    // The sheet view: levels beyond the range are clamped.
    struct Zoom {
        int level, clamped;
        double factor;
        TIntSize view;  // of a 784 x 96 sheet
    };
    // Levels are clamped to -10 to 10; a positive level divides by the level and the others
    // multiply by 1.5 minus half the level, so -12 clamps to -10 and gives 6.5, and view sides
    // round, 784 / 3 = 261.3 to 261.
    for (const Zoom& z : {Zoom{1, 1, 1.0, {784, 96}}, Zoom{2, 2, 0.5, {392, 48}}, Zoom{11, 10, 0.1, {78, 10}},
                          Zoom{0, 0, 1.5, {1176, 144}}, Zoom{-1, -1, 2.0, {1568, 192}},
                          Zoom{-12, -10, 6.5, {5096, 624}}, Zoom{3, 3, 1.0 / 3, {261, 32}}}) {
        SCOPED_TRACE("level " + std::to_string(z.level));
        EXPECT_EQ(ClampViewZoom(z.level), z.clamped);
        EXPECT_DOUBLE_EQ(ViewZoomFactor(z.level), z.factor);
        EXPECT_EQ(ViewZoomSize({784, 96}, z.level), z.view);
    }
    EXPECT_EQ(ViewZoomSize({5, 5}, 2), (TIntSize{2, 2}));  // 2.5 rounds to even

    // The dummy picture: 128 pixels a world unit at every scale, one cell at scale 2.
    EXPECT_EQ(DummyPictureSize({64, 32}, 2.0f), (TIntSize{64, 32}));
    // The side is the cell side times 2 over the scale: 64 × 2 / 1 = 128, 64 × 2 / 4 = 32.
    EXPECT_EQ(DummyPictureSize({64, 32}, 1.0f), (TIntSize{128, 64}));
    EXPECT_EQ(DummyPictureSize({64, 32}, 4.0f), (TIntSize{32, 16}));
    EXPECT_EQ(DummyPictureSize({5, 3}, 4.0f), (TIntSize{2, 2}));  // 2.5 and 1.5 round to even
    // A side never drops below 1, though 1 × 2 / 1000 rounds to 0.
    EXPECT_EQ(DummyPictureSize({1, 1}, 1000.0f), (TIntSize{1, 1}));
    // It is capped at MaxDummyPictureSide.
    EXPECT_EQ(DummyPictureSize({4096, 4096}, 0.001f), (TIntSize{MaxDummyPictureSide, MaxDummyPictureSide}));
}

TEST(Sheet, IsDeltaSheet)
{
    // SheetOf lays the clean cells out with their gaps; this picture must pass as a sheet.
    const TImage32 good = SheetOf(CleanCells(64, 32));
    ASSERT_EQ(good.Width(), 784);
    ASSERT_EQ(good.Height(), 96);

    struct Case {
        const char* name;
        int x, y;  // the pixel changed, or -1
        uint32_t value;
        bool sheet;
    };
    // A white pixel added to a cell's top row refuses the picture while one inside a cell does
    // not, and a gap pixel only one bit off SheetWhite refuses it; (392, 48) lies in the gap after
    // the fifth column.
    for (const Case& c : {Case{"a rendered sheet", -1, 0, 0, true},
                          Case{"one more white pixel on a cell's top row", 100, 0, SheetWhite, false},
                          Case{"a white pixel inside a cell", 100, 5, SheetWhite, true},
                          Case{"a gap pixel of row 0 not white", 64, 0, 0xFFFFFFFE, false},
                          Case{"centre not white", 392, 48, 0xFF000000, false},
                          Case{"last row not white at its end", 783, 95, 0, false}}) {
        SCOPED_TRACE(c.name);
        TImage32 image = good;
        if (c.x >= 0) image.SetPixel(c.x, c.y, c.value);
        EXPECT_EQ(IsDeltaSheet(image), c.sheet);
    }
    // An empty image and a single cell are refused.
    EXPECT_FALSE(IsDeltaSheet(TImage32()));
    EXPECT_FALSE(IsDeltaSheet(CleanCell(64, 32)));
}

TEST(Sheet, FindDeltaChanges)
{
    const TImage32 clean = CleanCell(64, 32);

    TImage32 door = clean;
    door.SetPixel(10, 20, 0xFF123456);
    // StoreDelta writes the pixel low byte first: blue 0x56, green 0x34, red 0x12, alpha 0xFF.
    TDeltaChange change = FindDeltaChanges(clean, door);
    EXPECT_TRUE(change.Changed);
    EXPECT_EQ(Text(change.Rect), Text({10, 20, 11, 21}));
    EXPECT_EQ(StoreDelta(door, change.Rect), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xFF}));

    // Changes at opposite corners give the rectangle around both; a pixel that differs only in the
    // colour of a transparent pixel is a change.
    door = clean;
    door.SetPixel(63, 0, 0xFF000000);
    door.SetPixel(0, 31, clean.Pixel(0, 31) ^ 0x00010000);
    // Changes at (63, 0) and (0, 31) stretch the rectangle over the whole 64 × 32 cell.
    change = FindDeltaChanges(clean, door);
    EXPECT_EQ(Text(change.Rect), Text({0, 0, 64, 32}));

    // Identical images give no change and an empty rectangle, while AnyOpaque still reports an
    // opaque pixel in the new image.
    change = FindDeltaChanges(clean, clean);
    EXPECT_FALSE(change.Changed);
    EXPECT_TRUE(change.AnyOpaque);
    EXPECT_EQ(Text(change.Rect), Text({}));

    TImage32 transparent(64, 32);
    transparent.Fill(0x00FFFFFF);
    // A new image without opaque pixels still counts as changed, but AnyOpaque is false.
    change = FindDeltaChanges(clean, transparent);
    EXPECT_TRUE(change.Changed);
    EXPECT_FALSE(change.AnyOpaque);
}

TEST(Sheet, TurretNeedsAVisiblePixel)
{
    std::array<TImage32, SheetCellCount> cells = CleanCells(24, 16);
    cells[1].Fill(0x00FF00FF);  // fully transparent, though it differs from the clean vehicle
    // The turret slot is kept only when its cell has a pixel with alpha above 0; differing only in
    // transparent pixels leaves slot 1 unused with no bytes.
    TDeltaSet set = CutDeltaSheet(SheetOf(cells));
    EXPECT_FALSE(set.DeltaSlots[1].Used);
    EXPECT_TRUE(set.DeltaPixels[1].empty());

    cells[1].SetPixel(3, 4, 0x01000000);  // one barely visible pixel
    set = CutDeltaSheet(SheetOf(cells));
    EXPECT_TRUE(set.DeltaSlots[1].Used);
    // The earlier fill changed every pixel, so the rectangle is the whole 24 × 16 cell and holds
    // 24 × 16 × 4 bytes.
    EXPECT_EQ(Text(set.DeltaSlots[1].Rect), Text({0, 0, 24, 16}));
    EXPECT_EQ(set.DeltaPixels[1].size(), 24u * 16 * 4);
    // Nothing else changed, so no other slot is used.
    for (int slot = 2; slot < Cd32SlotCount; ++slot) EXPECT_FALSE(set.DeltaSlots[size_t(slot)].Used) << slot;
}

TEST(Sheet, CutFindsEachSlotAndRepaintsGaps)
{
    TGeneratedVehicle v = GeneratedVehicle(24, 16);
    TImage32 dirty = v.sheet;
    // The 16 × 5 block at x 24 lies in the gap between cells 0 and 1.
    dirty.FillRect(24, 0, 16, 5, 0xFF000000);  // gap pixels of a picture are painted white again
    const TDeltaSet set = CutDeltaSheet(dirty);

    // The cut repaints the gap white, so its sheet equals the generated one, and it finds the 24 ×
    // 16 cell size from the picture alone.
    EXPECT_EQ(set.DeltaSheet, v.sheet);
    EXPECT_EQ(set.CellWidth, 24);
    EXPECT_EQ(set.CellHeight, 16);
    for (int i = 0; i < SheetCellCount; ++i) EXPECT_EQ(set.DeltaImages[size_t(i)], v.cells[size_t(i)]) << i;

    struct Expect {
        int slot;
        Cd32Rect rect;
    };
    std::array<Cd32Rect, Cd32SlotCount> expected{};
    // Slot 21 is slot 3's door flipped across the 24-pixel width, and slot 25 is slot 7's (23, 15,
    // 24, 16) flipped to (24 − 24, 15, 24 − 23, 16) = (0, 15, 1, 16); any slot not listed must be
    // unused.
    for (const Expect& e : {Expect{0, {0, 0, 24, 16}}, Expect{1, {0, 0, 24, 16}}, Expect{3, v.frontDoor},
                            Expect{7, {23, 15, 24, 16}}, Expect{12, {0, 0, 1, 1}},
                            Expect{21, {24 - v.frontDoor.Right, 3, 24 - v.frontDoor.Left, 10}},
                            Expect{25, {0, 15, 1, 16}}})
        expected[size_t(e.slot)] = e.rect;
    for (int slot = 0; slot < Cd32SlotCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const Cd32Rect& r = expected[size_t(slot)];
        // An entry left at zero has Right 0 and so stands for an unused slot with no bytes.
        const bool used = r.Right > 0;
        EXPECT_EQ(set.DeltaSlots[size_t(slot)].Used, used);
        EXPECT_EQ(Text(set.DeltaSlots[size_t(slot)].Rect), Text(r));
        EXPECT_EQ(set.DeltaPixels[size_t(slot)].size(), size_t(r.Right - r.Left) * size_t(r.Bottom - r.Top) * 4);
    }
    std::vector<uint8_t> door;  // 5 x 7 pixels of 0xFF0000FF, bytes blue, green, red, alpha
    for (int k = 0; k < 5 * 7; ++k) door.insert(door.end(), {0xFF, 0x00, 0x00, 0xFF});
    EXPECT_EQ(set.DeltaPixels[3], door);
    // The opaque box spans the whole 24 × 16 cell here.
    EXPECT_EQ(Text(set.OpaqueBox), Text({0, 0, 24, 16}));
}

TEST(Sheet, MirrorDoorImage)
{
    const TImage32 clean = CleanCell(64, 32);
    TImage32 door = clean;
    door.SetPixel(0, 5, 0xFF0000FF);
    door.SetPixel(10, 7, 0xFF00FF00);
    TImage32 mirrored;
    // Only the door's changed pixels are flipped, x to 63 − x, over a copy of the clean cell: (0,
    // 5) lands at 63 and (10, 7) at 53.
    MirrorDoorImage(mirrored, clean, door);

    TImage32 expected = clean;
    expected.SetPixel(63, 5, 0xFF0000FF);
    expected.SetPixel(53, 7, 0xFF00FF00);
    EXPECT_EQ(mirrored, expected);
    // Only the door's changes move: the clean pixels at the door's own place stay.
    EXPECT_EQ(mirrored.Pixel(0, 5), clean.Pixel(0, 5));
}

TEST(Sheet, FindOpaqueBox)
{
    TImage32 image(40, 30);
    // With no pixel set the box is the empty rectangle.
    EXPECT_EQ(Text(FindOpaqueBox(image)), Text({}));

    image.SetPixel(17, 9, 0x00000001);  // transparent, but not 0
    // Any nonzero value counts, alpha aside.
    EXPECT_EQ(Text(FindOpaqueBox(image)), Text({17, 9, 18, 10}));

    image.SetPixel(3, 25, 0xFF000000);
    image.SetPixel(39, 12, 0x00FF0000);
    // The box encloses (17, 9), (3, 25) and (39, 12), one past on the right and bottom: (3, 9, 40,
    // 26).
    EXPECT_EQ(Text(FindOpaqueBox(image)), Text({3, 9, 40, 26}));
}

TEST(Sheet, LabelTexts)
{
    // Slot 0 is always used (it is the clean vehicle); only the slots that differ from it are marked.
    const TDeltaSet set = CutDeltaSheet(GeneratedVehicle(32, 16).sheet);
    ASSERT_TRUE(set.DeltaSlots[0].Used);
    // Names follow the slot index alone, -UNUSED- for 12 and 19 alike, while Modified follows
    // whether the slot is used, except slot 0, which is used but not marked.
    const std::tuple<int, std::u16string_view, bool> labels[] = {
        {0, u"Clear", false},
        {1, u"Turret", true},
        {2, u"Front Door 1/4", false},
        {3, u"Front Door 2/4", true},
        {7, u"Rear door 2/4", true},
        {12, u"-UNUSED-", true},
        {19, u"-UNUSED-", false},
    };
    for (const auto& [cell, name, modified] : labels) {
        EXPECT_EQ(SheetLabel(set, cell).Name, name) << cell;
        EXPECT_EQ(SheetLabel(set, cell).Modified, modified) << cell;
    }
}
