// The memory budget for what a file from outside can make us allocate. Every reader checks the sizes a
// header states against these before it allocates, so a small damaged or hostile file is refused with a
// message instead of making the program allocate gigabytes. No real file of the tools comes near them
// (the GL upload keeps at most 4096 x 4096 pixels; the largest map is 256 x 256 x 9 cells).
#pragma once

#include <cstdint>
#include <string>

// One picture: 8192 x 8192 pixels (256 MiB as 32-bit pixels), whatever its shape.
inline constexpr uint64_t MaxPicturePixels = uint64_t{1} << 26;
inline constexpr int MaxPictureSideShown = 8192;
// The pixels of a whole texture pack once decoded (4 bytes a pixel, summed over its records).
inline constexpr uint64_t MaxPackPixelBytes = uint64_t{1} << 30;
// The cells of one map.
inline constexpr uint64_t MaxMapCells = uint64_t{1} << 24;

// The most a reader takes from one file of its kind: the largest file of that kind, which a refusal
// names ("the 402653232 bytes a map may hold"). It bounds the bytes read, also of a file that states
// no size or keeps growing, and what a ZLIB container in the file may inflate to.
struct FileCap {
    uint64_t bytes = 0;
    const char* kind = "";
};
// What the formats' 32-bit sizes can state, and so the most any read takes (a Tfile holds no more).
// Readers of a kind of file pass their own, far smaller cap; this one is for bytes of no kind.
inline constexpr FileCap AnyFileCap{0x7FFFFFFF, "a file"};

inline bool PictureWithinBudget(uint64_t width, uint64_t height) noexcept
{
    // Both sides come from 32-bit fields at most, so the product cannot wrap.
    return width <= UINT32_MAX && height <= UINT32_MAX && width * height <= MaxPicturePixels;
}

// Empty when the picture fits the budget, else "picture of W x H pixels is larger than 8192 x 8192".
inline std::string PictureBudgetProblem(uint64_t width, uint64_t height)
{
    if (PictureWithinBudget(width, height)) return {};
    const std::string side = std::to_string(MaxPictureSideShown);
    return "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than " +
           side + " x " + side;
}
