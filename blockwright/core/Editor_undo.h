// Undo and redo of cell edits: the slice cache files an edit makes stale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

class TPlexburyCubeMap;

// Whether a file of that path exists; the disk's answer by default (regular files only), a test's own
// answer otherwise.
using TFileExists = std::function<bool(const std::filesystem::path&)>;
bool RegularFileExists(const std::filesystem::path& path);

// Appends to list the slice cache files of the region holding column (x1, y1) that exist in folder: for
// the kinds 0 to 2 and the levels 0 to MapMaxZ, folder / (the map's base name + SliceCacheFileName).
// Nothing when the map's FileName is empty. z1, x2, y2 and z2 are not used.
void CacheFileListForRegion(const TPlexburyCubeMap& map, const std::filesystem::path& folder,
                            std::vector<std::filesystem::path>& list, int32_t x1, int32_t y1, int32_t z1, int32_t x2,
                            int32_t y2, int32_t z2, const TFileExists& exists = RegularFileExists);
