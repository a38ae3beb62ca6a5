// Small packs for the pack editor's tests.
#pragma once

#include "u_forge_compress.h"
#include "u_forge_pack.h"

#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string> Names(const TForgePack& pack)
{
    std::vector<std::string> names;
    for (const auto& image : pack.Images) names.push_back(image.name);
    return names;
}

// Every pixel differs from its neighbours: x in red, y in green, a fixed blue, the given alpha.
inline TImage32 PatternPicture(int w, int h, uint8_t alpha = 0xFF, uint8_t blue = 0x40)
{
    TImage32 pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.SetPixel(x, y, uint32_t(alpha) << 24 | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 11) & 0xFF) << 8 | blue);
    return pic;
}

// The picture of an image as the pack stores it: its blocks decoded by an image that has nothing else.
inline TImage32 StoredPicture(const TTeximagepack& image)
{
    TTeximagepack stored;
    stored.bitmap = TImage32(image.bitmap.Width(), image.bitmap.Height());
    stored.compression = image.compression;
    stored.data = image.data;
    stored.Decompress();
    return stored.bitmap;
}

// What an image shows, whole: its rows as the picture view and the list read them.
inline TImage32 ShownPicture(const TTeximagepack& image)
{
    TShownRows rows(image);
    TImage32 picture(rows.Width(), rows.Height());
    for (int y = 0; y < picture.Height(); ++y) std::memcpy(picture.Row(y), rows.Row(y), picture.RowBytes());
    return picture;
}

inline TTeximagepack NamedImage(const std::string& name, int w, int h, uint8_t mode = CompressionNone)
{
    TTeximagepack image;
    image.name = name;
    image.bitmap = PatternPicture(w, h, 0x90);
    image.alpha = mode == CompressionDXT3;
    if (mode != CompressionNone) ApplyCompressionMode(image, mode);
    return image;
}

// "a" raw 4 x 4, "b" DXT1 8 x 4 with a grid, "c" DXT3 4 x 8 with an atlas.
inline TForgePack PackOfThree()
{
    TForgePack pack;
    pack.Images.push_back(NamedImage("a", 4, 4));
    pack.Images.push_back(NamedImage("b", 8, 4, CompressionDXT1));
    pack.Images.back().columns = 2;
    pack.Images.back().rows = 1;
    pack.Images.push_back(NamedImage("c", 4, 8, CompressionDXT3));
    pack.Images.back().atlas = {IOffsettedRect{{0.5f, 1, 2.5f, 3, 4, 5, 6, 7}}};
    return pack;
}
