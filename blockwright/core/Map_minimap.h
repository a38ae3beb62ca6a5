// The minimap: the map seen from above, one pixel per column, coloured by the material of the top lid.
#pragma once

#include <cstdint>

#include "Map_render.h"
#include "img_image32.h"

class TPlexburyCubeMap;

// Pixel colours (0xAARRGGBB).
inline constexpr uint32_t MinimapGrass = 0xFF00C800;
inline constexpr uint32_t MinimapGrey = 0xFFC8C8C8;  // pavement, dirt, metal and the other hard ground
inline constexpr uint32_t MinimapRoad = 0xFF000000;
inline constexpr uint32_t MinimapWater = 0xFF0000FF;
inline constexpr uint32_t MinimapNotSolid = 0xFFFF0000;
inline constexpr uint32_t MinimapPedestrian = 0xFF646464;
inline constexpr uint32_t MinimapEmpty = 0xFF000000;  // a column without a lid

// Sizes image to (MapMaxX + 1) x (MapMaxY + 1) and draws the map into it (nothing more while the map is not
// Loaded). Each column is scanned from the top level down over the cells whose lid has a tile: the lid's
// material picks the colour (grass green, road black, water blue, the hard grounds grey; a material
// without a rule keeps the colour picked last in this drawing, black at first), a cell that is not solid
// makes it red, a pedestrian cell grey. A solid cell or an opaque lid (alpha per image; an image beyond
// the pack counts as opaque) ends the scan; a see-through lid over an empty cell lets it go on downward.
void RasteriseMinimap(const TPlexburyCubeMap& map, TTileAlphaFlags alpha, TImage32& image);

inline constexpr int32_t MinimapMinFactor = 1;
inline constexpr int32_t MinimapMaxFactor = 5;
// The reduction factor after a step of delta (BitBtn3 -1, BitBtn4 +1), kept within 1..5.
int32_t StepMinimapFactor(int32_t factor, int32_t delta) noexcept;
