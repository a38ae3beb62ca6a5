// A texture pack of small opaque images in plain colours, for map views whose pixels a test reads back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "GL2D_format.h"

// The bytes of a pack whose image i is a 4 x 4 square of colours[i] (red, green, blue).
inline std::vector<uint8_t> SolidColourPack(const std::vector<std::array<uint8_t, 3>>& colours)
{
    std::vector<std::vector<uint8_t>> pixels;
    for (const auto& c : colours) {
        std::vector<uint8_t> p;
        for (int i = 0; i < 16; ++i) p.insert(p.end(), {c[2], c[1], c[0], 255});
        pixels.push_back(std::move(p));
    }
    std::vector<GL2DImageSource> images;
    for (const auto& p : pixels) {
        GL2DImageSource s;
        s.width = s.height = 4;
        s.name = "solid";
        s.data = p;
        images.push_back(s);
    }
    return WriteGL2D(images);
}
