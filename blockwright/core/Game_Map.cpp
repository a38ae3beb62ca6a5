/*
 * Holds the map's name tables and the routines for cells, template faces, zones, roads, static
 * objects and the cube map. A face is saved as its flag, its vertex count and the raw vertex
 * bytes. Loading a face is all or nothing and rewinds the stream on failure. Zone bounds come from
 * rounded vertices widened by one cell. Block copy and paste move raw Tblock bytes through a Tfile
 * with x outermost and z innermost. BoxCells refuses boxes too big for a stream. Paste skips cells
 * outside the map but still consumes their bytes, so a box can land partly off the map. Static
 * objects are only appended and are destroyed by clearing Exists, so their indices stay stable.
 */
#include "Game_Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform.h"
#include "sys_code_report.h"
#include "sys_format.h"

const std::array<std::u16string_view, 4> SolidityNames = {u"Not Solid", u"Solid", u"Double solid", u"Magic"};

const std::array<std::u16string_view, 11> MaterialNames = {
    u"Pavement (Default)", u"Road",  u"Grass",       u"Dirt",
    u"Metal",              u"Water", u"Electrified", u"Wood",
    u"Solid except for bullets", u"Mirage (Passthru)", u"Concrete Wall"};

const std::array<std::u16string_view, 6> ZoneTypeNames = {u"ZT_NeighbourHood", u"ZT_InteriorRoof",
                                                          u"ZT_ExterniorRoof", u"ZT_TrafficZone",
                                                          u"ZT_AudioZone",     u"ZT_ConveyorBelt"};

const std::array<std::u16string_view, 3> SliceKindNames = {u"floor", u"water", u"wall"};

// ---- cells

void ClearBlock(Tblock& cell) noexcept
{
    cell = Tblock{};
}

int32_t BlockFaceCount(const Tblock& cell) noexcept
{
    // Counts the faces whose tile part is non-zero. A word with only rotation or flag bits set
    // does not count.
    return static_cast<int32_t>(std::count_if(std::begin(cell.Faces), std::end(cell.Faces),
                                              [](uint16_t w) { return FaceTile(w) != 0; }));
}

// ---- template faces

void T3DFace::SetVertexCount(int32_t n)
{
    // A negative count throws before the vertices are touched.
    if (n < 0) throw RangeError("T3DFace.SetVertexCount: negative vertex count " + std::to_string(n));
    Vertices.resize(static_cast<size_t>(n));
}

float T3DFace::LowestZ() const noexcept
{
    // The minimum starts at 1, so the result is never above 1 and a face with no vertices gives 1.
    float lowest = 1.0f;
    for (const TGL_T2F_V3F& v : Vertices) lowest = std::min(lowest, v.z);
    return lowest;
}

void T3DFace::SaveToStream(Tfile& file) const
{
    // Any non-zero flag is written as 1.
    file.WriteInt32(Flag != 0 ? 1 : 0);
    file.WriteInt32(VertexCount());
    // An empty face is its header alone: no zero-length vertex write.
    if (!Vertices.empty()) file.Write(Vertices.data(), static_cast<int64_t>(Vertices.size() * sizeof(TGL_T2F_V3F)));
}

void T3DFace::LoadFromStream(Tfile& file)
{
    const int32_t start = file.Position();
    const int32_t flag = file.ReadInt32();
    const int32_t count = file.ReadInt32();
    if (count < 0) {
        // Rewinds to the face's start, so a caller sees the stream where it was before the failed
        // read.
        file.Seek(static_cast<uint32_t>(start), 0);
        throw RangeError("T3DFace.LoadFromStream: negative vertex count " + std::to_string(count));
    }
    std::vector<TGL_T2F_V3F> vertices;
    try {
        // ReadSpan checks the length before anything is allocated.
        std::span<const uint8_t> bytes = file.ReadSpan(static_cast<size_t>(count) * sizeof(TGL_T2F_V3F));
        vertices.resize(static_cast<size_t>(count));
        // For count 0 the span may have no data, so memcpy is skipped.
        if (count > 0) std::memcpy(vertices.data(), bytes.data(), bytes.size());
    } catch (...) {
        file.Seek(static_cast<uint32_t>(start), 0);
        throw;
    }
    // Flag and Vertices change only after the whole read succeeded; a flag above 0 becomes 1, and
    // anything else becomes 0.
    Flag = flag > 0 ? 1 : 0;
    Vertices = std::move(vertices);
}

// ---- zones and roads

float ZoneAreaSize(const TMapZoneArea& area) noexcept
{
    const auto& v = area.Vertices;
    if (v.empty()) return 0;
    double sum = 0;
    // Shoelace sum, starting with the edge from the last vertex to the first. The square
    // (0,0),(2,0),(2,2),(0,2) sums to -8, so the area is |-8 × 0.5| = 4. The abs makes both
    // winding orders give a positive area.
    size_t p = v.size() - 1;
    for (size_t i = 0; i < v.size(); ++i) {
        sum += (double(v[i].x) + v[p].x) * (double(v[p].y) - v[i].y);
        p = i;
    }
    return static_cast<float>(std::fabs(sum * 0.5));
}

bool ZoneAreaHasHeight(const TMapZoneArea& area) noexcept
{
    return area.MinZ != 0 || area.MaxZ != 0;
}

namespace {
int32_t RoundVertexCoordinate(float value)
{
    // In the default rounding mode, nearbyint sends 2.5 to 2 and 3.5 to 4.
    const double r = std::nearbyint(double(value));  // ties to even
    // The test is written negated so that NaN, which fails both comparisons, is refused as well.
    if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
        throw RangeError("zone vertex coordinate out of range: " + std::to_string(value));
    return static_cast<int32_t>(r);
}
}  // namespace

void UpdateZoneBounds(TMapZone& zone)
{
    TRect bounds;
    rectclear(bounds);
    for (const TMapZoneArea& area : zone.Areas)
        for (const TMapZoneVertex& v : area.Vertices)
            rectaddpoint(bounds, RoundVertexCoordinate(v.x), RoundVertexCoordinate(v.y));
    // Widened by one cell; saturating, so a vertex at the edge of the int32 range stays defined.
    auto widen = [](int32_t v, int32_t by) {
        // For example, a right edge at INT32_MAX plus one is clamped back to INT32_MAX instead of
        // overflowing.
        const int64_t w = int64_t(v) + by;
        return static_cast<int32_t>(std::clamp<int64_t>(w, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    bounds.left = widen(bounds.left, -1);
    bounds.top = widen(bounds.top, -1);
    bounds.right = widen(bounds.right, 1);
    bounds.bottom = widen(bounds.bottom, 1);
    bounds.filled = true;
    zone.Bounds = bounds;
}

std::array<uint8_t, TMapZoneSetupData::ByteSize> TMapZoneSetupData::Encode() const noexcept
{
    std::array<uint8_t, ByteSize> b{};
    // Layout: eight floats in host byte order fill bytes 0 to 31, Shown is byte 32, and any later
    // bytes stay zero.
    const float floats[8] = {VehicleQueueBias, Transparency,   PusherVector.x, PusherVector.y,
                             PusherVector.z,   TrafficDensity, Reserved1,      Reserved2};
    std::memcpy(b.data(), floats, sizeof(floats));
    b[32] = Shown;
    return b;
}

void TMapZoneSetupData::Decode(const std::array<uint8_t, ByteSize>& b) noexcept
{
    float floats[8];
    // Reads the same layout Encode writes, so an Encode followed by a Decode gives back every
    // field.
    std::memcpy(floats, b.data(), sizeof(floats));
    VehicleQueueBias = floats[0];
    Transparency = floats[1];
    PusherVector = {floats[2], floats[3], floats[4]};
    TrafficDensity = floats[5];
    Reserved1 = floats[6];
    Reserved2 = floats[7];
    Shown = b[32];
}

void CompactRoadLinks(TRoadVertex& node) noexcept
{
    // Moves the links that are set to the front in their order and fills the rest with -1. For
    // example, {-1,4,-1,7,2} becomes {4,7,2,-1,-1}.
    int32_t links[5] = {-1, -1, -1, -1, -1};
    int n = 0;
    for (int32_t link : node.Links)
        if (link != -1) links[n++] = link;
    std::copy(std::begin(links), std::end(links), node.Links);
}

// ---- static objects

TNameField NameFieldFromString(std::u16string_view s)
{
    // The Win-1252 bytes are cut to the field size and zero-padded when shorter. A name of full
    // length has no terminating zero.
    const std::string bytes = UTF16ToWin1252(s);
    TNameField field{};
    std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), field.size()));
    return field;
}

std::u16string NameFieldToString(const TNameField& field)
{
    // Reads up to the first zero byte, or the whole field when it has none.
    const auto end = std::find(field.begin(), field.end(), uint8_t(0));
    return Win1252ToUTF16(std::string_view(reinterpret_cast<const char*>(field.data()), size_t(end - field.begin())));
}

// ---- the map

TPlexburyCubeMap::TPlexburyCubeMap() = default;
TPlexburyCubeMap::~TPlexburyCubeMap() = default;

void TPlexburyCubeMap::ReportBadLookup(int32_t z) const
{
    // This only logs and breaks under a tracer; it does not throw.
    DebugLog(FormatW(u"LookupBlock2Index3D: level %d above 8 or negative map size (%d %d %d)", z, MapMaxX, MapMaxY,
                     MapMaxZ));
    DebugBreakIfTraced();
}

void TPlexburyCubeMap::FailLookup(int32_t x, int32_t y, int32_t z, int64_t index) const
{
    // Out-of-range lookups throw an AssertionFailure that carries the coordinates and the map
    // size.
    const std::u16string message = FormatW(
        u"LookupBlock2Index3D access out of bounds, coords (%d, %d, %d) = %d which exceeds %d max (map size is %d %d %d)",
        x, y, z, index, int64_t(Grid.size()) - 1, MapMaxX, MapMaxY, MapMaxZ);
    throw AssertionFailure(UTF16ToUTF8(message), "Game_Map", __LINE__);
}

int32_t TPlexburyCubeMap::TopSolidLevel(int32_t x, int32_t y) const
{
    // Returns -1 when the column has no solid cell, else one above the highest solid level: solid
    // cells at z = 0 and z = 2 give 3.
    int32_t result = -1;
    for (int32_t z = 0; z <= MapMaxZ; ++z)
        if (Grid[size_t(LookupBlock2Index3D(z, y, x))].Solidity() != 0) result = z + 1;
    return result;
}

namespace {
// Cells in an inclusive box; 0 when a lower bound lies above its upper bound. A box whose cells could
// not fit in a stream (a selection read from a file can be anything) is refused before the sides are
// multiplied, so the count can neither wrap nor come out 0.
int64_t BoxCells(int64_t x1, int64_t x2, int64_t y1, int64_t y2, int64_t z1, int64_t z2, const char* what)
{
    if (x2 < x1 || y2 < y1 || z2 < z1) return 0;
    // The largest cell count whose bytes fit in a stream. Each side is checked against limit /
    // cells before the multiply, so the product stays within the limit.
    constexpr int64_t limit = Tfile::MaxSize / int64_t(sizeof(Tblock));
    int64_t cells = 1;
    for (const int64_t side : {x2 - x1 + 1, y2 - y1 + 1, z2 - z1 + 1}) {
        if (side > limit / cells)
            throw RangeError(std::string(what) + ": box (" + std::to_string(x1) + ".." + std::to_string(x2) + ", " +
                             std::to_string(y1) + ".." + std::to_string(y2) + ", " + std::to_string(z1) + ".." +
                             std::to_string(z2) + ") holds too many cells");
        cells *= side;
    }
    return cells;
}
}  // namespace

void TPlexburyCubeMap::CopyBlocksToStream(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t z1, int32_t z2,
                                          Tfile& stream) const
{
    const int64_t cells = BoxCells(x1, x2, y1, y2, z1, z2, "CopyBlocksToStream");
    if (cells == 0) return;
    // Writing starts at the stream's current position and the stream grows as needed. Afterwards
    // the position moves past the box, so several boxes can be written one after another.
    const int64_t start = stream.Position();
    const int64_t end = start + cells * int64_t(sizeof(Tblock));
    if (end > Tfile::MaxSize) throw RangeError("CopyBlocksToStream: box of " + std::to_string(cells) + " cells too large");
    if (end > stream.Size()) stream.SetSize(end);
    // The memory pointer is taken after SetSize, which may have moved the buffer.
    uint8_t* out = stream.Memory() + start;
    for (int64_t x = x1; x <= x2; ++x)
        for (int64_t y = y1; y <= y2; ++y)
            for (int64_t z = z1; z <= z2; ++z) {
                // Order is x outer, y, then z inner; PasteBlocksFromStream reads in the same
                // order.
                std::memcpy(out, &Grid[size_t(LookupBlock2Index3D(int32_t(z), int32_t(y), int32_t(x)))], sizeof(Tblock));
                out += sizeof(Tblock);
            }
    stream.Seek(static_cast<uint32_t>(end), 0);
}

void TPlexburyCubeMap::PasteBlocksFromStream(int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t z0, int32_t dz,
                                             Tfile& stream)
{
    // dx, dy and dz are last offsets, so dx = 0 gives a box one cell wide. The ends are computed
    // in 64 bits so that x0 + dx cannot overflow.
    const int64_t x1 = x0, x2 = int64_t(x0) + dx, y1 = y0, y2 = int64_t(y0) + dy, z1 = z0, z2 = int64_t(z0) + dz;
    const int64_t cells = BoxCells(x1, x2, y1, y2, z1, z2, "PasteBlocksFromStream");
    if (cells == 0) return;
    const int64_t bytes = cells * int64_t(sizeof(Tblock));
    // The length is checked before anything is written, so a short stream leaves the map
    // unchanged.
    if (bytes > stream.Remaining())
        throw RangeError("PasteBlocksFromStream: the box needs " + std::to_string(bytes) + " bytes, the stream holds " +
                         std::to_string(stream.Remaining()));
    std::span<const uint8_t> in = stream.ReadSpan(static_cast<size_t>(bytes));
    const uint8_t* p = in.data();
    for (int64_t x = x1; x <= x2; ++x)
        for (int64_t y = y1; y <= y2; ++y)
            for (int64_t z = z1; z <= z2; ++z) {
                // Cells outside the map are skipped, but their bytes are still stepped over, which
                // keeps the rest of the box aligned.
                if (x <= MapMaxX && y <= MapMaxY && z <= MapMaxZ && x >= 0 && y >= 0 && z >= 0)
                    std::memcpy(&Grid[size_t(LookupBlock2Index3D(int32_t(z), int32_t(y), int32_t(x)))], p,
                                sizeof(Tblock));
                p += sizeof(Tblock);
            }
}

bool TPlexburyCubeMap::IsAnimationFrame(int32_t tile) const noexcept
{
    for (const Tanimation& a : TileAnimations)
        if (a.Frames.size() >= 2 && std::find(a.Frames.begin() + 1, a.Frames.end(), tile) != a.Frames.end())
            return true;
    return false;
}

int32_t TPlexburyCubeMap::CreateStaticMapObject(std::u16string_view typeName, const Vector& position, float rotation,
                                                std::u16string_view pickup, uint16_t amount)
{
    TMapStaticObject object;
    object.TypeName = NameFieldFromString(typeName);
    object.Position = position;
    object.Rotation = rotation;
    object.Pickup = NameFieldFromString(pickup);
    object.Amount = amount;
    object.Exists = 1;
    StaticObjects.push_back(object);
    // The new object's index: objects are never removed, so it stays valid.
    return static_cast<int32_t>(StaticObjects.size() - 1);
}

void TPlexburyCubeMap::DestroyStaticMapobject(int32_t index)
{
    if (index < 0 || size_t(index) >= StaticObjects.size())
        throw RangeError("DestroyStaticMapobject: no object " + std::to_string(index));
    // The object stays in the list with Exists cleared, so the indices of the others do not shift.
    // Destroying one twice is not an error.
    StaticObjects[size_t(index)].Exists = 0;
}
