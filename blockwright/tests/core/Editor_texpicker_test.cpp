#include "Editor_texpicker.h"

#include <gtest/gtest.h>

#include "Game_Map.h"

namespace {

// Tiles 0..9 described "tile <n>", with a few words of their own and an animation 5 -> 6 -> 7.
class TexturePicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int t = 0; t < 10; ++t) map.TileInfo[size_t(t)].Description = u"tile";
        map.TileInfo[2].Description = u"Red BRICK wall";
        map.TileInfo[4].Description = u"bricks\r\nold";
        map.TileInfo[6].Description = u"brick frame";
        map.TileInfo[8].Description = u"\u00C9COLE";  // capital E acute
        Tanimation a;
        a.Frames = {5, 6, 7};
        map.TileAnimations.push_back(a);
    }
    TPlexburyCubeMap map;
};

TEST_F(TexturePicker, FilterTable)
{
    struct Case {
        std::u16string filter;
        int32_t maxTile, paintTile;
        std::vector<int32_t> tiles;
        int32_t index;
    } cases[] = {
        // Case-insensitive anywhere in the description; the frame 6 of the animation never shows.
        {u"brick", 9, 4, {2, 4}, 1},
        {u"BrIcK", 9, 3, {2, 4}, -1},
        // An empty filter lists all but the frames after the first (5 stays).
        {u"", 9, 5, {0, 1, 2, 3, 4, 5, 8, 9}, 5},
        // Latin-1 letters fold too.
        {u"\u00E9cole", 9, 8, {8}, 0},
        {u"", -1, 0, {}, -1},
        {u"", 3, 9, {0, 1, 2, 3}, -1},
        {u"zzz", 9, 0, {}, -1},
    };
    for (const Case& c : cases) {
        const TFilteredTileList l = createfilteredlist(map, c.filter, c.maxTile, c.paintTile);
        EXPECT_EQ(l.FilterTileList, c.tiles) << std::string(c.filter.begin(), c.filter.end()) << " " << c.maxTile;
        EXPECT_EQ(l.TileListIndex, c.index);
    }
}

TEST_F(TexturePicker, ListEndsAtTheLastPaintableTile)
{
    const TFilteredTileList l = createfilteredlist(map, u"", 9000, 8191);
    ASSERT_FALSE(l.FilterTileList.empty());
    EXPECT_EQ(l.FilterTileList.back(), 8191);
    EXPECT_EQ(l.FilterTileList.size(), 8192u - 2u);  // frames 6 and 7 left out
    EXPECT_EQ(l.TileListIndex, int32_t(l.FilterTileList.size()) - 1);
}

TEST(TexturePickerGrid, GeometryAndCells)
{
    struct Case {
        int32_t height, rowHeight, items, rows, columns;
    } cases[] = {
        {30, 64, 10, 0, 0},   {94, 64, 10, 1, 11}, {200, 64, 10, 2, 6}, {200, 64, 0, 2, 0},
        {30, 128, 10, 0, 0},  {94, 128, 10, 0, 0}, {200, 128, 10, 1, 11}, {200, 64, 4, 2, 3},
        {10, 64, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const TTileGridGeometry g = TileGridGeometry(c.height, c.rowHeight, c.items);
        EXPECT_EQ(g.Rows, c.rows) << c.height << " " << c.rowHeight;
        EXPECT_EQ(g.Columns, c.columns) << c.height << " " << c.rowHeight;
    }
    // Column by column: with 3 rows, item 4 is column 1 row 1, and back.
    EXPECT_EQ(TileGridCellOf(4, 3), (TTileGridCell{1, 1}));
    EXPECT_EQ(TileGridCellOf(2, 3), (TTileGridCell{0, 2}));
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(TileGridItemAt(TileGridCellOf(i, 3), 3), i);
}

TEST(TexturePickerGrid, RepaintStateTellsCellsApartThatTheOldValueMixedUp)
{
    // Row 2 column 0 and row 0 column 1 gave the same repaint value; the state compares them apart.
    TFilteredTileList a, b;
    a.FilterTileList = b.FilterTileList = {0, 1, 2, 3, 4, 5};
    a.TileListIndex = 2;  // column 0 row 2 with 3 rows
    b.TileListIndex = 3;  // column 1 row 0
    const TTileGridGeometry g{3, 3};
    EXPECT_FALSE(TileGridStateOf(a, g) == TileGridStateOf(b, g));
    EXPECT_TRUE(TileGridStateOf(a, g) == TileGridStateOf(a, g));
    a.TileListIndex = -1;
    EXPECT_EQ(TileGridStateOf(a, g).Current, (TTileGridCell{0, 0}));
}

TEST_F(TexturePicker, ChoosingAHiddenTileClearsTheFilter)
{
    // Listed under the filter: the filter stays.
    TTexturePickerChoice c = ChooseTextureForPainting(map, u"brick", 9, 4, 2, 0);
    EXPECT_EQ(c.Filter, u"brick");
    EXPECT_FALSE(c.FilterCleared);
    EXPECT_EQ(c.PaintTile, 4);
    EXPECT_EQ(c.PaintRotation, 2);
    EXPECT_EQ(c.List.TileListIndex, 1);
    // Hidden by the filter: cleared, the tile listed in the full list.
    c = ChooseTextureForPainting(map, u"brick", 9, 3, 7, 1);
    EXPECT_TRUE(c.FilterCleared);
    EXPECT_EQ(c.Filter, u"");
    EXPECT_EQ(c.PaintTile, 3);
    EXPECT_EQ(c.PaintRotation, 1);  // turns outside 0..3 keep the rotation
    EXPECT_EQ(c.List.TileListIndex, 3);
    // Beyond the pack: tile 0.
    c = ChooseTextureForPainting(map, u"brick", 9, 12, 0, 0);
    EXPECT_EQ(c.PaintTile, 0);
    EXPECT_EQ(c.List.TileListIndex, 0);
    // A frame of an animation is never listed: it stays the painting tile, the filter cleared.
    c = ChooseTextureForPainting(map, u"brick", 9, 6, 0, 0);
    EXPECT_EQ(c.PaintTile, 6);
    EXPECT_EQ(c.List.TileListIndex, -1);
    // A pack larger than a face word can address: tiles above 8191 become 0.
    c = ChooseTextureForPainting(map, u"", 9000, 8500, 0, 0);
    EXPECT_EQ(c.PaintTile, 0);
}

TEST(TexturePickerTurns, StepAndWrap)
{
    const int32_t next[] = {1, 2, 3, 0};
    const int32_t previous[] = {3, 0, 1, 2};
    for (int32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(NextPaintRotation(r), next[r]);
        EXPECT_EQ(PreviousPaintRotation(r), previous[r]);
    }
}

}  // namespace
