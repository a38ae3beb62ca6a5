/*
 * These tests check how the text map is written and read back: the exact bytes written for one
 * cell, zone, road point and object, how names are cut, and a round trip through export and
 * import. They also check how import reads the cell records of the MAP blocks, the line-numbered
 * errors it raises on damaged input, and its progress callback. The export tests compare against
 * literal strings, so any change to number formatting, separators or record order shows up here
 * first.
 */
#include "Game_MapText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "support/render_fixtures.h"

namespace {

std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Views the string's own storage without copying, so the span is valid only while the string
// lives; each caller passes a string that outlives the read.
std::span<const uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Widens each char to one UTF-16 unit, so only plain ASCII input keeps its meaning.
TNameField Name(const char* s)
{
    return NameFieldFromString(std::u16string(s, s + std::char_traits<char>::length(s)));
}

TEST(TextMap, ExportWritesTheFileByteForByte)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 4, 4, 1);
    // Shape 2, solid, a lid with tile 17 turned once and a mirrored north face with tile 20.
    Tblock& cell = RenderCell(map, 3, 4, 0);
    // The shape word carries a rotation of 1, which the B line writes as its fifth number.
    cell.Shape = PackFaceWord(2, false, 1);
    cell.Faces[FaceLid] = PackFaceWord(17, false, 1);
    cell.Faces[FaceNorth] = PackFaceWord(20, true, 0);
    // A shape and solidity without a tile: not a record.
    RenderCell(map, 1, 1, 1).Shape = PackFaceWord(5, true, 2);
    RenderCell(map, 1, 1, 1).Faces[FaceWest] = PackFaceWord(0, true, 3);

    TMapZone zone;
    zone.ZoneType = 3;
    // The quote inside the name is written unescaped, giving "A"B" in the output, and the CRLF in
    // the text becomes two spaces, giving "line1  MAP".
    zone.Name = u"A\"B";
    zone.Text = u"line1\r\nMAP";
    zone.Audio = u"snd";
    zone.Setup.VehicleQueueBias = 0.5f;
    zone.Setup.Transparency = 0.25f;
    zone.Setup.PusherVector = {1, 0, -0.5f};
    zone.Setup.TrafficDensity = 2;
    zone.Setup.Shown = 1;
    TMapZoneArea area;
    area.MaxZ = 2;
    area.Vertices = {{1, 2}, {3.5f, 2}, {3.5f, 4.25f}};
    zone.Areas.push_back(area);
    map.MapZones.push_back(zone);

    TRoadVertex node;
    // The links start with gaps at slots 0, 2 and 4; the export writes them packed as 4 7 -1 -1
    // -1, after the count 5.
    std::copy_n(std::begin({-1, 4, -1, 7, -1}), 5, node.Links);
    node.NetworkType = 1;
    node.Position = {10.5f, 20, 1};
    node.LightInterval = 3;
    node.SemaphoreSide = 1;
    map.RoadNetwork.push_back(node);

    TMapStaticObject object;
    object.TypeName = Name("crate");
    object.Position = {1, 2, 0};
    object.Rotation = 90;
    object.Pickup = Name("3");
    object.Amount = 5;
    map.StaticObjects.push_back(object);

    const std::string expected =
        "MAP 4 4 1\r\n"
        "1\r\n"
        "B 3 4 0 2 0 1 2\rS 0 17 0 1\rS 3 20 1 0\r\n"
        "ZONE\r\n"
        "1\r\n"
        "Zone 3 \"A\"B\" \"line1  MAP\" \"snd\" 1\r\n"
        "ZoneData 0.50000 0.25000 1.00000, 0.00000, -0.50000 2.00000 0.00000 0.00000 1 \r\n"
        "ZoneArea 0 2 3 1.00000 2.00000 3.50000 2.00000 3.50000 4.25000\r\n"
        "ROAD\r\n"
        "1\r\n"
        "Road Point 0 1 10.50000, 20.00000, 1.00000 3 1 5 4 7 -1 -1 -1\r\n"
        "OBJS\r\n"
        "1\r\n"
        "Object 0 1.00000, 2.00000, 0.00000 \"crate\" 90.00000 \"3\" 5 \"\"\r\n";
    EXPECT_EQ(AsText(TextMapBytes(map)), expected);
    // The export compacts the links in the map, as the map save does.
    EXPECT_EQ((std::vector<int32_t>(std::begin(map.RoadNetwork[0].Links), std::end(map.RoadNetwork[0].Links))),
              (std::vector<int32_t>{4, 7, -1, -1, -1}));

    // A cell whose faces have no tile writes no B record at all, so the grid count above is 1.
    EXPECT_EQ(BlockToText(RenderCell(map, 1, 1, 1), 1, 1, 1), "");
}

TEST(TextMap, NamesAreCutAtTheirZeroOrTheirFieldAndNeverCarryALineBreak)
{
    TMapStaticObject object;
    // The field has no zero byte, so all 33 bytes are written and the cut comes only from the
    // field's end.
    object.TypeName.fill('x');  // 33 bytes without a zero
    object.Pickup = Name("a\nb");
    object.ThirdName[0] = 0x80;  // the euro sign in Windows-1252
    EXPECT_EQ(StaticObjectToText(object),
              "0.00000, 0.00000, 0.00000 \"" + std::string(33, 'x') + "\" 0.00000 \"a b\" 0 \"\x80\"");
}

TEST(TextMap, ExportThenImportGivesBackTheTexturedCellsAndTurnsTheOthersIntoAir)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 6, 5, 3);
    std::mt19937 rng(7);
    for (Tblock& cell : map.Grid) {
        cell.Shape = uint16_t(rng());
        // About one face in three gets random bits; the others keep only the bits in 0xE000, which
        // the expected grid treats as tile 0.
        for (uint16_t& face : cell.Faces) face = rng() % 3 == 0 ? uint16_t(rng()) : uint16_t(rng() & 0xE000);
    }
    // A zone text that would read as cells if its line breaks were written.
    TMapZone zone;
    zone.Text = u"x\r\nMAP\r\n1\r\nB 0 0 0 9 0 0 0";
    map.MapZones.push_back(zone);
    TCityMapGrid expected = map.Grid;
    int32_t kept = 0;
    // Import rebuilds only what the export wrote: cells with no face become default air, and faces
    // with tile 0 come back as 0.
    for (Tblock& cell : expected) {
        if (BlockFaceCount(cell) == 0) {
            cell = Tblock{};
            continue;
        }
        ++kept;
        for (uint16_t& face : cell.Faces)
            if (FaceTile(face) == 0) face = 0;
    }
    // These bounds make sure the random grid holds both kept and dropped cells, so both paths are
    // exercised.
    ASSERT_GT(kept, 20);
    ASSERT_LT(kept, int32_t(map.Grid.size()));

    std::vector<std::pair<int64_t, int64_t>> steps;
    const std::vector<uint8_t> bytes = TextMapBytes(map);
    const TCityMapGrid grid =
        ReadTextMapCells(bytes, u"t.textmap", map, [&](int64_t done, int64_t total) { steps.emplace_back(done, total); });
    EXPECT_EQ(grid, expected);
    ASSERT_FALSE(steps.empty());
    // The last report must reach the total, whatever granularity the reader reports at.
    EXPECT_EQ(steps.back().first, steps.back().second);
}

TEST(TextMap, ImportReadsTheCellRecordsOfEveryMapBlock)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 255, 255, 1);
    struct Case {
        const char* name;
        std::string text;
        // Cells not listed here are expected to stay default, so the test also proves that nothing
        // else was written.
        std::vector<std::pair<std::array<int32_t, 3>, Tblock>> cells;  // every other cell is air
    } cases[] = {
        {"text before the MAP line",
         "hello\r\nB 1 1 0 1 0 0 0\r\nMAP 255 255 1\r\n1\r\nB 1 2 0 3 1 2 1\rS 0 9 1 2\r\n",
         {{{1, 2, 0}, {PackFaceWord(3, true, 2), {PackFaceWord(9, true, 2)}}}}},
        {"a count of 3 before five records",
         "MAP\r\n3\r\nB 0 0 0 1 0 0 0\nB 1 0 0 1 0 0 0\nB 2 0 0 1 0 0 0\nB 3 0 0 1 0 0 0\nB 4 0 0 1 0 0 0\n",
         {{{0, 0, 0}, {1}}, {{1, 0, 0}, {1}}, {{2, 0, 0}, {1}}}},
        {"coordinates clamped into the map", "MAP 4 4 1\r\n1\r\nB 300 2 1 5 0 1 0\r\n",
         {{{255, 2, 1}, {PackFaceWord(5, false, 1)}}}},
        {"values cut to their bit widths", "MAP\r\n1\r\nB 0 0 0 8197 3 6 1\rS 2 8195 3 5\r\n",
         {{{0, 0, 0}, {PackFaceWord(5, true, 2), {0, 0, PackFaceWord(3, true, 1)}}}}},
        {"hexadecimal numbers", "MAP\r\n$1\r\nB $10 0 0 0 0 0 1\rS 0 $10 0 0\r\n",
         {{{16, 0, 0}, {0, {16}}}}},
        {"two MAP blocks, a later record keeping the faces of an earlier one",
         "MAP\r\n1\r\nB 0 0 0 0 0 0 1\rS 1 5 0 0\r\nZONE\r\n0\r\nMAP\r\n1\r\nB 0 0 0 7 0 0 1\rS 2 6 0 0\r\n",
         {{{0, 0, 0}, {7, {0, 5, 6}}}}},
        {"a negative record count", "MAP\r\n-3\r\nB 0 0 0 1 0 0 0\r\n", {}},
        {"a negative face count", "MAP\r\n1\r\nB 0 0 0 1 0 0 -2\r\nS 0 5 0 0\r\n", {{{0, 0, 0}, {1}}}},
        {"a count line with a trailing blank reads 0", "MAP\r\n1 \r\nB 0 0 0 1 0 0 0\r\n", {}},
    };
    for (const Case& c : cases) {
        // Built fresh for each case, so a case cannot inherit cells from the previous one.
        TCityMapGrid expected(map.Grid.size());
        for (const auto& [at, cell] : c.cells) expected[size_t(map.CellIndex(at[0], at[1], at[2]))] = cell;
        EXPECT_EQ(ReadTextMapCells(Bytes(c.text), u"t.textmap", map), expected) << c.name;
    }
}

TEST(TextMap, ADamagedFileIsRefusedNamingTheLine)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 4, 4, 1);
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"MAP 4 4 1\r\n3\r\nB 0 0 0 1 0 0 0\r\nB 1 0 0 1 0 0 1\rS 0 2 0 0\r\n",
         "dir/t.textmap, line 6: the MAP block of line 1 announces 3 cell records, the file ends after 2"},
        {"MAP\r\n1\r\nB 0 0 0 0 0 0 2\rS 0 1 0 0\r\n",
         "dir/t.textmap, line 5: the cell record of line 3 announces 2 faces, the file ends after 1"},
        {"MAP\r\n1\r\nB 0 0 0 0 0 0 1\rS 7 1 0 0\r\n", "dir/t.textmap, line 4: face number 7 is outside 0 to 4"},
        {"MAP\r\n1\r\nB 0 0 0 0 0 0 1\rS -1 1 0 0\r\n", "dir/t.textmap, line 4: face number -1 is outside 0 to 4"},
        {"ZONE\r\n0\r\nROAD\r\n0\r\n", "dir/t.textmap: no line starts with MAP, so the file holds no cells (is it a text map?)"},
        {"", "dir/t.textmap: the file is empty"},
        {"x\r\nMAP 4 4 1\r\n", "dir/t.textmap, line 3: the MAP line has no count line after it, the file ends there"},
    };
    for (const Case& c : cases) {
        try {
            // Each text must throw; reaching the next line means a damaged file was accepted.
            ReadTextMapCells(Bytes(c.text), u"dir/t.textmap", map);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FileFormatError& e) {
            // The message must match exactly, including the reported line number and the path as
            // given.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace

namespace {

// Progress comes from inside a MAP block too: a file that is one block reports as it goes.
TEST(TextMapImport, ProgressFollowsTheRecordsOfABlock)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 7, 7, 1);
    std::string text = "MAP 7 7 1\r\n200000\r\n";
    // Each record is 27 bytes, so the file is about 5.4 million bytes and gives at least five
    // reports from a single block.
    for (int i = 0; i < 200000; ++i) text += "B 1 2 0 1 0 1 1\rS 0 2 0 0\r\n";
    std::vector<int64_t> reports;
    ReadTextMapCells({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, u"big.textmap", map,
                     [&](int64_t done, int64_t total) {
                         // The total is the byte size of the input, not the record count.
                         EXPECT_EQ(total, int64_t(text.size()));
                         reports.push_back(done);
                     });
    ASSERT_GE(reports.size(), 5u);  // about one a megabyte
    // Progress must never move backwards while records within a block are being read.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), int64_t(text.size()));
}

}  // namespace
