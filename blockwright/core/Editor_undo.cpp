#include "Editor_undo.h"

#include <algorithm>
#include <system_error>

#include "Editor_view.h"
#include "Game_Map.h"
#include "Game_MapViewState.h"

namespace {

int32_t ClampTo(int32_t v, int32_t hi)
{
    return std::clamp(v, int32_t(0), hi);
}

// The part of an ordered box inside the map; none when the box lies wholly outside it.
std::optional<TCellBox> PartInsideMap(const TCellBox& b, const TPlexburyCubeMap& map)
{
    if (b.x1 > b.x2 || b.y1 > b.y2 || b.z1 > b.z2 || b.x2 < 0 || b.y2 < 0 || b.z2 < 0 || b.x1 > map.MapMaxX ||
        b.y1 > map.MapMaxY || b.z1 > map.MapMaxZ)
        return std::nullopt;
    return TCellBox{ClampTo(b.x1, map.MapMaxX), ClampTo(b.y1, map.MapMaxY), ClampTo(b.z1, map.MapMaxZ),
                    ClampTo(b.x2, map.MapMaxX), ClampTo(b.y2, map.MapMaxY), ClampTo(b.z2, map.MapMaxZ)};
}

// A corner plus an extent in 64 bits, kept within int32.
int32_t Offset(int32_t corner, int64_t delta)
{
    return int32_t(std::clamp<int64_t>(corner + delta, INT32_MIN, INT32_MAX));
}

void CopyBox(const TPlexburyCubeMap& map, const TCellBox& b, TUndoRecord& record)
{
    record.x1 = b.x1;
    record.y1 = b.y1;
    record.x2 = b.x2;
    record.y2 = b.y2;
    record.z1 = b.z1;
    record.z2 = b.z2;
    map.CopyBlocksToStream(b.x1, b.x2, b.y1, b.y2, b.z1, b.z2, record.Stream);
}

void PasteBack(TPlexburyCubeMap& map, TUndoRecord& record)
{
    record.Stream.Seek(0, 0);
    map.PasteBlocksFromStream(record.x1, record.y1, record.x2 - record.x1, record.y2 - record.y1, record.z1,
                              record.z2 - record.z1, record.Stream);
}

}  // namespace

std::optional<TCellBox> SelectionBox(TMapViewState& view, const TPlexburyCubeMap& map)
{
    if (!map.Loaded || map.Grid.empty()) return std::nullopt;
    // The view keeps the box it works on: a selection read from a file, or left from a larger map, is
    // in range from the first command on.
    view.NormalizeSelection();
    view.ClampSelection(map);
    return TCellBox{view.SelStartX, view.SelStartY, view.SelStartZ, view.SelEndX, view.SelEndY, view.SelEndZ};
}

// ---- stale caches

bool IsRegularCacheFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void CacheFileListForRegion(const TPlexburyCubeMap& map, const std::filesystem::path& cacheFolder,
                            std::vector<std::filesystem::path>& list, int32_t x1, int32_t y1, int32_t, int32_t x2,
                            int32_t y2, int32_t, const TFileProbe& exists)
{
    if (map.FileName.empty() || cacheFolder.empty()) return;
    const std::u16string base = ExtractFileBaseName(map.FileName);
    // Regions of the columns the box covers, whichever way round the corners were given.
    const int32_t rx1 = std::max(0, std::min(x1, x2)) / 64, rx2 = std::max(0, std::max(x1, x2)) / 64;
    const int32_t ry1 = std::max(0, std::min(y1, y2)) / 64, ry2 = std::max(0, std::max(y1, y2)) / 64;
    for (int32_t rx = rx1; rx <= rx2; ++rx)
        for (int32_t ry = ry1; ry <= ry2; ++ry)
            for (int32_t kind = 0; kind < int32_t(SliceKindNames.size()); ++kind)
                for (int32_t level = 0; level <= map.MapMaxZ; ++level) {
                    std::filesystem::path file = cacheFolder / (base + map.SliceCacheFileName(rx * 64, ry * 64, kind, level));
                    if (exists(file)) list.push_back(std::move(file));
                }
}

std::filesystem::path UndoCacheFolder(const TPlexburyCubeMap& map)
{
    if (map.FileName.empty()) return {};
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(map.FileName), ec).lexically_normal();
    if (ec) return {};
    const std::filesystem::path folder = file.parent_path();
    if (!folder.has_relative_path()) return {};  // the map lies in a root folder: no folder beside it
    return folder.parent_path() / "cache";
}

void DeleteStaleCaches(const TPlexburyCubeMap& map, const TCellBox& box)
{
    std::vector<std::filesystem::path> files;
    CacheFileListForRegion(map, UndoCacheFolder(map), files, box.x1, box.y1, box.z1, box.x2, box.y2, box.z2);
    for (const std::filesystem::path& f : files) {
        std::error_code ec;
        std::filesystem::remove(f, ec);  // caches regenerate; one that cannot go stays
    }
}

// ---- history

void TUndoHistory::MakeUndo(const TPlexburyCubeMap& map, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                            int32_t z2)
{
    // Copied first, so a copy that fails leaves the history as it was.
    auto record = std::make_unique<TUndoRecord>();
    CopyBox(map, {x1, y1, z1, x2, y2, z2}, *record);
    DeleteStaleCaches(map, record->Box());
    UndoList.resize(size_t(UndoPos));
    UndoList.push_back(std::move(record));
    UndoPos = int32_t(UndoList.size());
    // The undone steps are gone; so are the records that would have redone them.
    RedoList.clear();
}

void TUndoHistory::MakeRedo(const TPlexburyCubeMap& map, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                            int32_t z2)
{
    auto record = std::make_unique<TUndoRecord>();
    CopyBox(map, {x1, y1, z1, x2, y2, z2}, *record);
    RedoList.push_back(std::move(record));
}

std::optional<TCellBox> TUndoHistory::Undo(TPlexburyCubeMap& map)
{
    if (!CanUndo()) return std::nullopt;
    TUndoRecord& rec = *UndoList[size_t(UndoPos - 1)];
    MakeRedo(map, rec.x1, rec.y1, rec.z1, rec.x2, rec.y2, rec.z2);
    PasteBack(map, rec);
    --UndoPos;
    DeleteStaleCaches(map, rec.Box());
    return rec.Box();
}

std::optional<TCellBox> TUndoHistory::Redo(TPlexburyCubeMap& map)
{
    if (!CanRedo() || RedoList.empty()) return std::nullopt;
    std::unique_ptr<TUndoRecord> rec = std::move(RedoList.back());
    RedoList.pop_back();
    ++UndoPos;
    PasteBack(map, *rec);
    DeleteStaleCaches(map, rec->Box());
    return rec->Box();
}

void TUndoHistory::Reset() noexcept
{
    UndoList.clear();
    RedoList.clear();
    UndoPos = 0;
}

// ---- clipboard

bool TBlockClipboard::Copy(TMapViewState& view, const TPlexburyCubeMap& map)
{
    const std::optional<TCellBox> box = SelectionBox(view, map);
    if (!box) return false;
    Tfile stream;
    map.CopyBlocksToStream(box->x1, box->x2, box->y1, box->y2, box->z1, box->z2, stream);
    BlockClipboard = std::move(stream);
    ClipX1 = box->x1;
    ClipY1 = box->y1;
    ClipZ1 = box->z1;
    ClipX2 = box->x2;
    ClipY2 = box->y2;
    ClipZ2 = box->z2;
    return true;
}

std::optional<TCellBox> TBlockClipboard::PasteBox(TMapViewState& view, const TPlexburyCubeMap& map) const
{
    if (!BlockClipboard) return std::nullopt;
    const std::optional<TCellBox> selection = SelectionBox(view, map);
    if (!selection) return std::nullopt;
    const int64_t dx = int64_t(ClipX2) - ClipX1, dy = int64_t(ClipY2) - ClipY1, dz = int64_t(ClipZ2) - ClipZ1;
    return TCellBox{selection->x1, selection->y1, Offset(selection->z2, -dz), Offset(selection->x1, dx),
                    Offset(selection->y1, dy), selection->z2};
}

std::optional<TCellBox> TBlockClipboard::Paste(TMapViewState& view, TPlexburyCubeMap& map, TUndoHistory& history)
{
    const std::optional<TCellBox> box = PasteBox(view, map);
    if (!box) return std::nullopt;
    const TCellBox& target = *box;
    // The part inside the map is what changes, and what Undo restores; a target wholly outside changes
    // nothing and records nothing.
    const std::optional<TCellBox> inside = PartInsideMap(target, map);
    if (!inside) return std::nullopt;
    history.MakeUndo(map, *inside);
    BlockClipboard->Seek(0, 0);
    map.PasteBlocksFromStream(target.x1, target.y1, target.x2 - target.x1, target.y2 - target.y1, target.z1,
                              target.z2 - target.z1, *BlockClipboard);
    return target;
}

std::optional<uint64_t> TBlockClipboard::Bytes() const
{
    if (!BlockClipboard) return std::nullopt;
    return uint64_t(BlockClipboard->Size());
}
