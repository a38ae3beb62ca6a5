// The sheet from which a vehicle's delta slots are cut, and the detection of what each slot changes.
//
// A sheet holds 10 x 2 cells of w x h pixels: cell i (0 to 19) at column i mod 10, row i div 10, its
// top-left corner at (column x (w + 16), row x (h + 16)); between the columns white gaps 16 pixels wide,
// below each row a white strip 16 pixels high, so the sheet is (10w + 144) x (2h + 32). White is the
// pixel 0xFFFFFFFF. Cell i holds slot i: 0 the clean vehicle, 1 the turret, 2-5 the front door states,
// 6-9 the rear door states, 10-19 no assigned role. Slots 20 to 27 (the door states mirrored left to
// right) have no cell: they are made from slots 2 to 9.
#pragma once

#include "cd32_format.h"
#include "img_image32.h"
#include "u_wsm_scale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr uint32_t SheetWhite = 0xFFFFFFFF;
inline constexpr int SheetCellCount = 20;
inline constexpr int SheetGap = 16;
// Cells are bounded so that an untrusted picture cannot ask for unbounded memory.
inline constexpr int MaxCellSide = 4096;

// The cell size of a sheet of this size (integer division truncating toward zero, so a sheet that is
// too small gives 0 or less), and the sheet size of a cell size.
TIntSize SheetCellSize(TIntSize sheet);
TIntSize SheetSizeForCell(TIntSize cell);
// The largest sheet whose cells stay within MaxCellSide.
inline constexpr TIntSize MaxSheetSize = {10 * MaxCellSide + 144 + 9, 2 * MaxCellSide + 32 + 1};

// Top-left corner of cell index on a sheet whose cells are width x height, offset by (x0, y0).
int32_t DeltaOnImageStartX(int32_t width, int32_t index, int32_t x0);
int32_t DeltaOnImageStartY(int32_t height, int32_t index, int32_t y0);

// A rendered sheet: the centre pixel is white, row 0 holds exactly the 144 white pixels of the nine
// gaps, and the whole last row is white.
bool IsDeltaSheet(const TImage32& image);

// The progress texts of a long import, for the window's working panel.
using TWorkProgress = std::function<void(const std::u16string&)>;

// Refuses (FileFormatError naming sourceName) the sheet of a cell of this size when it is beyond the
// picture budget: it holds the cell twenty times over, so a cell well within its limit can ask too much.
void CheckSheetBudget(TIntSize cell, const std::string& sourceName);

// The sheet of an empty delta set: the picture copied into all 20 cells (gaps left for CutDeltaSheet).
// The picture must be 1 x 1 to MaxCellSide; a sheet beyond the budget is refused (CheckSheetBudget).
TImage32 MakeEmptyDeltaSet(const TImage32& picture, const std::string& sourceName, const TWorkProgress& progress = {});

// Paints the gap columns and strips of a sheet with cells of cell size white.
void PaintSheetGaps(TImage32& sheet, TIntSize cell);

struct TDeltaChange {
    bool Changed = false;    // some pixel differs from the clean image
    bool AnyOpaque = false;  // some pixel of the slot image has alpha above 0
    Cd32Rect Rect;           // around the differing pixels, Right and Bottom exclusive; all 0 when unchanged
};

// Compares two images of the same size pixel by pixel as whole 32-bit values.
TDeltaChange FindDeltaChanges(const TImage32& clean, const TImage32& slot);
// The box around every pixel that is not 0 (a transparent pixel with colour counts); all 0 when none.
Cd32Rect FindOpaqueBox(const TImage32& image);
// target := clean, then every pixel (x, y) in which door differs from clean is set at (w - 1 - x, y).
void MirrorDoorImage(TImage32& target, const TImage32& clean, const TImage32& door);
// The pixels of rect of image as a cd32 slot block stores them (rows top-down, no gaps).
std::vector<uint8_t> StoreDelta(const TImage32& image, const Cd32Rect& rect);

struct TDeltaSlot {
    Cd32Rect Rect;  // within the cell, Right and Bottom exclusive; all 0 when not used
    bool Used = false;
    friend bool operator==(const TDeltaSlot&, const TDeltaSlot&) = default;
};

// What a sheet import makes: the sheet and everything cut from it.
struct TDeltaSet {
    TImage32 DeltaSheet;  // gaps painted white
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    std::array<TDeltaSlot, Cd32SlotCount> DeltaSlots{};
    std::array<TImage32, Cd32SlotCount> DeltaImages;  // whole cells; 20-27 mirrored from 2-9
    std::array<std::vector<uint8_t>, Cd32SlotCount> DeltaPixels;  // used slots' cropped pixels
    Cd32Rect OpaqueBox;  // FindOpaqueBox of the clean image
};

// The sheet view's label of cell i: the slot's name, and the mark when a slot of 1 to 19 is used (slot 0,
// the clean vehicle, always is).
inline constexpr std::u16string_view SheetModifiedMark = u"( Modified )";
struct TSheetLabel {
    std::u16string_view Name;
    bool Modified = false;
};
TSheetLabel SheetLabel(const TDeltaSet& set, int cell);

// Cuts a sheet into the 28 slots: slot i of 1 to 27 is used when its image differs from the clean one
// (the turret only when it also has a visible pixel) and keeps the rectangle of the change; slot 0,
// and a used turret, cover the whole cell. The sheet's cells must be 1 x 1 to MaxCellSide (AssertionFailure
// otherwise: callers refuse such pictures first).
TDeltaSet CutDeltaSheet(TImage32 sheet, const TWorkProgress& progress = {});
