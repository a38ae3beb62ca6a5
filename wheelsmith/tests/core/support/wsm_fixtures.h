// Generated vehicles for the model's tests: a clean image that is never white (so its sheet is a
// sheet), with some fully transparent pixels that keep a colour, and sheets built from cells.
#pragma once

#include "img_image32.h"
#include "u_wsm_sheet.h"

#include <array>
#include <cstdint>

inline uint32_t CleanPixel(int x, int y)
{
    const uint32_t colour = uint32_t(x * 37 + y * 101 + 11) & 0x7F7F7F;
    // Every seventh pixel is fully transparent but keeps its colour: compares and codecs must see it.
    return (x + 2 * y) % 7 == 0 ? colour | 0x00800000 : 0xFF000000 | colour;
}

inline TImage32 CleanCell(int w, int h)
{
    TImage32 cell(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cell.SetPixel(x, y, CleanPixel(x, y));
    return cell;
}

inline void PaintRect(TImage32& image, const Cd32Rect& r, uint32_t argb)
{
    image.FillRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, argb);
}

// The sheet of 20 cells, gaps white.
inline TImage32 SheetOf(const std::array<TImage32, SheetCellCount>& cells)
{
    const TIntSize cell{cells[0].Width(), cells[0].Height()};
    const TIntSize size = SheetSizeForCell(cell);
    TImage32 sheet(size.Width, size.Height);
    sheet.Fill(SheetWhite);
    for (int i = 0; i < SheetCellCount; ++i)
        CopyRect(cells[size_t(i)], 0, 0, cell.Width, cell.Height, sheet, DeltaOnImageStartX(cell.Width, i, 0),
                 DeltaOnImageStartY(cell.Height, i, 0));
    return sheet;
}

inline std::array<TImage32, SheetCellCount> CleanCells(int w, int h)
{
    std::array<TImage32, SheetCellCount> cells;
    cells.fill(CleanCell(w, h));
    return cells;
}

// A vehicle of w x h cells (w >= 24, h >= 16) with a turret of one visible pixel, a front door, a
// rear door changed in its corner pixel and slot 12 changed only in the colour of a transparent pixel.
struct TGeneratedVehicle {
    std::array<TImage32, SheetCellCount> cells;
    TImage32 sheet;
    Cd32Rect frontDoor{2, 3, 7, 10};  // slot 3
};

inline TGeneratedVehicle GeneratedVehicle(int w, int h)
{
    TGeneratedVehicle v;
    v.cells = CleanCells(w, h);
    v.cells[1].Fill(0);
    v.cells[1].SetPixel(5, 6, 0xFF00FF00);
    PaintRect(v.cells[3], v.frontDoor, 0xFF0000FF);
    v.cells[7].SetPixel(w - 1, h - 1, 0xFFFF0000);
    v.cells[12].SetPixel(0, 0, CleanPixel(0, 0) ^ 0x00000101);
    v.sheet = SheetOf(v.cells);
    return v;
}
