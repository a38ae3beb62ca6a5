// Writes a few small well-formed maps into the folder given as the argument: the map fuzzer's starting
// corpus. They are assembled by hand, not by the writer, so they stay small (the writer always stores
// all 8192 templates and every tile description) and cover what it never writes: version 1, an unknown
// chunk, short zone setups and long road node data. One is wrapped in a ZLIB container.
#include "Game_Map.h"
#include "sys_file.h"
#include "sys_zlib.h"

#include <filesystem>
#include <functional>
#include <string>

namespace {

void Chunk(Tfile& f, const char* tag, const std::function<void(Tfile&)>& body)
{
    Tfile payload;
    body(payload);
    f.Write(tag, 4);
    f.WriteUInt32(uint32_t(payload.Size()));
    f.Write(payload.Memory(), payload.Size());
}

void Header(Tfile& f)
{
    f.Write("PXBM", 4);
    f.WriteUInt32(2);
}

// maxX x maxY x 1 level; the cells' words count up so every bit position is seen somewhere.
void Grid(Tfile& f, int32_t maxX, int32_t maxY)
{
    Chunk(f, "GRID", [&](Tfile& p) {
        p.WriteInt32(0);
        p.WriteInt32(maxX);
        p.WriteInt32(maxY);
        const int32_t cells = (maxX + 1) * (maxY + 1);
        for (int32_t i = 0; i < cells * 6; ++i) p.WriteUInt16(uint16_t(i * 0x1357));
    });
}

void Vertex(Tfile& p, float s, float t, float x, float y, float z)
{
    for (float v : {s, t, 0.0f, x, y, z}) p.WriteFloat32(v);
}

// Template 0 empty, template 1 a ramp with one quad on its lid.
void Templates(Tfile& f)
{
    Chunk(f, "BLOK", [](Tfile& p) {
        p.WriteInt32(2);
        p.WriteUTF16String(u"");
        for (int i = 0; i < 12; ++i) p.WriteUInt8(0);
        for (int face = 0; face < 5; ++face) {
            p.WriteUInt8(0);
            p.WriteInt32(0);
        }
        p.WriteUTF16String(u"ramp");
        for (int i = 0; i < 12; ++i) p.WriteUInt8(uint8_t(i == 0 ? 0x1F : 0));
        p.WriteUInt8(1);
        p.WriteInt32(4);
        Vertex(p, 0, 0, 0, 0, 0.25f);
        Vertex(p, 1, 0, 1, 0, 0.25f);
        Vertex(p, 1, 1, 1, 1, 0.75f);
        Vertex(p, 0, 1, 0, 1, 0.75f);
        for (int face = 1; face < 5; ++face) {
            p.WriteUInt8(0);
            p.WriteInt32(0);
        }
    });
}

void Zones(Tfile& f, uint16_t setupSize)
{
    Chunk(f, "ZONE", [&](Tfile& p) {
        p.WriteInt32(1);
        p.WriteInt32(ZT_AudioZone);
        p.WriteInt32(1);  // areas
        p.WriteUInt16(setupSize);
        for (uint16_t i = 0; i < setupSize; ++i) p.WriteUInt8(uint8_t(i < 32 ? 0 : 1));
        p.WriteUTF16String(u"Docks");
        p.WriteUTF16String(u"");
        p.WriteUTF16String(u"sea.wav");
        p.WriteInt32(1);  // MinZ
        p.WriteInt32(2);  // MaxZ
        p.WriteInt32(0);
        p.WriteInt32(0);
        p.WriteInt32(4);
        for (float v : {0.05f, 0.05f, 1.95f, 0.05f, 1.95f, 1.95f, 0.05f, 1.95f}) p.WriteFloat32(v);
    });
}

void Roads(Tfile& f, int32_t dataSize)
{
    Chunk(f, "RNET", [&](Tfile& p) {
        p.WriteInt32(2);
        for (int32_t node = 0; node < 2; ++node) {
            p.WriteInt32(5);
            for (int32_t link = 0; link < 5; ++link) p.WriteInt32(link == 1 ? 1 - node : -1);
            p.WriteInt32(dataSize);
            for (int32_t i = 0; i < dataSize; ++i) p.WriteUInt8(uint8_t(i < 4 ? 1 : 0));
        }
    });
}

void Rest(Tfile& f)
{
    Chunk(f, "SOBJ", [](Tfile& p) {
        p.WriteUTF16String(u"crate");
        for (float v : {1.5f, 0.5f, 0.0f, 45.0f}) p.WriteFloat32(v);
        p.WriteUTF16String(u"3");
        p.WriteUInt16(12);
        p.WriteInt32(0);
        p.WriteInt32(0);
        p.WriteUInt16(0);
        p.WriteUTF16String(u"");
    });
    Chunk(f, "DESC", [](Tfile& p) {
        p.WriteInt32(2);
        p.WriteUTF16String(u"grass");
        p.WriteInt32(10);
        p.WriteUTF16String(u"water");
    });
    Chunk(f, "EDIT", [](Tfile& p) {
        for (float v : {1.5f, -0.5f, 5.0f, 30.0f, -60.0f, -10.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f})
            p.WriteFloat32(v);
    });
    Chunk(f, "MAPD", [](Tfile& p) {
        for (int i = 0; i < 11; ++i) p.WriteFloat32(0.5f);
    });
    Chunk(f, "ANIM", [](Tfile& p) {
        p.WriteUInt16(2);
        p.WriteUInt16(250);
        p.WriteUInt16(2);
        p.WriteUInt16(4);
        p.WriteUInt16(5);
        p.WriteUInt16(100);
        p.WriteUInt16(0);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    Tfile smallest;  // one cell, no templates
    Header(smallest);
    Grid(smallest, 0, 0);
    Chunk(smallest, "BLOK", [](Tfile& p) { p.WriteInt32(0); });

    Tfile tiny;  // every chunk
    Header(tiny);
    Grid(tiny, 1, 1);
    Templates(tiny);
    Zones(tiny, TMapZoneSetupData::ByteSize);
    Roads(tiny, 24);
    Rest(tiny);

    Tfile old;  // version 1 (no header), an unknown chunk, a short zone setup and long road node data
    Grid(old, 2, 1);
    Chunk(old, "XTRA", [](Tfile& p) { p.WriteInt32(7); });
    Templates(old);
    Zones(old, 20);
    Roads(old, 30);

    smallest.SaveToFile(folder / "smallest.cmp");
    tiny.SaveToFile(folder / "tiny.cmp");
    old.SaveToFile(folder / "old.cmp");
    SaveBytesToFile(folder / "tiny-zlib.cmp", MakeZlibContainer(tiny.Bytes()));
    return 0;
}
