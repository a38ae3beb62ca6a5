/*
 * Builds the bytes that Save writes (the map's own bytes, zlib-wrapped at level 9 on request),
 * writes them with SaveBytesToFile, and derives the Save-as name and the highest tile index.
 */
#include "Editor_mapfiles.h"

#include <filesystem>

#include "Game_Map.h"
#include "sys_file.h"
#include "sys_zlib.h"

std::vector<uint8_t> MapFileBytes(TPlexburyCubeMap& map, const TMapViewState& view, bool compress)
{
    std::vector<uint8_t> plain = map.SaveToBytes(view);
    if (!compress) return plain;
    return MakeZlibContainer(plain, 9);
}

void SaveMapFile(TPlexburyCubeMap& map, const TMapViewState& view, const std::u16string& name, bool compress)
{
    SaveBytesToFile(std::filesystem::path(name), MapFileBytes(map, view, compress));
}

std::u16string SaveAsFileName(std::u16string_view chosen)
{
    const size_t separator = chosen.find_last_of(u"/\\");
    const size_t dot = chosen.rfind(u'.');
    // A dot counts only when it comes after the last slash or backslash, and only the last dot is
    // cut, so ".hidden" gives ".cmp".
    const bool hasExtension = dot != std::u16string_view::npos &&
                              (separator == std::u16string_view::npos || dot > separator);
    std::u16string name(hasExtension ? chosen.substr(0, dot) : chosen);
    return name + u".cmp";
}

int32_t MaxTileIndexOf(int64_t imageCount) noexcept
{
    if (imageCount <= 0) return -1;
    // Every count of INT32_MAX or more gives INT32_MAX - 1.
    return imageCount > INT32_MAX ? INT32_MAX - 1 : static_cast<int32_t>(imageCount - 1);
}
