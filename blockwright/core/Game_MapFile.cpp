// The map file (*.cmp): "PXBM", uint32 version, then chunks (4-byte tag, uint32 payload size, payload).
// A file without the magic is version 1 and starts with its first chunk. All values little-endian.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <type_traits>

#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "sys_code_report.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "sys_limits.h"
#include "sys_zlib.h"

namespace {

constexpr char MapMagic[4] = {'P', 'X', 'B', 'M'};
constexpr uint32_t WrittenVersion = 2;

// Smallest encodings, used to check a count against the bytes left before anything is allocated.
constexpr uint64_t MinTemplateBytes = 4 + 12 + 5 * (1 + 4);
constexpr uint64_t MinZoneBytes = 4 + 4 + 2 + 3 * 4;
constexpr uint64_t MinAreaBytes = 5 * 4;
constexpr uint64_t MinNodeBytes = 4 + 20 + 4;
constexpr uint64_t MinAnimationBytes = 2 + 2;
constexpr size_t RoadNodeDataBytes = 24;

// Replaces the elements of v (a vector or a string) with count values stored at p, in v's own memory
// when it has room.
template <class Container>
void AssignFromBytes(Container& v, const uint8_t* p, size_t count)
{
    static_assert(std::is_trivially_copyable_v<typename Container::value_type>);
    v.resize(count);
    if (count != 0) std::memcpy(v.data(), p, count * sizeof(typename Container::value_type));
}

std::string TagText(const uint8_t* tag)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += (tag[i] >= 0x20 && tag[i] < 0x7F) ? char(tag[i]) : '?';
    return s;
}

struct TStringBytes {
    const uint8_t* data = nullptr;
    size_t length = 0;  // characters
};

// Reads one chunk's payload and never beyond it: a read that would pass the end, a negative count
// or a count whose records cannot fit in the bytes left fails the whole load. Messages are built only
// on failure, so the hot path takes plain C strings.
class TChunkReader {
public:
    TChunkReader(std::span<const uint8_t> payload, const std::string& file, const std::string& tag, size_t fileOffset)
        : data_(payload), file_(file), tag_(tag), fileOffset_(fileOffset)
    {
    }

    size_t Position() const noexcept { return pos_; }
    uint64_t Left() const noexcept { return data_.size() - pos_; }
    // The record being read ("zone", 3), named in failures.
    void SetRecord(const char* kind, size_t index) noexcept
    {
        recordKind_ = kind;
        recordIndex_ = index;
    }

    [[noreturn]] void Fail(const std::string& problem) const
    {
        // The chunk is named where its frame starts, as a reader of the file would find it.
        std::string where = "Map file \"" + file_ + "\", chunk " + tag_ + " at byte " + std::to_string(fileOffset_ - 8);
        if (recordKind_ != nullptr) where += ", " + std::string(recordKind_) + " " + std::to_string(recordIndex_);
        throw FileFormatError(where + ": " + problem);
    }

    void Need(uint64_t bytes, const char* what) const
    {
        if (bytes > Left()) [[unlikely]]
            FailNeed(bytes, what);
    }
    // count records of at least minBytes each must fit; a negative count is refused. Multiplied, not
    // divided: it runs for every face of 8192 templates. Within Left(), the product cannot overflow.
    uint64_t Count(int64_t count, uint32_t minBytes, const char* what) const
    {
        if (count < 0 || uint64_t(count) > Left() || uint64_t(count) * minBytes > Left()) [[unlikely]]
            FailCount(count, what);
        return uint64_t(count);
    }

    const uint8_t* Take(uint64_t bytes, const char* what)
    {
        Need(bytes, what);
        const uint8_t* p = data_.data() + pos_;
        pos_ += size_t(bytes);
        return p;
    }
    void Copy(void* dst, uint64_t bytes, const char* what)
    {
        const uint8_t* p = Take(bytes, what);
        if (bytes != 0) std::memcpy(dst, p, size_t(bytes));
    }
    void Skip(uint64_t bytes, const char* what) { Take(bytes, what); }

    template <class T>
    T Get(const char* what)
    {
        T v;
        Copy(&v, sizeof(T), what);
        return v;
    }
    int32_t Int32(const char* what) { return Get<int32_t>(what); }
    uint16_t UInt16(const char* what) { return Get<uint16_t>(what); }
    float Float(const char* what) { return Get<float>(what); }

    // count values of T, in one allocation.
    template <class T>
    std::vector<T> Array(uint64_t count, const char* what)
    {
        std::vector<T> v;
        AssignFromBytes(v, Take(count * sizeof(T), what), size_t(count));
        return v;
    }

    // A string's characters where they lie in the payload.
    TStringBytes StringBytes(const char* what)
    {
        const int32_t n = Int32(what);
        if (n < 0 || uint64_t(n) > Left() / 2)
            Fail(std::string(what) + " length " + std::to_string(n) + (n < 0 ? " is negative" : " does not fit in the chunk"));
        return {Take(uint64_t(n) * 2, what), size_t(n)};
    }
    std::u16string String(const char* what)
    {
        const TStringBytes bytes = StringBytes(what);
        std::u16string s;
        AssignFromBytes(s, bytes.data, bytes.length);
        return s;
    }

private:
    // Out of line, so that the checks of the hot path stay small.
    [[noreturn, gnu::noinline, gnu::cold]] void FailNeed(uint64_t bytes, const char* what) const
    {
        Fail(std::string(what) + " needs " + std::to_string(bytes) + " bytes, the chunk has " +
             std::to_string(Left()) + " left");
    }
    [[noreturn, gnu::noinline, gnu::cold]] void FailCount(int64_t count, const char* what) const
    {
        if (count < 0) Fail(std::string(what) + " " + std::to_string(count) + " is negative");
        Fail(std::string(what) + " " + std::to_string(count) + " does not fit in the " + std::to_string(Left()) +
             " bytes left of the chunk");
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    const std::string& file_;
    std::string tag_;
    size_t fileOffset_;
    const char* recordKind_ = nullptr;
    size_t recordIndex_ = 0;
};

// Where one template lies in a BLOK payload whose bounds were all checked, and the room it needs.
// Small, since there are 8192 of them: the commit decodes the rest again from the payload.
struct TTemplateBytes {
    const uint8_t* start = nullptr;
    uint32_t nameLength = 0;
    std::array<uint32_t, 5> vertexCounts{};
};

// Copies the template that starts at `from` into t, in t's own memory where it has room.
void AssignTemplate(TBlockGeometryTemplate& t, const uint8_t* from)
{
    int32_t n;
    std::memcpy(&n, from, 4);
    AssignFromBytes(t.Name, from + 4, size_t(n));
    from += 4 + 2 * size_t(n);
    std::memcpy(t.Flags.data(), from, t.Flags.size());
    from += t.Flags.size();
    for (T3DFace& face : t.Faces) {
        face.Flag = from[0];
        std::memcpy(&n, from + 1, 4);
        AssignFromBytes(face.Vertices, from + 5, size_t(n));
        from += 5 + size_t(n) * sizeof(TGL_T2F_V3F);
    }
}

struct TTileBytes {
    int32_t material = 0;
    TStringBytes description;
};

// A load in progress: the chunks go into tables of their own; nothing touches the map until the whole
// file was read. A table is built fresh from its chunk; where a chunk leaves values as they were (a
// short record, entries it does not reach), they come from the table read before, else from the map's.
struct TMapParse {
    explicit TMapParse(const TMapContent& map) : old(map) {}
    const TMapContent& old;
    uint32_t version = 1;
    TMapContent content;
    TMapViewState view;
    bool gridRead = false;
    bool templatesRead = false;
    bool animationsRead = false;
    bool zonesRead = false;
    bool roadsRead = false;
    bool objectsRead = false;
    bool anyChunkRead = false;
    // The cells and the templates are copied into the map's own memory at the commit, straight from
    // the payload: a reload of a map of the same size then allocates nothing for them.
    const uint8_t* cells = nullptr;
    size_t cellCount = 0;
    std::vector<TTemplateBytes> templates;
    // The tile entries DESC chunks reached, copied into the map's entries at the commit.
    std::vector<TTileBytes> tiles;

    template <class T>
    const T& Before(T TMapContent::*table, bool read) const
    {
        return read ? content.*table : old.*table;
    }
};

void ReadGrid(TChunkReader& r, TMapParse& m)
{
    const int32_t maxZ = r.Int32("MapMaxZ");
    const int32_t maxX = r.Int32("MapMaxX");
    const int32_t maxY = r.Int32("MapMaxY");
    // The maxima are the highest indexes: the file states them, the message also gives the counts.
    const auto stated = [&] {
        return "MapMaxX " + std::to_string(maxX) + ", MapMaxY " + std::to_string(maxY) + ", MapMaxZ " + std::to_string(maxZ);
    };
    const auto size = [&] {
        const int64_t levels = int64_t(maxZ) + 1;
        return std::to_string(int64_t(maxX) + 1) + " x " + std::to_string(int64_t(maxY) + 1) + " cells in " +
               std::to_string(levels) + (levels == 1 ? " level (" : " levels (") + stated() + ")";
    };
    if (maxX < 0 || maxY < 0 || maxZ < 0) r.Fail("negative map size (" + stated() + ")");
    if (maxZ > MaxMapLevel) r.Fail(size() + ": more than 9 levels are not supported");
    // Each factor is at most 2^31, so the column count fits; it is checked before the level factor.
    const uint64_t columns = (uint64_t(maxX) + 1) * (uint64_t(maxY) + 1);
    if (columns > MaxMapCells / (uint64_t(maxZ) + 1))
        r.Fail("map of " + size() + " is more than " + std::to_string(MaxMapCells) + " cells");
    if (columns > r.Left() / sizeof(Tblock)) r.Fail("map of " + size() + " does not fit in the chunk");
    const uint64_t cells = columns * (uint64_t(maxZ) + 1);
    m.cells = r.Take(cells * sizeof(Tblock), "the cells");
    m.cellCount = size_t(cells);
    m.content.MapMaxX = maxX;
    m.content.MapMaxY = maxY;
    m.content.MapMaxZ = maxZ;
    m.gridRead = true;
}

void ReadTemplates(TChunkReader& r, TMapParse& m)
{
    const int32_t count = r.Int32("template count");
    if (count > BlockTemplateCount)
        r.Fail("template count " + std::to_string(count) + " is above " + std::to_string(BlockTemplateCount));
    r.Count(count, MinTemplateBytes, "template count");

    std::vector<TTemplateBytes> templates(static_cast<size_t>(count));
    for (size_t i = 0; i < templates.size(); ++i) {
        r.SetRecord("template", i);
        TTemplateBytes& t = templates[i];
        t.start = r.Take(0, "template");
        t.nameLength = uint32_t(r.StringBytes("template name").length);
        r.Skip(std::tuple_size_v<decltype(TBlockGeometryTemplate::Flags)>, "template flags");
        for (uint32_t& vertexCount : t.vertexCounts) {
            r.Skip(1, "face flag");
            const int32_t n = r.Int32("vertex count");
            vertexCount = uint32_t(r.Count(n, sizeof(TGL_T2F_V3F), "vertex count"));
            r.Skip(uint64_t(vertexCount) * sizeof(TGL_T2F_V3F), "vertices");
        }
    }
    m.templates = std::move(templates);
    m.templatesRead = true;
}

void ReadZones(TChunkReader& r, TMapParse& m)
{
    const uint64_t count = r.Count(r.Int32("zone count"), MinZoneBytes, "zone count");
    // A short setup block leaves the bytes of the zone that had this index.
    const auto& before = m.Before(&TMapContent::MapZones, m.zonesRead);
    std::vector<TMapZone> zones(static_cast<size_t>(count));
    for (size_t i = 0; i < zones.size(); ++i) {
        r.SetRecord("zone", i);
        TMapZone& zone = zones[i];
        if (i < before.size()) zone.Setup = before[i].Setup;
        zone.ZoneType = static_cast<uint8_t>(r.Int32("zone type"));
        const int32_t areaCount = r.Int32("area count");
        const uint16_t setupSize = r.UInt16("setup size");
        std::array<uint8_t, TMapZoneSetupData::ByteSize> setup = zone.Setup.Encode();
        const size_t used = std::min<size_t>(setupSize, setup.size());
        r.Copy(setup.data(), used, "setup data");
        r.Skip(setupSize - used, "setup data");
        zone.Setup.Decode(setup);
        zone.Name = r.String("zone name");
        zone.Text = r.String("zone text");
        zone.Audio = r.String("zone audio");

        const uint64_t areas = r.Count(areaCount, MinAreaBytes, "area count");
        zone.Areas.assign(size_t(areas), TMapZoneArea{});
        for (TMapZoneArea& area : zone.Areas) {
            const int32_t minZ = r.Int32("MinZ");
            const int32_t maxZ = r.Int32("MaxZ");
            if (minZ < 0 || minZ > 65535 || maxZ < 0 || maxZ > 65535)
                r.Fail("area levels " + std::to_string(minZ) + ".." + std::to_string(maxZ) +
                       " outside 0..65535");
            const int32_t reserved1 = r.Int32("area value");
            const int32_t reserved2 = r.Int32("area value");
            if (reserved1 < 0 || reserved2 < 0)
                r.Fail("area values " + std::to_string(reserved1) + ", " + std::to_string(reserved2) +
                       " outside 0..2147483647");
            area.MinZ = uint16_t(minZ);
            area.MaxZ = uint16_t(maxZ);
            area.Reserved1 = uint32_t(reserved1);
            area.Reserved2 = uint32_t(reserved2);
            const uint64_t n = r.Count(r.Int32("zone vertex count"), sizeof(TMapZoneVertex), "vertex count");
            area.Vertices = r.Array<TMapZoneVertex>(n, "zone vertices");
        }
        try {
            UpdateZoneBounds(zone);
        } catch (const RangeError& e) {
            r.Fail(e.what());
        }
    }
    m.content.MapZones = std::move(zones);
    m.zonesRead = true;
}

void ReadRoads(TChunkReader& r, TMapParse& m)
{
    const uint64_t count = r.Count(r.Int32("node count"), MinNodeBytes, "road node count");
    // Short node data leaves the bytes of the node that had this index.
    const auto& before = m.Before(&TMapContent::RoadNetwork, m.roadsRead);
    std::vector<TRoadVertex> nodes(before.begin(), before.begin() + std::ptrdiff_t(std::min<uint64_t>(count, before.size())));
    nodes.resize(size_t(count));
    for (size_t i = 0; i < nodes.size(); ++i) {
        r.SetRecord("road node", i);
        TRoadVertex& node = nodes[i];
        r.Int32("link count");  // always five links follow, whatever it says
        r.Copy(node.Links, sizeof(node.Links), "road links");
        const int32_t dataSize = r.Int32("node data size");
        if (dataSize < 0) r.Fail("data size " + std::to_string(dataSize) + " is negative");
        const size_t used = std::min<size_t>(size_t(dataSize), RoadNodeDataBytes);
        r.Copy(&node.NetworkType, used, "road node data");
        r.Skip(uint64_t(dataSize) - used, "road node data");
    }
    m.content.RoadNetwork = std::move(nodes);
    m.roadsRead = true;
}

void ReadObjects(TChunkReader& r, TMapParse& m)
{
    auto& objects = m.content.StaticObjects;
    objects.clear();
    m.objectsRead = true;
    while (r.Left() > 0) {
        r.SetRecord("object", objects.size());
        TMapStaticObject o;
        o.TypeName = NameFieldFromString(r.String("object type name"));
        o.Position.x = r.Float("object position");
        o.Position.y = r.Float("object position");
        o.Position.z = r.Float("object position");
        o.Rotation = r.Float("object rotation");
        o.Pickup = NameFieldFromString(r.String("object pickup"));
        o.Amount = r.UInt16("object amount");
        o.Reserved = r.Int32("object reserved value");
        o.Reserved = r.Int32("object reserved value");
        o.Reserved2 = r.UInt16("object reserved value");
        o.ThirdName = NameFieldFromString(r.String("object third name"));
        objects.push_back(o);
    }
}

void ReadTileInfo(TChunkReader& r, TMapParse& m)
{
    // Entries the chunk does not reach keep their values.
    for (size_t i = 0; i < m.old.TileInfo.size() && r.Left() > 0; ++i) {
        r.SetRecord("tile", i);
        if (i == m.tiles.size()) m.tiles.emplace_back();
        TTileBytes& tile = m.tiles[i];
        tile.material = r.Int32("tile material");
        tile.description = r.StringBytes("tile description");
    }
}

void ReadView(TChunkReader& r, TMapParse& m)
{
    float v[12];
    r.Copy(v, sizeof(v), "the view");
    TMapViewState& view = m.view;
    view.CameraX = v[0];
    view.CameraY = v[1];
    view.CameraZ = v[2];
    view.CameraYaw = v[3];
    view.CameraTilt = v[4];
    view.CameraDistance = v[5];
    int32_t sel[6];
    for (int i = 0; i < 6; ++i) {
        const double t = std::trunc(double(v[6 + i]));
        if (!(t >= -2147483648.0 && t <= 2147483647.0))
            r.Fail("selection value " + std::to_string(v[6 + i]) + " is not a cell coordinate");
        sel[i] = static_cast<int32_t>(t);
    }
    view.SetSelectionStart(sel[0], sel[1], sel[2]);
    view.SetSelectionEnd(sel[3], sel[4], sel[5]);
}

void ReadMapData(TChunkReader& r, TMapParse& m)
{
    r.Copy(&m.content.MapData, sizeof(TMapData), "MapData");
}

void ReadAnimations(TChunkReader& r, TMapParse& m)
{
    const uint64_t count = r.Count(r.UInt16("animation count"), MinAnimationBytes, "animation count");
    // An animation keeps the frame it was showing at its index.
    const auto& before = m.Before(&TMapContent::TileAnimations, m.animationsRead);
    std::vector<Tanimation> animations(static_cast<size_t>(count));
    for (size_t i = 0; i < animations.size(); ++i) {
        r.SetRecord("animation", i);
        Tanimation& a = animations[i];
        if (i < before.size()) a.CurrentFrame = before[i].CurrentFrame;
        a.CycleTime = r.UInt16("cycle time");
        const uint64_t n = r.Count(r.UInt16("frame count"), sizeof(uint16_t), "frame count");
        a.Frames = r.Array<uint16_t>(n, "frames");
    }
    m.content.TileAnimations = std::move(animations);
    m.animationsRead = true;
}

struct TChunkKind {
    char tag[5];
    void (*read)(TChunkReader&, TMapParse&);
};
// The order in which tags are compared.
constexpr TChunkKind ChunkKinds[] = {
    {"GRID", ReadGrid},  {"ANIM", ReadAnimations}, {"BLOK", ReadTemplates},
    {"ZONE", ReadZones}, {"RNET", ReadRoads},      {"SOBJ", ReadObjects},
    {"DESC", ReadTileInfo}, {"MAPD", ReadMapData}, {"EDIT", ReadView},
};

}  // namespace

// ---- reading

void TPlexburyCubeMap::LoadFromMemory(std::span<const uint8_t> bytes, const std::u16string& name, TMapViewState& view)
{
    const std::string file = UTF16ToUTF8(name);
    auto fail = [&](const std::string& problem) {
        throw FileFormatError("Map file \"" + file + "\": " + problem);
    };
    if (bytes.empty()) fail("the file is empty");

    // Tables a file lacks keep the open map's contents; they are moved over at the commit, not copied.
    TMapParse m(*this);
    m.content.MapData = MapData;
    m.view = view;

    size_t pos = 0;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), MapMagic, 4) == 0) {
        std::memcpy(&m.version, bytes.data() + 4, 4);
        pos = 8;
    } else if (bytes.size() < 4 || std::none_of(std::begin(ChunkKinds), std::end(ChunkKinds), [&](const TChunkKind& k) {
                   return std::memcmp(bytes.data(), k.tag, 4) == 0;
               })) {
        // Neither the magic nor a known chunk at the start: some other kind of file altogether.
        throw FileFormatError(file + " is not a map file");
    }
    while (pos < bytes.size()) {
        const size_t left = bytes.size() - pos;
        if (left < 8) fail(std::to_string(left) + " bytes after the last chunk at byte " + std::to_string(pos));
        const uint8_t* frame = bytes.data() + pos;
        uint32_t size;
        std::memcpy(&size, frame + 4, 4);
        const std::string tag = TagText(frame);
        const size_t start = pos + 8;
        if (size > bytes.size() - start)
            fail("chunk " + tag + " at byte " + std::to_string(pos) + " declares " + std::to_string(size) +
                 " bytes, the file has " + std::to_string(bytes.size() - start) + " left");

        const TChunkKind* kind = nullptr;
        for (const TChunkKind& k : ChunkKinds)
            if (std::memcmp(frame, k.tag, 4) == 0) kind = &k;
        const std::u16string tagW = Win1252ToUTF16(std::string_view(reinterpret_cast<const char*>(frame), 4));
        if (kind == nullptr) {
            // An empty chunk of another kind is passed over without a word: nothing of it was left unread.
            if (size != 0) DebugLog(tagW + u" - map chunk was not read");
        } else if (size != 0 || std::memcmp(kind->tag, "ANIM", 4) != 0) {
            TChunkReader r(bytes.subspan(start, size), file, tag, start);
            kind->read(r, m);
            m.anyChunkRead = true;
            if (r.Position() != size) ErrorBox(tagW + u" - wrong read");
        } else {
            m.anyChunkRead = true;  // an empty ANIM payload holds nothing to read
        }
        pos = start + size;
    }

    if (!m.anyChunkRead) fail("no map chunk found");
    if (!m.templatesRead && GeometryTemplates.empty()) fail("no BLOK chunk (block geometry templates)");
    if (!m.gridRead && Grid.empty()) fail("no GRID chunk (cells)");

    // Room for the cells and the templates, made before the commit so that the commit cannot fail.
    // The map's own memory is used where it has room; only its capacity changes here.
    TCityMapGrid freshGrid;
    // A grid far larger than the new map's is given back rather than kept.
    TCityMapGrid& grid =
        m.gridRead && (Grid.capacity() < m.cellCount || Grid.capacity() / 2 > m.cellCount) ? freshGrid : Grid;
    grid.reserve(m.cellCount);
    std::vector<TBlockGeometryTemplate> freshTemplates;
    std::vector<TBlockGeometryTemplate>& templates =
        m.templatesRead && GeometryTemplates.size() != size_t(BlockTemplateCount) ? freshTemplates : GeometryTemplates;
    for (size_t i = 0; i < m.tiles.size(); ++i) TileInfo[i].Description.reserve(m.tiles[i].description.length);
    if (m.templatesRead) {
        templates.resize(BlockTemplateCount);
        for (size_t i = 0; i < m.templates.size(); ++i) {
            templates[i].Name.reserve(m.templates[i].nameLength);
            for (size_t f = 0; f < m.templates[i].vertexCounts.size(); ++f)
                templates[i].Faces[f].Vertices.reserve(m.templates[i].vertexCounts[f]);
        }
    }

    // Commit: from here on nothing can fail, nor allocate.
    if (m.gridRead) {
        AssignFromBytes(grid, m.cells, m.cellCount);
        if (m.version == 1) {
            // Bits 13-15 of word 0 held one old value: 2 meant pedestrians, anything but 0 solid.
            for (Tblock& cell : grid) {
                const int v = cell.Shape >> 13;
                cell.Shape = PackFaceWord(cell.Shape, v == 2, v != 0 ? 1 : 0);
            }
        }
    } else {
        m.content.MapMaxX = MapMaxX;
        m.content.MapMaxY = MapMaxY;
        m.content.MapMaxZ = MapMaxZ;
    }
    m.content.Grid = std::move(grid);
    if (m.templatesRead) {
        for (size_t i = 0; i < templates.size(); ++i) {
            TBlockGeometryTemplate& t = templates[i];
            if (i < m.templates.size()) {
                AssignTemplate(t, m.templates[i].start);
            } else {
                t.Name.clear();
                t.Flags.fill(0);
                for (T3DFace& face : t.Faces) {
                    face.Flag = 0;
                    face.Vertices.clear();
                }
            }
            t.LowestLidZ = t.Faces[FaceLid].LowestZ();
        }
    } else {
        for (TBlockGeometryTemplate& t : templates) t.LowestLidZ = t.Faces[FaceLid].LowestZ();
    }
    m.content.GeometryTemplates = std::move(templates);
    for (size_t i = 0; i < m.tiles.size(); ++i) {
        TileInfo[i].Material = m.tiles[i].material;
        AssignFromBytes(TileInfo[i].Description, m.tiles[i].description.data, m.tiles[i].description.length);
    }
    m.content.TileInfo = std::move(TileInfo);
    if (!m.animationsRead) m.content.TileAnimations = std::move(TileAnimations);
    if (!m.zonesRead) m.content.MapZones = std::move(MapZones);
    if (!m.roadsRead) m.content.RoadNetwork = std::move(RoadNetwork);
    if (!m.objectsRead) m.content.StaticObjects = std::move(StaticObjects);
    static_cast<TMapContent&>(*this) = std::move(m.content);
    view = m.view;
    for (size_t i = 0; i < TileRemap.size(); ++i) TileRemap[i] = int32_t(i);
    FileName = name;
    Loaded = true;
}

namespace {

// The last map file's block, read into again by the next load on the thread: where mapping fresh pages
// is dear, a 60 MiB map paid 170 ms for them on every open and 10 ms with them kept. A load takes it
// and puts it back when done, so a load started while another shows a box reads into its own block.
thread_local Tfile t_keptFile;
constexpr size_t KeptFileBytes = size_t(64) << 20;

}  // namespace

void ReleaseKeptMapFile() noexcept
{
    t_keptFile.Clear();
}

void TPlexburyCubeMap::LoadFromFile(const std::u16string& name, TMapViewState& view)
{
    const std::filesystem::path path(name);
    {
        Tfile file = std::move(t_keptFile);
        if (!file.LoadFromFile(path, MapFileCap))
            throw FileIOError("Cannot open map file \"" + UTF16ToUTF8(name) + "\": " + file.LastError());
        LoadFromMemory(file.Bytes(), name, view);
        // A smaller map gives back what a larger one left.
        const size_t held = file.Capacity();
        if (held <= KeptFileBytes && held <= 2 * size_t(file.Size())) t_keptFile = std::move(file);
    }
    LoadTexturePack(path);
}

void TPlexburyCubeMap::ReloadTexturePack()
{
    LoadTexturePack(std::filesystem::path(FileName));
}

std::filesystem::path MapTexturePackName(const std::filesystem::path& mapFile)
{
    std::filesystem::path pack = mapFile;
    pack.replace_extension(".gl2d");
    return pack;
}

void TPlexburyCubeMap::LoadTexturePack(const std::filesystem::path& mapFile)
{
    if (!MapTextures) return;
    const std::filesystem::path pack = MapTexturePackName(mapFile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pack, ec)) {
        // The previous pack stays in use.
        CurrentDialogs().Message(DialogKind::Warning, u"", u"gl2d missing !!\n" + pack.u16string(), {DialogButton::Ok},
                                 DialogButton::Ok);
        return;
    }
    if (MapTextures->HasTextures()) MapTextures->Free();
    MapTextures->Load(pack);
}

// ---- writing

namespace {

// A chunk frame whose size is patched once its payload is written.
template <class Body>
void WriteChunk(Tfile& f, const char* tag, Body body)
{
    const int32_t start = f.Position();
    f.Write(tag, 4);
    f.WriteUInt32(0);
    body();
    const int32_t end = f.Position();
    f.Seek(static_cast<uint32_t>(start + 4), 0);
    f.WriteUInt32(static_cast<uint32_t>(end - start - 8));
    f.Seek(static_cast<uint32_t>(end), 0);
}

void WriteBytes(Tfile& f, const void* p, size_t n)
{
    if (n != 0) f.Write(p, static_cast<int64_t>(n));
}

void WriteNameField(Tfile& f, const TNameField& field)
{
    f.WriteUTF16String(NameFieldToString(field));
}

}  // namespace

void TPlexburyCubeMap::SaveToFile(const std::u16string& name, const TMapViewState& view)
{
    Tfile file;
    WriteMapFile(file, view);
    file.SaveToFile(std::filesystem::path(name));
}

std::vector<uint8_t> TPlexburyCubeMap::SaveToBytes(const TMapViewState& view)
{
    Tfile file;
    WriteMapFile(file, view);
    const auto bytes = file.Bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TPlexburyCubeMap::WriteMapFile(Tfile& f, const TMapViewState& view)
{
    // Everything that the format cannot hold is refused before the model or any file changes.
    const uint64_t cells = (uint64_t(std::max(MapMaxX, -1)) + 1) * (uint64_t(std::max(MapMaxY, -1)) + 1) *
                           (uint64_t(std::max(MapMaxZ, -1)) + 1);
    PXB_ASSERT(MapMaxX >= 0 && MapMaxY >= 0 && MapMaxZ >= 0 && MapMaxZ <= MaxMapLevel && Grid.size() == cells,
               "SaveToFile: the grid does not match the map size");
    if (TileAnimations.size() > 0xFFFF)
        throw FileFormatError("Cannot save the map: " + std::to_string(TileAnimations.size()) +
                              " tile animations, a map file holds at most 65535");
    for (size_t i = 0; i < TileAnimations.size(); ++i)
        if (TileAnimations[i].Frames.size() > 0xFFFF)
            throw FileFormatError("Cannot save the map: tile animation " + std::to_string(i) + " has " +
                                  std::to_string(TileAnimations[i].Frames.size()) +
                                  " frames, a map file holds at most 65535");
    for (size_t i = 0; i < MapZones.size(); ++i)
        for (const TMapZoneArea& area : MapZones[i].Areas)
            if (area.Reserved1 > 0x7FFFFFFF || area.Reserved2 > 0x7FFFFFFF)
                throw RangeError("SaveToFile: zone " + std::to_string(i) + " has an area value above 2147483647");

    // Room for the whole file up front (cells, vertices and texts make up nearly all of it), so the
    // buffer is not regrown and copied while a 10 MB map is assembled; trimmed at the end.
    int64_t room = 1024 + int64_t(Grid.size() * sizeof(Tblock)) + int64_t(BlockTemplateCount) * MinTemplateBytes +
                   int64_t(TileInfo.size()) * 8 + int64_t(RoadNetwork.size()) * 52 + int64_t(StaticObjects.size()) * 256;
    for (const TBlockGeometryTemplate& t : GeometryTemplates) {
        room += int64_t(t.Name.size()) * 2;
        for (const T3DFace& face : t.Faces) room += int64_t(face.Vertices.size() * sizeof(TGL_T2F_V3F));
    }
    for (const TTileInfo& info : TileInfo) room += int64_t(info.Description.size()) * 2;
    const int32_t start = f.Position();
    f.SetSize(std::min<int64_t>(Tfile::MaxSize, start + room));
    f.Seek(static_cast<uint32_t>(start), 0);

    f.Write(MapMagic, 4);
    f.WriteUInt32(WrittenVersion);
    WriteChunk(f, "GRID", [&] {
        f.WriteInt32(MapMaxZ);
        f.WriteInt32(MapMaxX);
        f.WriteInt32(MapMaxY);
        WriteBytes(f, Grid.data(), Grid.size() * sizeof(Tblock));
    });
    WriteChunk(f, "BLOK", [&] {
        f.WriteInt32(BlockTemplateCount);
        const TBlockGeometryTemplate empty;
        for (size_t i = 0; i < size_t(BlockTemplateCount); ++i) {
            const TBlockGeometryTemplate& t = i < GeometryTemplates.size() ? GeometryTemplates[i] : empty;
            f.WriteUTF16String(t.Name);
            WriteBytes(f, t.Flags.data(), t.Flags.size());
            for (const T3DFace& face : t.Faces) {
                f.WriteUInt8(face.Flag);
                f.WriteInt32(face.VertexCount());
                WriteBytes(f, face.Vertices.data(), face.Vertices.size() * sizeof(TGL_T2F_V3F));
            }
        }
    });
    WriteChunk(f, "ZONE", [&] {
        f.WriteInt32(static_cast<int32_t>(MapZones.size()));
        for (const TMapZone& zone : MapZones) {
            f.WriteInt32(zone.ZoneType);
            f.WriteInt32(static_cast<int32_t>(zone.Areas.size()));
            f.WriteUInt16(TMapZoneSetupData::ByteSize);
            const auto setup = zone.Setup.Encode();
            WriteBytes(f, setup.data(), setup.size());
            f.WriteUTF16String(zone.Name);
            f.WriteUTF16String(zone.Text);
            f.WriteUTF16String(zone.Audio);
            for (const TMapZoneArea& area : zone.Areas) {
                f.WriteInt32(area.MinZ);
                f.WriteInt32(area.MaxZ);
                f.WriteInt32(static_cast<int32_t>(area.Reserved1));
                f.WriteInt32(static_cast<int32_t>(area.Reserved2));
                f.WriteInt32(static_cast<int32_t>(area.Vertices.size()));
                WriteBytes(f, area.Vertices.data(), area.Vertices.size() * sizeof(TMapZoneVertex));
            }
        }
    });
    WriteChunk(f, "RNET", [&] {
        f.WriteInt32(static_cast<int32_t>(RoadNetwork.size()));
        for (TRoadVertex& node : RoadNetwork) {
            CompactRoadLinks(node);
            f.WriteInt32(5);
            WriteBytes(f, node.Links, sizeof(node.Links));
            f.WriteInt32(static_cast<int32_t>(RoadNodeDataBytes));
            WriteBytes(f, &node.NetworkType, RoadNodeDataBytes);
        }
    });
    WriteChunk(f, "SOBJ", [&] {
        for (TMapStaticObject& o : StaticObjects) {
            o.Reserved = 0;
            o.Reserved2 = 0;
            WriteNameField(f, o.TypeName);
            f.WriteFloat32(o.Position.x);
            f.WriteFloat32(o.Position.y);
            f.WriteFloat32(o.Position.z);
            f.WriteFloat32(o.Rotation);
            WriteNameField(f, o.Pickup);
            f.WriteUInt16(o.Amount);
            f.WriteInt32(o.Reserved);
            f.WriteInt32(o.Reserved);
            f.WriteUInt16(o.Reserved2);
            WriteNameField(f, o.ThirdName);
        }
    });
    WriteChunk(f, "DESC", [&] {
        for (const TTileInfo& info : TileInfo) {
            f.WriteInt32(info.Material);
            f.WriteUTF16String(info.Description);
        }
    });
    WriteChunk(f, "EDIT", [&] {
        for (float v : {view.CameraX, view.CameraY, view.CameraZ, view.CameraYaw, view.CameraTilt, view.CameraDistance})
            f.WriteFloat32(v);
        for (int32_t v : {view.SelStartX, view.SelStartY, view.SelStartZ, view.SelEndX, view.SelEndY, view.SelEndZ})
            f.WriteFloat32(static_cast<float>(v));
    });
    WriteChunk(f, "MAPD", [&] {
        WriteBytes(f, &MapData, sizeof(TMapData));
    });
    WriteChunk(f, "ANIM", [&] {
        f.WriteUInt16(static_cast<uint16_t>(TileAnimations.size()));
        for (const Tanimation& a : TileAnimations) {
            f.WriteUInt16(a.CycleTime);
            f.WriteUInt16(static_cast<uint16_t>(a.Frames.size()));
            WriteBytes(f, a.Frames.data(), a.Frames.size() * sizeof(uint16_t));
        }
    });
    f.SetSize(f.Position());
}

std::u16string TPlexburyCubeMap::SliceCacheFileName(int32_t x, int32_t y, int32_t kind, int32_t level) const
{
    if (kind < 0 || kind >= int32_t(SliceKindNames.size()))
        throw RangeError("SliceCacheFileName: slice kind " + std::to_string(kind));
    return FormatW(u"(d%d_%d_%d_%d_%d_Slice_%d)_%s.ngd", 64, x / 64, y / 64, 64, 64, level,
                   std::u16string(SliceKindNames[size_t(kind)]));
}
