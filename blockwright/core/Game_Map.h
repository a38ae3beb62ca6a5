// The city map: a grid of 12-byte cells in levels, the 8192 block geometry templates that give each
// cell its shape, tile information and animations, zones, the road network and the static objects.
//
// One TPlexburyCubeMap holds all of it; the editor makes one, a test makes as many as it likes.
// The camera and the cell selection belong to the editor's view (Game_MapViewState.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys_calc.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_limits.h"
#include "sys_zlib.h"

class TMapViewState;

inline constexpr int32_t BlockTemplateCount = 8192;  // shapes 0..8191
inline constexpr int32_t TileInfoCount = 8193;       // tile numbers 0..8192
inline constexpr int32_t MaxMapLevel = 8;            // highest level index a map may have (9 levels)

// ---- cells

// Face numbers, in the order of the face words of a cell and of the faces of a template.
enum TBlockFace : int32_t { FaceLid = 0, FaceWest = 1, FaceEast = 2, FaceNorth = 3, FaceSouth = 4 };

// One cell: six little-endian words, no padding. A cell whose words are all 0 is empty air.
struct Tblock {
    // Bits 0-12 shape (template index), bit 13 pedestrian flag, bits 14-15 solidity.
    uint16_t Shape = 0;
    // Face words (lid, west, east, north, south): bits 0-12 tile (0 = not drawn), bit 13 mirror,
    // bits 14-15 quarter turns.
    uint16_t Faces[5] = {};

    int32_t ShapeIndex() const noexcept { return Shape & 0x1FFF; }
    bool Pedestrian() const noexcept { return (Shape & 0x2000) != 0; }
    int32_t Solidity() const noexcept { return Shape >> 14; }
    friend bool operator==(const Tblock&, const Tblock&) = default;
};
static_assert(sizeof(Tblock) == 12);

// The largest map file a load takes, and so what a compressed one may inflate to: the file header, the
// GRID chunk of the most cells the reader accepts (MapMaxZ, X and Y, then MaxMapCells cells), and as
// much again for all the other chunks together, which on a real map hold a fraction of its cells' bytes.
inline constexpr uint64_t MaxMapGridChunkBytes = 8 + 3 * 4 + MaxMapCells * sizeof(Tblock);
inline constexpr uint64_t MaxMapFileBytes = 8 + 2 * MaxMapGridChunkBytes;
inline constexpr FileCap MapFileCap{MaxMapFileBytes, "a map"};

inline int32_t FaceTile(uint16_t word) noexcept { return word & 0x1FFF; }
inline bool FaceMirror(uint16_t word) noexcept { return (word & 0x2000) != 0; }
inline int32_t FaceRotation(uint16_t word) noexcept { return word >> 14; }

using TCityMapGrid = std::vector<Tblock>;

// Solidity names: 0 "Not Solid", 1 "Solid", 2 "Double solid", 3 "Magic".
extern const std::array<std::u16string_view, 4> SolidityNames;

// (tile AND 0x1FFF) OR (flag * 0x2000) OR ((value AND 3) * 0x4000): a face word from tile, mirror and
// rotation, or word 0 from shape, pedestrian flag and solidity.
constexpr uint16_t PackFaceWord(uint16_t tile, bool flag, int32_t value) noexcept
{
    return static_cast<uint16_t>((tile & 0x1FFF) | (flag ? 0x2000 : 0) | ((value & 3) << 14));
}
constexpr uint16_t PackFaceWordEx(uint16_t tile, int32_t flag, uint16_t value) noexcept
{
    return PackFaceWord(tile, (flag & 1) != 0, value);
}
void ClearBlock(Tblock& cell) noexcept;
int32_t BlockFaceCount(const Tblock& cell) noexcept;  // faces whose tile is not 0

// ---- geometry templates

// One template vertex: texture coordinate s, t, r and position x, y, z local to the cell.
struct TGL_T2F_V3F {
    float s = 0, t = 0, r = 0;
    float x = 0, y = 0, z = 0;
    friend bool operator==(const TGL_T2F_V3F&, const TGL_T2F_V3F&) = default;
};
static_assert(sizeof(TGL_T2F_V3F) == 24);

// One face of a template; every four consecutive vertices form a quad.
class T3DFace {
public:
    std::vector<TGL_T2F_V3F> Vertices;
    uint8_t Flag = 0;  // kept in files and face copies, otherwise unused

    int32_t VertexCount() const noexcept { return static_cast<int32_t>(Vertices.size()); }
    // Existing vertices are kept, new ones are zero. RangeError for a negative n.
    void SetVertexCount(int32_t n);
    // The smallest z of the vertices, but not above 1.0 (1.0 without vertices).
    float LowestZ() const noexcept;

    // The face-copy stream of the template editor: int32 flag (0 or 1), int32 count, count * 24 bytes.
    void SaveToStream(Tfile& file) const;
    // Reads what SaveToStream wrote; the face changes only when the whole record was there
    // (FileFormatError otherwise, RangeError for a negative count).
    void LoadFromStream(Tfile& file);

    friend bool operator==(const T3DFace&, const T3DFace&) = default;
};

// One block shape. Flags byte 0: bits 0-3 "AI: Can pass from this block in directions:" west, east,
// north, south; bit 4 "Render Lid under sprites". Byte 1 bits 0-3: the same directions when the
// neighbour block is identical. All other bits are kept as read.
class TBlockGeometryTemplate {
public:
    float LowestLidZ = 0;  // LowestZ of face 0, computed after a load
    std::array<uint8_t, 12> Flags{};
    std::u16string Name;
    std::array<T3DFace, 5> Faces;

    friend bool operator==(const TBlockGeometryTemplate&, const TBlockGeometryTemplate&) = default;
};

// ---- tiles and animations

struct TTileInfo {
    int32_t Material = 0;  // index into MaterialNames (kept as read: check before use)
    std::u16string Description;
    friend bool operator==(const TTileInfo&, const TTileInfo&) = default;
};
using TTileInfoArray = std::vector<TTileInfo>;  // always TileInfoCount entries

extern const std::array<std::u16string_view, 11> MaterialNames;

struct Tanimation {
    uint16_t CycleTime = 0;     // milliseconds
    uint16_t CurrentFrame = 0;  // index into Frames, set by the animation step; not stored
    std::vector<uint16_t> Frames;  // Frames[0] is the animated tile itself
    friend bool operator==(const Tanimation&, const Tanimation&) = default;
};

// ---- zones

enum TMapZoneType : uint8_t {
    ZT_NeighbourHood = 0,
    ZT_InteriorRoof = 1,
    ZT_ExterniorRoof = 2,
    ZT_TrafficZone = 3,
    ZT_AudioZone = 4,
    ZT_ConveyorBelt = 5,
};
extern const std::array<std::u16string_view, 6> ZoneTypeNames;

// The 33-byte setup block of a zone (file offsets: 0, 4, 8, 20, 24, 28, 32).
struct TMapZoneSetupData {
    static constexpr size_t ByteSize = 33;

    float VehicleQueueBias = 0;
    float Transparency = 0;
    Vector PusherVector;
    float TrafficDensity = 0;
    float Reserved1 = 0, Reserved2 = 0;  // not edited, written back as read
    uint8_t Shown = 0;                   // the zone is drawn only while not 0

    std::array<uint8_t, ByteSize> Encode() const noexcept;
    void Decode(const std::array<uint8_t, ByteSize>& bytes) noexcept;
    friend bool operator==(const TMapZoneSetupData&, const TMapZoneSetupData&) = default;
};

struct TMapZoneVertex {
    float x = 0, y = 0;  // cell units, y positive like rows
    friend bool operator==(const TMapZoneVertex&, const TMapZoneVertex&) = default;
};
static_assert(sizeof(TMapZoneVertex) == 8);

struct TMapZoneArea {
    std::vector<TMapZoneVertex> Vertices;
    uint16_t MinZ = 0, MaxZ = 0;
    uint32_t Reserved1 = 0, Reserved2 = 0;  // not edited; 0..2^31-1 in the file
    friend bool operator==(const TMapZoneArea&, const TMapZoneArea&) = default;
};

struct TMapZone {
    uint8_t ZoneType = 0;
    TRect Bounds;  // derived from the areas by UpdateZoneBounds
    std::vector<TMapZoneArea> Areas;
    TMapZoneSetupData Setup;
    std::u16string Name, Text, Audio;
    friend bool operator==(const TMapZone&, const TMapZone&) = default;
};

// Area of the polygon in square cells (shoelace formula), either winding.
float ZoneAreaSize(const TMapZoneArea& area) noexcept;
// True when the area applies to a range of levels only.
bool ZoneAreaHasHeight(const TMapZoneArea& area) noexcept;
// Bounds from the rounded vertices (ties to even), widened by one cell; (-1, -1, 1, 1) without
// vertices. RangeError for a vertex that is not finite or rounds outside int32.
void UpdateZoneBounds(TMapZone& zone);

// ---- roads

struct TRoadVertex {
    int32_t Links[5] = {};     // node indexes, -1 = none (kept as read: check before use)
    uint8_t NetworkType = 0;   // 0 "Train", 1 "Normal Vehicles"
    uint8_t SemaphoreSide = 0; // 0 "Side A", 1 "Side B"
    uint8_t LightInterval = 0; // 0 = no traffic light
    uint8_t Spare = 0;
    Vector Position;
    uint8_t Spare2[8] = {};
    friend bool operator==(const TRoadVertex&, const TRoadVertex&) = default;
};
// The node data that follows the links is one 24-byte block in the file.
static_assert(sizeof(TRoadVertex) == 44 && offsetof(TRoadVertex, NetworkType) == 20);

// Moves the links that are not -1 to the front in their order and fills the rest with -1.
void CompactRoadLinks(TRoadVertex& node) noexcept;

// ---- static objects

// A 33-byte 8-bit name field (Windows-1252), zero padded, not necessarily zero-terminated.
using TNameField = std::array<uint8_t, 33>;
TNameField NameFieldFromString(std::u16string_view s);  // cut at 33 bytes; "?" for what 1252 cannot hold
std::u16string NameFieldToString(const TNameField& field);  // up to the first zero byte

struct TMapStaticObject {
    TNameField TypeName{};  // internal_id of a vehicles row of the game database
    Vector Position;
    float Rotation = 0;      // degrees
    int32_t Reserved = 0;    // cleared before every save
    TNameField Pickup{};     // crate pickup: a weapon id as text
    uint16_t Amount = 0;
    uint16_t Reserved2 = 0;  // cleared before every save
    TNameField ThirdName{};  // kept, not edited
    uint8_t Exists = 0;      // set by CreateStaticMapObject; not stored
    friend bool operator==(const TMapStaticObject&, const TMapStaticObject&) = default;
};

// ---- environment record (chunk MAPD), 44 bytes as laid out here

struct TMapData {
    float CubeZHeight = 0;
    float ShadowOffsetX = 0;
    float ShadowOffsetY = 0;
    float ShadowDepthZ = 0;
    float ShadowIntensity = 0;
    int16_t ExtraViewBlocks[4] = {};  // right, left, top, bottom
    float SpriteOffsetX = 0;
    float SpriteOffsetY = 0;
    uint8_t Spare[8] = {};
    friend bool operator==(const TMapData&, const TMapData&) = default;
};
static_assert(sizeof(TMapData) == 44 && offsetof(TMapData, ExtraViewBlocks) == 20 &&
              offsetof(TMapData, SpriteOffsetX) == 28 && offsetof(TMapData, Spare) == 36);

// Slice cache kinds 0..2.
extern const std::array<std::u16string_view, 3> SliceKindNames;

// ---- the map

// Everything a map file carries. A load parses into a copy and swaps it in only when the file was
// read whole.
struct TMapContent {
    int32_t MapMaxX = 255, MapMaxY = 255, MapMaxZ = 7;  // highest index on each axis
    TCityMapGrid Grid;                                   // x fastest, then y, then z
    std::vector<TBlockGeometryTemplate> GeometryTemplates;  // empty until a map is loaded, then 8192
    TTileInfoArray TileInfo = TTileInfoArray(TileInfoCount);
    std::vector<Tanimation> TileAnimations;
    std::vector<TMapZone> MapZones;
    std::vector<TRoadVertex> RoadNetwork;
    std::vector<TMapStaticObject> StaticObjects;
    TMapData MapData;
    friend bool operator==(const TMapContent&, const TMapContent&) = default;
};

// The map's texture pack as the model sees it. The GL layer implements it with LoadGL2D and FreeGL2D;
// without one (headless tools, tests) the pack step of a load is skipped.
class TMapTexturePack {
public:
    virtual ~TMapTexturePack() = default;
    virtual bool HasTextures() const = 0;
    virtual void Free() = 0;
    virtual void Load(const std::filesystem::path& packFile) = 0;
};

class TPlexburyCubeMap : public TMapContent {
public:
    TPlexburyCubeMap();
    ~TPlexburyCubeMap();
    TPlexburyCubeMap(const TPlexburyCubeMap&) = delete;
    TPlexburyCubeMap& operator=(const TPlexburyCubeMap&) = delete;

    std::u16string FileName;  // the map file last loaded
    std::unique_ptr<TMapTexturePack> MapTextures;
    bool Loaded = false;
    std::vector<int32_t> TileRemap = std::vector<int32_t>(TileInfoCount);  // tile drawn per tile number

    // Grid index of cell (x, y, z), each coordinate clamped into the map first. Level or maxima out of
    // their range are logged (and break into an attached debugger); an index beyond the grid fails
    // an assertion.
    int32_t LookupBlock2Index3D(int32_t z, int32_t y, int32_t x) const
    {
        if (z > MaxMapLevel || MapMaxX < 0 || MapMaxY < 0 || MapMaxZ < 0) ReportBadLookup(z);
        x = x < 0 ? 0 : (x > MapMaxX ? MapMaxX : x);
        y = y < 0 ? 0 : (y > MapMaxY ? MapMaxY : y);
        z = z < 0 ? 0 : (z > MapMaxZ ? MapMaxZ : z);
        const int64_t index = (int64_t(z) * (int64_t(MapMaxY) + 1) + y) * (int64_t(MapMaxX) + 1) + x;
        if (index >= int64_t(Grid.size())) FailLookup(x, y, z, index);
        return static_cast<int32_t>(index);
    }
    // Without clamping or checks, for loops already confined to the map.
    int32_t CellIndex(int32_t x, int32_t y, int32_t z) const noexcept
    {
        return (z * (MapMaxY + 1) + y) * (MapMaxX + 1) + x;
    }
    bool IsInsideMap(int32_t x, int32_t y, int32_t z) const noexcept
    {
        return x >= 0 && x <= MapMaxX && y >= 0 && y <= MapMaxY && z >= 0 && z <= MapMaxZ;
    }

    // 1 + the highest level whose cell in column (x, y) is solid; -1 when none is.
    int32_t TopSolidLevel(int32_t x, int32_t y) const;
    // The cells of the box (bounds inclusive, x outermost, z innermost; outside cells clamped to the
    // edge) written to the stream, 12 bytes each.
    void CopyBlocksToStream(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t z1, int32_t z2,
                            Tfile& stream) const;
    // The inverse of CopyBlocksToStream for the box (x0..x0+dx, y0..y0+dy, z0..z0+dz): cells outside
    // the map are skipped in the stream. RangeError, before any cell changes, when the stream holds
    // fewer bytes than the box.
    void PasteBlocksFromStream(int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t z0, int32_t dz,
                               Tfile& stream);

    // True when an animation with at least two frames lists the tile among its frames after the first.
    bool IsAnimationFrame(int32_t tile) const noexcept;

    // Appends an object with Exists 1 (all other fields 0) and returns its index.
    int32_t CreateStaticMapObject(std::u16string_view typeName, const Vector& position, float rotation,
                                  std::u16string_view pickup, uint16_t amount);
    void DestroyStaticMapobject(int32_t index);  // Exists := 0; RangeError for a bad index
    void NotifyMapChanged() noexcept {}

    // ---- the map file (Game_MapFile.cpp)

    // Reads a *.cmp map (plain or in a ZLIB container) and, on success only, replaces the tables
    // that the file holds, FileName, the view's camera and selection (chunk EDIT), TileRemap and
    // Loaded, then loads the texture pack of the same name. A damaged or unreadable file throws
    // FileFormatError or FileIOError naming the file, the chunk and the bad value; the map, its
    // FileName and the view are then unchanged.
    void LoadFromFile(const std::u16string& name, TMapViewState& view);
    // The same parse and swap for the bytes of a map file already in memory (plain, not a ZLIB
    // container); name is used for FileName and in messages. No texture pack is loaded.
    void LoadFromMemory(std::span<const uint8_t> bytes, const std::u16string& name, TMapViewState& view);
    // Loads the texture pack of FileName again, alone.
    void ReloadTexturePack();
    // Writes the map (uncompressed) atomically. Compacts the road links and clears the reserved object
    // fields in the model. FileFormatError when a table does not fit the format, FileIOError when the
    // system refuses; the old file is then intact.
    void SaveToFile(const std::u16string& name, const TMapViewState& view);
    // The map file's bytes as SaveToFile writes them (same effect on the model).
    std::vector<uint8_t> SaveToBytes(const TMapViewState& view);

    // "(d64_<x div 64>_<y div 64>_64_64_Slice_<level>)_<kind name>.ngd": the region part of the name
    // of a slice cache file; the caller puts the map's base name in front. RangeError for a bad kind.
    std::u16string SliceCacheFileName(int32_t x, int32_t y, int32_t kind, int32_t level) const;

private:
    void ReportBadLookup(int32_t z) const;
    [[noreturn]] void FailLookup(int32_t x, int32_t y, int32_t z, int64_t index) const;
    void LoadTexturePack(const std::filesystem::path& mapFile);
    void WriteMapFile(Tfile& file, const TMapViewState& view);
};

// Gives back the block that map loads on this thread keep for the next one (see LoadFromFile); for a
// program that has been idle a while.
void ReleaseKeptMapFile() noexcept;

// The texture pack beside a map: its name with the extension replaced by ".gl2d" (appended when
// there is none).
std::filesystem::path MapTexturePackName(const std::filesystem::path& mapFile);
