// The texture picker's rules, free of widgets: the filtered tile list, the grid it is shown in (filled
// column by column) and the painting tile with its quarter turns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPlexburyCubeMap;

// The highest tile a face word can hold (13 bits): tiles above it are never listed nor painted.
inline constexpr int32_t MaxPaintTile = 8191;

// The tiles the picker lists, in grid order, and where the painting tile stands among them.
struct TFilteredTileList {
    std::vector<int32_t> FilterTileList;
    int32_t TileListIndex = -1;  // position of the painting tile, -1 when it is not listed
    friend bool operator==(const TFilteredTileList&, const TFilteredTileList&) = default;
};

// Tiles 0 to min(maxTileIndex, MaxPaintTile) whose description contains filter (ignoring the case of
// ASCII and Latin-1 letters; an empty filter takes every tile), leaving out frame 1 and later of the
// map's tile animations.
TFilteredTileList createfilteredlist(const TPlexburyCubeMap& map, std::u16string_view filter, int32_t maxTileIndex,
                                     int32_t paintTile);

// The ASCII and Latin-1 lower case of text; other characters stay.
std::u16string LowerLatin1(std::u16string_view text);

// ---- the grid: items fill it column by column

inline constexpr int32_t TileGridScrollBarRoom = 30;  // pixels of the grid's height left to its scroll bar

struct TTileGridGeometry {
    int32_t Rows = 0;
    int32_t Columns = 0;
};
// Rows = (height - 30) div rowHeight (at least 0); columns = items div rows + 1, 0 without items or rows.
TTileGridGeometry TileGridGeometry(int32_t gridHeight, int32_t rowHeight, int32_t items);

struct TTileGridCell {
    int32_t Column = 0;
    int32_t Row = 0;
    friend bool operator==(const TTileGridCell&, const TTileGridCell&) = default;
};
// Item i sits in column i div rows, row i mod rows; rows must be above 0.
TTileGridCell TileGridCellOf(int32_t item, int32_t rows);
// The item of a cell: row + rows x column.
int32_t TileGridItemAt(TTileGridCell cell, int32_t rows);

// What the grid shows, compared whole to decide on a repaint: the current cell ((0, 0) when the painting
// tile is not listed) and the grid's size.
struct TTileGridState {
    TTileGridCell Current;
    TTileGridGeometry Size;
    friend bool operator==(const TTileGridState& a, const TTileGridState& b)
    {
        return a.Current == b.Current && a.Size.Rows == b.Size.Rows && a.Size.Columns == b.Size.Columns;
    }
};
TTileGridState TileGridStateOf(const TFilteredTileList& list, TTileGridGeometry size);

// ---- the painting tile

// The outcome of settexturepicker: the painting tile and its turns, the filter (cleared when it hid the
// tile) and the list made with them.
struct TTexturePickerChoice {
    int32_t PaintTile = 0;
    int32_t PaintRotation = 0;
    std::u16string Filter;
    bool FilterCleared = false;
    TFilteredTileList List;
};
// Makes tile the painting tile: turns 0..3 replace rotation (other values keep it); when the filter hides
// the tile it is cleared, and a tile above maxTileIndex (or above MaxPaintTile) becomes 0.
TTexturePickerChoice ChooseTextureForPainting(const TPlexburyCubeMap& map, std::u16string_view filter,
                                              int32_t maxTileIndex, int32_t tile, int32_t turns, int32_t rotation);

// One quarter turn clockwise (btn_righttate: 3 becomes 0) and anticlockwise (btn_lefttate: 0 becomes 3).
int32_t NextPaintRotation(int32_t rotation) noexcept;
int32_t PreviousPaintRotation(int32_t rotation) noexcept;
