/*
 * Tests the undo history, the block clipboard and the slice-cache cleanup that recording an undo
 * step triggers. DistinctMap gives every cell its own shape and faces, so a cell written to the
 * wrong place shows up when whole grids are compared. Each test copies map.Grid at known points,
 * then checks that Undo, Redo, Paste or MakeUndo bring the grid back to exactly those copies. The
 * cache tests write files into a temporary folder and compare the folder's listing before and
 * after MakeUndo. One test changes the process's current folder and restores it.
 */
#include "Editor_undo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "Editor_tools.h"
#include "Game_MapViewState.h"
#include "support/render_fixtures.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A loaded map whose cells all differ: each word says where it is.
void DistinctMap(TPlexburyCubeMap& map, int32_t maxX, int32_t maxY, int32_t maxZ)
{
    MakeRenderMap(map, maxX, maxY, maxZ);
    for (int32_t z = 0; z <= maxZ; ++z)
        for (int32_t y = 0; y <= maxY; ++y)
            for (int32_t x = 0; x <= maxX; ++x) {
                Tblock& c = RenderCell(map, x, y, z);
                // While x and y stay below 16, each cell gets its own shape: (2,1,0) gives 1+2+16
                // = 19, and its faces get 95..99, so no two faces in the map are equal.
                c.Shape = uint16_t(1 + x + 16 * y + 256 * z);
                for (int f = 0; f < 5; ++f) c.Faces[f] = uint16_t(c.Shape * 5 + f);
            }
}

// An edit that records the cell and then changes its lid.
void Edit(TPlexburyCubeMap& map, TUndoHistory& h, int32_t x, uint16_t lid)
{
    // The box is recorded before the lid changes, so Undo puts back the old lid; recording after
    // the change would make Undo restore the new value.
    h.MakeUndo(map, x, 0, 0, x, 0, 0);
    RenderCell(map, x, 0, 0).Faces[FaceLid] = lid;
}

// The grid and both flags expected after one Undo or Redo step.
struct HistoryState {
    TCityMapGrid grid;
    bool canUndo, canRedo;
};

TEST(UndoHistory, SequencesOfUndoAndRedo)
{
    TPlexburyCubeMap map;
    DistinctMap(map, 2, 2, 2);
    TUndoHistory h;
    const TCityMapGrid initial = map.Grid;
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());

    // A, B, C then U, U, R, U, R, R: the state after C, and a further Redo does nothing.
    Edit(map, h, 0, 100);
    const TCityMapGrid afterA = map.Grid;
    Edit(map, h, 1, 200);
    const TCityMapGrid afterB = map.Grid;
    Edit(map, h, 0, 300);
    const TCityMapGrid afterC = map.Grid;
    // Starting after C: U gives afterB, U gives afterA, R gives afterB, U gives afterA, R gives
    // afterB, R gives afterC. Only the last steps leave CanRedo false, and CanUndo stays true
    // because A is never undone.
    const std::pair<char, HistoryState> steps[] = {
        {'U', {afterB, true, true}}, {'U', {afterA, true, true}}, {'R', {afterB, true, true}},
        {'U', {afterA, true, true}}, {'R', {afterB, true, true}}, {'R', {afterC, true, false}},
        {'R', {afterC, true, false}},
    };
    int i = 0;
    for (const auto& [op, want] : steps) {
        if (op == 'U') h.Undo(map);
        else h.Redo(map);
        EXPECT_EQ(map.Grid, want.grid) << "step " << i;
        EXPECT_EQ(h.CanUndo(), want.canUndo) << "step " << i;
        EXPECT_EQ(h.CanRedo(), want.canRedo) << "step " << i;
        ++i;
    }
    // Undo down to the start: nothing more to undo.
    h.Undo(map);
    h.Undo(map);
    h.Undo(map);
    EXPECT_EQ(map.Grid, initial);
    EXPECT_FALSE(h.CanUndo());
    // Undo returns an empty optional when nothing is left to undo, and the grid stays as it is.
    EXPECT_FALSE(h.Undo(map).has_value());
    EXPECT_EQ(map.Grid, initial);
}

TEST(UndoHistory, ANewEditDropsTheUndoneStepForGood)
{
    TPlexburyCubeMap map;
    DistinctMap(map, 2, 2, 2);
    TUndoHistory h;
    Edit(map, h, 0, 100);
    const TCityMapGrid afterA = map.Grid;
    Edit(map, h, 1, 200);  // B
    h.Undo(map);
    // Recording C while B is undone empties the redo list, so B can no longer be redone.
    Edit(map, h, 2, 300);  // C
    const TCityMapGrid afterC = map.Grid;
    EXPECT_FALSE(h.CanRedo());
    EXPECT_FALSE(h.Redo(map).has_value());
    EXPECT_EQ(map.Grid, afterC);
    EXPECT_TRUE(h.RedoList.empty());  // the record that would have redone B is released
    h.Undo(map);
    h.Undo(map);
    // Two undos go from afterC through afterA to the initial grid; the two redos then replay A and
    // C, skipping B.
    h.Redo(map);
    EXPECT_EQ(map.Grid, afterA);
    h.Redo(map);
    EXPECT_EQ(map.Grid, afterC);  // never B
    // Cell (1,0,0) still holds its value from afterA, never B's lid of 200.
    EXPECT_EQ(RenderCell(map, 1, 0, 0).Faces[FaceLid], afterA[size_t(map.CellIndex(1, 0, 0))].Faces[FaceLid]);
}

TEST(UndoHistory, EveryCommandIsOneStepThatUndoRestoresExactly)
{
    TDefaultTiles tiles;
    tiles.Road = 3;
    tiles.Field = 4;
    tiles.Wall = 5;
    tiles.Pavement = 6;
    tiles.Water = 7;
    tiles.Fence = 8;
    using Run = std::function<void(TPlexburyCubeMap&, TMapViewState&, TUndoHistory&)>;
    std::vector<std::pair<const char*, Run>> commands;
    // Each command runs on a fresh map and must change the grid, add exactly one undo record and
    // be undone exactly.
    for (auto c : {TSelectionCommand::Air, TSelectionCommand::Construct, TSelectionCommand::Fence, TSelectionCommand::Field,
                   TSelectionCommand::Pavement, TSelectionCommand::Road, TSelectionCommand::Water})
        commands.push_back({"command", [c, tiles](auto& m, auto& v, auto& h) { RunSelectionCommand(c, m, v, tiles, h); }});
    commands.push_back({"slope", [](auto& m, auto& v, auto& h) { slope(m, v, h, SlopeRight, 2); }});
    commands.push_back({"partial", [](auto& m, auto& v, auto& h) { partial(m, v, h, 57, 3); }});
    commands.push_back({"solidity", [](auto& m, auto& v, auto& h) {
                            EditSelection(m, v, h, [](Tblock& c) { SetCellSolidity(c, 2); });
                        }});
    TBlockClipboard clip;
    // clip is captured by reference, so the copy and the paste use the same clipboard object.
    commands.push_back({"paste", [&clip](auto& m, auto& v, auto& h) {
                            clip.Copy(v, m);
                            v.SetSelectionStart(2, 1, 2);
                            clip.Paste(v, m, h);
                        }});
    for (auto& [name, run] : commands) {
        TPlexburyCubeMap map;
        DistinctMap(map, 3, 3, 2);
        TMapViewState view;
        view.SetSelectionStart(2, 2, 1);
        // The corners (2,2,1) and (0,1,2) are given in reverse, so each command has to order them
        // into the box 0..2, 1..2, 1..2.
        view.SetSelectionEnd(0, 1, 2);  // reversed corners
        const TCityMapGrid before = map.Grid;
        TUndoHistory h;
        run(map, view, h);
        EXPECT_NE(map.Grid, before) << name;
        EXPECT_EQ(h.UndoList.size(), 1u) << name;
        h.Undo(map);
        EXPECT_EQ(map.Grid, before) << name;
    }
}

TEST(BlockClipboard, PastesAtTheSelectionStartWithTheTopLevelAtSelEndZ)
{
    TPlexburyCubeMap map;
    DistinctMap(map, 5, 5, 5);
    TMapViewState view;
    TBlockClipboard clip;
    EXPECT_FALSE(clip.Bytes().has_value());
    view.SetSelectionStart(1, 2, 2);  // reversed corners copy the same box
    view.SetSelectionEnd(0, 1, 0);
    ASSERT_TRUE(clip.Copy(view, map));
    // The copied box spans x 0..1, y 1..2 and z 0..2, which is 2*2*3 = 12 cells at 12 bytes each,
    // 144 bytes.
    EXPECT_EQ(clip.Bytes(), 2u * 2 * 3 * 12);
    EXPECT_EQ((std::array{clip.ClipX1, clip.ClipY1, clip.ClipZ1, clip.ClipX2, clip.ClipY2, clip.ClipZ2}),
              (std::array{0, 1, 0, 1, 2, 2}));
    const TCityMapGrid source = map.Grid;

    TUndoHistory h;
    view.SetSelectionStart(3, 3, 5);
    view.SetSelectionEnd(3, 3, 5);
    const auto box = clip.Paste(view, map, h);
    ASSERT_TRUE(box.has_value());
    // The paste starts at x 3, y 3. The clip is 3 levels high and its top level goes to SelEndZ 5,
    // so z runs from 3 to 5.
    EXPECT_EQ(*box, (TCellBox{3, 3, 3, 4, 4, 5}));
    for (int32_t z = 0; z <= 5; ++z)
        for (int32_t y = 0; y <= 5; ++y)
            for (int32_t x = 0; x <= 5; ++x) {
                const bool inside = x >= 3 && x <= 4 && y >= 3 && y <= 4 && z >= 3;
                // A target cell maps back to the source cell shifted by (-3, -2, -3): target
                // (4,4,5) comes from source (1,2,2).
                const Tblock want = inside ? source[size_t(map.CellIndex(x - 3, y - 2, z - 3))] : source[size_t(map.CellIndex(x, y, z))];
                EXPECT_EQ(RenderCell(map, x, y, z), want) << x << " " << y << " " << z;
            }
    EXPECT_EQ((std::array{view.SelStartX, view.SelStartY, view.SelEndZ}), (std::array{3, 3, 5}));  // unchanged
    h.Undo(map);
    EXPECT_EQ(map.Grid, source);

    // At the map's last column only that column is written.
    view.SetSelectionStart(5, 0, 5);
    view.SetSelectionEnd(5, 0, 5);
    clip.Paste(view, map, h);
    for (int32_t z = 0; z <= 5; ++z)
        for (int32_t y = 0; y <= 5; ++y)
            for (int32_t x = 0; x <= 4; ++x) EXPECT_EQ(RenderCell(map, x, y, z), source[size_t(map.CellIndex(x, y, z))]);
    // Only column 5 fits in the map. Target (5,0,5) takes source (0,1,2), shifted by (-5, +1, -3)
    // from the target, and (5,1,3) takes (0,2,0).
    EXPECT_EQ(RenderCell(map, 5, 0, 5), source[size_t(map.CellIndex(0, 1, 2))]);
    EXPECT_EQ(RenderCell(map, 5, 1, 3), source[size_t(map.CellIndex(0, 2, 0))]);
    h.Undo(map);
    EXPECT_EQ(map.Grid, source);

    // Nothing without a loaded map; the clipboard survives into the next map.
    TPlexburyCubeMap empty;
    // With no map loaded, Copy and Paste both fail, but the earlier copy stays in the clipboard.
    EXPECT_FALSE(clip.Copy(view, empty));
    EXPECT_FALSE(clip.Paste(view, empty, h).has_value());
    EXPECT_TRUE(clip.Bytes().has_value());
}

// Slice cache files of a region for every kind and level, named as the map's caches are.
std::set<fs::path> WriteRegionCaches(const TPlexburyCubeMap& map, const fs::path& folder, int32_t rx, int32_t ry)
{
    std::set<fs::path> files;
    for (int32_t kind = 0; kind < 3; ++kind)
        for (int32_t level = 0; level <= map.MapMaxZ; ++level) {
            // A region is 64 cells wide, so region (rx, ry) is named by its first cell; there is
            // one file for each of 3 kinds and for each level 0..MapMaxZ.
            const fs::path f = folder / (u"town" + map.SliceCacheFileName(rx * 64, ry * 64, kind, level));
            SaveBytesToFile(f, std::vector<uint8_t>{1});
            files.insert(f);
        }
    return files;
}

std::set<fs::path> FilesIn(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.insert(e.path());
    return files;
}

TEST(UndoHistory, DeletesTheStaleCachesOfEveryRegionTheBoxTouches)
{
    TempFolder temp;
    const fs::path maps = temp.path() / "maps";
    const fs::path cache = temp.path() / "cache";
    fs::create_directories(maps);
    fs::create_directories(cache);
    TPlexburyCubeMap map;
    MakeRenderMap(map, 255, 255, 1);
    map.FileName = (maps / "town.cmp").u16string();
    std::set<fs::path> kept = WriteRegionCaches(map, cache, 0, 0);
    // The map is 256 cells wide, so region columns 2 and 3 start at x 128 and 192.
    const std::set<fs::path> stale21 = WriteRegionCaches(map, cache, 2, 1);
    const std::set<fs::path> stale31 = WriteRegionCaches(map, cache, 3, 1);
    SaveBytesToFile(cache / "unrelated.ngd", std::vector<uint8_t>{1});
    kept.insert(cache / "unrelated.ngd");
    // The same names inside the map's own folder belong to the status bar: untouched.
    const std::set<fs::path> inside = WriteRegionCaches(map, maps, 2, 1);

    std::set<fs::path> stale = stale21;
    stale.insert(stale31.begin(), stale31.end());
    std::vector<fs::path> listed;
    // x 130..200 falls in region columns 2 (128..191) and 3 (192..255), and y 70 falls in row 1
    // (64..127). Only regions (2,1) and (3,1) are stale, and region (0,0) is kept.
    CacheFileListForRegion(map, cache, listed, 130, 70, 0, 200, 70, 1);
    EXPECT_EQ(std::set<fs::path>(listed.begin(), listed.end()), stale);
    // The box covers two levels and two regions, yet no file is listed twice.
    EXPECT_EQ(listed.size(), stale.size());  // each once

    TUndoHistory h;
    h.MakeUndo(map, 130, 70, 0, 200, 70, 1);
    EXPECT_EQ(FilesIn(cache), kept);
    // Files are deleted only in the cache folder beside the maps folder. Files with the same names
    // inside maps stay.
    EXPECT_EQ(FilesIn(maps), inside);
}

TEST(UndoHistory, DeletesNothingOutsideTheFolderBesideTheMap)
{
    TempFolder temp;
    const fs::path work = temp.path() / "work";
    fs::create_directories(work / "cache");
    TPlexburyCubeMap map;
    MakeRenderMap(map, 3, 3, 0);
    const std::set<fs::path> outside = WriteRegionCaches(map, work / "cache", 0, 0);

    // A relative name resolves from the current folder: the caches beside "work" (none), not "work/cache".
    const fs::path previous = fs::current_path();
    // A relative FileName is resolved against this folder. The previous folder is restored right
    // after MakeUndo, so later tests resolve paths as before.
    fs::current_path(work);
    map.FileName = u"town.cmp";
    EXPECT_EQ(UndoCacheFolder(map), temp.path() / "cache");
    TUndoHistory h;
    h.MakeUndo(map, 0, 0, 0, 0, 0, 0);
    fs::current_path(previous);
    EXPECT_EQ(FilesIn(work / "cache"), outside);

    // A map in a root folder has no folder beside its own; no file name, no folder.
    map.FileName = u"/town.cmp";
    // A map at the root has no parent folder to hold a sibling folder, so the result is empty, as
    // it is when there is no file name.
    EXPECT_TRUE(UndoCacheFolder(map).empty());
    map.FileName.clear();
    EXPECT_TRUE(UndoCacheFolder(map).empty());
    std::vector<fs::path> listed;
    // With no file name nothing is listed, even though work/cache holds region (0,0) caches
    // written for this map.
    CacheFileListForRegion(map, work / "cache", listed, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(listed.empty());
}

}  // namespace
