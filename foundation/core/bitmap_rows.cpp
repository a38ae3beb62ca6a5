/*
 * Maps a pixel format to its bytes per pixel through a table indexed by the format's number, and
 * derives a row's byte length from that. It also copies stream bytes into each row of a bitmap at
 * stride spacing. A bytesPerRow shorter than stride leaves the tail of every row untouched.
 */
#include "bitmap_rows.h"

#include <string>

#include "sys_errors.h"
#include "sys_file.h"

uint8_t BitmapBytesPerPixel(TPixelFormat format)
{
    static constexpr uint8_t kBytes[] = {0, 1, 1, 1, 2, 2, 3, 4, 255};
    auto i = static_cast<size_t>(format);
    if (i >= std::size(kBytes)) throw RangeError("BitmapBytesPerPixel: pixel format " + std::to_string(i));
    return kBytes[i];
}

uint16_t BitmapRowSize(const TBitmapRows& bitmap)
{
    // Widening to 64 bits before multiplying keeps the product exact. For example, pf32bit at
    // width 20000 gives 80000, which is refused rather than wrapped.
    int64_t n = int64_t{BitmapBytesPerPixel(bitmap.pixelFormat)} * bitmap.width;
    if (n < 0 || n > 0xFFFF) throw RangeError("BitmapRowSize: " + std::to_string(n) + " bytes");
    return static_cast<uint16_t>(n);
}

void WriteBitmapRows(Tfile& stream, TBitmapRows& bitmap, int32_t bytesPerRow)
{
    if (bytesPerRow < 0 || bytesPerRow > bitmap.stride)
        throw RangeError("WriteBitmapRows: " + std::to_string(bytesPerRow) + " bytes per row, rows hold " +
                         std::to_string(bitmap.stride));
    if (bytesPerRow == 0) return;
    for (int32_t y = 0; y < bitmap.height; ++y)
        stream.ReadExact(bitmap.pixels + y * bitmap.stride, static_cast<size_t>(bytesPerRow));
}
