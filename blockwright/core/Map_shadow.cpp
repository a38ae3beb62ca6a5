/*
 * Builds shadow volumes for the cells around the camera. ShadowRectangle widens the view rectangle
 * by the map's extra view blocks. BuildShadowVolumes extrudes each side face and lid with a
 * non-zero tile into a prism along the shadow offset. LeaveOutPrismsOutside then drops prisms that
 * cannot reach the viewport. All prisms share one float buffer, ShadowPrismQuads.size() * 3 floats
 * each.
 */
#include "Map_shadow.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

int32_t AddSaturated(int32_t a, int32_t b) noexcept
{
    // The sum runs in 64 bits and is clamped, so an edge near the int32 limits plus an extra count
    // saturates instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

TCellRect ShadowRectangle(const TPlexburyCubeMap& map, float cameraX, float cameraY, int32_t viewRadius) noexcept
{
    TCellRect r = MapViewRectangle(cameraX, cameraY, viewRadius);
    const int16_t* extra = map.MapData.ExtraViewBlocks;  // right, left, top, bottom
    // The extra counts are added before clamping, so a negative count shrinks that side and the
    // result still stays inside the map.
    r.Right = AddSaturated(r.Right, extra[0]);
    r.Left = AddSaturated(r.Left, extra[1]);
    r.Top = AddSaturated(r.Top, extra[2]);
    r.Bottom = AddSaturated(r.Bottom, extra[3]);
    return ClampRectToMap(r, map);
}

bool ShadowFaceTurnedAway(int32_t faceNumber, const TMapData& data) noexcept
{
    switch (faceNumber) {
    // Only the four side faces depend on the offset's signs; the lid and any other number are
    // never turned away.
    case FaceWest: return data.ShadowOffsetX >= 0;
    case FaceEast: return data.ShadowOffsetX < 0;
    case FaceNorth: return data.ShadowOffsetY < 0;
    case FaceSouth: return data.ShadowOffsetY >= 0;
    default: return false;
    }
}

void EmitShadowPrism(TShadowVolumeBuffer& buffer, const TMapData& data, const Vector& c0, const Vector& c1,
                     const Vector& c2, const Vector& c3)
{
    // Corners 4 to 7 are the face's corners moved by minus the shadow offset, so the prism spans
    // from the face to its moved copy.
    const Vector d{data.ShadowOffsetX, data.ShadowOffsetY, data.ShadowDepthZ};
    const Vector c[8] = {c0, c1, c2, c3, vectorsub(c0, d), vectorsub(c1, d), vectorsub(c2, d), vectorsub(c3, d)};
    float prism[ShadowPrismQuads.size() * 3];
    float* out = prism;
    for (uint8_t i : ShadowPrismQuads) {
        *out++ = c[i].x;
        *out++ = c[i].y;
        *out++ = c[i].z;
    }
    buffer.Vertices.insert(buffer.Vertices.end(), std::begin(prism), std::end(prism));
}

void ExtrudeFaceShadow(const TPlexburyCubeMap& map, TShadowVolumeBuffer& buffer, const Tblock& cell,
                       const Vector& corner, int32_t faceNumber)
{
    const size_t shape = size_t(cell.ShapeIndex());
    if (shape >= map.GeometryTemplates.size() || faceNumber < FaceLid || faceNumber > FaceSouth) return;
    const std::vector<TGL_T2F_V3F>& v = map.GeometryTemplates[shape].Faces[size_t(faceNumber)].Vertices;
    const bool turnedAway = ShadowFaceTurnedAway(faceNumber, map.MapData);
    const float height = corner.z * map.MapData.CubeZHeight;
    // Template vertices are read four at a time; a trailing group of fewer than four is ignored.
    for (size_t q = 0; q + 4 <= v.size(); q += 4) {
        Vector c[4];
        for (size_t k = 0; k < 4; ++k) c[k] = {corner.x + v[q + k].x, corner.y + v[q + k].y, height + v[q + k].z};
        // Reversing the corners flips the prism's winding for a face turned away from the offset.
        if (turnedAway)
            EmitShadowPrism(buffer, map.MapData, c[3], c[2], c[1], c[0]);
        else
            EmitShadowPrism(buffer, map.MapData, c[0], c[1], c[2], c[3]);
    }
}

void BuildShadowVolumes(const TPlexburyCubeMap& map, TShadowVolumeBuffer& buffer, const TCellRect& rect)
{
    if (map.Grid.empty()) return;
    const TCellRect r = ClampRectToMap(rect, map);
    for (int32_t y = r.Top; y <= r.Bottom; ++y)
        for (int32_t x = r.Left; x <= r.Right; ++x)
            for (int32_t z = map.MapMaxZ; z >= 0; --z) {
                // Levels go from MapMaxZ down to 0, and in each cell the side faces come before
                // the lid, which fixes the prism order in the buffer.
                const Tblock& cell = map.Grid[size_t(map.LookupBlock2Index3D(z, y, x))];
                const Vector corner{float(x), -float(y), float(z)};
                for (int32_t f = FaceWest; f <= FaceSouth; ++f)
                    if (FaceTile(cell.Faces[f]) != 0) ExtrudeFaceShadow(map, buffer, cell, corner, f);
                if (FaceTile(cell.Faces[FaceLid]) != 0) ExtrudeFaceShadow(map, buffer, cell, corner, FaceLid);
            }
}

void LeaveOutPrismsOutside(TShadowVolumeBuffer& buffer, const TViewWindow& window)
{
    constexpr size_t Floats = ShadowPrismQuads.size() * 3;
    // Where each of the eight corners first appears in ShadowPrismQuads.
    static constexpr auto CornerAt = [] {
        std::array<size_t, 8> at{};
        // Walking backwards lets the earliest occurrence overwrite later ones, so each entry is
        // the first position of its corner.
        for (size_t i = ShadowPrismQuads.size(); i-- > 0;) at[ShadowPrismQuads[i]] = i;
        return at;
    }();
    float* const data = buffer.Vertices.data();
    const size_t prisms = buffer.Vertices.size() / Floats;
    size_t kept = 0;
    for (size_t p = 0; p < prisms; ++p) {
        const float* prism = data + p * Floats;
        std::array<Vector, 8> corners;
        for (size_t k = 0; k < 8; ++k) corners[k] = {prism[3 * CornerAt[k]], prism[3 * CornerAt[k] + 1], prism[3 * CornerAt[k] + 2]};
        if (!window.MayShow(corners)) continue;
        // kept never exceeds p, so copying forward only overwrites prisms already read, and the
        // kept prisms stay in their order without a second buffer.
        if (kept != p) std::copy(prism, prism + Floats, data + kept * Floats);
        ++kept;
    }
    // The resize also drops any trailing floats short of a whole prism.
    buffer.Vertices.resize(kept * Floats);
}
