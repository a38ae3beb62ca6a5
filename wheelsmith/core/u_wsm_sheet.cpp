/*
 * Lays out, checks and cuts the sheet of 10 x 2 cells from which a vehicle's delta slots come.
 * SheetSizeForCell and SheetCellSize convert between cell and sheet sizes, and the
 * DeltaOnImageStart pair place a cell. MakeEmptyDeltaSet builds a sheet from one picture once
 * CheckSheetBudget has passed it. CutDeltaSheet paints the gaps, copies each cell out and mirrors
 * the door slots against the clean image. It then uses FindDeltaChanges, FindOpaqueBox and
 * StoreDelta to fill the slot rectangles, the opaque box and the cropped pixels of the TDeltaSet
 * it returns.
 */
#include "u_wsm_sheet.h"

#include "sys_errors.h"
#include "sys_format.h"
#include "sys_limits.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Pixels are read and written through memcpy: the image stores bytes.
uint32_t Load(const uint8_t* row, int x)
{
    uint32_t v;
    // Pixel x starts at byte 4x of the row, and the value keeps the machine's byte order.
    std::memcpy(&v, row + size_t(x) * 4, 4);
    return v;
}

void Store(uint8_t* row, int x, uint32_t v)
{
    std::memcpy(row + size_t(x) * 4, &v, 4);
}

void Report(const TWorkProgress& progress, const std::u16string& text)
{
    if (progress) progress(text);
}

}  // namespace

TIntSize SheetCellSize(TIntSize sheet)
{
    // Inverse of SheetSizeForCell: a cell of 100 x 80 gives a sheet of 1144 x 192, and (1144 -
    // 144) / 10 = 100, (192 - 32) / 2 = 80.
    return {(sheet.Width - 144) / 10, (sheet.Height - 32) / 2};
}

TIntSize SheetSizeForCell(TIntSize cell)
{
    return {10 * cell.Width + 144, 2 * cell.Height + 32};
}

int32_t DeltaOnImageStartX(int32_t width, int32_t index, int32_t x0)
{
    // Cells 10 to 19 take the same columns as 0 to 9 in the second row: index 13 with width 100
    // gives column 3, x0 + 3 x 116 = x0 + 348.
    const int32_t column = index > 9 ? index - 10 : index;
    return x0 + column * (width + SheetGap);
}

int32_t DeltaOnImageStartY(int32_t height, int32_t index, int32_t y0)
{
    return index < 10 ? y0 : y0 + height + SheetGap;
}

bool IsDeltaSheet(const TImage32& image)
{
    if (image.Empty()) return false;
    const int w = image.Width(), h = image.Height();
    // The centre x, 5w + 72, falls inside the gap after column 4 (5w + 64 to 5w + 79), so on a
    // sheet of this layout this pixel is gap white.
    if (image.Pixel(w / 2, h / 2) != SheetWhite) return false;
    const uint8_t* top = image.Row(0);
    int white = 0;
    for (int x = 0; x < w; ++x) white += Load(top, x) == SheetWhite;
    // Row 0 crosses the nine 16-pixel gaps, so any other count rejects the picture, for example a
    // cell with white in its top row.
    if (white != 144) return false;
    const uint8_t* last = image.Row(h - 1);
    // The last row, 2h + 31, lies inside the bottom strip.
    for (int x = 0; x < w; ++x)
        if (Load(last, x) != SheetWhite) return false;
    return true;
}

void CheckSheetBudget(TIntSize cell, const std::string& sourceName)
{
    const TIntSize size = SheetSizeForCell(cell);
    // An empty text from PictureBudgetProblem means the size is within budget. The sizes are
    // widened to 64 bits before the check.
    if (const std::string problem = PictureBudgetProblem(uint64_t(size.Width), uint64_t(size.Height)); !problem.empty())
        throw FileFormatError("\"" + sourceName + "\": the sheet of a cell of " + std::to_string(cell.Width) + " x " +
                              std::to_string(cell.Height) + " pixels: " + problem);
}

TImage32 MakeEmptyDeltaSet(const TImage32& picture, const std::string& sourceName, const TWorkProgress& progress)
{
    const TIntSize cell{picture.Width(), picture.Height()};
    PXB_ASSERT(cell.Width >= 1 && cell.Height >= 1 && cell.Width <= MaxCellSide && cell.Height <= MaxCellSide,
               "picture size outside the cell limits.");
    CheckSheetBudget(cell, sourceName);
    Report(progress, u"Creating delta sets..");
    const TIntSize size = SheetSizeForCell(cell);
    TImage32 sheet(size.Width, size.Height);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 10; ++c) {
            Report(progress, FormatW(u"Creating delta sets (%d / %d)..", r * 10 + c, SheetCellCount));
            // Positions match DeltaOnImageStartX/Y with x0 = y0 = 0: column c at c x (w + 16), row
            // r at r x (h + 16).
            CopyRect(picture, 0, 0, cell.Width, cell.Height, sheet, c * (cell.Width + SheetGap),
                     r * (cell.Height + SheetGap));
        }
    return sheet;
}

void PaintSheetGaps(TImage32& sheet, TIntSize cell)
{
    const int w = sheet.Width(), h = sheet.Height();
    // The horizontal strips start at y = h and y = 2h + 16, one below each row of cells. The gap
    // before column i ends where cell i starts, at (w + 16) i - 16.
    sheet.FillRect(0, cell.Height, w, SheetGap, SheetWhite);
    sheet.FillRect(0, 2 * cell.Height + SheetGap, w, SheetGap, SheetWhite);
    for (int i = 1; i <= 9; ++i) sheet.FillRect((cell.Width + SheetGap) * i - SheetGap, 0, SheetGap, h, SheetWhite);
}

TDeltaChange FindDeltaChanges(const TImage32& clean, const TImage32& slot)
{
    PXB_ASSERT(clean.Width() == slot.Width() && clean.Height() == slot.Height(), "delta images differ in size.");
    TDeltaChange result;
    const int w = clean.Width();
    int left = std::numeric_limits<int>::max(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < clean.Height(); ++y) {
        const uint8_t* a = clean.Row(y);
        const uint8_t* b = slot.Row(y);
        // The alpha scan reads byte 3 of each pixel and runs on every row, changed or not, until
        // it finds one non-zero alpha. From then on the loop condition ends it at once.
        for (int x = 0; x < w && !result.AnyOpaque; ++x) result.AnyOpaque = b[size_t(x) * 4 + 3] != 0;
        if (std::memcmp(a, b, size_t(w) * 4) == 0) continue;
        int first = 0;
        while (Load(a, first) == Load(b, first)) ++first;
        int last = w - 1;
        while (Load(a, last) == Load(b, last)) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top >= 0) {
        result.Changed = true;
        // Right and Bottom are one past the last differing pixel, so a single changed pixel at (5,
        // 6) gives {5, 6, 6, 7}.
        result.Rect = {left, top, right + 1, bottom + 1};
    }
    return result;
}

Cd32Rect FindOpaqueBox(const TImage32& image)
{
    const int w = image.Width();
    int left = std::numeric_limits<int>::max(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* row = image.Row(y);
        int first = 0;
        while (first < w && Load(row, first) == 0) ++first;
        // A pixel is empty only when all four of its bytes are 0. The unbounded scan from the
        // right is safe because this row has a non-zero pixel.
        if (first == w) continue;
        int last = w - 1;
        while (Load(row, last) == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return {};
    return {left, top, right + 1, bottom + 1};
}

void MirrorDoorImage(TImage32& target, const TImage32& clean, const TImage32& door)
{
    PXB_ASSERT(clean.Width() == door.Width() && clean.Height() == door.Height(), "door image differs in size.");
    // Pixels that do not change keep the clean image at their own, unmirrored place. Only door
    // pixels that differ move: in an image 24 wide, x = 2 goes to 21.
    target = clean;
    const int w = clean.Width();
    for (int y = 0; y < clean.Height(); ++y) {
        const uint8_t* a = clean.Row(y);
        const uint8_t* b = door.Row(y);
        if (std::memcmp(a, b, size_t(w) * 4) == 0) continue;
        uint8_t* t = target.Row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Load(b, x);
            if (Load(a, x) != p) Store(t, w - 1 - x, p);
        }
    }
}

std::vector<uint8_t> StoreDelta(const TImage32& image, const Cd32Rect& rect)
{
    PXB_ASSERT(rect.Left >= 0 && rect.Top >= 0 && rect.Left <= rect.Right && rect.Top <= rect.Bottom &&
                   rect.Right <= image.Width() && rect.Bottom <= image.Height(),
               "delta rectangle outside its image.");
    const size_t rowBytes = size_t(rect.Right - rect.Left) * 4;
    // An empty rectangle gives an empty vector.
    std::vector<uint8_t> pixels(rowBytes * size_t(rect.Bottom - rect.Top));
    for (int y = rect.Top; y < rect.Bottom; ++y)
        std::memcpy(pixels.data() + size_t(y - rect.Top) * rowBytes, image.Row(y) + size_t(rect.Left) * 4, rowBytes);
    return pixels;
}

TSheetLabel SheetLabel(const TDeltaSet& set, int cell)
{
    PXB_ASSERT(cell >= 0 && cell < SheetCellCount, "no such sheet cell.");
    // Cell 0 never gets the mark, even though CutDeltaSheet always marks slot 0 used.
    return {Cd32SlotNames[size_t(cell)], cell > 0 && set.DeltaSlots[size_t(cell)].Used};
}

TDeltaSet CutDeltaSheet(TImage32 sheet, const TWorkProgress& progress)
{
    const TIntSize cell = SheetCellSize({sheet.Width(), sheet.Height()});
    PXB_ASSERT(cell.Width >= 1 && cell.Height >= 1 && cell.Width <= MaxCellSide && cell.Height <= MaxCellSide,
               "sheet size outside the cell limits.");
    TDeltaSet set;
    set.CellWidth = cell.Width;
    set.CellHeight = cell.Height;

    Report(progress, u"Preparing visual image");
    // The sheet is a copy taken by value, and its gaps are painted before it is stored as
    // DeltaSheet, so they are white whatever the picture held there. The cells lie outside the
    // gaps, so the images cut from them are unaffected.
    PaintSheetGaps(sheet, cell);

    for (int i = 0; i < Cd32SlotCount; ++i) {
        TImage32& image = set.DeltaImages[size_t(i)];
        if (i < SheetCellCount) {
            Report(progress, FormatW(u"Copying images (%d / %d)..", i, Cd32SlotCount - 1));
            image.SetSize(cell.Width, cell.Height);
            CopyRect(sheet, DeltaOnImageStartX(cell.Width, i, 0), DeltaOnImageStartY(cell.Height, i, 0), cell.Width,
                     cell.Height, image, 0, 0);
        } else {
            Report(progress, FormatW(u"Creating mirrored door %d", i));
            // Slots 20 to 27 mirror slots 2 to 9 (i - 18), which this ascending loop has already
            // filled, against slot 0, the clean image.
            MirrorDoorImage(image, set.DeltaImages[0], set.DeltaImages[size_t(i - 18)]);
        }
    }

    for (int i = 0; i < Cd32SlotCount; ++i) {
        Report(progress, FormatW(u"Searching for changes in delta %d", i));
        // Slot 0 compared with itself never changes; it is set used further down.
        const TDeltaChange change = FindDeltaChanges(set.DeltaImages[0], set.DeltaImages[size_t(i)]);
        // A fully transparent turret cell stands for a vehicle without a turret.
        const bool used = change.Changed && (i != 1 || change.AnyOpaque);
        set.DeltaSlots[size_t(i)] = {used ? change.Rect : Cd32Rect{}, used};
    }

    Report(progress, u"Searching for AABB");
    set.OpaqueBox = FindOpaqueBox(set.DeltaImages[0]);

    const Cd32Rect wholeCell{0, 0, cell.Width, cell.Height};
    set.DeltaSlots[0] = {wholeCell, true};
    // Slot 0 and a used turret get the whole cell as their rectangle, so the preview can upload
    // them as full textures. An unused turret keeps the all-0 rectangle.
    if (set.DeltaSlots[1].Used) set.DeltaSlots[1].Rect = wholeCell;

    Report(progress, u"Storing data...");
    for (int i = 0; i < Cd32SlotCount; ++i) {
        const TDeltaSlot& slot = set.DeltaSlots[size_t(i)];
        // Only used slots get pixels, and every other slot keeps an empty vector.
        if (slot.Used) set.DeltaPixels[size_t(i)] = StoreDelta(set.DeltaImages[size_t(i)], slot.Rect);
    }
    set.DeltaSheet = std::move(sheet);
    return set;
}
