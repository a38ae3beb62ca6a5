/*
 * These tests check how the status bar is filled and how the slice cache is looked up.
 * StatusBarTexts turns the editor view, an optional clipboard size and a list of cache names into
 * display strings. TStatusCacheProbe takes a map and a cell, and reports which of that region's
 * slice cache files exist in the "cache" folder beside the map file. It keeps the answers for a
 * region until the cell moves into another region or Refresh is called.
 */
#include "Editor_statusbar.h"

#include <gtest/gtest.h>

#include "Editor_view.h"
#include "Game_Map.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

TEST(StatusBar, Texts)
{
    TEditorView e;
    e.View.CameraX = 1.5f;
    e.View.CameraY = -2;
    e.View.CameraDistance = -10;
    e.View.SetSelectionStart(1, 2, 3);
    e.View.SetSelectionEnd(4, 5, 6);
    // With MouseWorldValid zero, the mouse text is "Out of world" whatever the coordinates hold.
    e.MouseWorldValid = 0;
    // With no clipboard size, Clipboard stays an empty optional. An empty name list gives an empty
    // cache text.
    TStatusBarTexts t = StatusBarTexts(e, std::nullopt, {});
    EXPECT_EQ(t.Camera, u"Camera: 1.50 -2.00 -10.00");
    EXPECT_EQ(t.SelStart, u"1 2 3");
    EXPECT_EQ(t.SelEnd, u"4 5 6");
    EXPECT_FALSE(t.Clipboard.has_value());
    EXPECT_EQ(t.MouseWorld, u"Out of world");
    EXPECT_EQ(t.CacheFiles, u"");

    e.MouseWorldValid = 1;
    e.MouseWorldX = 1.25f;
    e.MouseWorldY = 2;
    e.MouseWorldZ = 0.5f;
    // 1500 is shown as "1.50 Kb", so the divisor is 1000 (1500 / 1024 would print 1.46).
    t = StatusBarTexts(e, 1500, {u"a.ngd", u"b.ngd"});
    EXPECT_EQ(t.Clipboard, u"clipb. size: 1.50 Kb");
    EXPECT_EQ(t.MouseWorld, u"1.250, 2.000, 0.500");
    // Each name is followed by " | ", the last one too.
    EXPECT_EQ(t.CacheFiles, u"a.ngd | b.ngd | ");
}

TEST(StatusBar, CacheProbeFindsTheRegionsFilesInsideTheMapsFolder)
{
    TempFolder tmp;
    const auto folder = tmp.path() / "old.maps";
    std::filesystem::create_directories(folder / "cache");
    std::filesystem::create_directories(tmp.path() / "cache");
    TPlexburyCubeMap map;
    map.MapMaxZ = 1;
    map.FileName = (folder / "town.cmp").u16string();
    const std::u16string floor1 = map.SliceCacheFileName(70, 10, 0, 1);
    const std::u16string wall0 = map.SliceCacheFileName(70, 10, 2, 0);
    // Stored names are the map's base name "town" followed by the slice suffix, inside the "cache"
    // folder next to the map file.
    SaveBytesToFile(folder / "cache" / (u"town" + floor1), std::vector<uint8_t>{1});
    SaveBytesToFile(folder / "cache" / (u"town" + wall0), std::vector<uint8_t>{1});
    // Not listed: another region, another map's name, the undo's folder beside the map's.
    SaveBytesToFile(folder / "cache" / (u"town" + map.SliceCacheFileName(0, 10, 0, 0)), std::vector<uint8_t>{1});
    SaveBytesToFile(folder / "cache" / (u"other" + floor1), std::vector<uint8_t>{1});
    SaveBytesToFile(tmp.path() / "cache" / (u"town" + map.SliceCacheFileName(70, 10, 1, 0)), std::vector<uint8_t>{1});

    TStatusCacheProbe probe;
    EXPECT_EQ(probe.Names(map, 70, 10), (std::vector<std::u16string>{floor1, wall0}));
    EXPECT_EQ(floor1, u"(d64_1_0_64_64_Slice_1)_floor.ngd");
    // The same region another cell: the same names.
    EXPECT_EQ(probe.Names(map, 127, 63).size(), 2u);
    // Without a file name nothing is looked for.
    TPlexburyCubeMap unnamed;
    // A map with no FileName has no folder to search, so the probe returns an empty list.
    EXPECT_TRUE(probe.Names(unnamed, 70, 10).empty());
}

TEST(StatusBar, CacheProbeAsksAgainOnlyForANewRegionOrARefresh)
{
    int asked = 0;
    bool present = true;
    // The injected existence check replaces the disk lookup, so `asked` counts every question the
    // probe asks.
    TStatusCacheProbe probe([&](const std::filesystem::path&) {
        ++asked;
        return present;
    });
    TPlexburyCubeMap map;
    map.MapMaxZ = 7;
    map.FileName = u"/m/town.cmp";
    // MapMaxZ 7 gives levels 0..7. When every check answers present, all 24 names are returned.
    EXPECT_EQ(probe.Names(map, 0, 0).size(), 24u);
    EXPECT_EQ(asked, 24);  // 3 kinds x 8 levels
    // Cell (63, 63) is in the same 64-cell region as (0, 0), so the stored answers are reused.
    probe.Names(map, 63, 63);
    EXPECT_EQ(asked, 24);
    // x = 64 starts a new region, so all 24 names are asked again.
    probe.Names(map, 64, 0);
    EXPECT_EQ(asked, 48);
    present = false;
    EXPECT_EQ(probe.Names(map, 64, 0).size(), 24u);  // remembered
    // Refresh drops the stored answers. The next call asks all 24 again and now finds none.
    probe.Refresh();
    EXPECT_TRUE(probe.Names(map, 64, 0).empty());
    EXPECT_EQ(asked, 72);
}

}  // namespace
