/*
 * Tests the map file helpers: compressed and plain SaveMapFile output, the file kept in place when
 * a save throws, the names SaveAsFileName produces, and MaxTileIndexOf.
 */
#include "Editor_mapfiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../core/support/render_fixtures.h"
#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "sys_file.h"
#include "sys_zlib.h"
#include "temp_folder.h"

namespace {

TEST(MapFiles, CompressedSaveIsTheZlibContainerOfThePlainSave)
{
    TempFolder tmp;
    TPlexburyCubeMap map;
    MakeRenderMap(map, 5, 4, 1);
    SetCubeCell(map, 2, 3, 1, 7);
    map.MapZones.emplace_back().Name = u"harbour";
    TMapViewState view;
    view.CameraX = 3.5f;

    // The bytes of the plain save are the reference that both written files are checked against.
    const auto plain = map.SaveToBytes(view);
    SaveMapFile(map, view, (tmp.path() / "z.cmp").u16string(), true);
    SaveMapFile(map, view, (tmp.path() / "p.cmp").u16string(), false);
    const auto packed = LoadBytesFromFile(tmp.path() / "z.cmp", AnyFileCap);
    EXPECT_EQ(LoadBytesFromFile(tmp.path() / "p.cmp", AnyFileCap), plain);

    // The packed file starts with the four-byte tag and then a 32-bit size, which must equal the
    // length of the plain bytes.
    ASSERT_GE(packed.size(), ZlibContainerMinSize);
    EXPECT_EQ(std::memcmp(packed.data(), "ZLIB", 4), 0);
    uint32_t size = 0;
    std::memcpy(&size, packed.data() + 4, 4);  // little-endian on every machine we build for
    EXPECT_EQ(size, plain.size());
    EXPECT_EQ(ReadZlibContainer(packed, "z.cmp", MapFileCap), plain);

    TPlexburyCubeMap fromPacked, fromPlain;
    TMapViewState v1, v2;
    fromPacked.LoadFromFile((tmp.path() / "z.cmp").u16string(), v1);
    fromPlain.LoadFromFile((tmp.path() / "p.cmp").u16string(), v2);
    // Compared through the TMapContent base; the camera from the view state is checked separately
    // through v1.
    EXPECT_EQ(static_cast<const TMapContent&>(fromPacked), static_cast<const TMapContent&>(fromPlain));
    EXPECT_EQ(v1.CameraX, 3.5f);
}

TEST(MapFiles, AFailedSaveKeepsTheFileThatWasThere)
{
    TempFolder tmp;
    TPlexburyCubeMap map;
    MakeRenderMap(map, 2, 2, 0);
    TMapViewState view;
    SaveBytesToFile(tmp.path() / "plain", std::vector<uint8_t>{1, 2, 3});
    // A path under a plain file cannot be written by anyone.
    EXPECT_THROW(SaveMapFile(map, view, (tmp.path() / "plain" / "x.cmp").u16string(), true), FileIOError);
    EXPECT_EQ(LoadBytesFromFile(tmp.path() / "plain", AnyFileCap), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(MapFiles, SaveAsNames)
{
    // Only the last extension is replaced, and it is lowercased. Dots in directory names stay, so
    // "/a/b.c/d.e.f" becomes "/a/b.c/d.e.cmp", and a trailing dot is dropped.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"x", u"x.cmp"},           {u"x.txt", u"x.cmp"},       {u"x.CMP", u"x.cmp"},
        {u"dir.v2/x", u"dir.v2/x.cmp"}, {u"/a/b.c/d.e.f", u"/a/b.c/d.e.cmp"}, {u"x.", u"x.cmp"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(SaveAsFileName(in), out) << std::string(in.begin(), in.end());
}

TEST(MapFiles, MaxTileIndex)
{
    // The result is the count minus one, so an empty count gives -1.
    EXPECT_EQ(MaxTileIndexOf(0), -1);
    EXPECT_EQ(MaxTileIndexOf(1), 0);
    EXPECT_EQ(MaxTileIndexOf(2048), 2047);
}

}  // namespace
