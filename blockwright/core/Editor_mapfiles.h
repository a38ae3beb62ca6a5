// The map-file commands of the editor without the window: the bytes that Save writes, the name rule of
// Save as, and the highest tile number the picker may list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMapViewState;
class TPlexburyCubeMap;

// The file that Save writes: the map's bytes, wrapped in the ZLIB container (level 9) when compress
// is set. The whole file is built in memory, so a failure leaves nothing half written.
std::vector<uint8_t> MapFileBytes(TPlexburyCubeMap& map, const TMapViewState& view, bool compress);
// MapFileBytes written to name in one atomic step. FileIOError naming the file when the system
// refuses; the file that was there is then intact.
void SaveMapFile(TPlexburyCubeMap& map, const TMapViewState& view, const std::u16string& name, bool compress);

// Save as: the extension after the last separator becomes ".cmp", or ".cmp" is appended when the name
// has none ("x" and "x.txt" give "x.cmp", "dir.v2/x" gives "dir.v2/x.cmp").
std::u16string SaveAsFileName(std::u16string_view chosen);

// The highest tile number of a pack of imageCount images; -1 without images.
int32_t MaxTileIndexOf(int64_t imageCount) noexcept;
