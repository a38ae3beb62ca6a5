/*
 * Turns a zoom level into a scale factor, and a picture size into the scaled view size, rounding
 * halves to even and clamping into the int32 range.
 */
#include "view_zoom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t ClampToInt32(double v)
{
    // NaN and negative values both fail v > 0 and give 0.
    if (!(v > 0)) return 0;
    return v >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                             : static_cast<int32_t>(v);
}

}  // namespace

double RoundHalfEven(double v)
{
    const double down = std::floor(v);
    const double diff = v - down;
    if (diff < 0.5) return down;
    if (diff > 0.5) return down + 1;
    // Example: 2.5 rounds to 2 and 3.5 to 4, since a tie goes to the even neighbour.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

int ClampViewZoom(int level)
{
    return std::clamp(level, MinViewZoom, MaxViewZoom);
}

double ViewZoomFactor(int level)
{
    level = ClampViewZoom(level);
    return level > 0 ? 1.0 / level : 1.0 + 0.5 * (1 - level);
}

TIntSize ViewZoomSize(TIntSize picture, int level)
{
    const double f = ViewZoomFactor(level);
    return {ClampToInt32(RoundHalfEven(picture.Width * f)), ClampToInt32(RoundHalfEven(picture.Height * f))};
}
