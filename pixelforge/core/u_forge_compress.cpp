#include "u_forge_compress.h"

#include "sys_errors.h"
#include "sys_workers.h"

#include <squish.h>

#include <algorithm>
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
    // libsquish never starts its own threads here (it gets one block at a time), so a large picture is
    // spread over the workers in parts, joined in order.
    const int blockRows = CompressedBlockRows(bitmap.Height());
    const int rowsPerPart = CompressedBlockRowsPerPart(bitmap.Width());
    std::vector<uint8_t> blocks;
    blocks.reserve(size_t(CompressedStorageSize(bitmap.Width(), bitmap.Height(), mode)));
    RunInOrderOnWorkers<std::vector<uint8_t>>(
        std::max(1, (blockRows + rowsPerPart - 1) / rowsPerPart), 0,
        [&](int part) {
            const int first = part * rowsPerPart;
            return CompressImageBlockRows(mode, bitmap, first, std::min(rowsPerPart, blockRows - first));
        },
        [&](int, std::vector<uint8_t>& part) { blocks.insert(blocks.end(), part.begin(), part.end()); });
    return blocks;
}

int CompressedBlockRows(int height)
{
    return (height + 3) / 4;
}

int CompressedBlockRowsPerPart(int width)
{
    // About a thousand blocks a part: small enough that a large picture among small ones keeps every
    // worker busy to the end, large enough that handing parts out costs nothing in comparison.
    constexpr int BlocksPerPart = 1024;
    return std::max(1, BlocksPerPart / std::max(1, (width + 3) / 4));
}

std::vector<uint8_t> CompressImageBlockRows(uint8_t mode, const TImage32& bitmap, int first, int count)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    PXB_ASSERT(first >= 0 && count >= 0 && first + count <= CompressedBlockRows(h),
               "block rows " + std::to_string(first) + " + " + std::to_string(count) + " of a picture " +
                   std::to_string(h) + " high");
    const int flags = SquishFlagsOfMode(mode);
    const size_t blockBytes = (flags & squish::kDxt1) ? 8 : 16;
    const int blocksX = (w + 3) / 4;
    std::vector<uint8_t> blocks(size_t(blocksX) * size_t(count) * blockBytes);
    uint8_t* out = blocks.data();
    // What libsquish's CompressImage does for each block: red, green, blue, alpha, the rows in the order the
    // file stores them (bottom first), and pixels outside the picture masked out (their bytes are ignored).
    uint8_t rgba[16 * 4];
    for (int by = first; by < first + count; ++by)
        for (int bx = 0; bx < blocksX; ++bx, out += blockBytes) {
            std::memset(rgba, 0, sizeof rgba);
            int mask = 0;
            for (int py = 0; py < 4; ++py) {
                const int y = by * 4 + py;
                if (y >= h) break;
                const uint8_t* row = bitmap.Bits() + size_t(h - 1 - y) * bitmap.RowBytes();
                for (int px = 0; px < 4 && bx * 4 + px < w; ++px) {
                    const uint8_t* s = row + size_t(bx * 4 + px) * 4;
                    uint8_t* d = rgba + (py * 4 + px) * 4;
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = s[3];
                    mask |= 1 << (py * 4 + px);
                }
            }
            squish::CompressMasked(rgba, mask, out, flags);
        }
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
        image.MarkUncompressed();
        return;
    }
    image.StoreBlocks(newMode, CompressImageData(newMode, image.bitmap));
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
