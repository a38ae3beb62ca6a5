// The door generator: from the clean vehicle, a door polygon, an area to hide and a hinge, the four
// door-opening cells of the sheet.
//
// Points are "x,y" items in pixels of the door creator's view, four times the cell's pixels.
#pragma once

#include "img_image32.h"
#include "u_wsm_sheet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Degrees counter-clockwise on the screen (y down) for the states 1 to 4; row 1 "Rotate further".
inline constexpr std::array<std::array<int32_t, 4>, 2> DoorAngles = {{{343, 326, 309, 303}, {378, 396, 414, 432}}};
// The pivot item at start: cell pixel (170, 180).
inline constexpr std::u16string_view DefaultDoorPivot = u"681,722";
inline constexpr int DoorViewFactor = 4;

struct TDoorPoint {
    int32_t X = 0, Y = 0;
    friend bool operator==(const TDoorPoint&, const TDoorPoint&) = default;
};
// "x,y" (decimal integers, blanks allowed around them); nothing for an item that does not parse.
std::optional<TDoorPoint> ParseDoorPoint(std::u16string_view item);
std::u16string DoorPointText(int32_t x, int32_t y);
// The items that parse, in order.
std::vector<TDoorPoint> ParseDoorPoints(const std::vector<std::u16string>& items);

// Fills the polygon (even-odd, pixel centres) and outlines it 1 pixel wide, both in argb, clipped to the
// image. One or two points draw only their outline.
void DrawMaskPolygon(TImage32& image, uint32_t argb, const std::vector<TDoorPoint>& points);
// A black picture of four times the cell with the polygon in white, reduced to the cell (bicubic).
TImage32 MakeDoorMask(const std::vector<TDoorPoint>& viewPoints, int cellWidth, int cellHeight);

uint8_t ClampByte(int32_t v);
int32_t ClampToRange(int32_t v, int32_t m);  // 0..m

// The cut-out, pixel by pixel (masks read through their red byte): vehicle loses the door's colour (the
// hole turns black but stays opaque) and the hidden area's alpha; door keeps only what the door mask
// covers (door = o - (255 - d), clamped).
void CutOutDoor(const TImage32& doorMask, const TImage32& hideMask, TImage32& vehicle, TImage32& door);

// One door state: door turned about (px, py) by angle degrees counter-clockwise on the screen (cubic
// filter on premultiplied colour, outside transparent), then added, saturating, onto vehicle wherever
// the turned door has alpha above 0.
TImage32 BuildDoorState(const TImage32& vehicle, const TImage32& door, int32_t px, int32_t py, int32_t angle);

struct TDoorGenInput {
    std::vector<std::u16string> DoorMask;  // items of the door polygon
    std::vector<std::u16string> HideMask;  // items of the area made transparent
    std::vector<std::u16string> Pivot;     // the first item that parses counts
    bool RearDoors = false;                // cells 6-9 instead of 2-5
    bool RotateFurther = false;            // the second row of DoorAngles
};
// The sheet with the four generated states in their cells. The set must hold a sheet.
TImage32 GenerateDoorSheet(const TDeltaSet& set, const TDoorGenInput& input, const TWorkProgress& progress = {});
