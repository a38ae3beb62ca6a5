// The 32-bit picture that image import, export, compression and the sprite tools work on.
//
// Four bytes a pixel in the order blue, green, red, alpha; row 0 is the top row; rows follow each
// other without gaps. As a 32-bit value a pixel reads 0xAARRGGBB (the bytes little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// No file format of the tools stores a side above this, so larger pictures are refused where they enter.
inline constexpr int ImgMaxSide = 65535;

class TImage32 {
public:
    TImage32() = default;
    // A transparent black picture; RangeError when a side is negative.
    TImage32(int width, int height) { SetSize(width, height); }

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    bool Empty() const noexcept { return width_ == 0 || height_ == 0; }
    size_t RowBytes() const noexcept { return static_cast<size_t>(width_) * 4; }
    size_t ByteSize() const noexcept { return pixels_.size(); }

    // Replaces the picture by a transparent black one of the new size.
    void SetSize(int width, int height);

    uint8_t* Bits() noexcept { return pixels_.data(); }
    const uint8_t* Bits() const noexcept { return pixels_.data(); }
    // Row y (0 = top); RangeError outside the picture.
    uint8_t* Row(int y);
    const uint8_t* Row(int y) const;

    // 0xAARRGGBB; RangeError outside the picture.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t argb);

    void Fill(uint32_t argb) noexcept;
    // Fills the rectangle [x, x + w) x [y, y + h), clipped to the picture.
    void FillRect(int x, int y, int w, int h, uint32_t argb) noexcept;
    // Exchanges the red and blue bytes of every pixel (BGRA <-> RGBA).
    void SwapRedBlue() noexcept;

    friend bool operator==(const TImage32&, const TImage32&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

// Copies the w x h rectangle at (sx, sy) of src to (dx, dy) of dst, clipped to both pictures; pixels
// are replaced, not blended. src and dst may be the same picture only when the rectangles do not overlap.
void CopyRect(const TImage32& src, int sx, int sy, int w, int h, TImage32& dst, int dx, int dy) noexcept;

// The picture resampled to width x height with the Catmull-Rom cubic (widened when shrinking, so that
// every source pixel counts); channels are filtered independently and clamped to 0..255.
TImage32 ResizeBicubic(const TImage32& src, int width, int height);
