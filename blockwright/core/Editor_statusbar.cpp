/*
 * Builds the status bar's panel texts from the view state and the mouse's map point. It also keeps
 * the list of slice cache files for the selection's region. That list comes from a probe of the
 * disk that runs again only when the map file or the region key changes, or after Refresh.
 */
#include "Editor_statusbar.h"

#include <algorithm>
#include <limits>

#include "Editor_view.h"
#include "Game_Map.h"
#include "sys_calc.h"
#include "sys_format.h"

std::filesystem::path StatusCacheFolder(const TPlexburyCubeMap& map)
{
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(map.FileName), ec);
    // If the absolute path fails, the map's file name is used as it is, so the cache folder may be
    // relative.
    if (ec) file = std::filesystem::path(map.FileName);
    return file.parent_path() / "cache";
}

const std::vector<std::u16string>& TStatusCacheProbe::Names(const TPlexburyCubeMap& map, int32_t x, int32_t y)
{
    // The region's part of the names stands for the region: one key per map file, region and level count.
    const std::u16string key = map.FileName + u'\n' + map.SliceCacheFileName(x, y, 0, map.MapMaxZ);
    if (known_ && key == key_) return names_;
    std::vector<std::filesystem::path> files;
    CacheFileListForRegion(map, StatusCacheFolder(map), files, x, y, 0, x, y, 0, exists_);
    const size_t baseLength = ExtractFileBaseName(map.FileName).size();
    names_.clear();
    // The length of the map file's base name is cut from the front of each file name, leaving the
    // SliceCacheFileName part that the panel shows.
    for (const auto& f : files) names_.push_back(f.filename().u16string().substr(baseLength));
    key_ = key;
    known_ = true;
    return names_;
}

TStatusBarTexts StatusBarTexts(const TEditorView& editor, std::optional<uint64_t> clipboardBytes,
                               const std::vector<std::u16string>& cacheNames)
{
    const TMapViewState& v = editor.View;
    TStatusBarTexts t;
    t.Camera = FormatW(u"Camera: %f %f %f", v.CameraX, v.CameraY, v.CameraDistance);
    t.SelStart = FormatW(u"%d %d %d", v.SelStartX, v.SelStartY, v.SelStartZ);
    t.SelEnd = FormatW(u"%d %d %d", v.SelEndX, v.SelEndY, v.SelEndZ);
    if (clipboardBytes) {
        // The byte count is clamped to the largest int64 before the cast, because bytestostr takes
        // a signed value.
        const uint64_t n = std::min<uint64_t>(*clipboardBytes, uint64_t(std::numeric_limits<int64_t>::max()));
        t.Clipboard = FormatW(u"clipb. size: %s", bytestostr(int64_t(n)));
    }
    // Only a MouseWorldValid of exactly 1 shows the point; any other value shows "Out of world".
    t.MouseWorld = editor.MouseWorldValid == 1
                       ? vectortostr(Vector{editor.MouseWorldX, editor.MouseWorldY, editor.MouseWorldZ})
                       : std::u16string(u"Out of world");
    for (const auto& n : cacheNames) t.CacheFiles += n + u" | ";
    return t;
}
