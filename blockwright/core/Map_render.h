// What the map view draws, worked out without OpenGL: the quads of a cell's faces, their draw order, the
// colour-picking table, tile animation steps and the view rectangle. The GL layer (Map_draw.h) only
// uploads and draws what is built here.
//
// World coordinates: cell (x, y, z) spans world x from x to x + 1, world y from -y - 1 to -y (world y is
// minus the row) and world z from z * CubeZHeight upwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Game_Map.h"
#include "sys_calc.h"

class TDeltaStorage;
class TMapViewState;

// ---- the editor's view switches

// Overlay parts (TMapViewFlags::OverlayMask).
inline constexpr uint32_t OverlayZones = 1;
inline constexpr uint32_t OverlayStaticObjects = 2;  // the editor sets 4 together with it; 4 is not read
inline constexpr uint32_t OverlayRoads = 8;

// How the map is drawn. The editor owns one and sets it from its menus, buttons and frame loop.
struct TMapViewFlags {
    bool PickingPass = true;         // the colour-coded picking pass is drawing
    uint8_t OverlayMode = 0;         // 0 textured, 1 material view, 2 tile materials view
    bool HideLids = false;           // no lids at all
    bool HideTopLids = false;        // the topmost opaque lid of each column is left out
    bool ShowOverlays = true;        // roads, objects and zones at all
    bool NoOverlayPicking = false;   // overlays are left out of the picking pass
    uint32_t OverlayMask = 15;       // OverlayZones | OverlayStaticObjects | 4 | OverlayRoads
};

// The editor's selected road node, static object, zone, zone area and zone vertex (-1 none).
struct TMapSelections {
    int32_t RoadNode = -1;
    int32_t StaticObject = -1;
    int32_t Zone = -1;
    int32_t ZoneArea = -1;
    int32_t ZoneVertex = -1;
    friend bool operator==(const TMapSelections&, const TMapSelections&) = default;
};

// An object type of the game databases as the drawing needs it.
struct TObjectTypeRef {
    int32_t DeltaIndex = -1;    // entry of DeltaStorage (checked before use)
    uint32_t SpriteTexture = 0; // OpenGL name of the sprite's clean image
};

// What the drawing reads from the editor and the rest of the program, so that the renderer needs
// neither. The editor implements it; tests implement it with fixed answers.
class TMapRenderContext {
public:
    virtual ~TMapRenderContext() = default;
    virtual TMapSelections Selections() const = 0;
    // Milliseconds of a steady clock, wrapping at 2^32 (the animation clock).
    virtual uint32_t TickCountMs() const = 0;
    // The first object type whose internal id matches the name field (see ObjectTypeNameMatches);
    // nothing when no type matches.
    virtual std::optional<TObjectTypeRef> FindObjectType(const TNameField& typeName) const = 0;
    virtual const TDeltaStorage& Deltas() const = 0;
};

// True when the object type name field (up to its first zero byte, at most 32 characters) equals the
// internal id (at most its first 32 characters).
bool ObjectTypeNameMatches(const TNameField& typeName, std::string_view internalId) noexcept;

// ---- rectangles of cells

// Cell indexes, all four edges inclusive; empty when left > right or top > bottom.
struct TCellRect {
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool IsEmpty() const noexcept { return Left > Right || Top > Bottom; }
    friend bool operator==(const TCellRect&, const TCellRect&) = default;
};

// The rectangle of radius cells around the camera, not yet clamped: left = Trunc(cameraX) - radius,
// right = Trunc(cameraX) + radius, top = -Trunc(cameraY) - radius, bottom = -Trunc(cameraY) + radius.
// Computed in 64 bits and saturated to int32, so a huge camera or radius cannot overflow.
TCellRect MapViewRectangle(float cameraX, float cameraY, int32_t viewRadius) noexcept;
// Left and top raised to 0, right lowered to MapMaxX and bottom to MapMaxY.
TCellRect ClampRectToMap(TCellRect rect, const TPlexburyCubeMap& map) noexcept;

// ---- built faces

// One quad ready to draw.
struct TBuiltFace {
    std::array<Vector, 4> TexCoords;  // s, t, r per corner after mirror and rotation
    std::array<Vector, 4> Vertices;   // world positions
    Vector Normal;                    // of the first three distinct corners; (0, 0, 0) without three
    bool Cull = true;                 // back faces are culled
    int32_t Tile = 0;                 // tile of the face word, before animation remapping
    Vector CellPosition;              // (x, -y, z) of the cell, unscaled
    int32_t Face = 0;                 // TBlockFace
};

// The transforms that take a world point to the window, and the viewport. A quad (or a prism) whose
// corners all lie in front of the eye projects into the box of its projected corners, and clipping only
// takes away, so one whose box misses a pixel cannot colour it, and one whose box misses the viewport
// touches no pixel of it. Anything else (a corner at or behind the eye, a value that is not finite) may
// show anywhere.
class TViewWindow {
public:
    TViewWindow(const Matrix& modelview, const Matrix& projection, int32_t width, int32_t height) noexcept;

    // Whether the convex hull of the corners may colour the pixel (column, row), counted from the bottom left.
    bool MayCover(std::span<const Vector> corners, int32_t column, int32_t row) const noexcept;
    // Whether the convex hull of the corners may touch any pixel of the viewport.
    bool MayShow(std::span<const Vector> corners) const noexcept;

private:
    std::optional<std::array<double, 4>> WindowBox(std::span<const Vector> corners) const noexcept;
    bool BoxMeets(std::span<const Vector> corners, double x0, double x1, double y0, double y1) const noexcept;

    // Projection x Modelview, and |Projection| x |Modelview| for the error bound, once per view rather than
    // per corner (column-major, as Matrix).
    std::array<double, 16> clip_{}, clipAbs_{};
    int32_t width_ = 1, height_ = 1;  // the viewport, from (0, 0)
};

// Red, green, blue.
using TRGB = std::array<uint8_t, 3>;

// The faces of one cell on their way to the screen. Reused from cell to cell: Clear keeps the capacity.
struct TMapLayerCache {
    std::vector<TBuiltFace> Faces;
    std::vector<int32_t> DrawOrder;  // face indexes sorted by tile; valid while Sorted
    bool Sorted = false;
    TRGB Colour{255, 255, 255};      // the colour chosen while building (lid tints of overlay mode 1)

    void Clear() noexcept
    {
        Faces.clear();
        Sorted = false;
        Colour = {255, 255, 255};
    }
};

// Quads on their way to one draw call as client arrays: per corner three texture coordinates, three
// vertex coordinates and an RGB colour. Reused from frame to frame: Clear keeps the capacity.
struct TQuadBatch {
    std::vector<float> TexCoords;
    std::vector<float> Vertices;
    std::vector<uint8_t> Colours;

    size_t VertexCount() const noexcept { return Vertices.size() / 3; }
    bool Empty() const noexcept { return Vertices.empty(); }
    void Clear() noexcept
    {
        TexCoords.clear();
        Vertices.clear();
        Colours.clear();
    }
    // The face's four corners in their order, each in the colour.
    void Append(const TBuiltFace& face, const TRGB& colour);
};

// The map pack's has-alpha flag per image (1 = alpha), indexed by image; its size is the image count.
using TTileAlphaFlags = std::span<const uint8_t>;

// Whether the image drawn for the tile (after TileRemap) exists in the pack, and whether it has alpha.
struct TTileImage {
    bool Exists = false;
    bool HasAlpha = false;
};
TTileImage RemappedTileImage(const TPlexburyCubeMap& map, int32_t tile, TTileAlphaFlags alpha) noexcept;

// Texture corner (s, t) after the mirror bit and quarter turns of a face word: mirror flips s for an even
// turn count and t for an odd one, then (s, t) turns about (0.5, 0.5) by the turns times 90 degrees.
Vector2 TransformTexCoord(float s, float t, uint16_t faceWord) noexcept;

// Adds the quads of face faceNumber of the cell's template, moved to corner (x, -y, z) (z scaled by
// CubeZHeight). cull holds only when the remapped tile's image exists and has no alpha. Nothing for a
// shape without a loaded template.
void BuildBlockFace(const TPlexburyCubeMap& map, const Tblock& cell, const Vector& corner, uint16_t faceWord,
                    int32_t faceNumber, bool cull, TTileAlphaFlags alpha, TMapLayerCache& cache);
// The lid (cull requested), with the overlay mode 1 tint in the cache's colour.
void BuildLidFace(const TPlexburyCubeMap& map, const Tblock& cell, int32_t x, int32_t y, int32_t z,
                  uint8_t overlayMode, TTileAlphaFlags alpha, TMapLayerCache& cache);
// West, east, north, south faces whose tile is not 0; culled only when the lid has a tile.
void BuildSideFaces(const TPlexburyCubeMap& map, const Tblock& cell, int32_t x, int32_t y, int32_t z,
                    TTileAlphaFlags alpha, TMapLayerCache& cache);
// Overlay mode 1 lid colour: red for a cell that is not solid, grey for a pedestrian one, else green.
TRGB MaterialViewLidColour(const Tblock& cell) noexcept;
// Sets DrawOrder to the faces ordered by tile (equal tiles keep their building order).
void SortLayerCache(TMapLayerCache& cache);

// The highest level whose lid has a tile drawn with an opaque image (an image beyond the pack counts as
// opaque), or MapMaxZ when there is none.
int32_t TopLidLevel(const TPlexburyCubeMap& map, int32_t x, int32_t y, TTileAlphaFlags alpha);

// Advances every animation with a cycle time: frame = frames * (now mod cycle) div cycle; stores it as
// CurrentFrame and writes TileRemap[Frames[0]] := Frames[frame]. An animation without frames or whose first
// frame lies beyond TileRemap is skipped.
void AnimateTiles(TPlexburyCubeMap& map, uint32_t nowMs);

// ---- colour picking

// What one picking colour stands for; -1 means not this kind.
struct TpickingEntry {
    int32_t RoadNode = -1;
    int32_t StaticObject = -1;
    int32_t Zone = -1;
    int32_t XOrArea = -1;    // cell x, or zone area
    int32_t YOrVertex = -1;  // cell row (positive), or zone vertex
    int32_t Z = -1;
    int32_t Face = -1;

    bool IsCellFace() const noexcept { return RoadNode == -1 && StaticObject == -1 && Zone == -1; }
    friend bool operator==(const TpickingEntry&, const TpickingEntry&) = default;
};

// The picking colours of one pass. Index 0 is the clear colour and stands for nothing, so entries start
// at 1; the last usable index is 2^24 - 1 (three colour bytes).
class TPickingTable {
public:
    static constexpr uint32_t MaxIndex = 0xFFFFFF;

    // maxIndex lowers the last index handed out (tests); it never exceeds MaxIndex.
    explicit TPickingTable(uint32_t maxIndex = MaxIndex) : limit_(maxIndex < MaxIndex ? maxIndex : MaxIndex) { Clear(); }
    void Clear();
    // Appends the entry and returns its index; 0 (draws as nothing) once the table is full.
    uint32_t Add(const TpickingEntry& entry);
    // The entry of an index read back; null for 0 and for indexes not in the table.
    const TpickingEntry* Find(uint32_t index) const noexcept;
    // Entries registered (index 0 not counted).
    size_t Count() const noexcept { return entries_.size() - 1; }
    uint32_t Limit() const noexcept { return limit_; }

private:
    uint32_t limit_;
    std::vector<TpickingEntry> entries_;
};

// Red = bits 0-7, green = bits 8-15, blue = bits 16-23.
TRGB PickingColour(uint32_t index) noexcept;
uint32_t PickingIndexFromColour(uint8_t r, uint8_t g, uint8_t b) noexcept;
