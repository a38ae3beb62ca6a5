// Undo, redo and the cell clipboard: boxes of cells copied before a change and pasted back, and the
// slice cache files a change makes stale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sys_file.h"

class TMapViewState;
class TPlexburyCubeMap;

// A box of cells, corners inclusive and ordered (x1 <= x2, y1 <= y2, z1 <= z2).
struct TCellBox {
    int32_t x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;

    int64_t Cells() const noexcept
    {
        return (int64_t(x2) - x1 + 1) * (int64_t(y2) - y1 + 1) * (int64_t(z2) - z1 + 1);
    }
    friend bool operator==(const TCellBox&, const TCellBox&) = default;
};

// The selection normalised and clamped to the map in the view: the box every command works on. None
// while no map is loaded.
std::optional<TCellBox> SelectionBox(TMapViewState& view, const TPlexburyCubeMap& map);

// One recorded box: its cells in CopyBlocksToStream order, 12 bytes each.
struct TUndoRecord {
    Tfile Stream;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, z1 = 0, z2 = 0;

    TCellBox Box() const noexcept { return {x1, y1, z1, x2, y2, z2}; }
};

// Whether a path names an existing regular file (no error escapes).
bool IsRegularCacheFile(const std::filesystem::path& path);
using TFileProbe = std::function<bool(const std::filesystem::path&)>;

// Adds to list the slice cache files of every 64 x 64 region the box's columns touch (x1 div 64 to
// x2 div 64, y1 div 64 to y2 div 64), for the kinds floor, water and wall and every level 0..MapMaxZ:
// cacheFolder / (base name of the map + SliceCacheFileName), when exists says the file is there.
// Nothing without a map file name or a folder.
void CacheFileListForRegion(const TPlexburyCubeMap& map, const std::filesystem::path& cacheFolder,
                            std::vector<std::filesystem::path>& list, int32_t x1, int32_t y1, int32_t z1, int32_t x2,
                            int32_t y2, int32_t z2, const TFileProbe& exists = IsRegularCacheFile);
// The folder undo deletes stale caches in: "cache" beside the folder of the map's absolute path. Empty
// when the map has no file name or its folder has no parent.
std::filesystem::path UndoCacheFolder(const TPlexburyCubeMap& map);
// Deletes the slice caches the box makes stale in UndoCacheFolder; a file that cannot go stays.
void DeleteStaleCaches(const TPlexburyCubeMap& map, const TCellBox& box);

// The undo list (oldest first), the position in it and the redo stack. Every step restores whole cells.
class TUndoHistory {
public:
    std::vector<std::unique_ptr<TUndoRecord>> UndoList;
    int32_t UndoPos = 0;  // steps of UndoList still in effect
    std::vector<std::unique_ptr<TUndoRecord>> RedoList;  // the top is the back

    // Records the box before a change (deleting its stale caches); the steps after UndoPos and the
    // redo records they had are released. The history is unchanged when the copy fails.
    void MakeUndo(const TPlexburyCubeMap& map, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);
    void MakeUndo(const TPlexburyCubeMap& map, const TCellBox& b) { MakeUndo(map, b.x1, b.y1, b.z1, b.x2, b.y2, b.z2); }
    // Pushes the box's current cells onto the redo stack.
    void MakeRedo(const TPlexburyCubeMap& map, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);
    // Restore the step before / after; the box restored, none when there was nothing to do. The caches
    // of that box are deleted.
    std::optional<TCellBox> Undo(TPlexburyCubeMap& map);
    std::optional<TCellBox> Redo(TPlexburyCubeMap& map);
    bool CanUndo() const noexcept { return UndoPos > 0; }
    bool CanRedo() const noexcept { return size_t(UndoPos) < UndoList.size(); }
    // A map was opened: both lists emptied.
    void Reset() noexcept;
};

// The cells copied last, kept in the process; it survives opening another map.
class TBlockClipboard {
public:
    std::optional<Tfile> BlockClipboard;
    int32_t ClipX1 = 0, ClipY1 = 0, ClipZ1 = 0, ClipX2 = 0, ClipY2 = 0, ClipZ2 = 0;

    // Copies the selection (normalised first). False without a loaded map.
    bool Copy(TMapViewState& view, const TPlexburyCubeMap& map);
    // The box a paste writes: lowest x and y at the selection start, top level at SelEndZ, the selection
    // taken as SelectionBox gives it. None when nothing was copied or no map is loaded.
    std::optional<TCellBox> PasteBox(TMapViewState& view, const TPlexburyCubeMap& map) const;
    // Writes the copied cells into that box after recording it; cells outside the map are dropped and
    // the selection stays. The box written, none when nothing was copied or no map is loaded.
    std::optional<TCellBox> Paste(TMapViewState& view, TPlexburyCubeMap& map, TUndoHistory& history);
    std::optional<uint64_t> Bytes() const;
};
