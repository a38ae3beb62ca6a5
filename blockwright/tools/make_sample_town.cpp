// Makes the sample town a newcomer can open in each program: a map of 64 x 64 cells with roads,
// buildings, an animated pond, a zone, road nodes and objects; its texture pack; a game database that
// lists a vehicle and an object; and their sprites. Each file is written by the code of the program
// that owns its format, so the sample opens as the programs' own work does.
//
//     make_sample_town <output folder>
//
// Everything is drawn here from simple shapes and fixed numbers: the sample is the same on every build.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "SQLite3Wrap.h"
#include "img_image32.h"
#include "sys_format.h"
#include "u_forge_pack.h"
#include "u_wsm_model.h"

namespace {

namespace fs = std::filesystem;

// ---- the texture pack

enum Tile : uint16_t {
    TileGrass = 1,
    TileRoad,      // a lane's dashes run along the picture's height
    TileCrossing,
    TilePavement,
    TileBrick,
    TileConcrete,
    TileGravelRoof,
    TileRedRoof,
    TileWater1,  // the pond's animation: three frames
    TileWater2,
    TileWater3,
    TileSand,  // also the bed the ground lies on, seen where a shape cuts the ground
    TileCount
};

constexpr int TileSide = 64;

uint32_t Argb(int r, int g, int b, int a = 255)
{
    const auto c = [](int v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Small deterministic noise, -1..1 per pixel and seed.
double Noise(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h ^ (h >> 16)) / 2147483647.5 - 1.0;
}

template <class Shade>
TImage32 Draw(Shade shade)
{
    TImage32 picture(TileSide, TileSide);
    for (int y = 0; y < TileSide; ++y)
        for (int x = 0; x < TileSide; ++x) picture.SetPixel(x, y, shade(x, y));
    return picture;
}

// A wall of one storey: its surface, and two windows with frames.
TImage32 Wall(int r, int g, int b, uint32_t seed, bool courses)
{
    return Draw([=](int x, int y) {
        const bool window = (x % 32 >= 8 && x % 32 < 24) && y >= 16 && y < 44;
        const bool frame = (x % 32 >= 6 && x % 32 < 26) && y >= 14 && y < 46;
        if (window) return y < 30 ? Argb(150, 190, 215) : Argb(110, 150, 180);
        if (frame) return Argb(230, 225, 215);
        const bool joint = courses && (y % 8 == 7 || (x + (y / 8 % 2) * 8) % 16 == 15);
        const int n = int(Noise(x, y, seed) * 12);
        return joint ? Argb(r / 2 + 70, g / 2 + 70, b / 2 + 70) : Argb(r + n, g + n, b + n);
    });
}

TImage32 Water(int frame)
{
    return Draw([=](int x, int y) {
        const double wave = std::sin((x + y * 0.5) * 0.2 + frame * 2.1) + std::sin((y - x * 0.3) * 0.15 - frame * 2.1);
        const int n = int(wave * 14);
        return Argb(40 + n, 90 + n, 170 + n);
    });
}

TImage32 TilePicture(int tile)
{
    switch (tile) {
    case TileGrass:
        return Draw([](int x, int y) {
            const int n = int(Noise(x, y, 1) * 18 + Noise(x / 4, y / 4, 2) * 10);
            return Argb(70 + n, 135 + n, 55 + n / 2);
        });
    case TileRoad:
    case TileCrossing:
        return Draw([tile](int x, int y) {
            const int n = int(Noise(x, y, 3) * 10);
            if (tile == TileRoad && (x == 0 || x == 1) && y % 32 < 18) return Argb(225, 220, 200);
            return Argb(72 + n, 72 + n, 76 + n);
        });
    case TilePavement:
        return Draw([](int x, int y) {
            const int n = int(Noise(x, y, 4) * 8);
            return x % 32 == 0 || y % 32 == 0 ? Argb(120, 120, 118) : Argb(170 + n, 168 + n, 160 + n);
        });
    case TileBrick: return Wall(160, 80, 60, 5, true);
    case TileConcrete: return Wall(185, 182, 170, 6, false);
    case TileGravelRoof:
        return Draw([](int x, int y) {
            const int n = int(Noise(x, y, 7) * 22);
            return x < 3 || y < 3 || x > 60 || y > 60 ? Argb(110, 110, 110) : Argb(140 + n, 138 + n, 130 + n);
        });
    case TileRedRoof:
        return Draw([](int x, int y) {
            const int n = int(Noise(x, y, 8) * 10);
            return y % 8 == 7 ? Argb(120, 40, 30) : Argb(180 + n, 70 + n, 50 + n);
        });
    case TileWater1:
    case TileWater2:
    case TileWater3: return Water(tile - TileWater1);
    case TileSand:
        return Draw([](int x, int y) {
            const int n = int(Noise(x, y, 9) * 14);
            return Argb(205 + n, 185 + n, 130 + n);
        });
    default: return Draw([](int, int) { return Argb(255, 0, 255); });  // tile 0 is never drawn
    }
}

const char* const TileNames[TileCount] = {"unused", "grass",  "road",   "crossing", "pavement", "brick",  "concrete",
                                          "gravel", "redroof", "water1", "water2",   "water3",   "sand"};

void WritePack(const fs::path& file)
{
    TForgePack pack;
    for (int tile = 0; tile < TileCount; ++tile) {
        TTeximagepack image;
        image.name = TileNames[tile];
        image.bitmap = TilePicture(tile);
        pack.Images.push_back(std::move(image));
    }
    if (!MapEditorWarning(pack.Images).empty()) throw std::runtime_error("the map editor would refuse the pack");
    pack.SaveTexturePack(file);
}

// ---- the map

// Level 0 is a bed of sand under the ground of level 1, so that a shape that cuts a ground cell shows
// sand beneath it, not the void under the map.
constexpr int32_t Side = 64, Levels = 6, Ground = 1;

struct Building {
    int32_t x0, y0, x1, y1, height;
    uint16_t wall, roof;
};

// Blocks lie between the roads (rows and columns 14-15 and 46-47) and their pavements.
constexpr Building Buildings[] = {
    {3, 3, 9, 9, 3, TileBrick, TileGravelRoof},      {20, 3, 27, 10, 2, TileConcrete, TileRedRoof},
    {33, 2, 42, 8, 4, TileBrick, TileGravelRoof},    {51, 4, 58, 10, 1, TileConcrete, TileRedRoof},
    {3, 20, 10, 28, 2, TileConcrete, TileRedRoof},   {20, 20, 28, 27, 4, TileBrick, TileGravelRoof},
    {34, 20, 42, 26, 3, TileConcrete, TileRedRoof},  {51, 18, 60, 26, 2, TileBrick, TileGravelRoof},
    {4, 36, 10, 42, 3, TileBrick, TileRedRoof},      {20, 34, 28, 42, 2, TileConcrete, TileGravelRoof},
    {4, 51, 10, 58, 1, TileConcrete, TileGravelRoof}, {33, 51, 42, 58, 3, TileBrick, TileRedRoof},
};
constexpr float PondX = 56, PondY = 56;

bool RoadColumn(int32_t v)
{
    return v % 32 == 14 || v % 32 == 15;
}
bool PavementColumn(int32_t v)
{
    return v % 32 == 13 || v % 32 == 16;
}

// ---- the shapes

struct Point {
    float x, y, z;  // cell-local: x 0 (west) to 1 (east), y 0 (north) to -1 (south), z 0 to 1
};
using Quad = std::array<Point, 4>;  // clockwise seen from outside; a triangle repeats a corner

// The picture lies on a lid as seen from above with north up, on a wall as seen from outside with its
// top at the top of a full block.
TGL_T2F_V3F Mapped(TBlockFace face, Point p)
{
    float s = p.x, t = 1 - p.z;
    switch (face) {
    case FaceLid: t = -p.y; break;
    case FaceWest: s = -p.y; break;
    case FaceEast: s = 1 + p.y; break;
    case FaceNorth: s = 1 - p.x; break;
    case FaceSouth: break;
    }
    return {s, t, 0, p.x, p.y, p.z};
}

void AddQuad(TBlockGeometryTemplate& shape, TBlockFace face, const Quad& quad)
{
    for (const Point& p : quad) shape.Faces[size_t(face)].Vertices.push_back(Mapped(face, p));
}

// The side a wall along the footprint edge a -> b faces. A diagonal wall takes the side that follows it
// clockwise: a cut facing up left is a west face, up right north, down right east, down left south.
TBlockFace WallSide(Point a, Point b)
{
    const float nx = a.y - b.y, ny = b.x - a.x;  // outward for a clockwise footprint
    if (std::fabs(nx) == std::fabs(ny)) return nx < 0 ? (ny > 0 ? FaceWest : FaceSouth) : (ny > 0 ? FaceNorth : FaceEast);
    if (std::fabs(nx) > std::fabs(ny)) return nx < 0 ? FaceWest : FaceEast;
    return ny > 0 ? FaceNorth : FaceSouth;
}

bool Flat(const Point& a, const Point& b, const Point& c, const Point& d)
{
    // d lies in the plane of a, b, c
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return std::fabs(nx * (d.x - a.x) + ny * (d.y - a.y) + nz * (d.z - a.z)) < 1e-6f;
}

// A solid standing on the cell's floor: its footprint, clockwise seen from above and convex, with the
// height of its top at each corner. The top is laid as a fan from the first corner (so a top that bends
// bends along the diagonals from it); a wall stands under every edge of the footprint that has height,
// up to wallTop when that is given.
TBlockGeometryTemplate Solid(std::u16string name, std::initializer_list<Point> footprint, float wallTop = 0)
{
    TBlockGeometryTemplate shape;
    shape.Name = std::move(name);
    const std::vector<Point> p(footprint);
    const size_t n = p.size();
    for (size_t i = 1; i + 1 < n;) {
        if (i + 2 < n && Flat(p[0], p[i], p[i + 1], p[i + 2])) {
            AddQuad(shape, FaceLid, {p[0], p[i], p[i + 1], p[i + 2]});
            i += 2;
        } else {
            // A fan triangle at the floor is no top: the cut it covers shows what lies beneath.
            if (p[0].z > 0 || p[i].z > 0 || p[i + 1].z > 0) AddQuad(shape, FaceLid, {p[0], p[i], p[i + 1], p[i + 1]});
            i += 1;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Point a = p[i], b = p[(i + 1) % n];
        if (wallTop > 0) a.z = b.z = wallTop;
        if (a.z <= 0 && b.z <= 0) continue;
        AddQuad(shape, WallSide(a, b), {Point{b.x, b.y, b.z}, a, Point{a.x, a.y, 0}, Point{b.x, b.y, 0}});
    }
    return shape;
}

// A block over the whole cell whose top has these heights at its north-west, north-east, south-east and
// south-west corners; the top bends along the diagonal from the first corner listed in `from`.
TBlockGeometryTemplate Heights(std::u16string name, float nw, float ne, float se, float sw, bool fromNorthEast = false)
{
    if (fromNorthEast) return Solid(std::move(name), {{1, 0, ne}, {1, -1, se}, {0, -1, sw}, {0, 0, nw}});
    return Solid(std::move(name), {{0, 0, nw}, {1, 0, ne}, {1, -1, se}, {0, -1, sw}});
}

// A block of full height over the rectangle from (x0, y0) at its north-west to (x1, y1).
TBlockGeometryTemplate Box(std::u16string name, float x0, float y0, float x1, float y1, float top = 1)
{
    return Solid(std::move(name), {{x0, y0, top}, {x1, y0, top}, {x1, y1, top}, {x0, y1, top}});
}

// The shape turned clockwise (seen from above) by quarters about the cell's middle; each face keeps its
// picture and takes the name of the side it now faces.
TBlockGeometryTemplate Turned(TBlockGeometryTemplate shape, int quarters, std::u16string name)
{
    shape.Name = std::move(name);
    for (int q = 0; q < quarters; ++q) {
        for (T3DFace& face : shape.Faces)
            for (TGL_T2F_V3F& v : face.Vertices) v = {v.s, v.t, v.r, v.y + 1, -v.x, v.z};
        // West to north, north to east, east to south, south to west.
        auto& f = shape.Faces;
        std::swap(f[FaceWest], f[FaceNorth]);
        std::swap(f[FaceWest], f[FaceEast]);
        std::swap(f[FaceWest], f[FaceSouth]);
    }
    return shape;
}

// A gabled piece with its ridge along the cell from north to south at full height, its eaves on the
// west and east edges at the floor.
TBlockGeometryTemplate RidgeNorthSouth(std::u16string name)
{
    TBlockGeometryTemplate shape;
    shape.Name = std::move(name);
    AddQuad(shape, FaceLid, {{{0, 0, 0}, {0.5f, 0, 1}, {0.5f, -1, 1}, {0, -1, 0}}});
    AddQuad(shape, FaceLid, {{{0.5f, 0, 1}, {1, 0, 0}, {1, -1, 0}, {0.5f, -1, 1}}});
    AddQuad(shape, FaceNorth, {{{1, 0, 0}, {0.5f, 0, 1}, {0, 0, 0}, {0, 0, 0}}});
    AddQuad(shape, FaceSouth, {{{0, -1, 0}, {0.5f, -1, 1}, {1, -1, 0}, {1, -1, 0}}});
    return shape;
}

// Every shape the shape box names, at its number: 0 the unit cube (the building tools write it into the
// cells they build), then the slopes, diagonals, partial blocks and roofs the terrain panel lays. Each
// family is drawn once facing north or up left and turned for the other directions.
void AddShapes(std::vector<TBlockGeometryTemplate>& shapes)
{
    shapes[0] = Heights(u"cube", 1, 1, 1, 1);
    struct Direction {
        const char16_t* name;
        int quarters;  // from north
    };
    const Direction directions[4] = {{u"north", 0}, {u"south", 2}, {u"west", 3}, {u"east", 1}};
    for (size_t d = 0; d < 4; ++d) {
        const std::u16string slope = std::u16string(u"slope ") + directions[d].name;
        for (const int steps : {1, 2, 8}) {
            const size_t base = steps == 1 ? 41 + d : steps == 2 ? 1 + 2 * d : 9 + 8 * d;
            for (int step = 0; step < steps; ++step) {
                const float low = float(step) / float(steps), high = float(step + 1) / float(steps);
                const std::u16string part = steps == 1 ? u"" : FormatW(u" %d/%d", step + 1, steps);
                shapes[base + size_t(step)] =
                    Turned(Heights(u"", high, high, low, low), directions[d].quarters, slope + part);
            }
        }
    }
    // The corner families in the order of their numbers; each is turned from up left.
    struct Corner {
        const char16_t* name;
        int quarters;  // from up left
    };
    const Corner corners[4] = {{u"up left", 0}, {u"up right", 1}, {u"down left", 3}, {u"down right", 2}};
    const Corner roofs[4] = {{u"north-west", 0}, {u"north-east", 1}, {u"south-west", 3}, {u"south-east", 2}};
    const TBlockGeometryTemplate upLeft[] = {
        // the south-east half, its diagonal wall facing up left
        Solid(u"", {{1, 0, 1}, {1, -1, 1}, {0, -1, 1}}),
        // a full block sloping down into its north-west corner
        Heights(u"", 0, 1, 1, 1, true),
        // the south-east half sloping up from the diagonal into the south-east corner
        Solid(u"", {{1, 0, 0}, {1, -1, 1}, {0, -1, 0}}),
        // a hipped corner: down to the north and to the west from its peak in the south-east corner
        Heights(u"", 0, 0, 1, 0),
        // a full block with its north-west corner cut off at half its sides
        Solid(u"", {{0.5f, 0, 1}, {1, 0, 1}, {1, -1, 1}, {0, -1, 1}, {0, -0.5f, 1}}),
    };
    const std::pair<size_t, const char16_t*> families[] = {
        {45, u"diagonal facing "}, {49, u"4-sided diagonal "}, {64, u"3-sided diagonal "},
        {68, u"triangular roof "}, {72, u"inside diagonal facing "}};
    for (size_t f = 0; f < std::size(families); ++f)
        for (size_t c = 0; c < 4; ++c) {
            const Corner& corner = families[f].first == 68 ? roofs[c] : corners[c];
            shapes[families[f].first + c] =
                Turned(upLeft[f], corner.quarters, std::u16string(families[f].second) + corner.name);
        }
    shapes[53] = Box(u"partial left", 0, 0, 0.5f, -1);
    shapes[54] = Box(u"partial right", 0.5f, 0, 1, -1);
    shapes[55] = Box(u"partial top", 0, 0, 1, -0.5f);
    shapes[56] = Box(u"partial bottom", 0, -0.5f, 1, -1);
    shapes[57] = Box(u"partial top left corner", 0, 0, 0.5f, -0.5f);
    shapes[58] = Box(u"partial top right corner", 0.5f, 0, 1, -0.5f);
    shapes[59] = Box(u"partial bottom right corner", 0.5f, -0.5f, 1, -1);
    shapes[60] = Box(u"partial bottom left corner", 0, -0.5f, 0.5f, -1);
    shapes[61] = Box(u"partial centre block", 0.25f, -0.25f, 0.75f, -0.75f);
    shapes[62] = Box(u"half-block", 0, 0, 1, -1, 0.5f);
    shapes[63] = Solid(u"half-block with full height sides", {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, -1, 0.5f}, {0, -1, 0.5f}}, 1);
    shapes[76] = RidgeNorthSouth(u"roof fix A: ridge north to south");
    shapes[77] = Turned(RidgeNorthSouth(u""), 1, u"roof fix B: ridge west to east");
}

void SetCell(TPlexburyCubeMap& map, int32_t x, int32_t y, int32_t z, uint16_t lid, uint16_t wall = 0)
{
    Tblock& cell = map.Grid[size_t(map.CellIndex(x, y, z))];
    cell.Shape = PackFaceWord(0, false, 1);  // the cube, solid
    cell.Faces[FaceLid] = lid;
    for (int f = FaceWest; f <= FaceSouth; ++f) cell.Faces[f] = wall;
}

void BuildGround(TPlexburyCubeMap& map)
{
    for (int32_t y = 0; y < Side; ++y)
        for (int32_t x = 0; x < Side; ++x) {
            const float pond = std::hypot(x + 0.5f - PondX, y + 0.5f - PondY);
            uint16_t lid = TileGrass;
            if (RoadColumn(x) && RoadColumn(y))
                lid = TileCrossing;
            else if (RoadColumn(x))
                lid = PackFaceWord(TileRoad, x % 32 == 14, 0);  // the dashes on the road's middle line
            else if (RoadColumn(y))
                lid = PackFaceWord(TileRoad, y % 32 == 15, 1);
            else if (PavementColumn(x) || PavementColumn(y))
                lid = TilePavement;
            else if (pond < 5)
                lid = TileWater1;
            else if (pond < 6.5f)
                lid = TileSand;
            SetCell(map, x, y, Ground, lid, TilePavement);
            const bool edge = x == 0 || y == 0 || x == Side - 1 || y == Side - 1;  // inner walls never show
            SetCell(map, x, y, 0, TileSand, edge ? TileSand : 0);
        }
    for (const Building& b : Buildings)
        for (int32_t y = b.y0; y <= b.y1; ++y)
            for (int32_t x = b.x0; x <= b.x1; ++x)
                for (int32_t z = Ground + 1; z <= Ground + b.height; ++z) {
                    SetCell(map, x, y, z, z == Ground + b.height ? b.roof : 0);
                    Tblock& cell = map.Grid[size_t(map.CellIndex(x, y, z))];
                    if (x == b.x0) cell.Faces[FaceWest] = b.wall;
                    if (x == b.x1) cell.Faces[FaceEast] = b.wall;
                    if (y == b.y0) cell.Faces[FaceNorth] = b.wall;
                    if (y == b.y1) cell.Faces[FaceSouth] = b.wall;
                }
}

void DescribeTiles(TPlexburyCubeMap& map)
{
    struct Info {
        int tile;
        int32_t material;  // index into MaterialNames
        const char16_t* text;
    };
    const Info infos[] = {
        {TileGrass, 2, u"grass"},         {TileRoad, 1, u"road, one lane each way"}, {TileCrossing, 1, u"crossing"},
        {TilePavement, 0, u"pavement"},   {TileBrick, 10, u"brick wall"},           {TileConcrete, 10, u"concrete wall"},
        {TileGravelRoof, 0, u"flat roof"}, {TileRedRoof, 0, u"tiled roof"},          {TileWater1, 5, u"pond"},
        {TileWater2, 5, u"pond"},         {TileWater3, 5, u"pond"},                 {TileSand, 3, u"sand"},
    };
    for (const Info& i : infos) map.TileInfo[size_t(i.tile)] = {i.material, i.text};
    map.TileAnimations.push_back({400, 0, {TileWater1, TileWater2, TileWater3}});
}

// A small traffic zone on the open grass of the middle block, clear of the streets and buildings, drawn
// from the start: a shown zone takes the clicks on the cells under it.
void AddZone(TPlexburyCubeMap& map)
{
    TMapZone zone;
    zone.ZoneType = ZT_TrafficZone;
    zone.Name = u"town centre";
    zone.Text = u"Welcome to the centre";
    zone.Setup.TrafficDensity = 0.5f;
    zone.Setup.VehicleQueueBias = 1.0f;
    zone.Setup.Transparency = 1.0f;
    zone.Setup.Shown = 1;
    TMapZoneArea area;
    area.Vertices = {{36.05f, 36.05f}, {39.95f, 36.05f}, {39.95f, 39.95f}, {36.05f, 39.95f}};
    zone.Areas.push_back(area);
    UpdateZoneBounds(zone);
    map.MapZones.push_back(zone);
}

// Nodes in the middle of the roads around the middle block, each linked to the next; traffic lights
// at the corners.
void AddRoads(TPlexburyCubeMap& map)
{
    const float ring[][2] = {{15, 15}, {31, 15}, {47, 15}, {47, 31}, {47, 47}, {31, 47}, {15, 47}, {15, 31}};
    const int32_t count = int32_t(std::size(ring));
    for (int32_t i = 0; i < count; ++i) {
        TRoadVertex node;
        for (int32_t& link : node.Links) link = -1;
        node.Links[0] = (i + 1) % count;
        node.NetworkType = 1;
        node.LightInterval = i % 2 == 0 ? 20 : 0;
        node.Position = {ring[i][0], ring[i][1], Ground + 1};  // rows positive, on the ground's top
        map.RoadNetwork.push_back(node);
    }
}

void AddObjects(TPlexburyCubeMap& map)
{
    map.CreateStaticMapObject(u"taxi", {31, 14.5f, Ground + 1}, 90, u"", 0);
    map.CreateStaticMapObject(u"taxi", {47.5f, 36, Ground + 1}, 0, u"", 0);
    map.CreateStaticMapObject(u"crate", {18.5f, 16.5f, Ground + 1}, 0, u"1", 20);  // 20 rounds for weapon 1
    map.CreateStaticMapObject(u"crate", {29.5f, 45.5f, Ground + 1}, 45, u"null", 0);
}

void WriteMap(const fs::path& file)
{
    TPlexburyCubeMap map;
    map.MapMaxX = Side - 1;
    map.MapMaxY = Side - 1;
    map.MapMaxZ = Levels - 1;
    map.Grid.assign(size_t(Side) * Side * Levels, Tblock{});
    map.GeometryTemplates.assign(BlockTemplateCount, TBlockGeometryTemplate{});
    AddShapes(map.GeometryTemplates);
    map.MapData.CubeZHeight = 1;
    map.MapData.ShadowOffsetX = -1;
    map.MapData.ShadowOffsetY = 0.5f;
    map.MapData.ShadowDepthZ = 4;
    map.MapData.ShadowIntensity = 0.4f;
    BuildGround(map);
    DescribeTiles(map);
    AddZone(map);
    AddRoads(map);
    AddObjects(map);

    TMapViewState view;
    // Looking at the crossing by the pond, with a taxi waiting before it.
    view.CameraX = 49;
    view.CameraY = -46;
    view.CameraZ = Ground + 1;
    view.CameraTilt = -55;
    view.CameraDistance = -14;
    view.SetSelectionStart(46, 46, Ground);
    view.SetSelectionEnd(46, 46, Ground);
    map.SaveToFile(file.u16string(), view);
}

// ---- the sprites

// The taxi, seen from above, front up: 64 x 128 pixels, one cell wide and two long at scale 1.
TImage32 Taxi(bool doorOpen)
{
    TImage32 car(64, 128);
    car.Fill(0);
    for (const int y : {22, 92})  // wheels
        for (const int x : {10, 48}) car.FillRect(x, y, 6, 18, Argb(25, 25, 25));
    car.FillRect(12, 8, 40, 112, Argb(230, 180, 30));
    car.FillRect(16, 30, 32, 18, Argb(50, 70, 90));   // windscreen
    car.FillRect(16, 84, 32, 12, Argb(50, 70, 90));   // rear window
    car.FillRect(24, 58, 16, 8, Argb(245, 245, 235));  // the sign on the roof
    car.FillRect(14, 8, 8, 4, Argb(255, 250, 200));    // headlights
    car.FillRect(42, 8, 8, 4, Argb(255, 250, 200));
    if (doorOpen) {
        car.FillRect(12, 50, 4, 26, Argb(40, 40, 40));    // the opening
        car.FillRect(2, 50, 10, 4, Argb(200, 155, 25));  // the door, swung out
    }
    return car;
}

// The crate, 32 x 32 pixels: half a cell at scale 1.
TImage32 Crate()
{
    TImage32 crate(32, 32);
    crate.Fill(Argb(150, 105, 55));
    crate.FillRect(0, 0, 32, 3, Argb(95, 65, 35));
    crate.FillRect(0, 29, 32, 3, Argb(95, 65, 35));
    crate.FillRect(0, 0, 3, 32, Argb(95, 65, 35));
    crate.FillRect(29, 0, 3, 32, Argb(95, 65, 35));
    for (int i = 0; i < 32; ++i) crate.FillRect(i, i, 2, 1, Argb(95, 65, 35));
    return crate;
}

Tdummy Dummy(DummyType type, float x, float y, uint8_t animation = 0)
{
    Tdummy d;
    d.Type = uint8_t(type);
    d.X = x;
    d.Y = y;
    d.DeltaAnimation = animation;
    return d;
}

void WriteSprite(const fs::path& file, const TImage32& clean, const std::vector<std::pair<int, TImage32>>& slots,
                 std::vector<Tdummy> dummies)
{
    const std::string name = file.filename().string();
    TImage32 sheet = MakeEmptyDeltaSet(clean, name);
    for (const auto& [slot, picture] : slots)
        CopyRect(picture, 0, 0, picture.Width(), picture.Height(), sheet, DeltaOnImageStartX(picture.Width(), slot, 0),
                 DeltaOnImageStartY(picture.Height(), slot, 0));
    TVehicleModel model;
    model.ImportSheetImage(std::move(sheet), true, name);
    model.Dummies = std::move(dummies);
    if (!model.MapEditorSizeWarning().empty()) throw std::runtime_error("the map editor would refuse " + name);
    fs::create_directories(file.parent_path());
    model.SaveDeltaToFile(file, u"1");
}

// ---- the game database

void WriteGameDatabase(const fs::path& file)
{
    if (!LoadSQLiteLibrary()) throw std::runtime_error("the SQLite library is missing");
    fs::remove(file);
    TSQLite3Database db;
    db.Open(file.u16string());
    db.Execute(u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);"
               u"CREATE TABLE weapons (id TEXT, name TEXT);"
               u"INSERT INTO vehicles VALUES ('taxi', 'taxi', '0'), ('crate', 'crate', '1');"
               u"INSERT INTO weapons VALUES ('1', 'Pistol'), ('2', 'Shotgun');");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_town <output folder>\n");
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        WritePack(folder / "town.gl2d");
        WriteMap(folder / "town.cmp");
        WriteSprite(folder / "cars" / "taxi.cd32", Taxi(false), {{2, Taxi(true)}},
                    {Dummy(DummyFrontWheel, -0.45f, -0.5f), Dummy(DummyFrontWheel, 0.45f, -0.5f),
                     Dummy(DummyRearWheel, -0.45f, 0.6f), Dummy(DummyRearWheel, 0.45f, 0.6f),
                     Dummy(DummyHeadlight, -0.27f, -0.9f), Dummy(DummyHeadlight, 0.27f, -0.9f),
                     Dummy(DummyNormalDoor, -0.45f, 0.0f, 0)});
        WriteSprite(folder / "objects" / "crate.cd32", Crate(), {}, {Dummy(DummyExplosion, 0, 0)});
        WriteGameDatabase(folder / "game.sqlite3");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_town: %s\n", e.what());
        return 1;
    }
    return 0;
}
