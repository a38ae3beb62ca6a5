/*
 * Draws the top-down minimap into a 32-bit image with one pixel per map column. Each column is
 * scanned downward for the first lid that should show, and that pixel takes its colour from the
 * lid tile's material and the cell's solidity and pedestrian flags.
 */
#include "Map_minimap.h"

#include <algorithm>

#include "Game_Map.h"

namespace {

// The colour rule of a lid's material; false for a material without one.
bool MaterialColour(int32_t material, uint32_t& colour)
{
    // An unlisted material leaves colour untouched, so the caller keeps the last colour it picked.
    switch (material) {
    case 2: colour = MinimapGrass; return true;
    case 0: case 3: case 4: case 6: case 7: case 8: case 10: colour = MinimapGrey; return true;
    case 1: colour = MinimapRoad; return true;
    case 5: colour = MinimapWater; return true;
    default: return false;
    }
}

}  // namespace

void RasteriseMinimap(const TPlexburyCubeMap& map, TTileAlphaFlags alpha, TImage32& image)
{
    const int32_t w = std::max(map.MapMaxX + 1, 0);
    const int32_t h = std::max(map.MapMaxY + 1, 0);
    image.SetSize(w, h);
    // The image is sized before this test, so an unloaded or short grid still leaves an image of
    // the map's size, with its pixels unfilled.
    if (!map.Loaded || map.Grid.size() < size_t(w) * size_t(h) * size_t(map.MapMaxZ + 1)) return;
    image.Fill(MinimapEmpty);
    uint32_t colour = 0xFF000000;  // a material without a rule keeps this drawing's last colour
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = image.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t z = map.MapMaxZ; z >= 0; --z) {
                const Tblock& cell = map.Grid[size_t(map.CellIndex(x, y, z))];
                const int32_t tile = FaceTile(cell.Faces[FaceLid]);
                if (tile == 0) continue;
                const int32_t material = map.TileInfo[size_t(tile)].Material;
                MaterialColour(material, colour);
                if (cell.Solidity() == 0) colour = MinimapNotSolid;
                if (cell.Pedestrian()) colour = MinimapPedestrian;
                const bool seeThrough = size_t(tile) < alpha.size() && alpha[size_t(tile)] != 0;
                if (cell.Solidity() != 0 || !seeThrough) {
                    // Bytes are written low byte first, so 0xAARRGGBB lands in memory as blue,
                    // green, red, alpha.
                    uint8_t* px = row + size_t(x) * 4;
                    px[0] = uint8_t(colour);
                    px[1] = uint8_t(colour >> 8);
                    px[2] = uint8_t(colour >> 16);
                    px[3] = uint8_t(colour >> 24);
                    break;
                }
            }
        }
    }
}

int32_t StepMinimapFactor(int32_t factor, int32_t delta) noexcept
{
    return std::clamp(factor + delta, MinimapMinFactor, MinimapMaxFactor);
}
