// Small maps for the drawing tests: a loaded map of a few cells whose shape 1 is a unit cube.
#pragma once

#include <algorithm>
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

// A town over a map made by MakeRenderMap, in blocks of 16 x 16 cells: a road two cells wide along the block's north and west edges (tiles 2 and 3,
// turned along the road), a pavement of one cell beside it (tile 4), grass between (tile 1); on the grass,
// four buildings of 5 x 5 cells, 1 to 7 levels high (at most the map's top level), their outer walls of one of four wall tiles (5 to 8)
// and their roof of one of two roof tiles (9, 10).
inline void MakeTownMap(TPlexburyCubeMap& map)
{
    for (int32_t y = 0; y <= map.MapMaxY; ++y)
        for (int32_t x = 0; x <= map.MapMaxX; ++x) {
            const int32_t bx = x % 16, by = y % 16;
            uint16_t ground = 1;
            if (bx < 2 || by < 2)
                ground = by < 2 ? PackFaceWord(uint16_t(2 + by), false, 0) : PackFaceWord(uint16_t(2 + bx), false, 1);
            else if (bx == 2 || by == 2 || bx == 15 || by == 15)
                ground = 4;
            SetCubeCell(map, x, y, 0, ground);
            if (bx < 4 || by < 4 || bx == 9 || by == 9 || bx > 14 || by > 14) continue;
            const int32_t lot = (x / 16) * 7 + (y / 16) * 3 + (bx > 9) + 2 * (by > 9);
            const int32_t height = std::min(1 + lot % 7, map.MapMaxZ);
            const uint16_t wall = uint16_t(5 + lot % 4), roof = uint16_t(9 + lot % 2);
            const int32_t lx = bx > 9 ? bx - 10 : bx - 4, ly = by > 9 ? by - 10 : by - 4;  // 0..4 in the lot
            for (int32_t z = 1; z <= height; ++z) {
                Tblock& c = RenderCell(map, x, y, z);
                c.Shape = PackFaceWord(1, false, 1);
                if (z == height) c.Faces[FaceLid] = roof;
                if (lx == 0) c.Faces[FaceWest] = wall;
                if (lx == 4) c.Faces[FaceEast] = wall;
                if (ly == 0) c.Faces[FaceNorth] = wall;
                if (ly == 4) c.Faces[FaceSouth] = wall;
            }
        }
}
