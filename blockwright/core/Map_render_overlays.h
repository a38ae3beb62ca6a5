// Geometry of what the map view draws over the cells: the selection box, the square markers of road
// nodes and objects, the road link targets and the order and heights of the zones. Positions of nodes,
// objects and zone vertices are in cells with y positive like rows; the drawing mirrors y.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Game_Map.h"
#include "Map_render.h"
#include "sys_calc.h"

// Height above the ground at which markers and road lines are drawn.
inline constexpr float OverlayLift = 0.05f;

// (level + 1) * CubeZHeight.
float LayerTopZ(const TPlexburyCubeMap& map, float level) noexcept;

// One face of the selection box around a cell: its face number (picked like the cell's face) and four
// corners, drawn with texture coordinates (0, 0), (1, 0), (1, 1), (0, 1).
struct TSelectionQuad {
    int32_t Face = 0;
    std::array<Vector, 4> Corners;
};
// The five faces of the box (no bottom) in drawing order 3, 4, 0, 1, 2; yLow is the world y of the cell's
// lower edge (-row - 1). Heights from z * H + 1 - H to z * H + 1.
std::array<TSelectionQuad, 5> SelectionBoxQuads(const TPlexburyCubeMap& map, int32_t x, int32_t yLow, int32_t z) noexcept;

// The corners of a square marker of size (s.x, s.y) turned by angle degrees about z and moved to p,
// drawn with texture coordinates (0, 1), (1, 1), (1, 0), (0, 0).
std::array<Vector, 4> MarkerCorners(const Vector& p, const Vector& size, float angleDegrees) noexcept;

// Per road node, 1 when a link of some node points at it. Links outside 0..count - 1 are ignored.
std::vector<uint8_t> RoadLinkTargets(const std::vector<TRoadVertex>& nodes);
// A node position inside the rectangle (compared as floats, edges included).
bool RoadNodeInRect(const Vector& p, const TCellRect& rect) noexcept;

// Size of the marker of a static object: the type's clean sprite size in world units
// (Right / 64 * inverse scale, Bottom / 64 * inverse scale, 1), or (1, 1, 1) without a type or with a
// type whose sprite index is not in the table.
Vector StaticObjectMarkerSize(const std::optional<TObjectTypeRef>& type, const TDeltaStorage& deltas);

// (zone, area) of every area of the zones that are shown, largest area first; equal areas keep their
// order (zones in order, areas in order).
std::vector<std::pair<int32_t, int32_t>> ZoneDrawOrder(const std::vector<TMapZone>& zones);
// Height at which a flat zone area is drawn, and picked, at vertex v: the top of the ground of v's cell
// (TopSolidLevel * CubeZHeight; 0 without a solid cell). Vertices outside the map use the nearest cell.
float ZoneGroundHeight(const TPlexburyCubeMap& map, const TMapZoneVertex& v);
// Bottom and top of a zone area that has a height: where its levels MinZ and MaxZ begin. "Add Zone" gives
// both the level above the ground (TopSolidLevel), so the area it makes lies on the ground.
std::pair<float, float> ZoneAreaHeights(const TPlexburyCubeMap& map, const TMapZoneArea& area) noexcept;

// The colour of a zone area in the visible pass: red, green, blue, alpha.
std::array<uint8_t, 4> ZoneAreaColour(int32_t zone, int32_t area, const TMapSelections& sel) noexcept;
