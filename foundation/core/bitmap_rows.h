// Bitmap rows: bytes per pixel of a bitmap pixel format, the byte length of a row, and filling a
// bitmap's rows from a file buffer (tile pictures).
#pragma once

#include <cstdint>

class Tfile;

// The pixel formats of a bitmap, in the order the format numbers run.
enum class TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// The rows of a bitmap as these routines see them: row 0 is the top row, row y starts at
// pixels + y * stride. The memory belongs to the bitmap (a QImage, a TImage32, ...).
struct TBitmapRows {
    TPixelFormat pixelFormat = TPixelFormat::pf32bit;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;
    int64_t stride = 0;  // bytes from one row to the next, at least BitmapRowSize
};

// 0 device, 1 for 1-, 4- and 8-bit, 2 for 15- and 16-bit, 3, 4, 255 custom; RangeError for a number
// beyond pfCustom.
uint8_t BitmapBytesPerPixel(TPixelFormat format);

// Bytes per pixel times width; RangeError when that is above 65535 (or the width is negative).
uint16_t BitmapRowSize(const TBitmapRows& bitmap);

// Fills the rows from the top row down, each with the next bytesPerRow bytes of stream from its Position.
// RangeError, before anything is read, when bytesPerRow is negative or longer than a row's memory
// (stride); FileFormatError when the stream ends before the last row (the rows before it are filled).
void WriteBitmapRows(Tfile& stream, TBitmapRows& bitmap, int32_t bytesPerRow);
