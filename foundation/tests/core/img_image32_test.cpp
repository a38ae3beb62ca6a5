#include "img_image32.h"

#include "sys_errors.h"

#include <gtest/gtest.h>

TEST(Image32, PixelIsBgraInMemoryAndArgbAsValue)
{
    TImage32 img(2, 3);
    EXPECT_EQ(img.ByteSize(), 2u * 3 * 4);
    EXPECT_EQ(img.Pixel(1, 2), 0u);  // new pictures are transparent black
    img.SetPixel(1, 2, 0x80112233);
    const uint8_t* p = img.Row(2) + 4;
    EXPECT_EQ(p[0], 0x33);  // blue
    EXPECT_EQ(p[1], 0x22);  // green
    EXPECT_EQ(p[2], 0x11);  // red
    EXPECT_EQ(p[3], 0x80);  // alpha
    img.SwapRedBlue();
    EXPECT_EQ(img.Pixel(1, 2), 0x80332211u);

    EXPECT_THROW(img.Pixel(2, 0), RangeError);
    EXPECT_THROW(img.SetPixel(0, -1, 0), RangeError);
    EXPECT_THROW(img.Row(3), RangeError);
    EXPECT_THROW(TImage32(-1, 2), RangeError);
}

TEST(Image32, FillAndCopyClipAtEveryEdge)
{
    TImage32 img(4, 4);
    img.FillRect(-2, 3, 4, 10, 0xFF0000FF);  // covers (0..1, 3) only
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(img.Pixel(x, y), (y == 3 && x < 2) ? 0xFF0000FFu : 0u) << x << "," << y;

    TImage32 src(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) src.SetPixel(x, y, 0xFF000000u | (y * 3 + x));
    TImage32 dst(4, 4);
    dst.Fill(0x11111111);
    CopyRect(src, -1, 0, 3, 3, dst, 2, -1);  // source clipped left, target clipped top and right
    // Source x -1 is cut away, so source column 0 lands at x 3; target row -1 is cut, so source row 1 lands at y 0.
    EXPECT_EQ(dst.Pixel(3, 0), 0xFF000000u | 3);
    EXPECT_EQ(dst.Pixel(3, 1), 0xFF000000u | 6);
    EXPECT_EQ(dst.Pixel(2, 0), 0x11111111u);
    EXPECT_EQ(dst.Pixel(3, 2), 0x11111111u);
    CopyRect(src, 0, 0, 3, 3, dst, 10, 10);  // entirely outside: nothing happens
}

TEST(Image32, BicubicResize)
{
    TImage32 pic(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) pic.SetPixel(x, y, 0x80000000u | (x * 40) << 16 | (y * 60));
    EXPECT_EQ(ResizeBicubic(pic, 5, 4), pic);  // the kernel passes samples through at scale 1

    TImage32 flat(8, 8);
    flat.Fill(0xC0405060);
    const TImage32 small = ResizeBicubic(flat, 3, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(small.Pixel(x, y), 0xC0405060u);

    // A white square on black shrunk by 4: every source pixel counts, so the square's cells are bright,
    // the corners dark, the edge cells grey in between, and the result is as symmetric as the square.
    TImage32 mask(16, 16);
    mask.Fill(0xFF000000);
    mask.FillRect(4, 4, 8, 8, 0xFFFFFFFF);
    const TImage32 cell = ResizeBicubic(mask, 4, 4);
    const auto grey = [&](int x, int y) { return int(cell.Pixel(x, y) & 0xFF); };
    EXPECT_LT(grey(0, 0), 16);
    EXPECT_GT(grey(1, 1), 192);
    EXPECT_GT(grey(1, 0), grey(0, 0));
    EXPECT_LT(grey(1, 0), grey(1, 1));
    EXPECT_EQ(grey(1, 0), grey(0, 1));
    EXPECT_EQ(grey(1, 1), grey(2, 2));
    EXPECT_EQ(grey(0, 0), grey(3, 3));
    EXPECT_EQ(cell.Pixel(2, 1) >> 24, 255u);
}
