/*
 * Turns overlay data into geometry and colours for the map view: the selection box, turned marker
 * squares, road link targets, object marker sizes, the zone order and zone heights. Each function
 * reads only its arguments. Heights all come from CubeZHeight through LayerTopZ, so level L spans
 * L * H to (L + 1) * H.
 */
#include "Map_render_overlays.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Game_DeltaStorage.h"
#include "sys_code.h"

float LayerTopZ(const TPlexburyCubeMap& map, float level) noexcept
{
    return (level + 1) * map.MapData.CubeZHeight;
}

std::array<TSelectionQuad, 5> SelectionBoxQuads(const TPlexburyCubeMap& map, int32_t x, int32_t yLow, int32_t z) noexcept
{
    const float h = map.MapData.CubeZHeight;
    // The box sits 1 - H above the level's own span: with H = 0.5 and z = 2 it runs from 1.5 to 2,
    // not 1 to 1.5; only with H = 1 do the two agree.
    const float b = float(z) * h + 1 - h, t = float(z) * h + 1;
    const float x0 = float(x), x1 = float(x) + 1, y0 = float(yLow), y1 = float(yLow) + 1;
    // North lies on yLow + 1 and South on yLow, because world y is minus the row.
    return {{
        {FaceNorth, {{{x1, y1, b}, {x0, y1, b}, {x0, y1, t}, {x1, y1, t}}}},
        {FaceSouth, {{{x1, y0, t}, {x0, y0, t}, {x0, y0, b}, {x1, y0, b}}}},
        {FaceLid, {{{x1, y1, t}, {x0, y1, t}, {x0, y0, t}, {x1, y0, t}}}},
        {FaceWest, {{{x0, y1, t}, {x0, y1, b}, {x0, y0, b}, {x0, y0, t}}}},
        {FaceEast, {{{x1, y1, b}, {x1, y1, t}, {x1, y0, t}, {x1, y0, b}}}},
    }};
}

std::array<Vector, 4> MarkerCorners(const Vector& p, const Vector& size, float angleDegrees) noexcept
{
    // Degrees to radians; the turn runs in double and is rounded to float at the end. At 90
    // degrees with size (2, 2), local corner (-1, -1) lands at p + (1, -1).
    const double a = double(angleDegrees) * 0.017453292519943295;
    const double c = std::cos(a), s = std::sin(a);
    const double hx = double(size.x) / 2, hy = double(size.y) / 2;
    const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    std::array<Vector, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const double lx = local[i][0], ly = local[i][1];
        out[i] = {float(c * lx - s * ly + p.x), float(s * lx + c * ly + p.y), p.z};
    }
    return out;
}

std::vector<uint8_t> RoadLinkTargets(const std::vector<TRoadVertex>& nodes)
{
    std::vector<uint8_t> targets(nodes.size(), 0);
    for (const TRoadVertex& node : nodes)
        for (int32_t link : node.Links)
            if (link >= 0 && size_t(link) < nodes.size()) targets[size_t(link)] = 1;
    return targets;
}

bool RoadNodeInRect(const Vector& p, const TCellRect& rect) noexcept
{
    // Edges are whole cell indexes compared as floats: with Right = 10, x = 10 is inside but x =
    // 10.5 is not.
    return float(rect.Left) <= p.x && p.x <= float(rect.Right) && float(rect.Top) <= p.y && p.y <= float(rect.Bottom);
}

Vector StaticObjectMarkerSize(const std::optional<TObjectTypeRef>& type, const TDeltaStorage& deltas)
{
    // The index is range-checked before deltas[] is read. Right = 128 with InverseScale = 0.5
    // gives a width of 128 / 64 * 0.5 = 1.
    if (!type || type->DeltaIndex < 0 || type->DeltaIndex >= deltas.Count()) return {1, 1, 1};
    const Tdeltainfo& info = deltas[type->DeltaIndex];
    return {float(info.CleanRect.Right) / 64 * info.InverseScale, float(info.CleanRect.Bottom) / 64 * info.InverseScale,
            1};
}

std::vector<std::pair<int32_t, int32_t>> ZoneDrawOrder(const std::vector<TMapZone>& zones)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<float> sizes;
    for (size_t z = 0; z < zones.size(); ++z) {
        if (zones[z].Setup.Shown == 0) continue;
        for (size_t a = 0; a < zones[z].Areas.size(); ++a) {
            pairs.emplace_back(int32_t(z), int32_t(a));
            sizes.push_back(-ZoneAreaSize(zones[z].Areas[a]));  // largest first, smaller drawn over it
        }
    }
    std::vector<int32_t> order(pairs.size());
    std::iota(order.begin(), order.end(), 0);
    SortFloatsWithIndex(order, sizes, int32_t(order.size()));
    std::vector<std::pair<int32_t, int32_t>> sorted;
    sorted.reserve(pairs.size());
    for (int32_t i : order) sorted.push_back(pairs[size_t(i)]);
    return sorted;
}

namespace {
// Where level `level` begins: the top of the level under it.
float LevelFloorZ(const TPlexburyCubeMap& map, float level) noexcept
{
    return LayerTopZ(map, level - 1);
}
}  // namespace

float ZoneGroundHeight(const TPlexburyCubeMap& map, const TMapZoneVertex& v)
{
    // Vertices come from the map file: keep the cell lookup inside int32 whatever the float holds.
    auto cellOf = [](float f, int32_t hi) {
        if (std::isnan(f)) return 0;
        // Clamping in double before the int conversion sends NaN to 0, and -3.7 or 1e30 to 0 or
        // hi, so the cast never gets an out-of-range value; a negative hi counts as 0.
        return int32_t(std::clamp(std::floor(double(f)), 0.0, double(std::max(hi, 0))));
    };
    // TopSolidLevel is already the level above the top solid cell, or -1 for a column without one.
    const int32_t above = map.TopSolidLevel(cellOf(v.x, map.MapMaxX), cellOf(v.y, map.MapMaxY));
    // A column with no solid cell (-1) is raised to level 0, height 0; above = 3 with H = 0.5
    // gives 1.5.
    return LevelFloorZ(map, float(std::max(above, 0)));
}

std::pair<float, float> ZoneAreaHeights(const TPlexburyCubeMap& map, const TMapZoneArea& area) noexcept
{
    return {LevelFloorZ(map, float(area.MinZ)), LevelFloorZ(map, float(area.MaxZ))};
}

std::array<uint8_t, 4> ZoneAreaColour(int32_t zone, int32_t area, const TMapSelections& sel) noexcept
{
    // Within the selected zone, the selected area and the other areas each get their own colour,
    // the others with alpha 10 instead of 20.
    if (zone != sel.Zone) return {137, 207, 240, 20};
    if (area == sel.ZoneArea) return {255, 255, 0, 20};
    return {240, 207, 137, 10};
}
