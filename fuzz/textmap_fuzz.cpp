// The text map import on arbitrary bytes into a small map, as File > Import feeds it: a refused file is
// fine; the cells of an accepted one, exported and imported again, must come back the same.
#include "Game_MapText.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPlexburyCubeMap map;
    map.MapMaxX = 5;
    map.MapMaxY = 4;
    map.MapMaxZ = 2;
    map.Grid.assign(6 * 5 * 3, Tblock{});
    try {
        map.Grid = ReadTextMapCells(std::span<const uint8_t>(data, size), u"fuzz.textmap", map);
    } catch (const FileFormatError&) {
        return 0;
    }

    // Anything thrown from here on escapes and is reported as a crash.
    const TCityMapGrid cells = map.Grid;
    const TCityMapGrid again = ReadTextMapCells(TextMapBytes(map), u"fuzz.textmap", map);
    for (size_t i = 0; i < cells.size(); ++i) {
        // A record's shape survives only with a textured face; faces without a tile are written as none.
        Tblock expected = cells[i];
        if (BlockFaceCount(expected) == 0) expected = Tblock{};
        for (uint16_t& face : expected.Faces)
            if (FaceTile(face) == 0) face = 0;
        if (again[i] != expected) std::abort();
    }
    return 0;
}
