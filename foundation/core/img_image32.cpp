/*
 * Holds a picture as 4 bytes per pixel in one buffer, row after row. Pixel and row accessors check
 * their coordinates and throw RangeError, while FillRect and CopyRect clip to the picture and
 * never throw. ResizeBicubic builds Catmull-Rom weights per axis with MakeTaps, filters every
 * source row horizontally into a float buffer, then filters that buffer vertically and rounds into
 * bytes.
 */
#include "img_image32.h"

#include "sys_errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void ThrowOutside(int x, int y, int w, int h)
{
    throw RangeError("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside a picture of " +
                     std::to_string(w) + " x " + std::to_string(h));
}

// Clips a span [a, a + n) of the source and [b, b + n) of the target to [0, srcLen) and [0, dstLen).
bool ClipSpan(int& a, int& b, int& n, int srcLen, int dstLen)
{
    // Works in 64 bits so that shifting b by a large negative a cannot overflow. Example: a = -3,
    // b = 2, n = 10, srcLen 5, dstLen 20 gives s = 0, d = 5, len = min(7, 5, 15) = 5.
    int64_t s = a, d = b, len = n;
    if (s < 0) { d -= s; len += s; s = 0; }
    if (d < 0) { s -= d; len += d; d = 0; }
    len = std::min<int64_t>({len, srcLen - s, dstLen - d});
    if (len <= 0) return false;
    a = static_cast<int>(s);
    b = static_cast<int>(d);
    n = static_cast<int>(len);
    return true;
}

// Cubic convolution with a = -0.5: weight 1 at 0 and 0 at ±1 and ±2. The lobes between 1 and 2 are
// negative, so filtered values can overshoot 0..255.
double CatmullRom(double x)
{
    x = std::fabs(x);
    if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

// Per target index along one axis: the first source index and the normalised weights that follow it.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;  // count[i] entries per target index, at offset[i]
    std::vector<size_t> offset;
};

Taps MakeTaps(int srcLen, int dstLen)
{
    Taps t;
    // Example: shrinking 100 to 50 gives scale 0.5, stretch 2, support 4; target 0 centres on
    // source 0.5, so taps run from -3 to 4. Taps outside the source are left for the caller to
    // clamp.
    const double scale = static_cast<double>(dstLen) / srcLen;
    const double stretch = scale < 1 ? 1 / scale : 1;  // widen the kernel when shrinking
    const double support = 2 * stretch;
    t.first.resize(dstLen);
    t.count.resize(dstLen);
    t.offset.resize(dstLen);
    for (int i = 0; i < dstLen; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        const int lo = static_cast<int>(std::floor(centre - support)) + 1;
        const int hi = static_cast<int>(std::ceil(centre + support)) - 1;
        t.offset[i] = t.weights.size();
        double sum = 0;
        for (int s = lo; s <= hi; ++s) {
            const double w = CatmullRom((s - centre) / stretch);
            t.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        // Normalising makes the weights sum to 1, so a flat colour stays the same colour, edges
        // included.
        if (sum != 0)
            for (size_t k = t.offset[i]; k < t.weights.size(); ++k) t.weights[k] = static_cast<float>(t.weights[k] / sum);
        t.first[i] = lo;
        t.count[i] = hi - lo + 1;
    }
    return t;
}

uint8_t ClampToByte(float v)
{
    // Clamps because the kernel's negative lobes can push a value below 0 or above 255.
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

void TImage32::SetSize(int width, int height)
{
    if (width < 0 || height < 0)
        throw RangeError("picture size " + std::to_string(width) + " x " + std::to_string(height));
    // The new zeroed buffer is built before anything changes, so a failed allocation leaves the
    // picture as it was; the old pixels are always discarded.
    std::vector<uint8_t> fresh(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    pixels_.swap(fresh);
    width_ = width;
    height_ = height;
}

uint8_t* TImage32::Row(int y)
{
    if (y < 0 || y >= height_) ThrowOutside(0, y, width_, height_);
    return pixels_.data() + static_cast<size_t>(y) * RowBytes();
}

const uint8_t* TImage32::Row(int y) const
{
    if (y < 0 || y >= height_) ThrowOutside(0, y, width_, height_);
    return pixels_.data() + static_cast<size_t>(y) * RowBytes();
}

uint32_t TImage32::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) ThrowOutside(x, y, width_, height_);
    uint32_t v;
    // memcpy reads the pixel's 4 bytes in memory order without needing alignment.
    std::memcpy(&v, pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4, 4);
    return v;
}

void TImage32::SetPixel(int x, int y, uint32_t argb)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) ThrowOutside(x, y, width_, height_);
    std::memcpy(pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4, &argb, 4);
}

void TImage32::Fill(uint32_t argb) noexcept
{
    FillRect(0, 0, width_, height_, argb);
}

void TImage32::FillRect(int x, int y, int w, int h, uint32_t argb) noexcept
{
    // Computed in 64 bits so x + w cannot overflow; a rectangle wholly outside leaves an empty
    // range and nothing is written.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + w, width_);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + h, height_);
    for (int64_t row = y0; row < y1; ++row) {
        uint8_t* p = pixels_.data() + (static_cast<size_t>(row) * width_ + static_cast<size_t>(x0)) * 4;
        for (int64_t k = x0; k < x1; ++k, p += 4) std::memcpy(p, &argb, 4);
    }
}

void TImage32::SwapRedBlue() noexcept
{
    // Exchanges bytes 0 and 2 of each pixel; the codecs call this after stb, which hands out RGBA.
    for (size_t i = 0; i + 3 < pixels_.size(); i += 4) std::swap(pixels_[i], pixels_[i + 2]);
}

void CopyRect(const TImage32& src, int sx, int sy, int w, int h, TImage32& dst, int dx, int dy) noexcept
{
    // The x span and the y span must both survive clipping, else nothing is copied.
    if (!ClipSpan(sx, dx, w, src.Width(), dst.Width()) || !ClipSpan(sy, dy, h, src.Height(), dst.Height())) return;
    const size_t bytes = static_cast<size_t>(w) * 4;
    for (int r = 0; r < h; ++r)
        std::memmove(dst.Bits() + (static_cast<size_t>(dy + r) * dst.Width() + dx) * 4,
                     src.Bits() + (static_cast<size_t>(sy + r) * src.Width() + sx) * 4, bytes);
}

TImage32 ResizeBicubic(const TImage32& src, int width, int height)
{
    TImage32 out(width, height);
    // An empty source or target gives the picture of the requested size untouched.
    if (out.Empty() || src.Empty()) return out;
    const Taps tx = MakeTaps(src.Width(), width);
    const Taps ty = MakeTaps(src.Height(), height);

    // Horizontal pass into floats (src.Height() x width), then vertical pass into the result.
    std::vector<float> mid(static_cast<size_t>(src.Height()) * width * 4);
    for (int y = 0; y < src.Height(); ++y) {
        const uint8_t* row = src.Bits() + static_cast<size_t>(y) * src.RowBytes();
        float* m = mid.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            float acc[4] = {};
            for (int k = 0; k < tx.count[x]; ++k) {
                // Clamping the index repeats the edge pixel for taps that fall outside the source.
                const int s = std::clamp(tx.first[x] + k, 0, src.Width() - 1);
                const float w = tx.weights[tx.offset[x] + k];
                for (int c = 0; c < 4; ++c) acc[c] += w * row[s * 4 + c];
            }
            std::memcpy(m + x * 4, acc, sizeof acc);
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.Bits() + static_cast<size_t>(y) * out.RowBytes();
        for (int x = 0; x < width; ++x) {
            float acc[4] = {};
            for (int k = 0; k < ty.count[y]; ++k) {
                const int s = std::clamp(ty.first[y] + k, 0, src.Height() - 1);
                const float w = ty.weights[ty.offset[y] + k];
                const float* m = mid.data() + (static_cast<size_t>(s) * width + x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += w * m[c];
            }
            for (int c = 0; c < 4; ++c) row[x * 4 + c] = ClampToByte(acc[c]);
        }
    }
    return out;
}
