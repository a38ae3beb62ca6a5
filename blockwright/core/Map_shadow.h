// Shadow volumes of the map view: every textured face of the cells around the camera, extruded along the
// map's shadow offset into a prism of five quads (the face and its four walls; the far end stays open).
// Built here into a plain vertex buffer; the GL layer draws it into the stencil buffer (Map_draw.h,
// GL_Shadow.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Game_Map.h"
#include "Map_render.h"
#include "sys_calc.h"

// The corners of a prism's five quads: 0-3 the face, 4-7 the same corners moved by the extrusion.
inline constexpr std::array<uint8_t, 20> ShadowPrismQuads = {0, 1, 2, 3, 0, 4, 5, 1, 1, 5, 6, 2,
                                                             2, 6, 7, 3, 3, 7, 4, 0};
inline constexpr size_t ShadowPrismBytes = ShadowPrismQuads.size() * 3 * sizeof(float);  // 240

// Vertices of x, y, z floats (the layout OpenGL calls GL_V3F), four per quad. Sizes are 64-bit.
struct TShadowVolumeBuffer {
    std::vector<float> Vertices;

    void Clear() noexcept { Vertices.clear(); }  // keeps the capacity for the next frame
    size_t ByteSize() const noexcept { return Vertices.size() * sizeof(float); }
    size_t VertexCount() const noexcept { return Vertices.size() / 3; }
};

// The cells whose faces cast shadows: the view rectangle around the camera (MapViewRectangle) with the
// map's ExtraViewBlocks added to its right, left, top and bottom edges, then clamped to the map.
TCellRect ShadowRectangle(const TPlexburyCubeMap& map, float cameraX, float cameraY, int32_t viewRadius) noexcept;

// A face is turned away from the light, and extruded with its corners reversed: west when
// ShadowOffsetX >= 0, east when it is < 0, north when ShadowOffsetY < 0, south when it is >= 0; the lid
// never.
bool ShadowFaceTurnedAway(int32_t faceNumber, const TMapData& data) noexcept;

// Appends the prism of face quad c0..c3: c4..c7 = c0..c3 - (ShadowOffsetX, ShadowOffsetY, ShadowDepthZ),
// written as the 20 corners of ShadowPrismQuads in order.
void EmitShadowPrism(TShadowVolumeBuffer& buffer, const TMapData& data, const Vector& c0, const Vector& c1,
                     const Vector& c2, const Vector& c3);
// The prisms of every quad of one template face of the cell at corner (x, -y, z).
void ExtrudeFaceShadow(const TPlexburyCubeMap& map, TShadowVolumeBuffer& buffer, const Tblock& cell,
                       const Vector& corner, int32_t faceNumber);
// Appends the prisms of every face with a tile in the rectangle: rows top to bottom, columns left to
// right, levels MapMaxZ down to 0; per cell the walls west, east, north, south, then the lid. The
// rectangle is clamped to the map first; nothing without a grid.
void BuildShadowVolumes(const TPlexburyCubeMap& map, TShadowVolumeBuffer& buffer, const TCellRect& rect);
// Takes out the prisms that touch no pixel of the window (the box of their eight corners misses it): they
// change no stencil value there. The others keep their order.
void LeaveOutPrismsOutside(TShadowVolumeBuffer& buffer, const TViewWindow& window);
