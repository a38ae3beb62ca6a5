#include "Game_MapViewState.h"

#include <algorithm>
#include <cmath>

#include "Game_Map.h"

void TMapViewState::SetSelectionStart(int32_t x, int32_t y, int32_t z) noexcept
{
    SelStartX = x;
    SelStartY = y;
    SelStartZ = z;
}

void TMapViewState::SetSelectionEnd(int32_t x, int32_t y, int32_t z) noexcept
{
    SelEndX = x;
    SelEndY = y;
    SelEndZ = z;
}

void TMapViewState::ClampSelection(const TPlexburyCubeMap& map) noexcept
{
    // Above the maximum first, then below 0, so a negative maximum still ends at 0.
    auto clamp = [](int32_t& v, int32_t hi) {
        if (v > hi) v = hi;
        if (v < 0) v = 0;
    };
    clamp(SelStartX, map.MapMaxX);
    clamp(SelStartY, map.MapMaxY);
    clamp(SelStartZ, map.MapMaxZ);
    clamp(SelEndX, map.MapMaxX);
    clamp(SelEndY, map.MapMaxY);
    clamp(SelEndZ, map.MapMaxZ);
}

void TMapViewState::NormalizeSelection() noexcept
{
    auto order = [](int32_t& a, int32_t& b) {
        if (a > b) std::swap(a, b);
    };
    order(SelStartX, SelEndX);
    order(SelStartY, SelEndY);
    order(SelStartZ, SelEndZ);
}

namespace {
// Rounded to the nearest integer, ties to even, and compared as a double so that no float value
// (huge, NaN) is ever converted to an int.
bool RoundedWithin(double v, int32_t a, int32_t b)
{
    const double r = std::nearbyint(v);
    return r >= std::min(a, b) && r <= std::max(a, b);
}
}  // namespace

bool TMapViewState::IsInsideSelection(float x, float y, float z) const noexcept
{
    // y arrives as minus the row; rounding first and then taking the absolute value is the same.
    return RoundedWithin(x, SelStartX, SelEndX) && RoundedWithin(std::fabs(double(y)), SelStartY, SelEndY) &&
           RoundedWithin(z, SelStartZ, SelEndZ);
}
