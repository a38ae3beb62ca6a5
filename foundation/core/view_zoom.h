// Zoom levels of the picture views (Pixelforge's picture, Wheelsmith's sheet): 1 is actual size, 2..10
// shrink to 1/level, 0..-10 enlarge by 1 + 0.5 x (1 - level) (150 % to 650 %).
#pragma once

#include <cstdint>

struct TIntSize {
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TIntSize&, const TIntSize&) = default;
};

// Halves to even, whatever the floating-point environment holds.
double RoundHalfEven(double v);

inline constexpr int MinViewZoom = -10;
inline constexpr int MaxViewZoom = 10;
int ClampViewZoom(int level);
double ViewZoomFactor(int level);  // of the clamped level
// The view's size at a level: the picture's size times the factor, rounded halves to even, capped to
// the int32 range.
TIntSize ViewZoomSize(TIntSize picture, int level);
