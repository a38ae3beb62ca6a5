#include "u_forge_compress.h"

#include "DXT_decode.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <random>

namespace {

TTeximagepack Compressed(const TImage32& pic, uint8_t mode)
{
    TTeximagepack img;
    img.bitmap = pic;
    img.compression = mode;
    img.data = CompressImageData(mode, pic);
    return img;
}

TImage32 Decoded(TTeximagepack img)
{
    img.Decompress();
    return img.bitmap;
}

}  // namespace

TEST(ForgeCompress, StorageSizes)
{
    struct Case {
        int w, h;
        uint8_t mode;
        int bytes;
    };
    for (const Case& c : {Case{64, 64, 1, 2048}, Case{64, 64, 3, 4096}, Case{2, 2, 1, 8}, Case{5, 5, 3, 64},
                          Case{1, 1, 1, 8}, Case{6, 5, 1, 32}}) {
        EXPECT_EQ(CompressedStorageSize(c.w, c.h, c.mode), c.bytes) << c.w << "x" << c.h << " mode " << int(c.mode);
        EXPECT_EQ(CompressImageData(c.mode, TImage32(c.w, c.h)).size(), size_t(c.bytes));
        EXPECT_EQ(uint64_t(c.bytes), DXTDataSize(c.w, c.h, c.mode));  // what the pack reader expects
    }
}

TEST(ForgeCompress, RepresentableColoursSurviveAtEverySize)
{
    // The packs' decoder widens 565 colours without bit replication, so a colour survives exactly when
    // its channels have no low bits and replication would add nothing (red and blue below 0x20, green
    // below 0x40). DXT3 alpha survives in multiples of 17.
    for (auto [w, h] : {std::pair{4, 4}, {6, 5}, {2, 2}, {1, 1}}) {
        for (uint8_t mode : {CompressionDXT1, CompressionDXT3}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " mode " + std::to_string(mode));
            TImage32 pic(w, h);
            pic.Fill(mode == CompressionDXT1 ? 0xFF100408 : 0x44100408);
            EXPECT_EQ(Decoded(Compressed(pic, mode)), pic);
        }
    }
}

TEST(ForgeCompress, BlocksRunBottomUp)
{
    TImage32 pic(4, 8);
    pic.FillRect(0, 0, 4, 4, 0xFF100408);  // top half
    pic.FillRect(0, 4, 4, 4, 0xFF183800);  // bottom half
    const std::vector<uint8_t> blocks = CompressImageData(CompressionDXT1, pic);
    std::vector<uint8_t> first;
    DecompressDXT(std::span(blocks).first(8), first, 4, 4, CompressionDXT1, false);
    TImage32 block(4, 4);
    std::memcpy(block.Bits(), first.data(), first.size());
    EXPECT_EQ(block.Pixel(0, 0), 0xFF183800u);
    EXPECT_EQ(Decoded(Compressed(pic, CompressionDXT1)), pic);
}

TEST(ForgeCompress, BlocksAreLibsquishsWholeImageBlocksAndJoinInParts)
{
    // Noise with varied alpha, so every block differs and DXT1's transparent index shows up.
    std::mt19937 rng(11);
    for (auto [w, h] : {std::pair{1, 1}, {6, 5}, {64, 36}, {130, 66}}) {
        TImage32 pic(w, h);
        for (size_t b = 0; b < pic.ByteSize(); ++b) pic.Bits()[b] = uint8_t(rng());
        // libsquish's input: red, green, blue, alpha, the bottom row first.
        std::vector<uint8_t> rgba;
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = pic.Pixel(x, y);
                rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
            }
        for (uint8_t mode : {CompressionDXT1, CompressionDXT3}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " mode " + std::to_string(mode));
            std::vector<uint8_t> expected(size_t(CompressedStorageSize(w, h, mode)));
            squish::CompressImage(rgba.data(), w, h, expected.data(), SquishFlagsOfMode(mode));
            EXPECT_EQ(CompressImageData(mode, pic), expected);
            // In parts of one block row and of the rest, joined in order.
            const int rows = CompressedBlockRows(h);
            std::vector<uint8_t> joined = CompressImageBlockRows(mode, pic, 0, 1);
            const std::vector<uint8_t> rest = CompressImageBlockRows(mode, pic, 1, rows - 1);
            joined.insert(joined.end(), rest.begin(), rest.end());
            EXPECT_EQ(joined, expected);
        }
    }
}

TEST(ForgeCompress, Dxt1GivesLowAlphaTheTransparentIndex)
{
    TImage32 pic(4, 4);
    pic.Fill(0xFF100408);
    pic.SetPixel(1, 2, 0x00100408);
    const TImage32 out = Decoded(Compressed(pic, CompressionDXT1));
    EXPECT_EQ(out.Pixel(1, 2) >> 24, 0u);
    EXPECT_EQ(out.Pixel(0, 0), 0xFF100408u);
}

TEST(ForgeCompress, ModeChangeRule)
{
    // A picture that compression changes visibly (a gradient), so "decoded" is observable.
    TImage32 pic(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) pic.SetPixel(x, y, 0xFF000000u | uint32_t(x * 31) << 16 | uint32_t(y * 53) << 8 | 7);

    for (uint8_t from : {CompressionNone, CompressionDXT1, CompressionDXT3}) {
        for (uint8_t to : {CompressionNone, CompressionDXT1, CompressionDXT3}) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            TTeximagepack img;
            img.bitmap = pic;
            img.compression = from;
            img.data = {1, 2, 3};  // stale blocks that only a recompression replaces
            img.alpha = true;      // never consulted by the rule
            ApplyCompressionMode(img, to);
            EXPECT_EQ(img.compression, to);
            if (to != from && to != CompressionNone) {
                EXPECT_EQ(img.data, CompressImageData(to, pic));
                EXPECT_EQ(img.bitmap, Decoded(Compressed(pic, to)));  // the view shows the result
                EXPECT_NE(img.bitmap, pic);
            } else {
                EXPECT_EQ(img.data, (std::vector<uint8_t>{1, 2, 3}));
                EXPECT_EQ(img.bitmap, pic);
            }
        }
    }
}
