/*
 * Checks the helpers behind the picture pane and image list: zoom levels turned into sizes, list
 * columns, entry texts, thumbnail pixels and scaled overlay rectangles. Most cases compare with
 * literal values, but the thumbnail test rebuilds each expected pixel from the image's own shown
 * picture.
 */
#include "u_forge_view.h"

#include "support/forge_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Level 1 keeps 128 x 64, and higher levels divide by the level (10 gives 0.1, so 13 x 6). Level 0
// is 1.5, and each step down adds 0.5 (-10 gives 6.5, so 832 x 416). Levels beyond 10 or -10, down
// to INT32_MIN, clamp to those ends.
TEST(PictureZoom, SizesAndClamping)
{
    const struct {
        int level;
        TIntSize size;
    } cases[] = {{1, {128, 64}}, {0, {192, 96}}, {-1, {256, 128}}, {-10, {832, 416}}, {2, {64, 32}},
                 {10, {13, 6}},  // 12.8 and 6.4
                 {11, {13, 6}},  {-11, {832, 416}}, {INT32_MIN, {832, 416}}};
    for (const auto& c : cases) EXPECT_EQ(ViewZoomSize({128, 64}, c.level), c.size) << c.level;
    EXPECT_EQ(ViewZoomSize({5, 1}, 2), (TIntSize{2, 0}));  // 2.5 and 0.5 halve to even
    EXPECT_EQ(ViewZoomFactor(-5), 4.0);
}

// Columns grow with width but not in proportion: 192 gives 2 like 128, and widths of 64 or less
// give none.
TEST(ImageList, ColumnCount)
{
    const struct {
        int width;
        int columns;
    } cases[] = {{230, 3}, {96, 1}, {32, 0}, {128, 2}, {192, 2}, {64, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(ListColumnCount(c.width, true), c.columns) << c.width;
    EXPECT_EQ(ListColumnCount(230, false), 0);
}

TEST(ImageList, EntryTexts)
{
    TTeximagepack dxt = NamedImage("bricks", 64, 64, CompressionDXT3);
    dxt.columns = 4;
    dxt.rows = 2;
    // The size line keeps a trailing space. The third line names the compression, then Alpha, then
    // the grid as columns x rows.
    EXPECT_EQ(ListEntryLines(3, dxt), (std::array<std::u16string, 3>{u"3: bricks", u"64 x 64 ", u"DXT3 + Alpha + Grid 4 x 2"}));
    EXPECT_EQ(CompactEntryText(3, dxt), u"3 +A");

    // The name's single byte 0xE9 comes back as U+00E9, one character per byte. With an atlas, the
    // third line says Atlas rather than a grid.
    TTeximagepack raw = NamedImage("caf\xe9", 5, 7);
    raw.columns = 4;
    raw.atlas.resize(1);
    EXPECT_EQ(ListEntryLines(0, raw), (std::array<std::u16string, 3>{u"0: caf\u00e9", u"5 x 7 ", u"Raw Image + Atlas"}));
    EXPECT_EQ(CompactEntryText(12, raw), u"12");
    raw.atlas.clear();
    raw.columns = 0;
    EXPECT_EQ(ListEntryLines(0, NamedImage("x", 4, 4, CompressionDXT1))[2], u"DXT1");
}

TEST(ImageList, ThumbnailPlaceAndPicture)
{
    const TThumbnailPlace place = ListThumbnailPlace({0, 70, 230, 140});
    EXPECT_EQ(place.outline, (TIntRect{161, 73, 225, 134}));
    EXPECT_EQ(place.picture, (TIntRect{162, 74, 224, 133}));
    EXPECT_EQ(place.picture.Width(), ThumbnailWidth);
    EXPECT_EQ(place.picture.Height(), ThumbnailHeight);

    // What the image shows (a compressed one: its blocks decoded, not its bitmap) made opaque or its alpha
    // as grey, as DrawTo draws it and stretched by nearest neighbour, for a shrink and an enlargement.
    // Compressed sides that are not multiples of 4 leave the first stored block row (the bottom one) partial.
    std::vector<TTeximagepack> images = {NamedImage("p", 200, 130), NamedImage("p", 5, 3), NamedImage("c", 40, 20),
                                         NamedImage("c", 7, 9), NamedImage("c", 130, 63)};
    // Images 2 and 4 become DXT1 and image 3 becomes DXT3, while 0 and 1 stay raw, so sides of 7,
    // 9 and 63 test partial blocks.
    for (const auto& [i, mode] : {std::pair{2, CompressionDXT1}, {3, CompressionDXT3}, {4, CompressionDXT1}})
        images[i].StoreBlocks(mode, CompressImageData(mode, images[i].bitmap));
    for (const TTeximagepack& image : images) {
        const TImage32 shown = image.compression == CompressionNone ? image.bitmap : StoredPicture(image);
        // A compressed image's decoded picture must differ from its bitmap, or the loop could not
        // tell a decoded draw from a raw one.
        ASSERT_NE(image.compression == CompressionNone, shown != image.bitmap);
        const int w = shown.Width(), h = shown.Height();
        for (const bool alphaView : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (alphaView ? " alpha" : ""));
            auto expected = [&](int x, int y) {
                const uint32_t p = shown.Pixel(x, y);
                // The alpha view copies the alpha byte into all three colour bytes, so 0x80 gives
                // 0xFF808080. The colour view only forces alpha to 0xFF.
                return alphaView ? 0xFF000000u | (p >> 24) * 0x010101u : p | 0xFF000000u;
            };
            TImage32 drawn;
            image.DrawTo(drawn, alphaView);
            ASSERT_EQ(drawn.Width(), w);
            ASSERT_EQ(drawn.Height(), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) ASSERT_EQ(drawn.Pixel(x, y), expected(x, y)) << x << "," << y;
            const TImage32 thumb = ListThumbnail(image, alphaView);
            ASSERT_EQ(thumb.Width(), ThumbnailWidth);
            ASSERT_EQ(thumb.Height(), ThumbnailHeight);
            for (int y = 0; y < ThumbnailHeight; ++y)
                for (int x = 0; x < ThumbnailWidth; ++x) {
                    // Each thumbnail pixel samples the source at its own centre, so a shrink skips
                    // source columns and an enlargement repeats them.
                    const int sx = int(std::floor((x + 0.5) * w / ThumbnailWidth));
                    const int sy = int(std::floor((y + 0.5) * h / ThumbnailHeight));
                    ASSERT_EQ(thumb.Pixel(x, y), expected(sx, sy)) << x << "," << y;
                }
        }
    }
}

TEST(PictureOverlay, ScaledRectangles)
{
    EXPECT_EQ(OverlayRect({{0, 0, 16, 16}}, 1.5), (TIntRect{0, 0, 24, 24}));
    // 0.5, 1.5, 2.5 and 3.5 round half to even, giving 0, 2, 2 and 4.
    EXPECT_EQ(OverlayRect({{1, 3, 5, 7}}, 0.5), (TIntRect{0, 2, 2, 4}));  // halves to even
    // A NaN coordinate, or a result as large as 2e9 or 2e8 x 6.5 = 1.3e9, gives no rectangle.
    EXPECT_FALSE(OverlayRect({{std::nanf(""), 0, 1, 1}}, 1));
    EXPECT_FALSE(OverlayRect({{0, 0, 2e9f, 1}}, 1));
    EXPECT_FALSE(OverlayRect({{0, 0, 2e8f, 1}}, 6.5));
}

}  // namespace
