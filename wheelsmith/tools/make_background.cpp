// Draws the preview's background tile, resources/bg.png: a grey floor of large slabs with darker joints
// and a little grain, seamless when repeated.
//
//     make_background <output file>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "img_codecs.h"
#include "img_image32.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_background <output file>\n", stderr);
        return 2;
    }
    constexpr int Size = 128, Slab = 64;
    TImage32 tile(Size, Size);
    uint32_t seed = 12345;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            seed = seed * 1103515245u + 12345u;
            int v = 92 + int((seed >> 16) % 9);
            if (x % Slab == 0 || y % Slab == 0) v = 62;
            else if (x % Slab == 1 || y % Slab == 1) v = 110;
            const auto g = uint32_t(v);
            tile.SetPixel(x, y, 0xFF000000u | g << 16 | g << 8 | (g + 4));
        }
    try {
        SaveImageFile(tile, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_background: %s\n", e.what());
        return 1;
    }
    return 0;
}
