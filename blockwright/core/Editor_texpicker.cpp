/*
 * Holds the texture picker's rules as plain functions. createfilteredlist keeps the tiles whose
 * description contains the filter, ignoring case, and drops the later frames of each animation.
 * The grid functions turn list positions into column-major cells and back again.
 * ChooseTextureForPainting sets the painting tile and its turns; when the filter hides the tile,
 * it rebuilds the list with no filter.
 */
#include "Editor_texpicker.h"

#include <algorithm>

#include "Game_Map.h"

namespace {

// A-Z, and the Latin-1 capitals U+00C0..U+00DE except the multiplication sign, in lower case.
char16_t LowerLatin1Char(char16_t c) noexcept
{
    // Each capital maps to the code 0x20 above it; for example, 'A' (0x41) becomes 'a' (0x61) and
    // U+00C0 becomes U+00E0.
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? char16_t(c + 0x20) : c;
}

// Whether text holds needle (already in lower case) ignoring the case of text, without a folded copy.
bool ContainsLowered(std::u16string_view text, std::u16string_view needle) noexcept
{
    if (needle.size() > text.size()) return false;
    // A plain scan at each start position; only text is folded, so the caller must lower the
    // needle first, as createfilteredlist does with LowerLatin1.
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && LowerLatin1Char(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

}  // namespace

std::u16string LowerLatin1(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) c = LowerLatin1Char(c);
    return out;
}

TFilteredTileList createfilteredlist(const TPlexburyCubeMap& map, std::u16string_view filter, int32_t maxTileIndex,
                                     int32_t paintTile)
{
    TFilteredTileList list;
    const std::u16string needle = LowerLatin1(filter);
    // The last tile is the smallest of three limits; an empty TileInfo makes it -1, which gives an
    // empty list.
    const int32_t last = std::min({maxTileIndex, MaxPaintTile, int32_t(map.TileInfo.size()) - 1});
    if (last < 0) return list;
    // The animation frames once, not a walk over every animation per tile.
    std::vector<bool> frame(size_t(last) + 1, false);
    for (const Tanimation& a : map.TileAnimations)
        for (size_t i = 1; a.Frames.size() >= 2 && i < a.Frames.size(); ++i)
            if (a.Frames[i] <= last) frame[a.Frames[i]] = true;
    for (int32_t t = 0; t <= last; ++t) {
        if (frame[size_t(t)]) continue;
        if (!needle.empty() && !ContainsLowered(map.TileInfo[size_t(t)].Description, needle)) continue;
        // The position is taken before the push, so it is the painting tile's index in
        // FilterTileList.
        if (t == paintTile) list.TileListIndex = int32_t(list.FilterTileList.size());
        list.FilterTileList.push_back(t);
    }
    return list;
}

TTileGridGeometry TileGridGeometry(int32_t gridHeight, int32_t rowHeight, int32_t items)
{
    TTileGridGeometry g;
    if (rowHeight <= 0 || gridHeight <= TileGridScrollBarRoom) return g;
    // For example, a grid 130 high with rows 20 high gives (130 - 30) / 20 = 5 rows; 12 items then
    // give 12 / 5 + 1 = 3 columns, and 10 items also give 3, the last one empty.
    g.Rows = (gridHeight - TileGridScrollBarRoom) / rowHeight;
    g.Columns = g.Rows > 0 && items > 0 ? items / g.Rows + 1 : 0;
    return g;
}

TTileGridCell TileGridCellOf(int32_t item, int32_t rows)
{
    // With 5 rows, item 12 sits in column 2, row 2; TileGridItemAt turns that cell back into 2 + 5
    // × 2 = 12.
    return {item / rows, item % rows};
}

int32_t TileGridItemAt(TTileGridCell cell, int32_t rows)
{
    return cell.Row + rows * cell.Column;
}

TTileGridState TileGridStateOf(const TFilteredTileList& list, TTileGridGeometry size)
{
    TTileGridState s;
    s.Size = size;
    // An unlisted tile, or a grid with no rows, leaves the current cell at (0, 0).
    if (list.TileListIndex >= 0 && size.Rows > 0) s.Current = TileGridCellOf(list.TileListIndex, size.Rows);
    return s;
}

TTexturePickerChoice ChooseTextureForPainting(const TPlexburyCubeMap& map, std::u16string_view filter,
                                              int32_t maxTileIndex, int32_t tile, int32_t turns, int32_t rotation)
{
    TTexturePickerChoice c;
    c.Filter = std::u16string(filter);
    c.PaintTile = tile;
    c.PaintRotation = turns >= 0 && turns <= 3 ? turns : rotation;
    c.List = createfilteredlist(map, c.Filter, maxTileIndex, c.PaintTile);
    // The second list can still lack the tile, for example a later animation frame; TileListIndex
    // then stays -1.
    if (c.List.TileListIndex == -1) {
        c.FilterCleared = !c.Filter.empty();
        c.Filter.clear();
        // A tile beyond the pack, or beyond what a face word holds, cannot be painted.
        if (tile > maxTileIndex || tile > MaxPaintTile || tile < 0) c.PaintTile = 0;
        c.List = createfilteredlist(map, c.Filter, maxTileIndex, c.PaintTile);
    }
    return c;
}

int32_t NextPaintRotation(int32_t rotation) noexcept
{
    // Values outside 0..3 start again at 0 here and at 3 in PreviousPaintRotation.
    return rotation >= 3 || rotation < 0 ? 0 : rotation + 1;
}

int32_t PreviousPaintRotation(int32_t rotation) noexcept
{
    return rotation <= 0 || rotation > 3 ? 3 : rotation - 1;
}
