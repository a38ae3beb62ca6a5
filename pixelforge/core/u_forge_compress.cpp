#include "u_forge_compress.h"

#include "sys_errors.h"

#include <squish.h>

#include <cstring>
#include <string>

int SquishFlagsOfMode(uint8_t mode)
{
    return (mode == CompressionDXT1 ? squish::kDxt1 : squish::kDxt3) | squish::kColourIterativeClusterFit;
}

int CompressedStorageSize(int width, int height, uint8_t mode)
{
    return squish::GetStorageRequirements(width, height, SquishFlagsOfMode(mode));
}

std::vector<uint8_t> CompressImageData(uint8_t mode, const TImage32& bitmap)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    // libsquish wants red, green, blue, alpha with the first row the one the file stores first: the bottom.
    std::vector<uint8_t> rgba(bitmap.ByteSize());
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = bitmap.Bits() + static_cast<size_t>(h - 1 - y) * bitmap.RowBytes();
        uint8_t* d = rgba.data() + static_cast<size_t>(y) * bitmap.RowBytes();
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
    const int flags = SquishFlagsOfMode(mode);
    std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(w, h, flags)));
    if (!blocks.empty()) squish::CompressImage(rgba.data(), w, h, blocks.data(), flags, nullptr);
    return blocks;
}

uint8_t CompressionModeOfItem(int item)
{
    switch (item) {
    case 1: return CompressionDXT1;
    case 2: return CompressionDXT3;
    default: return CompressionNone;
    }
}

int CompressionItemOfMode(uint8_t mode)
{
    switch (mode) {
    case CompressionDXT1: return 1;
    case CompressionDXT3: return 2;
    default: return 0;
    }
}

void ApplyCompressionMode(TTeximagepack& image, uint8_t newMode)
{
    if (newMode == image.compression) return;
    if (newMode == CompressionNone) {
        image.compression = CompressionNone;
        return;
    }
    std::vector<uint8_t> blocks = CompressImageData(newMode, image.bitmap);
    image.data.swap(blocks);
    image.compression = newMode;
    image.Decompress();
}

int CompressionItemAfterClick(bool pressed, bool alphaTicked)
{
    return pressed ? (alphaTicked ? 2 : 1) : 0;
}

int CompressionIconOfItem(int item)
{
    return item == 0 ? 0 : 1;
}
