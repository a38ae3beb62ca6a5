// Writes a few well-formed sprites into the folder given as the argument: the fuzzer's starting corpus.
#include "cd32_format.h"

#include <filesystem>
#include <string>

namespace {

// Builds a used slot whose pixel buffer holds four bytes per pixel of its rectangle, all set to
// 0x80; a rectangle 4 wide and 2 high gives 32 bytes. The rectangle's right and bottom must not
// lie before its left and top, or the size_t product wraps.
Cd32Slot Block(Cd32Rect r)
{
    Cd32Slot s;
    s.Used = true;
    s.Rect = r;
    s.Pixels.assign(size_t(r.Right - r.Left) * size_t(r.Bottom - r.Top) * 4, 0x80);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    Cd32Sprite empty;
    Cd32Sprite clean;
    // Three seeds in rising order: no slots, one block in slot 0, and that block plus slots 1 and
    // 5 and two dummies.
    clean.Slots[0] = Block({0, 0, 4, 2});
    Cd32Sprite full = clean;
    full.Slots[1] = Block({0, 0, 4, 2});
    full.Slots[5] = Block({1, 0, 3, 1});
    Tdummy door;
    door.SitOffset = 127;
    Tdummy shape;
    shape.Type = DummyPhysicsShape;
    shape.Points = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    full.Dummies = {door, shape};

    int n = 0;
    // Files come out as seed0.cd32, seed1.cd32 and seed2.cd32.
    for (const Cd32Sprite* s : {&empty, &clean, &full})
        WriteCd32(*s).SaveToFile(folder / ("seed" + std::to_string(n++) + ".cd32"));
    return 0;
}
