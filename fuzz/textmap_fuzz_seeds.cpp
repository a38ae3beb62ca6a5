// Writes a few small text maps into the folder given as the argument: the text map fuzzer's starting
// corpus. One is the export of a small map with a zone, a road node and an object; the others are
// written by hand to cover what the export never writes (text before MAP, two MAP blocks, "$" numbers,
// LF-only line ends, a short count).
#include "Game_MapText.h"
#include "sys_file.h"

#include <filesystem>
#include <string>

namespace {

void Save(const std::filesystem::path& file, const std::string& text)
{
    SaveBytesToFile(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);

    TPlexburyCubeMap map;
    map.MapMaxX = 5;
    map.MapMaxY = 4;
    map.MapMaxZ = 2;
    map.Grid.assign(6 * 5 * 3, Tblock{});
    map.Grid[7] = {PackFaceWord(2, false, 1), {PackFaceWord(17, false, 1), 0, 0, PackFaceWord(20, true, 0)}};
    map.Grid[40] = {PackFaceWord(9, true, 3), {0, 4, 5, 6, 7}};
    TMapZone zone;
    zone.Name = u"A\"B";
    zone.Areas.push_back({{{1, 2}, {3, 2}, {3, 4}}});
    map.MapZones.push_back(zone);
    map.RoadNetwork.push_back(TRoadVertex{{-1, 0, -1, -1, -1}});
    map.CreateStaticMapObject(u"crate", {1, 2, 0}, 90, u"3", 5);
    const std::vector<uint8_t> exported = TextMapBytes(map);
    SaveBytesToFile(dir / "export.textmap", exported);

    Save(dir / "before.textmap", "notes\r\nB 1 1 1 1 1 1 1\r\nMAP 5 4 2\r\n1\r\nB 300 2 1 5 0 1 1\rS 2 8195 3 5\r\n");
    Save(dir / "two.textmap", "MAP\n1\nB 0 0 0 0 0 0 1\nS 1 5 0 0\nZONE\n0\nMAP\n$2\nB $3 1 0 7 0 0 1\nS 4 $10 1 2\nB 0 0 0 1 0 0 0\n");
    Save(dir / "short.textmap", "MAP 5 4 2\r\n3\r\nB 0 0 0 1 0 0 0\r\n");
    // A long file: many cell records in one block, so the reader's progress and line handling run long.
    std::string text = "MAP 63 63 3\r\n4096\r\n";
    for (int i = 0; i < 4096; ++i)
        text += "B " + std::to_string(i % 64) + " " + std::to_string(i / 64) + " " + std::to_string(i % 4) +
                " 1 0 0 1\r\nS 1 " + std::to_string(i) + " 0 0\r\n";
    Save(dir / "long.textmap", text);
    return 0;
}
