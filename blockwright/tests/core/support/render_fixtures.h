// Small maps for the drawing tests: a loaded map of a few cells whose shape 1 is a unit cube.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Game_Map.h"

// Quad corners (s, t, x, y, z) into a template face. Cell-local: x 0..1, y -1..0 (world y is minus the
// row), z 0..1. Every face is clockwise seen from outside the cube.
inline void AddTemplateQuad(T3DFace& face, std::initializer_list<std::array<float, 5>> corners)
{
    for (const auto& c : corners) face.Vertices.push_back({c[0], c[1], 0, c[2], c[3], c[4]});
}

inline void MakeUnitCube(TBlockGeometryTemplate& t)
{
    t.Faces = {};
    AddTemplateQuad(t.Faces[FaceLid], {{0, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, -1, 1}, {0, 1, 0, -1, 1}});
    AddTemplateQuad(t.Faces[FaceWest], {{0, 0, 0, 0, 1}, {1, 0, 0, -1, 1}, {1, 1, 0, -1, 0}, {0, 1, 0, 0, 0}});
    AddTemplateQuad(t.Faces[FaceEast], {{0, 0, 1, -1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 0, 0}, {0, 1, 1, -1, 0}});
    AddTemplateQuad(t.Faces[FaceNorth], {{0, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 0, 0, 0}, {0, 1, 1, 0, 0}});
    AddTemplateQuad(t.Faces[FaceSouth], {{0, 0, 0, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, -1, 0}, {0, 1, 0, -1, 0}});
}

// A loaded, empty map of (maxX + 1) x (maxY + 1) x (maxZ + 1) cells with CubeZHeight h, identity
// TileRemap and shape 1 the unit cube.
inline void MakeRenderMap(TPlexburyCubeMap& map, int32_t maxX, int32_t maxY, int32_t maxZ, float h = 1)
{
    map.MapMaxX = maxX;
    map.MapMaxY = maxY;
    map.MapMaxZ = maxZ;
    map.Grid.assign(size_t(maxX + 1) * size_t(maxY + 1) * size_t(maxZ + 1), Tblock{});
    map.GeometryTemplates.assign(BlockTemplateCount, TBlockGeometryTemplate{});
    MakeUnitCube(map.GeometryTemplates[1]);
    map.MapData.CubeZHeight = h;
    for (size_t i = 0; i < map.TileRemap.size(); ++i) map.TileRemap[i] = int32_t(i);
    map.Loaded = true;
}

inline Tblock& RenderCell(TPlexburyCubeMap& map, int32_t x, int32_t y, int32_t z)
{
    return map.Grid[size_t(map.LookupBlock2Index3D(z, y, x))];
}

// A solid cube cell (shape 1) with the given tile on the lid and, when wallTile is not 0, on its walls.
inline void SetCubeCell(TPlexburyCubeMap& map, int32_t x, int32_t y, int32_t z, uint16_t lidTile, uint16_t wallTile = 0)
{
    Tblock& c = RenderCell(map, x, y, z);
    c.Shape = PackFaceWord(1, false, 1);
    c.Faces[FaceLid] = lidTile;
    for (int f = FaceWest; f <= FaceSouth; ++f) c.Faces[f] = wallTile;
}
