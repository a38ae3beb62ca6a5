#include "DXT_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "sys_errors.h"
#include "sys_workers.h"

namespace {

// Pixels as stored: blue in the low byte, alpha in the high byte (little-endian BGRA).
constexpr uint32_t Pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return b | (g << 8) | (r << 16) | (a << 24);
}

inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The four colours of a colour block. Channels of the end colours are multiples of 4, so the
// three-colour midpoint is exact and the thirds never fall on a half: integer rounding is exact.
// Inlined into the block loop, so the palette stays in registers (a call per block cost a tenth of the time).
[[gnu::always_inline]] inline void BlockPalette(uint16_t c0, uint16_t c1, uint32_t palette[4])
{
    const uint32_t b0 = (c0 << 3) & 0xF8, g0 = (c0 >> 3) & 0xFC, r0 = (c0 >> 8) & 0xF8;
    const uint32_t b1 = (c1 << 3) & 0xF8, g1 = (c1 >> 3) & 0xFC, r1 = (c1 >> 8) & 0xF8;
    palette[0] = Pixel(b0, g0, r0, 255);
    palette[1] = Pixel(b1, g1, r1, 255);
    if (c0 <= c1) {
        palette[2] = Pixel((b0 + b1) / 2, (g0 + g1) / 2, (r0 + r1) / 2, 255);
        palette[3] = Pixel(255, 255, 255, 0);
    } else {
        palette[2] = Pixel((2 * b0 + b1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * r0 + r1 + 1) / 3, 255);
        palette[3] = Pixel((b0 + 2 * b1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (r0 + 2 * r1 + 1) / 3, 255);
    }
}

// DXT3 alpha of two pixels from one byte of nibbles: each nibble times 17 in its pixel's alpha byte.
constexpr auto AlphaPairs = [] {
    std::array<uint64_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        t[b] = (uint64_t((b & 15u) * 17u) << 24) | (uint64_t((b >> 4) * 17u) << 56);
    return t;
}();

void CheckKind(uint8_t kind)
{
    PXB_ASSERT(kind == DXTKind1 || kind == DXTKind3, "DXT kind " + std::to_string(kind) + " is neither 1 nor 3");
}

// Checked before anything is written, so a short source leaves the destination untouched.
void CheckSource(std::span<const uint8_t> source, uint16_t width, uint16_t height, uint8_t kind)
{
    const uint64_t need = DXTDataSize(width, height, kind);
    if (source.size() < need)
        throw FileFormatError("DXT" + std::to_string(kind) + " data of a " + std::to_string(width) + " x " +
                              std::to_string(height) + " image needs " + std::to_string(need) + " bytes, " +
                              std::to_string(source.size()) + " given");
}

// One 4 x 4 block into out (rows rowBytes apart), clipped to cols x rows pixels.
template <size_t Stride, bool ExplicitAlpha>
[[gnu::always_inline]] inline void DecodeBlock(const uint8_t* block, uint8_t* out, size_t rowBytes, unsigned cols, unsigned rows)
{
    const uint8_t* colour = block + (Stride - 8);
    uint32_t palette[4];
    BlockPalette(Load16(colour), Load16(colour + 2), palette);
    if constexpr (ExplicitAlpha)
        for (uint32_t& p : palette) p &= 0x00FFFFFFu;  // the explicit alpha replaces the colour block's
    uint32_t indices = Load32(colour + 4);
    for (unsigned py = 0; py < rows; ++py, out += rowBytes, indices >>= 8) {
        // Two pixels to a 64-bit word, so the explicit alpha of two pixels goes in with one OR.
        uint64_t row[2] = {palette[indices & 3] | (uint64_t(palette[(indices >> 2) & 3]) << 32),
                           palette[(indices >> 4) & 3] | (uint64_t(palette[(indices >> 6) & 3]) << 32)};
        if constexpr (ExplicitAlpha) {
            const uint32_t a = Load16(block + py * 2);
            row[0] |= AlphaPairs[a & 0xFF];
            row[1] |= AlphaPairs[a >> 8];
        }
        if (cols == 4) std::memcpy(out, row, 16);
        else std::memcpy(out, row, cols * 4);
    }
}

// Block rows first to end - 1 in order; the last block of a row and the last block row may be partial.
template <size_t Stride, bool ExplicitAlpha>
void DecodeBlockRows(const uint8_t* source, uint8_t* dest, unsigned width, unsigned height, unsigned first,
                     unsigned end)
{
    const size_t rowBytes = size_t(width) * 4;
    const unsigned fullX = width / 4, blocksX = (width + 3) / 4;
    const uint8_t* block = source + size_t(first) * blocksX * Stride;
    for (unsigned by = first; by < end; ++by) {
        const unsigned rows = (by * 4 + 4 <= height) ? 4 : height - by * 4;
        uint8_t* out = dest + size_t(by) * 4 * rowBytes;
        // Whole blocks with the row count a constant, so their four rows are unrolled.
        if (rows == 4)
            for (unsigned bx = 0; bx < fullX; ++bx, block += Stride, out += 16)
                DecodeBlock<Stride, ExplicitAlpha>(block, out, rowBytes, 4, 4);
        else
            for (unsigned bx = 0; bx < fullX; ++bx, block += Stride, out += 16)
                DecodeBlock<Stride, ExplicitAlpha>(block, out, rowBytes, 4, rows);
        if (blocksX > fullX) {
            DecodeBlock<Stride, ExplicitAlpha>(block, out, rowBytes, width - fullX * 4, rows);
            block += Stride;
        }
    }
}

using DecodeRows = void (*)(const uint8_t*, uint8_t*, unsigned, unsigned, unsigned, unsigned);

// Below this many pixels waking the workers may cost more than they save: with every core busy elsewhere
// they paid from 512 x 512 pixels on and lost at 384 x 384 (packfmt_bench's BM_DecompressDXTSize).
constexpr uint64_t MinPixelsOnWorkers = 256 * 1024;
// Parts small enough that every thread stays busy to the end, also on a loaded machine, large enough that
// handing them out costs nothing in comparison.
constexpr uint64_t PixelsPerPart = 64 * 1024;

}  // namespace

uint64_t DXTDataSize(uint32_t width, uint32_t height, uint8_t kind)
{
    CheckKind(kind);
    const uint64_t blocks = ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4);
    return blocks * (kind == DXTKind1 ? 8 : 16);
}

void DecompressDXT(std::span<const uint8_t> source, std::span<uint8_t> dest, uint16_t width, uint16_t height,
                   uint8_t kind, bool decodeAlpha, unsigned threads)
{
    PXB_ASSERT(dest.size() == uint64_t(width) * height * 4,
               "DXT destination of " + std::to_string(dest.size()) + " bytes for " + std::to_string(width) + " x " +
                   std::to_string(height));
    CheckSource(source, width, height, kind);

    const DecodeRows decode = kind == DXTKind1 ? DecodeBlockRows<8, false>
                              : decodeAlpha        ? DecodeBlockRows<16, true>
                                                   : DecodeBlockRows<16, false>;
    const unsigned blockRows = (height + 3u) / 4u;
    const uint64_t pixels = uint64_t(width) * height;
    if (threads == 1 || pixels < MinPixelsOnWorkers) {
        decode(source.data(), dest.data(), width, height, 0, blockRows);
        return;
    }
    const unsigned rowsPerPart = unsigned(std::max<uint64_t>(1, PixelsPerPart / (uint64_t(width) * 4)));
    ForEachOnWorkers(int((blockRows + rowsPerPart - 1) / rowsPerPart), threads, [&](int part) {
        const unsigned first = unsigned(part) * rowsPerPart;
        decode(source.data(), dest.data(), width, height, first, std::min(blockRows, first + rowsPerPart));
    });
}

void DecompressDXT(std::span<const uint8_t> source, std::vector<uint8_t>& dest, uint16_t width, uint16_t height,
                   uint8_t kind, bool decodeAlpha, unsigned threads)
{
    CheckSource(source, width, height, kind);
    dest.resize(size_t(width) * height * 4);
    DecompressDXT(source, std::span<uint8_t>(dest), width, height, kind, decodeAlpha, threads);
}
