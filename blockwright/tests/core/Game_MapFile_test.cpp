/*
 * Checks the map file format and what loading does to the open map. ByteBuilder writes
 * little-endian bytes by hand, BuildTinyMap fills a small map and view, and ExpectedTinyMapFile
 * spells out the bytes its save must give: an eight-byte header, then chunks that each hold a
 * four-letter tag, a 32-bit payload size and the payload. SplitChunks, PayloadAt and ReplaceChunk
 * let tests damage or rearrange single chunks. The fixture records every dialog box and debug log
 * line and works in its own temporary folder. A refused load throws and leaves the open map, its
 * file name and the view unchanged; problems a load gets past are shown in boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

#include <sys/stat.h>

#include "Game_Map.h"
#include "Game_MapText.h"
#include "Game_MapViewState.h"
#include "alloc_meter.h"
#include "capped_reads.h"
#include "hostile_files.h"
#include "sys_code_report.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "sys_zlib.h"
#include "sysedit_obj.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian bytes written by hand, independently of the map writer.
struct ByteBuilder {
    // The bytes built so far; every writer appends to them and returns the builder, so calls
    // chain.
    Bytes b;
    ByteBuilder& raw(const void* p, size_t n)
    {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    ByteBuilder& u8(uint8_t v) { return raw(&v, 1); }
    // Low byte first: 0xA005 becomes 05 A0.
    ByteBuilder& u16(uint16_t v)
    {
        const uint8_t x[2] = {uint8_t(v), uint8_t(v >> 8)};
        return raw(x, 2);
    }
    ByteBuilder& u32(uint32_t v)
    {
        const uint8_t x[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return raw(x, 4);
    }
    ByteBuilder& i32(int32_t v) { return u32(uint32_t(v)); }
    // The float's bit pattern, copied through memcpy and written like a u32.
    ByteBuilder& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    // A 32-bit count of UTF-16 units, then each unit as two bytes, with no terminator: "ramp"
    // takes 4 + 8 = 12 bytes, the empty string 4.
    ByteBuilder& str(const std::u16string& s)
    {
        i32(int32_t(s.size()));
        for (char16_t c : s) u16(c);
        return *this;
    }
    // Exactly four characters, without the terminating zero.
    ByteBuilder& tag(const char* t) { return raw(t, 4); }
    // A chunk frame is the tag, the payload size as u32, then the payload, so a payload starts 8
    // bytes after its frame.
    ByteBuilder& chunk(const char* t, const Bytes& payload)
    {
        tag(t).u32(uint32_t(payload.size()));
        return raw(payload.data(), payload.size());
    }
};

// Overwrites four bytes at the offset, low byte first; at() throws if they run past the end.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}
void PutFloat(Bytes& b, size_t at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Put32(b, at, u);
}

struct Chunk {
    std::string tag;
    size_t frame;  // offset of the chunk frame in the file
    Bytes payload;
};
// Walks the frames from first, 8 by default to step over the header. A stated size that runs past
// the end is cut to what the file holds, but pos still moves by the stated size, so the walk ends
// there. A tail shorter than a frame is ignored.
std::vector<Chunk> SplitChunks(const Bytes& file, size_t first = 8)
{
    std::vector<Chunk> chunks;
    for (size_t pos = first; pos + 8 <= file.size();) {
        uint32_t size;
        std::memcpy(&size, &file[pos + 4], 4);
        const size_t end = std::min(file.size(), pos + 8 + size);
        chunks.push_back({std::string(reinterpret_cast<const char*>(&file[pos]), 4), pos,
                          Bytes(file.begin() + long(pos) + 8, file.begin() + long(end))});
        pos = pos + 8 + size;
    }
    return chunks;
}
// Offset of the payload of the first chunk with this tag.
size_t PayloadAt(const Bytes& file, const char* tag)
{
    for (const Chunk& c : SplitChunks(file))
        if (c.tag == tag) return c.frame + 8;
    // The test goes on with offset 0 once the failure is recorded.
    ADD_FAILURE() << "no chunk " << tag;
    return 0;
}
// Copies the 8-byte header and writes every chunk again with a fresh size, swapping in payload for
// each chunk with that tag. A chunk cut short by the end is written with the size it actually
// holds.
Bytes ReplaceChunk(const Bytes& file, const char* tag, const Bytes& payload)
{
    ByteBuilder out;
    out.raw(file.data(), 8);
    for (const Chunk& c : SplitChunks(file)) out.chunk(c.tag.c_str(), c.tag == tag ? payload : c.payload);
    return out.b;
}

// ---- the tiny map: 2 x 2 x 1 cells, two templates, a zone, two road nodes, an object, two animations

const std::vector<TGL_T2F_V3F> RampLid = {
    {0, 0, 0, 0, 0, 0.25f}, {1, 0, 0, 1, 0, 0.25f}, {1, 1, 0, 1, 1, 0.75f}, {0, 1, 0, 0, 1, 0.75f}};
// Template 7's west face, written in the expected BLOK after an empty lid face, with face flag
// 0x80.
const std::vector<TGL_T2F_V3F> WallWest = {
    {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 1}, {0, 1, 0.5f, 0, 0, 1}};
// Zone 0's one area, a square inside the 2 by 2 cells.
const std::vector<TMapZoneVertex> DockArea = {{0.05f, 0.05f}, {1.95f, 0.05f}, {1.95f, 1.95f}, {0.05f, 1.95f}};
const std::u16string WallName = u"wall\xD800";  // a lone surrogate must survive

void BuildTinyMap(TPlexburyCubeMap& map, TMapViewState& view)
{
    // The MapMax values are the largest indices, so 1, 1 and 0 make 2 x 2 x 1 = 4 cells.
    map.MapMaxX = 1;
    map.MapMaxY = 1;
    map.MapMaxZ = 0;
    map.Grid.assign(4, Tblock{});
    // These face words appear in the expected cells as 0x4001, then 0xA005 for the lid; cell 3
    // gets 0xA007 and 0x4009.
    map.Grid[0].Shape = PackFaceWord(1, false, 1);
    map.Grid[0].Faces[FaceLid] = PackFaceWord(5, true, 2);
    map.Grid[3].Shape = PackFaceWord(7, true, 2);
    map.Grid[3].Faces[FaceWest] = PackFaceWord(9, false, 1);
    // A raw word. Each cell is six words in the file, the shape and then the faces, and this word
    // comes last: {0xA007, 0, 0x4009, 0, 0, 3}.
    map.Grid[3].Faces[FaceSouth] = 3;

    // Every template but 1 and 7 stays empty. The expected BLOK writes each empty one as an empty
    // name, 12 zero flag bytes and five empty faces.
    map.GeometryTemplates.assign(BlockTemplateCount, TBlockGeometryTemplate{});
    TBlockGeometryTemplate& ramp = map.GeometryTemplates[1];
    ramp.Name = u"ramp";
    ramp.Flags = {0x11, 0x02, 0, 0, 0xAA, 0, 0, 0, 0, 0, 0, 0x80};
    ramp.Faces[FaceLid].Vertices = RampLid;
    ramp.Faces[FaceLid].Flag = 1;
    TBlockGeometryTemplate& wall = map.GeometryTemplates[7];
    wall.Name = WallName;
    wall.Faces[FaceWest].Vertices = WallWest;
    wall.Faces[FaceWest].Flag = 0x80;

    // Entries 0 and 8192 are the first and last of the 8193 that the expected DESC writes.
    map.TileInfo[0] = {2, u"grass"};
    map.TileInfo[8192] = {10, u"last"};
    // The expected ANIM writes for each animation its first value, a u16 frame count and the
    // frames. The middle 0 does not appear in those bytes.
    map.TileAnimations = {{250, 0, {4, 5}}, {100, 0, {}}};

    TMapZone zone;
    zone.ZoneType = ZT_AudioZone;
    // In the expected ZONE these setup values take 33 bytes: eight floats and the one byte of
    // Shown.
    zone.Setup.VehicleQueueBias = 0.5f;
    zone.Setup.Transparency = 0.25f;
    zone.Setup.PusherVector = {1, 2, 3};
    zone.Setup.TrafficDensity = 4;
    zone.Setup.Reserved1 = 5;
    zone.Setup.Reserved2 = 6;
    zone.Setup.Shown = 1;
    zone.Name = u"Docks";
    zone.Audio = u"sea.wav";
    zone.Areas.resize(1);
    zone.Areas[0].MinZ = 1;
    zone.Areas[0].MaxZ = 2;
    zone.Areas[0].Reserved1 = 3;
    // The largest i32 value, the top of the range an area value may hold.
    zone.Areas[0].Reserved2 = 0x7FFFFFFF;
    zone.Areas[0].Vertices = DockArea;
    map.MapZones = {zone};

    TRoadVertex a;
    // Node a's one link is in slot 1; the save moves it to slot 0.
    const int32_t linksA[5] = {-1, 1, -1, -1, -1};
    std::copy(std::begin(linksA), std::end(linksA), a.Links);
    a.NetworkType = 1;
    a.SemaphoreSide = 1;
    a.LightInterval = 30;
    a.Spare = 9;
    a.Position = {0.5f, 1.5f, 0};
    // The eight Spare2 bytes follow the position in the node's 24 data bytes.
    for (uint8_t i = 0; i < 8; ++i) a.Spare2[i] = uint8_t(i + 1);
    TRoadVertex b;
    const int32_t linksB[5] = {0, -1, -1, -1, -1};
    std::copy(std::begin(linksB), std::end(linksB), b.Links);
    b.Position = {1.5f, 0.5f, 0};
    map.RoadNetwork = {a, b};

    TMapStaticObject o;
    o.TypeName = NameFieldFromString(u"crate");
    o.Position = {1.5f, 0.5f, 0};
    o.Rotation = 45;
    o.Reserved = 77;  // cleared by the save
    o.Pickup = NameFieldFromString(u"3");
    o.Amount = 12;
    // The save clears this too, as the first test checks.
    o.Reserved2 = 5;
    o.ThirdName = NameFieldFromString(u"x");
    map.StaticObjects = {o};

    map.MapData.CubeZHeight = 1;
    map.MapData.ShadowOffsetX = 0.1f;
    map.MapData.ShadowOffsetY = 0.2f;
    map.MapData.ShadowDepthZ = 0.3f;
    map.MapData.ShadowIntensity = 0.4f;
    // Signed values; the expected MAPD writes them as 16-bit two's complement.
    const int16_t extra[4] = {1, -2, 3, -4};
    std::copy(std::begin(extra), std::end(extra), map.MapData.ExtraViewBlocks);
    map.MapData.SpriteOffsetX = 0.5f;
    map.MapData.SpriteOffsetY = 0.6f;
    for (uint8_t i = 0; i < 8; ++i) map.MapData.Spare[i] = uint8_t(0xF0 + i);

    view.CameraX = 1.5f;
    view.CameraY = -0.5f;
    view.CameraZ = 5;
    view.CameraYaw = 30;
    view.CameraTilt = -60;
    view.CameraDistance = -12;
    // The selection from (0,1,0) to (1,0,0) fills the last six floats of EDIT.
    view.SetSelectionStart(0, 1, 0);
    view.SetSelectionEnd(1, 0, 0);
}

// The file of the tiny map, byte by byte as the format lays it out.
Bytes ExpectedTinyMapFile()
{
    // GRID holds the largest Z, X and Y indices in that order, then six u16 words per cell; the
    // tiny map's are 0, 1 and 1.
    ByteBuilder grid;
    grid.i32(0).i32(1).i32(1);
    const uint16_t cells[4][6] = {{0x4001, 0xA005, 0, 0, 0, 0}, {}, {}, {0xA007, 0, 0x4009, 0, 0, 3}};
    for (const auto& cell : cells)
        for (uint16_t w : cell) grid.u16(w);

    // BLOK holds the template count, then for each template a name, 12 flag bytes and five faces.
    ByteBuilder blok;
    blok.i32(8192);
    // A face is its flag byte, a vertex count and six floats per vertex. An empty face is 5 bytes,
    // so an empty template takes 4 + 12 + 25 = 41.
    auto face = [&](uint8_t flag, const std::vector<TGL_T2F_V3F>& v) {
        blok.u8(flag).i32(int32_t(v.size()));
        for (const TGL_T2F_V3F& p : v) blok.f32(p.s).f32(p.t).f32(p.r).f32(p.x).f32(p.y).f32(p.z);
    };
    for (int i = 0; i < 8192; ++i) {
        if (i == 1) {
            blok.str(u"ramp");
            const uint8_t flags[12] = {0x11, 0x02, 0, 0, 0xAA, 0, 0, 0, 0, 0, 0, 0x80};
            blok.raw(flags, 12);
            face(1, RampLid);
            for (int f = 1; f < 5; ++f) face(0, {});
        } else if (i == 7) {
            blok.str(WallName);
            blok.raw(std::array<uint8_t, 12>{}.data(), 12);
            face(0, {});
            face(0x80, WallWest);
            for (int f = 2; f < 5; ++f) face(0, {});
        } else {
            blok.str(u"").raw(std::array<uint8_t, 12>{}.data(), 12);
            for (int f = 0; f < 5; ++f) face(0, {});
        }
    }

    // ZONE: the zone count, two more i32 values and the setup size 33, then the setup. The name
    // starts at 4 + 4 + 4 + 2 + 33 = 47; after "Docks" (14 bytes), "" (4) and "sea.wav" (18) the
    // area starts at 83.
    ByteBuilder zone;
    zone.i32(1).i32(4).i32(1).u16(33);
    zone.f32(0.5f).f32(0.25f).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).u8(1);
    zone.str(u"Docks").str(u"").str(u"sea.wav");
    // The area's MinZ, MaxZ, two reserved values and vertex count 4, then x and y of each vertex.
    zone.i32(1).i32(2).i32(3).i32(0x7FFFFFFF).i32(4);
    for (const TMapZoneVertex& v : DockArea) zone.f32(v.x).f32(v.y);

    // RNET is the node count, then per node a link count, five links, the data size 24, and 24
    // data bytes: four u8, three floats and eight spare bytes.
    ByteBuilder rnet;
    rnet.i32(2);
    rnet.i32(5).i32(1).i32(-1).i32(-1).i32(-1).i32(-1).i32(24);  // links come out compacted
    rnet.u8(1).u8(1).u8(30).u8(9).f32(0.5f).f32(1.5f).f32(0);
    for (uint8_t i = 1; i <= 8; ++i) rnet.u8(i);
    rnet.i32(5).i32(0).i32(-1).i32(-1).i32(-1).i32(-1).i32(24);
    rnet.u8(0).u8(0).u8(0).u8(0).f32(1.5f).f32(0.5f).f32(0).raw(std::array<uint8_t, 8>{}.data(), 8);

    // SOBJ has no count; objects follow one another to the payload's end. The zeros stand where
    // the reserved values were.
    ByteBuilder sobj;
    sobj.str(u"crate").f32(1.5f).f32(0.5f).f32(0).f32(45).str(u"3").u16(12).i32(0).i32(0).u16(0).str(u"x");

    // DESC writes all 8193 tile entries, a material i32 and a name each.
    ByteBuilder desc;
    for (int i = 0; i <= 8192; ++i) {
        if (i == 0) desc.i32(2).str(u"grass");
        else if (i == 8192) desc.i32(10).str(u"last");
        else desc.i32(0).str(u"");
    }

    // Six camera floats, then the selection start and end.
    ByteBuilder edit;
    edit.f32(1.5f).f32(-0.5f).f32(5).f32(30).f32(-60).f32(-12).f32(0).f32(1).f32(0).f32(1).f32(0).f32(0);

    // MAPD is 44 bytes: five floats, four u16, two floats and eight spare bytes.
    ByteBuilder mapd;
    mapd.f32(1).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).u16(1).u16(uint16_t(-2)).u16(3).u16(uint16_t(-4));
    mapd.f32(0.5f).f32(0.6f);
    for (uint8_t i = 0; i < 8; ++i) mapd.u8(uint8_t(0xF0 + i));

    ByteBuilder anim;
    anim.u16(2).u16(250).u16(2).u16(4).u16(5).u16(100).u16(0);

    ByteBuilder file;
    // The magic and format version 2.
    file.tag("PXBM").u32(2);
    file.chunk("GRID", grid.b).chunk("BLOK", blok.b).chunk("ZONE", zone.b).chunk("RNET", rnet.b);
    file.chunk("SOBJ", sobj.b).chunk("DESC", desc.b).chunk("EDIT", edit.b).chunk("MAPD", mapd.b);
    file.chunk("ANIM", anim.b);
    return file.b;
}

// The map seen as its TMapContent base, so == compares the map content alone.
const TMapContent& Content(const TPlexburyCubeMap& map)
{
    return map;
}

// Compares every byte of the two view states.
bool SameView(const TMapViewState& a, const TMapViewState& b)
{
    return std::memcmp(&a, &b, sizeof(TMapViewState)) == 0;
}

// Answers every box with Ignore (or OK) and keeps its text; onBox runs while the box is up, as the
// handlers of its event loop would.
class RecordingDialogs : public Dialogs {
public:
    std::vector<std::u16string> texts;
    std::vector<DialogKind> kinds;
    std::function<void(const std::u16string&)> onBox;
    // Records the text and kind, runs onBox as if the box were up, then answers Ignore when that
    // button is offered and Ok otherwise.
    DialogButton Message(DialogKind kind, const std::u16string&, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton) override
    {
        texts.push_back(text);
        kinds.push_back(kind);
        if (onBox) onBox(text);
        return std::find(buttons.begin(), buttons.end(), DialogButton::Ignore) != buttons.end() ? DialogButton::Ignore
                                                                                              : DialogButton::Ok;
    }
    // The file pickers always cancel.
    std::optional<std::u16string> OpenFileName(const std::u16string&, const std::u16string&, const std::u16string&) override
    {
        return std::nullopt;
    }
    std::optional<std::u16string> SaveFileName(const std::u16string&, const std::u16string&, const std::u16string&) override
    {
        return std::nullopt;
    }
    std::optional<uint32_t> PickColor(uint32_t) override { return std::nullopt; }
    // True when any box shown so far contains part.
    bool Saw(std::u16string_view part) const
    {
        return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.find(part) != t.npos; });
    }
};

class MapFileTest : public ::testing::Test {
protected:
    // Installs the recorders and keeps the previous ones for TearDown. mkdtemp makes a fresh
    // folder from the XXXXXX pattern.
    void SetUp() override
    {
        previousDialogs_ = SetDialogs(&dialogs);
        previousSink_ = SetDebugLogSink([this](const std::u16string& line) { log.push_back(line); });
        ResetDebugLogHistory();
        char pattern[] = "/tmp/map_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // Restores what SetUp replaced and removes the folder.
        SetDialogs(previousDialogs_);
        SetDebugLogSink(previousSink_);
        std::filesystem::remove_all(dir);
    }

    // The tiny map as saved, and the state it must read back as.
    std::vector<uint8_t> SaveTiny(TPlexburyCubeMap& map, TMapViewState& view)
    {
        BuildTinyMap(map, view);
        // After the save the model is given the LowestLidZ and zone bounds that a load fills in,
        // so it compares equal to the map read back.
        std::vector<uint8_t> bytes = map.SaveToBytes(view);
        for (TBlockGeometryTemplate& t : map.GeometryTemplates) t.LowestLidZ = t.Faces[FaceLid].LowestZ();
        for (TMapZone& z : map.MapZones) UpdateZoneBounds(z);
        return bytes;
    }

    // The tiny map open as "open.cmp", as a failed load must leave it; its saved bytes.
    std::vector<uint8_t> OpenTiny(TPlexburyCubeMap& map, TMapViewState& view)
    {
        const Bytes plain = SaveTiny(map, view);
        // Loads into the same map, so it is open as open.cmp.
        map.LoadFromMemory(plain, u"open.cmp", view);
        return plain;
    }

    void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
    {
        // Writes the bytes unchanged, replacing any file there.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }

    RecordingDialogs dialogs;
    std::vector<std::u16string> log;
    std::filesystem::path dir;

private:
    Dialogs* previousDialogs_ = nullptr;
    DebugLogSink previousSink_;
};

TEST_F(MapFileTest, TinyMapIsWrittenChunkByChunkAsLaidOut)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    const Bytes written = SaveTiny(map, view);
    const Bytes expected = ExpectedTinyMapFile();

    ASSERT_GE(written.size(), 8u);
    // The header: magic and version.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), Bytes(expected.begin(), expected.begin() + 8));
    const auto got = SplitChunks(written);
    const auto want = SplitChunks(expected);
    // Chunks are compared one by one so that a mismatch names its tag.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].tag, want[i].tag);
        EXPECT_EQ(got[i].payload.size(), want[i].payload.size()) << want[i].tag;
        EXPECT_TRUE(got[i].payload == want[i].payload) << "payload of " << want[i].tag << " differs";
    }
    EXPECT_EQ(written.size(), expected.size());

    // The save compacted the road links and cleared the reserved object fields in the model too.
    EXPECT_EQ(map.RoadNetwork[0].Links[0], 1);
    EXPECT_EQ(map.StaticObjects[0].Reserved, 0);
    EXPECT_EQ(map.StaticObjects[0].Reserved2, 0);
}

TEST_F(MapFileTest, TinyMapReadsBackEqualAndSavesAgainByteIdentical)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    const Bytes written = SaveTiny(map, view);

    TPlexburyCubeMap loaded;
    TMapViewState loadedView;
    loaded.LoadFromMemory(written, u"tiny.cmp", loadedView);
    EXPECT_TRUE(Content(loaded) == Content(map));
    EXPECT_TRUE(SameView(loadedView, view));
    EXPECT_EQ(loaded.FileName, u"tiny.cmp");
    EXPECT_TRUE(loaded.Loaded);
    // RampLid's z values are 0.25 and 0.75, so the lowest is 0.25.
    EXPECT_FLOAT_EQ(loaded.GeometryTemplates[1].LowestLidZ, 0.25f);
    EXPECT_FLOAT_EQ(loaded.GeometryTemplates[7].LowestLidZ, 1.0f);  // no lid vertices
    // A load maps every tile index to itself.
    for (int32_t i = 0; i < TileInfoCount; ++i) ASSERT_EQ(loaded.TileRemap[size_t(i)], i);
    // DockArea, spanning 0.05 to 1.95, reads back with these bounds.
    EXPECT_EQ(loaded.MapZones[0].Bounds, makerect(-1, -1, 3, 3));
    EXPECT_EQ(loaded.GeometryTemplates[7].Name, WallName);

    // Saving what was loaded gives the same bytes.
    EXPECT_TRUE(loaded.SaveToBytes(loadedView) == written);
}

TEST_F(MapFileTest, MapWithoutObjectsHasAnEmptyObjectChunk)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    SaveTiny(map, view);
    map.StaticObjects.clear();
    const Bytes bytes = map.SaveToBytes(view);
    const size_t sobj = PayloadAt(bytes, "SOBJ");
    // The payload offset less 4 is the low byte of SOBJ's size, 0, and DESC's frame starts where
    // the payload would.
    EXPECT_EQ(bytes[sobj - 4], 0);
    EXPECT_EQ(std::memcmp(&bytes[sobj], "DESC", 4), 0);

    TPlexburyCubeMap loaded;
    // An object present before the load is gone after it.
    loaded.CreateStaticMapObject(u"old", {}, 0, u"", 0);
    loaded.LoadFromMemory(bytes, u"m.cmp", view);
    EXPECT_TRUE(loaded.StaticObjects.empty());
}

TEST_F(MapFileTest, VersionOneCellsAreConverted)
{
    // Old value v in bits 13-15 of word 0 -> (pedestrians, solidity).
    const struct {
        uint16_t v;
        bool pedestrian;
        int32_t solidity;
    } cases[] = {{0, false, 0}, {1, false, 1}, {2, true, 1}, {5, false, 1}};
    ByteBuilder grid;
    // Z 0, X 3 and Y 0 make a row of four cells, each with low bits 0x0123 and an old value on
    // top.
    grid.i32(0).i32(3).i32(0);
    for (const auto& c : cases) grid.u16(uint16_t(0x0123 | (c.v << 13))).u16(0).u16(0).u16(0).u16(0).u16(0);
    ByteBuilder blok;
    // BLOK with no templates, yet the load gives BlockTemplateCount of them.
    blok.i32(0);

    for (bool versionOne : {true, false}) {
        ByteBuilder file;
        // A version one file has no header; its first chunk starts at byte 0.
        if (!versionOne) file.tag("PXBM").u32(2);
        file.chunk("GRID", grid.b).chunk("BLOK", blok.b);
        TPlexburyCubeMap map;
        TMapViewState view;
        map.LoadFromMemory(file.b, u"old.cmp", view);
        ASSERT_EQ(map.Grid.size(), 4u);
        EXPECT_EQ(map.GeometryTemplates.size(), size_t(BlockTemplateCount));
        for (size_t i = 0; i < 4; ++i) {
            const Tblock& cell = map.Grid[i];
            EXPECT_EQ(cell.ShapeIndex(), 0x0123);
            if (versionOne) {
                EXPECT_EQ(cell.Pedestrian(), cases[i].pedestrian) << "v=" << cases[i].v;
                EXPECT_EQ(cell.Solidity(), cases[i].solidity) << "v=" << cases[i].v;
            } else {
                EXPECT_EQ(cell.Shape >> 13, cases[i].v);  // a version 2 file keeps the bits
            }
        }
    }
}

TEST_F(MapFileTest, UnknownChunkIsSkippedWithItsLogLine)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    const Bytes plain = SaveTiny(map, view);
    ByteBuilder file;
    file.raw(plain.data(), 8);
    for (const Chunk& c : SplitChunks(plain)) {
        // TEST with 10 bytes and the empty NONE go in before EDIT, so a correct view shows reading
        // went on past them.
        if (c.tag == "EDIT") file.chunk("TEST", Bytes(10, 0xEE)).chunk("NONE", {});
        file.chunk(c.tag.c_str(), c.payload);
    }
    TPlexburyCubeMap loaded;
    TMapViewState loadedView;
    loaded.LoadFromMemory(file.b, u"t.cmp", loadedView);
    // The log line names the chunk's tag.
    EXPECT_NE(std::find(log.begin(), log.end(), u"TEST - map chunk was not read"), log.end());
    // An empty chunk leaves nothing unread, so it gets no line.
    EXPECT_EQ(std::find(log.begin(), log.end(), u"NONE - map chunk was not read"), log.end());
    EXPECT_TRUE(Content(loaded) == Content(map));
    EXPECT_TRUE(SameView(loadedView, view));  // EDIT after the unknown chunk was read
    // Unknown chunks bring up no box.
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(MapFileTest, ZoneSetupSizesOtherThan33)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    // The open map's zone 0 supplies the bytes that a short setup does not cover.
    map.LoadFromMemory(SaveTiny(map, view), u"a.cmp", view);
    const auto previous = map.MapZones[0].Setup.Encode();

    std::array<uint8_t, 40> setup;
    // Setup bytes count up from 0x40.
    for (size_t i = 0; i < setup.size(); ++i) setup[i] = uint8_t(0x40 + i);
    ByteBuilder zones;
    zones.i32(3);
    // Three zones with setup sizes 20, 40 and 20, each after two zero i32 values and followed by
    // three empty strings.
    for (uint16_t size : {20, 40, 20}) zones.i32(0).i32(0).u16(size).raw(setup.data(), size).str(u"").str(u"").str(u"");
    const Bytes file = ReplaceChunk(ExpectedTinyMapFile(), "ZONE", zones.b);
    map.LoadFromMemory(file, u"b.cmp", view);

    ASSERT_EQ(map.MapZones.size(), 3u);
    const auto zone0 = map.MapZones[0].Setup.Encode();  // 20 new bytes, the rest of the zone that was there
    EXPECT_TRUE(std::equal(zone0.begin(), zone0.begin() + 20, setup.begin()));
    EXPECT_TRUE(std::equal(zone0.begin() + 20, zone0.end(), previous.begin() + 20));
    const auto zone1 = map.MapZones[1].Setup.Encode();  // 33 bytes used, 7 skipped
    EXPECT_TRUE(std::equal(zone1.begin(), zone1.end(), setup.begin()));
    const auto zone2 = map.MapZones[2].Setup.Encode();  // a new zone: zeros after the 20 bytes
    EXPECT_TRUE(std::equal(zone2.begin(), zone2.begin() + 20, setup.begin()));
    EXPECT_TRUE(std::all_of(zone2.begin() + 20, zone2.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(MapFileTest, RoadNodeDataSize30AndLinkCountIgnored)
{
    ByteBuilder rnet;
    // Count 1, a link count of 2, five links and a data size of 30, of which the node uses 24.
    rnet.i32(1).i32(2).i32(3).i32(-1).i32(4).i32(-1).i32(5).i32(30);
    rnet.u8(1).u8(0).u8(20).u8(7).f32(2).f32(3).f32(4);
    for (uint8_t i = 0; i < 8; ++i) rnet.u8(uint8_t(0xA0 + i));
    // The six bytes past the 24 used, which are skipped.
    rnet.raw(Bytes(6, 0xFF).data(), 6);
    const Bytes file = ReplaceChunk(ExpectedTinyMapFile(), "RNET", rnet.b);

    TPlexburyCubeMap map;
    TMapViewState view;
    map.LoadFromMemory(file, u"r.cmp", view);
    ASSERT_EQ(map.RoadNetwork.size(), 1u);
    const TRoadVertex& node = map.RoadNetwork[0];
    EXPECT_EQ((std::vector<int32_t>(std::begin(node.Links), std::end(node.Links))),
              (std::vector<int32_t>{3, -1, 4, -1, 5}));  // kept as read; compacted only on save
    EXPECT_EQ(node.LightInterval, 20);
    EXPECT_EQ(node.Position, (Vector{2, 3, 4}));
    EXPECT_EQ(node.Spare2[7], 0xA7);
    EXPECT_TRUE(dialogs.texts.empty());  // the chunk was read exactly
}

TEST_F(MapFileTest, IndexValuesAreKeptAsRead)
{
    Bytes file = ExpectedTinyMapFile();
    // RNET payload + 8 is node 0's first link, after the node count and the link count.
    Put32(file, PayloadAt(file, "RNET") + 8, 999);  // first link of node 0
    const size_t anim = PayloadAt(file, "ANIM");
    // ANIM payload + 6 follows the animation count, the first value and the frame count.
    file[anim + 6] = uint8_t(9000 & 0xFF);  // first frame of animation 0
    file[anim + 7] = uint8_t(9000 >> 8);
    // The material of the first DESC entry.
    Put32(file, PayloadAt(file, "DESC"), 77);  // material of tile 0

    TPlexburyCubeMap map;
    TMapViewState view;
    map.LoadFromMemory(file, u"k.cmp", view);
    EXPECT_EQ(map.RoadNetwork[0].Links[0], 999);
    EXPECT_EQ(map.TileAnimations[0].Frames[0], 9000);
    EXPECT_EQ(map.TileInfo[0].Material, 77);
    // The save writes the kept values back, giving the same file.
    EXPECT_TRUE(map.SaveToBytes(view) == file);
}

TEST_F(MapFileTest, ChunkReadShortGetsTheWrongReadBoxAndReadingGoesOn)
{
    // MAPD with 6 bytes beyond the 44 read; its first float, CubeZHeight, is 2.5.
    Bytes mapd(44 + 6, 0);
    PutFloat(mapd, 0, 2.5f);
    const Bytes file = ReplaceChunk(ExpectedTinyMapFile(), "MAPD", mapd);
    TPlexburyCubeMap map;
    TMapViewState view;
    map.LoadFromMemory(file, u"w.cmp", view);
    EXPECT_TRUE(dialogs.Saw(u"MAPD - wrong read"));
    EXPECT_EQ(map.MapData.CubeZHeight, 2.5f);
    EXPECT_EQ(map.TileAnimations.size(), 2u);  // ANIM after it was read
}

TEST_F(MapFileTest, MissingChunksKeepTheOpenMapsTables)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    map.LoadFromMemory(SaveTiny(map, view), u"a.cmp", view);
    const TMapContent before = Content(map);

    ByteBuilder grid;
    // Z 1, X 0, Y 0: two cells of 12 bytes.
    grid.i32(1).i32(0).i32(0).raw(Bytes(24, 0).data(), 24);
    ByteBuilder desc;
    // DESC with only its first entry.
    desc.i32(4).str(u"first only");
    ByteBuilder file;
    file.tag("PXBM").u32(2).chunk("GRID", grid.b).chunk("DESC", desc.b);
    map.LoadFromMemory(file.b, u"b.cmp", view);

    // MapMaxZ comes from the new GRID.
    EXPECT_EQ(map.MapMaxZ, 1);
    EXPECT_EQ(map.Grid.size(), 2u);
    EXPECT_TRUE(map.GeometryTemplates == before.GeometryTemplates);
    EXPECT_TRUE(map.MapZones == before.MapZones);
    EXPECT_TRUE(map.StaticObjects == before.StaticObjects);
    EXPECT_EQ(map.TileInfo[0], (TTileInfo{4, u"first only"}));
    EXPECT_EQ(map.TileInfo[8192], before.TileInfo[8192]);  // a short DESC keeps the later entries
    EXPECT_EQ(map.FileName, u"b.cmp");
}

TEST_F(MapFileTest, FirstMapWithoutTemplatesOrCellsIsRefused)
{
    ByteBuilder grid;
    // A single cell.
    grid.i32(0).i32(0).i32(0).raw(Bytes(12, 0).data(), 12);
    ByteBuilder blok;
    blok.i32(0);
    // A first map with cells but no BLOK, or with templates but no GRID.
    for (const Bytes& file : {ByteBuilder().tag("PXBM").u32(2).chunk("GRID", grid.b).b,
                              ByteBuilder().tag("PXBM").u32(2).chunk("BLOK", blok.b).b}) {
        TPlexburyCubeMap map;
        TMapViewState view;
        EXPECT_THROW(map.LoadFromMemory(file, u"x.cmp", view), FileFormatError);
        EXPECT_FALSE(map.Loaded);
        EXPECT_TRUE(map.Grid.empty());
        EXPECT_TRUE(map.GeometryTemplates.empty());
        EXPECT_TRUE(map.FileName.empty());
    }
}

// Every damaged file is refused with the open map, its file name and the view as they were.
TEST_F(MapFileTest, DamagedMapsAreRefusedAndChangeNothing)
{
    const Bytes good = ExpectedTinyMapFile();
    // GRID's payload holds MapMaxZ, MapMaxX and MapMaxY at 0, 4 and 8; grid - 4 is its chunk size,
    // and 48 = 12 + 3 x 12 covers three of four cells. In RNET, +28 is node 0's data size. In
    // EDIT, +24 is the first selection value and +40 the fifth. In ANIM, +4 is animation 0's frame
    // count. In a zone area, +12 is the second reserved value and +20 the first vertex.
    const size_t grid = PayloadAt(good, "GRID"), blok = PayloadAt(good, "BLOK"), zone = PayloadAt(good, "ZONE"),
                 rnet = PayloadAt(good, "RNET"), edit = PayloadAt(good, "EDIT"), anim = PayloadAt(good, "ANIM");
    // Offsets in the tiny map's payloads: template 1 starts after template 0 (41 bytes); its face 0
    // vertex count follows the name "ramp", the flags and the face flag. Zone 0: name at 47, area at 83.
    const size_t rampVertexCount = blok + 4 + 41 + 12 + 12 + 1;
    // Zone offsets traced in ExpectedTinyMapFile: name at 47, area at 83.
    const size_t zoneName = zone + 47, zoneArea = zone + 83;

    struct Case {
        std::string name;
        std::function<void(Bytes&)> damage;
        std::string message;
    };
    // Each damage and text that its refusal's message must contain.
    std::vector<Case> cases = {
        {"empty file", [](Bytes& b) { b.clear(); }, "empty"},
        {"header only", [](Bytes& b) { b.resize(8); }, "no map chunk"},
        // Some other file altogether: neither the magic nor a known chunk at the start.
        {"a PNG", [](Bytes& b) { b = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}; }, "bad.cmp is not a map file"},
        {"text", [](Bytes& b) { b = {'h', 'e', 'l', 'l', 'o', ' ', 'm', 'a', 'p', 10}; }, "bad.cmp is not a map file"},
        {"three bytes", [](Bytes& b) { b = {'G', 'R', 'I'}; }, "bad.cmp is not a map file"},
        {"trailing bytes", [](Bytes& b) { b.insert(b.end(), 5, 0); }, "5 bytes after the last chunk"},
        {"negative size", [&](Bytes& b) { Put32(b, grid + 4, uint32_t(-1)); }, "negative map size"},
        {"ten levels", [&](Bytes& b) { Put32(b, grid, 9); }, "more than 9 levels"},
        {"huge size", [&](Bytes& b) { Put32(b, grid + 4, 0x7FFFFFFF), Put32(b, grid + 8, 0x7FFFFFFF); },
         "16777216 cells"},
        {"grid under-declared", [&](Bytes& b) { Put32(b, grid - 4, 12 + 3 * 12); }, "chunk GRID"},
        {"template count 8193", [&](Bytes& b) { Put32(b, blok, 8193); }, "above 8192"},
        {"template count -1", [&](Bytes& b) { Put32(b, blok, uint32_t(-1)); }, "negative"},
        {"vertex count -1", [&](Bytes& b) { Put32(b, rampVertexCount, uint32_t(-1)); }, "chunk BLOK"},
        {"vertex count huge", [&](Bytes& b) { Put32(b, rampVertexCount, 0x7FFFFFFF); }, "does not fit"},
        {"zone count huge", [&](Bytes& b) { Put32(b, zone, 0x7FFFFFFF); }, "chunk ZONE"},
        {"zone count -1", [&](Bytes& b) { Put32(b, zone, uint32_t(-1)); }, "negative"},
        {"string length huge", [&](Bytes& b) { Put32(b, zoneName, 0x7FFFFFFF); }, "zone name length"},
        {"string length -1", [&](Bytes& b) { Put32(b, zoneName, uint32_t(-1)); }, "negative"},
        {"area MinZ 70000", [&](Bytes& b) { Put32(b, zoneArea, 70000); }, "outside 0..65535"},
        {"area value -1", [&](Bytes& b) { Put32(b, zoneArea + 12, uint32_t(-1)); }, "outside 0..2147483647"},
        {"zone vertex NaN", [&](Bytes& b) { PutFloat(b, zoneArea + 20, std::nanf("")); }, "zone vertex"},
        {"node count huge", [&](Bytes& b) { Put32(b, rnet, 0x7FFFFFFF); }, "chunk RNET"},
        {"node data size -1", [&](Bytes& b) { Put32(b, rnet + 28, uint32_t(-1)); }, "negative"},
        {"animation count 65535", [&](Bytes& b) { b[anim] = b[anim + 1] = 0xFF; }, "chunk ANIM"},
        {"frame count 65535", [&](Bytes& b) { b[anim + 4] = b[anim + 5] = 0xFF; }, "frame count"},
        {"selection NaN", [&](Bytes& b) { PutFloat(b, edit + 24, std::nanf("")); }, "selection value"},
        {"selection 1e10", [&](Bytes& b) { PutFloat(b, edit + 40, 1e10f); }, "selection value"},
        {"chunk beyond the file", [&](Bytes& b) { Put32(b, edit - 4, 0xFFFFFFFF); }, "declares 4294967295 bytes"},
        {"short MAPD", [](Bytes& b) { b = ReplaceChunk(b, "MAPD", Bytes(20, 0)); }, "MapData needs 44 bytes"},
        {"object cut short", [](Bytes& b) {
             // SOBJ's payload runs from its offset to DESC's frame, 8 bytes before DESC's payload;
             // dropping the last byte cuts the one object short.
             Bytes sobj(b.begin() + long(PayloadAt(b, "SOBJ")), b.begin() + long(PayloadAt(b, "DESC")) - 8);
             sobj.pop_back();
             b = ReplaceChunk(b, "SOBJ", sobj);
         }, "chunk SOBJ"},
    };
    // A file cut inside every chunk frame and inside every payload.
    for (const Chunk& c : SplitChunks(good)) {
        // frame + 4 cuts inside the size field, the other cut inside the payload. The empty
        // message matches any text, so these cases check only the refusal and the unchanged map.
        for (size_t cut : {c.frame + 4, c.frame + 8 + c.payload.size() / 2})
            cases.push_back({"cut in " + c.tag + " at " + std::to_string(cut), [cut](Bytes& b) { b.resize(cut); }, ""});
    }

    TPlexburyCubeMap map;
    TMapViewState view;
    {
        TPlexburyCubeMap source;
        TMapViewState sourceView;
        BuildTinyMap(source, sourceView);
        // The open map's zone name differs from good's, so the open map is not what good holds.
        source.MapZones[0].Name = u"open";
        map.LoadFromMemory(source.SaveToBytes(sourceView), u"open.cmp", view);
    }
    const TMapContent before = Content(map);
    const TMapViewState viewBefore = view;

    for (const Case& c : cases) {
        Bytes bad = good;
        c.damage(bad);
        try {
            map.LoadFromMemory(bad, u"bad.cmp", view);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const FileFormatError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("bad.cmp"), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
        }
        EXPECT_TRUE(Content(map) == before) << c.name;
        EXPECT_TRUE(SameView(view, viewBefore)) << c.name;
        EXPECT_EQ(map.FileName, u"open.cmp") << c.name;
        EXPECT_TRUE(map.Loaded);
    }
}

// The map's texture pack as a test sees it.
class FakePack : public TMapTexturePack {
public:
    // The test's own list, to which Load and Free append in order.
    std::vector<std::string>* calls;
    bool loaded = false;
    explicit FakePack(std::vector<std::string>* c) : calls(c) {}
    // Reports whether a pack is loaded.
    bool HasTextures() const override { return loaded; }
    void Free() override
    {
        calls->push_back("free");
        loaded = false;
    }
    void Load(const std::filesystem::path& pack) override
    {
        // Records only the pack's file name.
        calls->push_back("load " + pack.filename().string());
        loaded = true;
    }
};

TEST_F(MapFileTest, FilesOnDiskZlibContainerTexturePackAndFailedOpen)
{
    TPlexburyCubeMap source;
    TMapViewState sourceView;
    const Bytes plain = SaveTiny(source, sourceView);
    WriteFile(dir / "city.cmp", plain);
    // A pack beside city.cmp; the fake never reads it.
    WriteFile(dir / "city.gl2d", Bytes(16, 0));
    // The same map inside a ZLIB container at level 9.
    WriteFile(dir / "packed.cmp", MakeZlibContainer(plain, 9));

    std::vector<std::string> calls;
    TPlexburyCubeMap map;
    // The map owns the fake; calls stays with the test.
    map.MapTextures = std::make_unique<FakePack>(&calls);
    TMapViewState view;
    map.LoadFromFile((dir / "city.cmp").u16string(), view);
    EXPECT_TRUE(Content(map) == Content(source));
    // The first load finds no pack loaded, so nothing is freed.
    EXPECT_EQ(calls, (std::vector<std::string>{"load city.gl2d"}));
    map.LoadFromFile((dir / "city.cmp").u16string(), view);
    // The second load frees the pack before loading it again.
    EXPECT_EQ(calls, (std::vector<std::string>{"load city.gl2d", "free", "load city.gl2d"}));

    // The ZLIB container loads the same map; its pack is missing, so the previous one stays.
    calls.clear();
    map.LoadFromFile((dir / "packed.cmp").u16string(), view);
    EXPECT_TRUE(Content(map) == Content(source));
    EXPECT_TRUE(SameView(view, sourceView));
    EXPECT_EQ(map.FileName, (dir / "packed.cmp").u16string());
    EXPECT_TRUE(calls.empty());
    // The box names the pack looked for in full, under the usual words, as a warning.
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0], u"gl2d missing !!\n" + (dir / "packed.gl2d").u16string());
    EXPECT_EQ(dialogs.kinds[0], DialogKind::Warning);
    EXPECT_TRUE(map.MapTextures->HasTextures());

    // Reloading the pack alone reads no map.
    map.FileName = (dir / "city.cmp").u16string();
    map.Grid[0].Shape = 42;
    // The pack is found from FileName: city.gl2d is freed and loaded again, and the changed cell
    // stays.
    map.ReloadTexturePack();
    EXPECT_EQ(calls, (std::vector<std::string>{"free", "load city.gl2d"}));
    EXPECT_EQ(map.Grid[0].Shape, 42);

    // A file that cannot be read leaves the map and its name alone.
    const TMapContent before = Content(map);
    EXPECT_THROW(map.LoadFromFile((dir / "none.cmp").u16string(), view), FileIOError);
    // The first 1000 bytes of the plain file, cut inside a chunk.
    WriteFile(dir / "broken.cmp", Bytes(plain.begin(), plain.begin() + 1000));
    EXPECT_THROW(map.LoadFromFile((dir / "broken.cmp").u16string(), view), FileFormatError);
    Bytes badContainer = MakeZlibContainer(plain, 9);
    // One byte flipped in the middle of the compressed stream.
    badContainer[badContainer.size() / 2] ^= 0xFF;
    WriteFile(dir / "badzip.cmp", badContainer);
    EXPECT_THROW(map.LoadFromFile((dir / "badzip.cmp").u16string(), view), FileFormatError);
    EXPECT_TRUE(Content(map) == before);
    EXPECT_EQ(map.FileName, (dir / "city.cmp").u16string());
}

// A map opened from a box that a load shows (a recent file, a drop or a timer in the box's event loop)
// leaves the bytes of that load alone: the load goes on and commits after it, or, when the box is the
// missing pack's, after its own commit.
TEST_F(MapFileTest, AMapOpenedFromABoxOfAnotherLoadLeavesThatLoadsBytesAlone)
{
    // MAPD read short: "wrong read"; no pack beside it: "gl2d missing !!".
    Bytes mapd(44 + 6, 0);
    PutFloat(mapd, 0, 2.5f);
    const Bytes damaged = ReplaceChunk(ExpectedTinyMapFile(), "MAPD", mapd);
    // A map larger than the damaged one, so that bytes shared between loads would be replaced.
    ByteBuilder grid;
    // Z 7, X 127, Y 127: 128 x 128 x 8 cells of six words, counting up in steps of 7.
    grid.i32(7).i32(127).i32(127);
    for (uint32_t i = 0; i < 128 * 128 * 8 * 6; ++i) grid.u16(uint16_t(i * 7));
    const Bytes other = ReplaceChunk(ExpectedTinyMapFile(), "GRID", grid.b);
    const std::filesystem::path damagedFile = dir / "damaged.cmp", otherFile = dir / "other.cmp";
    WriteFile(damagedFile, damaged);
    WriteFile(otherFile, other);
    // other.cmp has a pack beside it; damaged.cmp has none.
    WriteFile(dir / "other.gl2d", Bytes(16, 0));

    const struct {
        std::u16string box;
        const Bytes& result;
        std::filesystem::path resultFile;
    } cases[] = {{u"MAPD - wrong read", damaged, damagedFile}, {u"gl2d missing !!", other, otherFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(UTF16ToUTF8(c.box));
        std::vector<std::string> calls;
        TPlexburyCubeMap map;
        map.MapTextures = std::make_unique<FakePack>(&calls);
        TMapViewState view;
        int opened = 0;
        dialogs.onBox = [&](const std::u16string& text) {
            // Only the first matching box opens other.cmp; boxes the nested load shows return at
            // once.
            if (text.find(c.box) == std::u16string::npos || opened++ > 0) return;
            TMapViewState otherView;
            map.LoadFromFile(otherFile.u16string(), otherView);
            // Inside the box the nested load is already complete.
            EXPECT_EQ(map.Grid.size(), size_t(128 * 128 * 8));
        };
        map.LoadFromFile(damagedFile.u16string(), view);
        dialogs.onBox = nullptr;
        EXPECT_EQ(opened, 1);

        TPlexburyCubeMap expected;
        TMapViewState expectedView;
        // The expected map is the result file loaded alone.
        expected.LoadFromMemory(c.result, c.resultFile.u16string(), expectedView);
        EXPECT_TRUE(Content(map) == Content(expected));
        EXPECT_EQ(map.FileName, c.resultFile.u16string());
    }
}

// Whatever the layout, a file on disk, plain or packed, gives the map, the view, the message of a refusal
// and the boxes of the same bytes loaded from memory.
TEST_F(MapFileTest, FileOnDiskLoadsAsItsBytesInMemory)
{
    const Bytes good = ExpectedTinyMapFile();
    const auto chunks = SplitChunks(good);
    // Rebuilds good from its header and the chunks each chooses to write.
    const auto rebuild = [&](const std::function<void(ByteBuilder&, const Chunk&)>& each) {
        ByteBuilder out;
        out.raw(good.data(), 8);
        for (const Chunk& c : chunks) each(out, c);
        return out.b;
    };
    const size_t grid = PayloadAt(good, "GRID");
    // A 2 x 3 x 2 grid (12 cells) whose words count up.
    ByteBuilder other;
    other.i32(1).i32(1).i32(2);
    for (uint16_t w = 0; w < 12 * 6; ++w) other.u16(w);
    // Filler chunks that put the GRID frame beyond the first read, or its cells across the end of it.
    const auto filled = [&](size_t fill) {
        return rebuild([&](ByteBuilder& out, const Chunk& c) {
            // FILL is an unknown chunk and is skipped; the GRID after it holds the 12-cell grid.
            if (c.tag == "GRID") out.chunk("FILL", Bytes(fill, 0xEE)).chunk("GRID", other.b);
            else out.chunk(c.tag.c_str(), c.payload);
        });
    };
    // 64 KiB.
    const size_t head = 64 * 1024;

    const std::pair<std::string, Bytes> cases[] = {
        {"as written", good},
        {"GRID last", rebuild([&](ByteBuilder& out, const Chunk& c) {
             if (c.tag != "GRID") out.chunk(c.tag.c_str(), c.payload);
             // GRID moved to after ANIM.
             if (c.tag == "ANIM") out.chunk("GRID", chunks[0].payload);
         })},
        {"two GRID chunks", rebuild([&](ByteBuilder& out, const Chunk& c) {
             out.chunk(c.tag.c_str(), c.payload);
             // A second GRID, holding the other grid, follows BLOK.
             if (c.tag == "BLOK") out.chunk("GRID", other.b);
         })},
        {"two GRID chunks of one size", rebuild([&](ByteBuilder& out, const Chunk& c) {
             out.chunk(c.tag.c_str(), c.payload);
             if (c.tag != "BLOK") return;
             Bytes later = chunks[0].payload;
             // Same header and size, different cell bytes from offset 12 on.
             for (size_t i = 12; i < later.size(); ++i) later[i] = uint8_t(i * 13);
             out.chunk("GRID", later);
         })},
        {"no GRID chunk", rebuild([&](ByteBuilder& out, const Chunk& c) {
             if (c.tag != "GRID") out.chunk(c.tag.c_str(), c.payload);
         })},
        {"GRID with bytes after its cells", rebuild([&](ByteBuilder& out, const Chunk& c) {
             Bytes p = c.payload;
             // Six bytes after the cells inside GRID.
             if (c.tag == "GRID") p.insert(p.end(), 6, 0x55);
             out.chunk(c.tag.c_str(), p);
         })},
        {"version 1", [&] {
             // Without the header, cell 0's first word is at 20: the GRID frame's 8 bytes plus its
             // 12-byte header.
             Bytes b(good.begin() + 8, good.end());
             Put32(b, 20, 0xA001);  // the old value 5 in cell 0: solid
             return b;
         }()},
        {"GRID cut short by the end", Bytes(good.begin(), good.begin() + long(grid) + 12 + 30)},
        {"GRID states more cells than it holds", [&] {
             Bytes b = good;
             // MapMaxX 2 states 3 x 2 x 1 = 6 cells, two more than GRID holds.
             Put32(b, grid + 4, 2);
             return b;
         }()},
        {"BLOK damaged after the cells", [&] {
             Bytes b = good;
             // Template count 9000, above 8192.
             Put32(b, PayloadAt(b, "BLOK"), 9000);
             return b;
         }()},
        {"GRID frame beyond the first read", filled(head)},
        {"cells across the end of the first read", filled(head - 8 - 20 - 8 - 20 - 40)},
        {"GRID beyond the first read and cut short", [&] {
             Bytes b = filled(head);
             // Cut 100 bytes past the mark, inside GRID.
             return Bytes(b.begin(), b.begin() + long(head) + 100);
         }()},
    };
    for (const auto& [name, bytes] : cases)
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(name + (packed ? ", in a ZLIB container" : ""));
        const std::filesystem::path path = dir / "m.cmp";
        WriteFile(path, packed ? MakeZlibContainer(bytes, 9) : bytes);
        const auto load = [&](bool fromFile, TPlexburyCubeMap& map, TMapViewState& view) {
            TPlexburyCubeMap source;
            // Used only to set view to the tiny map's view.
            SaveTiny(source, view);
            map.LoadFromMemory(ExpectedTinyMapFile(), u"open.cmp", view);
            map.Grid[1].Shape = 77;  // kept where the file has no cells
            // Only this load's boxes are compared.
            dialogs.texts.clear();
            try {
                if (fromFile) map.LoadFromFile(path.u16string(), view);
                else map.LoadFromMemory(bytes, path.u16string(), view);
            } catch (const FileFormatError& e) {
                return std::string(e.what());
            }
            return std::string("loaded");
        };
        TPlexburyCubeMap fromFile, fromMemory;
        TMapViewState fileView, memoryView;
        const std::string fileResult = load(true, fromFile, fileView);
        const auto fileBoxes = dialogs.texts;
        EXPECT_EQ(fileResult, load(false, fromMemory, memoryView));
        EXPECT_EQ(fileBoxes, dialogs.texts);
        EXPECT_TRUE(Content(fromFile) == Content(fromMemory));
        EXPECT_EQ(fromFile.FileName, fromMemory.FileName);
        EXPECT_TRUE(SameView(fileView, memoryView));
    }
}

// A container that does not inflate as it states is refused with the container's own message, whatever
// the first GRID chunk's cells and the inflated bytes before them looked like; the open map stays.
TEST_F(MapFileTest, PackedFileThatDoesNotInflateAsItStatesIsRefused)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    const Bytes plain = OpenTiny(map, view);
    const TMapContent before = Content(map);
    const Bytes good = MakeZlibContainer(plain, 9);
    const auto stating = [&](int32_t size) {
        Bytes b = good;
        // Offset 4 of the container holds the size the inflated data is stated to have.
        Put32(b, 4, uint32_t(size));
        return b;
    };
    const size_t size = plain.size();
    const std::pair<std::string, Bytes> cases[] = {
        {"cut short", Bytes(good.begin(), good.end() - 20)},
        {"holds more than it states", stating(int32_t(size) - 1)},
        {"holds less than it states", stating(int32_t(size) + 1)},
        {"states nothing", stating(0)},
        {"damaged in the cells", [&] {
             Bytes b = good;
             b[b.size() / 2] ^= 0x5A;
             return b;
         }()},
        {"a bad checksum", [&] {
             Bytes b = good;
             b.back() ^= 0x01;
             return b;
         }()},
    };
    const std::filesystem::path path = dir / "bad.cmp";
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteFile(path, bytes);
        std::string expected = "loaded";
        try {
            // The container's own message, from reading the bytes without the map; the load must
            // refuse with exactly that.
            ReadZlibContainer(bytes, path.string(), MapFileCap);
        } catch (const FileFormatError& e) {
            expected = e.what();
        }
        std::string got = "loaded";
        try {
            map.LoadFromFile(path.u16string(), view);
        } catch (const FileFormatError& e) {
            got = e.what();
        }
        EXPECT_NE(got, "loaded");
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(Content(map) == before);
    }
}

// A few kilobytes that state 16384 x 10000 cells in 9 levels, 2 MB that state and inflate to 2^31 - 1
// bytes, 220 KB that state 200 MiB and a GRID of 2^24 cells, a named pipe and an endless device: each
// refused, naming the file, with the open map as it was and nothing large allocated.
TEST_F(MapFileTest, HostileFilesAreRefusedBeforeAnythingLargeIsAllocated)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    const Bytes plain = OpenTiny(map, view);
    const TMapContent before = Content(map);

    Bytes huge = plain;
    const size_t grid = PayloadAt(huge, "GRID");
    // Z 8, X 16383, Y 9999: 16384 x 10000 x 9 cells, above 16777216.
    Put32(huge, grid, 8);
    Put32(huge, grid + 4, 16383);
    Put32(huge, grid + 8, 9999);
    huge.insert(huge.end(), 4096, 0);  // an unknown tail: the GRID header is refused before it matters
    WriteFile(dir / "huge.cmp", MakeZlibContainer(huge, 9));
    WriteFile(dir / "zeros.cmp", ZerosContainer(0x7FFFFFFF));
    ByteBuilder noiseHead;
    // GRID header Z 7, X 2047, Y 1023: 2048 x 1024 x 8 = 16777216 cells, with a chunk size of 12
    // plus that many cells.
    noiseHead.tag("PXBM").u32(2).tag("GRID").u32(uint32_t(12 + MaxMapCells * sizeof(Tblock))).i32(7).i32(2047).i32(1023);
    WriteFile(dir / "noise.cmp", NoisyContainer(noiseHead.b, 200 << 20, 220000));
    // A named pipe with no writer, expected to be refused as not a regular file.
    ASSERT_EQ(::mkfifo((dir / "pipe.cmp").c_str(), 0600), 0);

    const std::pair<std::filesystem::path, std::string> cases[] = {
        // The chunk where its frame starts; the counts and the stated maxima, not one for the other.
        {dir / "huge.cmp", "chunk GRID at byte 8: map of 16384 x 10000 cells in 9 levels (MapMaxX 16383, MapMaxY "
                           "9999, MapMaxZ 8) is more than 16777216 cells"},
        {dir / "zeros.cmp", "zeros.cmp: the compressed data states 2147483647 bytes, more than the " +
                                std::to_string(MaxMapFileBytes) + " a map may hold"},
        {dir / "noise.cmp", "noise.cmp\", ZLIB container: the zlib stream holds 220028 bytes, the header states " +
                                std::to_string(200 << 20)},
        {dir / "pipe.cmp", "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& [file, says] : cases) {
        SCOPED_TRACE(file);
        AllocMeter::Reset();
        try {
            map.LoadFromFile(file.u16string(), view);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            // Each message names the file.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
        // Neither one block nor the total in use may reach 64 MiB during the load.
        EXPECT_LT(AllocMeter::LargestBlock(), size_t{64} << 20);
        EXPECT_LT(AllocMeter::PeakBytes(), size_t{64} << 20);
        EXPECT_TRUE(Content(map) == before);
        EXPECT_EQ(map.FileName, u"open.cmp");
    }
}

TEST_F(MapFileTest, SaveRefusesAnimationTablesTheFormatCannotHold)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    const Bytes plain = SaveTiny(map, view);
    const auto path = dir / "keep.cmp";
    map.SaveToFile(path.u16string(), view);

    // 65536 frames, one more than ANIM's u16 frame count can state.
    map.TileAnimations[1].Frames.assign(65536, 1);
    EXPECT_THROW(map.SaveToFile(path.u16string(), view), FileFormatError);
    // 65536 animations, one more than ANIM's u16 count can state.
    map.TileAnimations.assign(65536, Tanimation{});
    EXPECT_THROW(map.SaveToFile(path.u16string(), view), FileFormatError);

    // Reads the file back to show that the refused saves left it alone.
    std::ifstream in(path, std::ios::binary);
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(onDisk == plain);  // the old file is intact
}

TEST(MapFileNames, SliceCacheFileNameAndTexturePackName)
{
    TPlexburyCubeMap map;
    // The first two arguments are divided by 64 (130 gives 2, 70 gives 1). The third picks floor
    // for 0, water for 1 and wall for 2, and 3 throws RangeError. The last is the slice number.
    EXPECT_EQ(map.SliceCacheFileName(130, 70, 1, 2), u"(d64_2_1_64_64_Slice_2)_water.ngd");
    EXPECT_EQ(map.SliceCacheFileName(0, 255, 0, 7), u"(d64_0_3_64_64_Slice_7)_floor.ngd");
    EXPECT_EQ(map.SliceCacheFileName(63, 64, 2, 0), u"(d64_0_1_64_64_Slice_0)_wall.ngd");
    EXPECT_THROW(map.SliceCacheFileName(0, 0, 3, 0), RangeError);
    // The pack name swaps the extension for gl2d, or adds it when there is none; a dot in a folder
    // name is not taken for an extension.
    EXPECT_EQ(MapTexturePackName("/maps/city.cmp"), std::filesystem::path("/maps/city.gl2d"));
    EXPECT_EQ(MapTexturePackName("/maps.v2/city"), std::filesystem::path("/maps.v2/city.gl2d"));
}

// Every file Blockwright reads whole is read within the cap of its kind, also one that never ends.
TEST(MapFileCaps, EveryFileReadWholeStopsAtTheCapOfItsKind)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    // Each entry gives an extension, the cap for that kind of file and a reader that returns how
    // the file was refused.
    ExpectEachReaderStopsAtItsCap({
        {".cmp", MapFileCap,
         [&](const std::filesystem::path& f) { return RefusalOf([&] { map.LoadFromFile(f.u16string(), view); }); }},
        {".textmap", TextMapFileCap,
         [&](const std::filesystem::path& f) { return RefusalOf([&] { ReadTextMapFile(f, map); }); }},
        {".obj", ObjFileCap, [](const std::filesystem::path& f) { return RefusalOf([&] { ReadObjTemplateFile(f); }); }},
    });
}

}  // namespace
