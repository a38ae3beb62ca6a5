#include "DXT_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "sys_errors.h"
#include "sys_workers.h"

namespace {

struct BGRA {
    int b, g, r, a;
    bool operator==(const BGRA&) const = default;
};

std::ostream& operator<<(std::ostream& os, const BGRA& p)
{
    return os << "(" << p.b << ", " << p.g << ", " << p.r << ", " << p.a << ")";
}

void Append16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// One colour block; idx[p] is the 2-bit index of pixel p = py * 4 + px.
void AppendColourBlock(std::vector<uint8_t>& v, uint16_t c0, uint16_t c1, const std::array<int, 16>& idx)
{
    Append16(v, c0);
    Append16(v, c1);
    uint32_t word = 0;
    for (int p = 0; p < 16; ++p) word |= uint32_t(idx[p]) << (2 * p);
    for (int k = 0; k < 4; ++k) v.push_back(uint8_t(word >> (8 * k)));
}

// DXT3 alpha part: alpha[p] is the 4-bit value of pixel p = py * 4 + px.
void AppendAlphaBlock(std::vector<uint8_t>& v, const std::array<int, 16>& alpha)
{
    for (int py = 0; py < 4; ++py) {
        uint16_t row = 0;
        for (int px = 0; px < 4; ++px) row |= uint16_t(alpha[py * 4 + px] << (4 * px));
        Append16(v, row);
    }
}

BGRA At(const std::vector<uint8_t>& d, int width, int x, int y)
{
    const size_t o = (size_t(y) * width + x) * 4;
    return {d[o], d[o + 1], d[o + 2], d[o + 3]};
}

constexpr std::array<int, 16> kZero{};
// Pixels 0..3 of row 0 use indices 0..3, the rest 0.
constexpr std::array<int, 16> kRamp{0, 1, 2, 3};

}  // namespace

TEST(DecompressDXT, SingleBlockColours)
{
    struct Case {
        const char* what;
        uint8_t kind;
        uint16_t c0, c1;
        std::array<BGRA, 4> row0;  // pixels 0..3 of row 0 decoded with indices 0..3
    };
    const Case cases[] = {
        // Red over blue, c0 > c1: four colours, thirds rounded to nearest.
        {"four-colour", 1, 0xF800, 0x001F, {{{0, 0, 248, 255}, {248, 0, 0, 255}, {83, 0, 165, 255}, {165, 0, 83, 255}}}},
        // c0 < c1: the midpoint and transparent white.
        {"three-colour", 1, 0x001F, 0xF800, {{{248, 0, 0, 255}, {0, 0, 248, 255}, {124, 0, 124, 255}, {255, 255, 255, 0}}}},
        // No bit replication: white end colour is 248/252/248.
        {"0xFFFF", 1, 0xFFFF, 0x0000, {{{248, 252, 248, 255}, {0, 0, 0, 255}, {165, 168, 165, 255}, {83, 84, 83, 255}}}},
        // c0 = c1 is three-colour mode; index 0 and 1 are the same colour.
        {"c0 = c1", 1, 0x07E0, 0x07E0, {{{0, 252, 0, 255}, {0, 252, 0, 255}, {0, 252, 0, 255}, {255, 255, 255, 0}}}},
        // The three-colour rule holds in DXT3 blocks too (alpha all 15 here, so only colour shows).
        {"DXT3 three-colour", 3, 0x001F, 0xF800, {{{248, 0, 0, 255}, {0, 0, 248, 255}, {124, 0, 124, 255}, {255, 255, 255, 255}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> src;
        if (c.kind == 3) {
            std::array<int, 16> opaque;
            opaque.fill(15);
            AppendAlphaBlock(src, opaque);
        }
        AppendColourBlock(src, c.c0, c.c1, kRamp);
        std::vector<uint8_t> dest;
        DecompressDXT(src, dest, 4, 4, c.kind, true);
        ASSERT_EQ(dest.size(), 64u);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(dest, 4, x, 0), c.row0[x]) << "index " << x;
        for (int y = 1; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(At(dest, 4, x, y), c.row0[0]);
    }
}

TEST(DecompressDXT, DXT3ExplicitAlphaIsNibbleTimes17)
{
    std::array<int, 16> alpha{};
    for (int p = 0; p < 16; ++p) alpha[p] = p;
    alpha[0] = 0xF;
    alpha[1] = 0x8;
    std::vector<uint8_t> src;
    AppendAlphaBlock(src, alpha);
    AppendColourBlock(src, 0x001F, 0xF800, {0, 0, 0, 3});  // pixel 3: transparent white, alpha replaced
    std::vector<uint8_t> dest;
    DecompressDXT(src, dest, 4, 4, 3, true);
    EXPECT_EQ(At(dest, 4, 0, 0), (BGRA{248, 0, 0, 255}));
    EXPECT_EQ(At(dest, 4, 1, 0), (BGRA{248, 0, 0, 136}));
    EXPECT_EQ(At(dest, 4, 3, 0), (BGRA{255, 255, 255, 51}));
    for (int p = 2; p < 16; ++p) EXPECT_EQ(At(dest, 4, p % 4, p / 4).a, p * 17) << "pixel " << p;

    // Without decodeAlpha the block keeps its size and the colour block's own alpha.
    DecompressDXT(src, dest, 4, 4, 3, false);
    EXPECT_EQ(At(dest, 4, 1, 0), (BGRA{248, 0, 0, 255}));
    EXPECT_EQ(At(dest, 4, 3, 0), (BGRA{255, 255, 255, 0}));
}

TEST(DecompressDXT, OutputRowsFollowBlockOrder)
{
    // 8 x 8: blocks stored (0,0), (1,0), (0,1), (1,1); block 0 has its pixel row 1 in colour 1.
    std::vector<uint8_t> src;
    std::array<int, 16> row1{};
    for (int px = 0; px < 4; ++px) row1[4 + px] = 1;
    AppendColourBlock(src, 0xF800, 0x001F, row1);  // red, row 1 blue
    AppendColourBlock(src, 0x07E0, 0x07E0, kZero);  // green
    AppendColourBlock(src, 0xFFFF, 0x0000, kZero);  // white
    AppendColourBlock(src, 0x0000, 0x0000, kZero);  // black
    std::vector<uint8_t> dest;
    DecompressDXT(src, dest, 8, 8, 1, true);
    ASSERT_EQ(dest.size(), 8u * 8 * 4);
    const BGRA red{0, 0, 248, 255}, blue{248, 0, 0, 255}, green{0, 252, 0, 255}, white{248, 252, 248, 255},
        black{0, 0, 0, 255};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            BGRA want = y < 4 ? (x < 4 ? (y == 1 ? blue : red) : green) : (x < 4 ? white : black);
            EXPECT_EQ(At(dest, 8, x, y), want) << x << "," << y;
        }
}

TEST(DecompressDXT, PartialEdgeBlocksAreClipped)
{
    // Index of pixel p is p % 4, so column px shows palette entry px whatever the row.
    std::array<int, 16> byColumn{};
    for (int p = 0; p < 16; ++p) byColumn[p] = p % 4;
    const BGRA c0{0, 0, 248, 255}, c1{248, 0, 0, 255}, c2{83, 0, 165, 255}, c3{165, 0, 83, 255};

    {  // 2 x 2: one block, the top-left 2 x 2 of it.
        std::vector<uint8_t> src;
        AppendColourBlock(src, 0xF800, 0x001F, byColumn);
        std::vector<uint8_t> dest;
        DecompressDXT(src, dest, 2, 2, 1, true);
        ASSERT_EQ(dest.size(), 16u);
        EXPECT_EQ(At(dest, 2, 0, 0), c0);
        EXPECT_EQ(At(dest, 2, 1, 0), c1);
        EXPECT_EQ(At(dest, 2, 0, 1), c0);
        EXPECT_EQ(At(dest, 2, 1, 1), c1);
    }
    {  // 6 x 4 DXT3: two blocks; columns 4 and 5 come from the second block's first two columns.
        std::vector<uint8_t> src;
        std::array<int, 16> alpha;
        alpha.fill(15);
        AppendAlphaBlock(src, alpha);
        AppendColourBlock(src, 0xF800, 0x001F, byColumn);
        alpha.fill(0);
        AppendAlphaBlock(src, alpha);
        AppendColourBlock(src, 0x001F, 0xF800, byColumn);
        ASSERT_EQ(src.size(), DXTDataSize(6, 4, 3));
        std::vector<uint8_t> dest;
        DecompressDXT(src, dest, 6, 4, 3, true);
        ASSERT_EQ(dest.size(), 6u * 4 * 4);
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(At(dest, 6, 2, y), c2);
            EXPECT_EQ(At(dest, 6, 3, y), c3);
            EXPECT_EQ(At(dest, 6, 4, y), (BGRA{248, 0, 0, 0}));
            EXPECT_EQ(At(dest, 6, 5, y), (BGRA{0, 0, 248, 0}));
        }
    }
    {  // 5 x 5 into caller memory of exactly 100 bytes.
        std::vector<uint8_t> src;
        for (int k = 0; k < 4; ++k) AppendColourBlock(src, 0xF800, 0x001F, byColumn);
        std::vector<uint8_t> dest(5 * 5 * 4, 0xEE);
        DecompressDXT(src, std::span<uint8_t>(dest), 5, 5, 1, true);
        EXPECT_EQ(At(dest, 5, 4, 4), c0);
        EXPECT_EQ(At(dest, 5, 3, 4), c3);
    }
}

TEST(DecompressDXT, RefusesShortSourceAndWrongDestination)
{
    std::vector<uint8_t> src(DXTDataSize(8, 4, 1) - 1);
    std::vector<uint8_t> dest{1, 2, 3};
    EXPECT_THROW(DecompressDXT(src, dest, 8, 4, 1, true), FileFormatError);
    EXPECT_EQ(dest, (std::vector<uint8_t>{1, 2, 3}));
    src.resize(DXTDataSize(8, 4, 1));
    std::vector<uint8_t> small(8 * 4 * 4 - 4);
    EXPECT_THROW(DecompressDXT(src, std::span<uint8_t>(small), 8, 4, 1, true), AssertionFailure);
    EXPECT_THROW(DecompressDXT(src, dest, 8, 4, 5, true), AssertionFailure);
    DecompressDXT({}, dest, 0, 0, 3, true);
    EXPECT_TRUE(dest.empty());
}

// Random blocks (both colour modes, every index) of an image large enough to be decoded in parts, its sides
// multiples neither of 4 nor of a part: the parts give the pixels of one thread, also when the decode itself
// runs on a worker of the pool.
TEST(DecompressDXT, LargeImagesInPartsOnTheWorkersGiveTheOneThreadPixels)
{
    constexpr uint16_t W = 1023, H = 1001;
    std::mt19937 rng(11);
    for (const auto& [kind, alpha] : {std::pair{DXTKind1, true}, {DXTKind3, true}, {DXTKind3, false}}) {
        SCOPED_TRACE(testing::Message() << "DXT" << int(kind) << " alpha " << alpha);
        std::vector<uint8_t> src(DXTDataSize(W, H, kind));
        for (uint8_t& b : src) b = uint8_t(rng());
        std::vector<uint8_t> one, many;
        DecompressDXT(src, one, W, H, kind, alpha, 1);
        DecompressDXT(src, many, W, H, kind, alpha, 8);
        EXPECT_TRUE(one == many);
        std::vector<std::vector<uint8_t>> inWorkers(4);
        ForEachOnWorkers(4, 4, [&](int i) { DecompressDXT(src, inWorkers[i], W, H, kind, alpha); });
        for (const auto& w : inWorkers) EXPECT_TRUE(w == one);
    }
}

TEST(DXTDataSize, BlocksTimesEightOrSixteen)
{
    EXPECT_EQ(DXTDataSize(1, 1, 1), 8u);
    EXPECT_EQ(DXTDataSize(4, 4, 1), 8u);
    EXPECT_EQ(DXTDataSize(5, 4, 1), 16u);
    EXPECT_EQ(DXTDataSize(6, 4, 3), 32u);
    EXPECT_EQ(DXTDataSize(2, 2, 3), 16u);
    EXPECT_EQ(DXTDataSize(0, 7, 1), 0u);
    EXPECT_EQ(DXTDataSize(256, 256, 1), 256u * 256 / 2);
    EXPECT_EQ(DXTDataSize(65535, 65535, 3), 16384ull * 16384 * 16);
}
