#include "u_anim_edit.h"

#include <gtest/gtest.h>

#include "Map_render.h"

namespace {

using Frames = std::vector<uint16_t>;

TEST(AnimationEdit, NewAndDeleteKeepTheListAndTheSelectionInStep)
{
    TPlexburyCubeMap map;
    EXPECT_EQ(AddAnimation(map), 0);
    EXPECT_EQ(AddAnimation(map), 1);
    EXPECT_EQ(map.TileAnimations[1], (Tanimation{0, 0, {}}));
    map.TileAnimations[1].CycleTime = 40;
    // Deleting the first selects the one that followed, now first.
    EXPECT_EQ(DeleteAnimation(map, 0), 0);
    ASSERT_EQ(map.TileAnimations.size(), 1u);
    EXPECT_EQ(map.TileAnimations[0].CycleTime, 40);
    // Deleting the last selects the one before; the only one leaves nothing selected.
    AddAnimation(map);
    EXPECT_EQ(DeleteAnimation(map, 1), 0);
    EXPECT_EQ(DeleteAnimation(map, 0), -1);
    EXPECT_TRUE(map.TileAnimations.empty());
    EXPECT_EQ(DeleteAnimation(map, 0), -1);  // nothing to delete
}

TEST(AnimationEdit, EntryTextFollowsTheFirstFrame)
{
    TPlexburyCubeMap map;
    AddAnimation(map);
    EXPECT_EQ(AnimationEntryText(map.TileAnimations[0]), u"No texture base");
    EXPECT_TRUE(AddAnimationFrame(map, 0));
    EXPECT_EQ(map.TileAnimations[0].Frames, Frames{1});
    EXPECT_EQ(AnimationEntryText(map.TileAnimations[0]), u"Texture base - 1");
    EXPECT_FALSE(AddAnimationFrame(map, 1));
}

TEST(AnimationEdit, SpeedTakesOnlyAWord)
{
    TPlexburyCubeMap map;
    map.TileAnimations.resize(1);
    const Tanimation& anim = map.TileAnimations[0];
    struct Case {
        std::u16string text;
        uint16_t cycle;
    } cases[] = {{u"2", 2}, {u"25", 25}, {u"250", 250}, {u"70000", 250}, {u"", 250},   {u"abc", 250},
                 {u"-1", 250}, {u"65535", 65535}, {u"$10", 16}, {u" 7", 7}, {u"0", 0}, {u"7 ", 0}};
    for (const Case& c : cases) {
        SetAnimationSpeed(map, 0, c.text);
        EXPECT_EQ(anim.CycleTime, c.cycle) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(AnimationEdit, FrameLinesSetTheFrames)
{
    TPlexburyCubeMap map;
    AddAnimation(map);
    map.TileAnimations[0].Frames = {5, 6, 7, 8};
    map.TileAnimations[0].CurrentFrame = 3;
    EXPECT_EQ(FrameLinesText(map.TileAnimations[0]), u"5\n6\n7\n8");
    // An empty line keeps its frame; text and numbers outside a word give 0; blanks around a number count
    // for nothing; lines past the frames add frames; a final line break adds none.
    EXPECT_TRUE(ApplyFrameLines(map, 0, u"\nabc\n70000\n 12 \n\n3\n"));
    EXPECT_EQ(map.TileAnimations[0].Frames, (Frames{5, 0, 0, 12, 0, 3}));
    EXPECT_EQ(map.TileAnimations[0].CurrentFrame, 0);
    EXPECT_TRUE(ApplyFrameLines(map, 0, u""));
    EXPECT_TRUE(map.TileAnimations[0].Frames.empty());
    EXPECT_FALSE(ApplyFrameLines(map, 1, u"4"));
}

TEST(AnimationEdit, RemoveAndSetSelectedActOnTheColumn)
{
    TPlexburyCubeMap map;
    AddAnimation(map);
    map.TileAnimations[0].Frames = {5, 6, 7};
    EXPECT_TRUE(SetAnimationFrame(map, 0, 1, 40));
    EXPECT_FALSE(SetAnimationFrame(map, 0, 1, 65536));
    EXPECT_FALSE(SetAnimationFrame(map, 0, 3, 4));
    EXPECT_EQ(map.TileAnimations[0].Frames, (Frames{5, 40, 7}));
    EXPECT_TRUE(RemoveAnimationFrame(map, 0, 0));
    EXPECT_FALSE(RemoveAnimationFrame(map, 0, 2));
    EXPECT_EQ(map.TileAnimations[0].Frames, (Frames{40, 7}));
}

TEST(AnimationEdit, AnAnimationThatStopsGivesItsTileItsOwnPictureBack)
{
    TPlexburyCubeMap map;
    map.TileAnimations = {{100, 0, {3, 4}}, {100, 0, {9000, 5}}, {100, 0, {}}, {100, 0, {6, 7}}};
    AnimateTiles(map, 60);  // the second half of each cycle
    EXPECT_EQ(map.TileRemap[3], 4);
    EXPECT_EQ(map.TileRemap[6], 7);

    EXPECT_EQ(DeleteAnimation(map, 0), 0);
    EXPECT_EQ(map.TileRemap[3], 3);
    // Frame 0 changed by "Set selected", by the frame lines and by "Remove".
    AnimateTiles(map, 60);
    ASSERT_EQ(map.TileAnimations[2].Frames, (Frames{6, 7}));
    EXPECT_TRUE(SetAnimationFrame(map, 2, 0, 8));
    EXPECT_EQ(map.TileRemap[6], 6);
    AnimateTiles(map, 60);
    EXPECT_EQ(map.TileRemap[8], 7);
    EXPECT_TRUE(ApplyFrameLines(map, 2, u"10\n7"));
    EXPECT_EQ(map.TileRemap[8], 8);
    AnimateTiles(map, 60);
    EXPECT_TRUE(RemoveAnimationFrame(map, 2, 0));
    EXPECT_EQ(map.TileRemap[10], 10);
    // A speed of 0 stops the animation on the frame it showed: its first frame gets its own tile back.
    AnimateTiles(map, 60);
    ASSERT_EQ(map.TileAnimations[2].Frames, Frames{7});
    map.TileAnimations[2].Frames.push_back(2);
    AnimateTiles(map, 60);
    ASSERT_EQ(map.TileRemap[7], 2);
    EXPECT_TRUE(SetAnimationSpeed(map, 2, u"0"));
    EXPECT_EQ(map.TileRemap[7], 7);
    // A first frame past the remap table has nothing to give back.
    EXPECT_EQ(DeleteAnimation(map, 0), 0);
    EXPECT_EQ(map.TileRemap.size(), size_t(TileInfoCount));
}

TEST(AnimationEdit, FramePickerCells)
{
    EXPECT_EQ(FramePickerTile(2, 1, 5), 11);
    EXPECT_EQ(FramePickerCell(11, 5), (TPickerCell{2, 1}));
    for (int32_t tile : {0, 4, 5, 8191}) EXPECT_EQ(FramePickerTile(FramePickerCell(tile, 3).column, FramePickerCell(tile, 3).row, 3), tile);
    EXPECT_EQ(FramePickerRows(83), 1);
    EXPECT_EQ(FramePickerRows(84), 1);
    EXPECT_EQ(FramePickerRows(148), 2);
    EXPECT_EQ(FramePickerRows(0), 1);  // too low for one row: still one
    EXPECT_EQ(FramePickerColumns(10, 3), 4);
    EXPECT_EQ(FramePickerColumns(9, 3), 3);
    EXPECT_EQ(FramePickerColumns(0, 3), 0);
    // A frame past the pack's last tile follows to tile 0.
    EXPECT_EQ(FollowFrameCell(12, 12, 5), (TPickerCell{0, 0}));
    EXPECT_EQ(FollowFrameCell(11, 12, 5), (TPickerCell{2, 1}));
}

}  // namespace
