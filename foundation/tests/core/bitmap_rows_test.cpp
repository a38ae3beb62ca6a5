#include "bitmap_rows.h"

#include <gtest/gtest.h>

#include "sys_errors.h"
#include "sys_file.h"

TEST(BitmapRows, BytesPerPixelAndRowSize)
{
    using F = TPixelFormat;
    const std::pair<F, int> table[] = {{F::pfDevice, 0}, {F::pf1bit, 1}, {F::pf4bit, 1}, {F::pf8bit, 1}, {F::pf15bit, 2},
                                       {F::pf16bit, 2},  {F::pf24bit, 3}, {F::pf32bit, 4}, {F::pfCustom, 255}};
    for (auto [format, bytes] : table) EXPECT_EQ(BitmapBytesPerPixel(format), bytes) << int(format);
    EXPECT_THROW(BitmapBytesPerPixel(static_cast<TPixelFormat>(9)), RangeError);

    TBitmapRows b;
    b.width = 100;
    EXPECT_EQ(BitmapRowSize(b), 400);
    b.pixelFormat = F::pf24bit;
    EXPECT_EQ(BitmapRowSize(b), 300);
    b.pixelFormat = F::pf32bit;
    b.width = 16383;
    EXPECT_EQ(BitmapRowSize(b), 65532);
    b.width = 16384;
    EXPECT_THROW(BitmapRowSize(b), RangeError);
}

TEST(BitmapRows, RowsFillTopDownFromThePosition)
{
    Tfile stream;
    stream.WriteUInt8(0xEE);  // before the position: not read
    for (uint8_t v = 1; v <= 6; ++v) stream.WriteUInt8(v);
    stream.Seek(1, 0);

    // Rows of 3 bytes with a stride of 4: the padding byte stays as it was.
    std::vector<uint8_t> mem(8, 0xAA);
    TBitmapRows b{TPixelFormat::pf24bit, 1, 2, mem.data(), 4};
    WriteBitmapRows(stream, b, BitmapRowSize(b));
    EXPECT_EQ(mem, (std::vector<uint8_t>{1, 2, 3, 0xAA, 4, 5, 6, 0xAA}));
    EXPECT_EQ(stream.Position(), 7);

    // A stream that ends early throws; a row longer than the memory is refused before reading.
    stream.Seek(3, 0);
    EXPECT_THROW(WriteBitmapRows(stream, b, 3), FileFormatError);
    stream.Seek(0, 0);
    EXPECT_THROW(WriteBitmapRows(stream, b, 5), RangeError);
    EXPECT_EQ(stream.Position(), 0);
}
