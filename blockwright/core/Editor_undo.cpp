#include "Editor_undo.h"

#include "Editor_view.h"
#include "Game_Map.h"

bool RegularFileExists(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void CacheFileListForRegion(const TPlexburyCubeMap& map, const std::filesystem::path& folder,
                            std::vector<std::filesystem::path>& list, int32_t x1, int32_t y1, int32_t /*z1*/,
                            int32_t /*x2*/, int32_t /*y2*/, int32_t /*z2*/, const TFileExists& exists)
{
    if (map.FileName.empty()) return;
    const std::u16string base = ExtractFileBaseName(map.FileName);
    for (int32_t kind = 0; kind <= 2; ++kind)
        for (int32_t level = 0; level <= map.MapMaxZ; ++level) {
            const std::filesystem::path path = folder / (base + map.SliceCacheFileName(x1, y1, kind, level));
            if (exists(path)) list.push_back(path);
        }
}
