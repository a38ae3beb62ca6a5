// Image files: PNG, TGA and BMP in and out of TImage32, chosen by the file name's extension.
//
// Readers take any common variant (PNG of every colour type and depth, interlaced or not; TGA
// true-colour, grey and colour-mapped, plain or run-length, either origin; BMP of 1 to 32 bits,
// plain or with bit fields, either row order) and give 32-bit pixels; a picture without alpha reads
// as opaque. 16-bit channels keep their high byte; no gamma or colour-space conversion is applied.
// Writers store the pixels exactly, including the colour of fully transparent pixels: PNG as 8-bit
// RGBA, TGA as uncompressed 32-bit, BMP as 32-bit with an alpha mask.
//
// Every failure throws and names the file (or the caller's name for bytes in memory): FileIOError
// when the system refuses a read or write, FileFormatError for an unknown extension, a damaged file
// or a side above ImgMaxSide.
#pragma once

#include "img_image32.h"
#include "sys_limits.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class TImageFileType { Png, Tga, Bmp };

// ".png", ".tga" or ".bmp" in any letter case; nothing for any other extension.
std::optional<TImageFileType> ImageFileTypeOf(const std::filesystem::path& name);

struct TImageSize {
    uint32_t Width = 0;
    uint32_t Height = 0;
    friend bool operator==(const TImageSize&, const TImageSize&) = default;
};

// The picture's size as its header states it, read without decoding, so that a picture too large for
// its use is refused before it is decoded (a BMP stored top-down counts its rows alike). Nothing when
// the bytes do not start with a header of that type that the reader would take, or a side is 0: the
// reader then says what is wrong.
std::optional<TImageSize> ProbeImageSize(std::span<const uint8_t> bytes, TImageFileType type);

TImage32 DecodeImage(std::span<const uint8_t> bytes, TImageFileType type, const std::string& sourceName);
// FileFormatError for an empty picture (no format stores one).
std::vector<uint8_t> EncodeImage(const TImage32& image, TImageFileType type);

// The largest picture file read: the largest picture stored plainly in the widest pixels any reader
// takes (16-bit RGBA, 8 bytes a pixel) with a filter byte a row (a row may be one pixel wide), and 16 MiB
// for the headers, palettes and chunks around them.
inline constexpr uint64_t MaxPictureFileBytes = MaxPicturePixels * 9 + (uint64_t{16} << 20);
inline constexpr FileCap PictureFileCap{MaxPictureFileBytes, "a picture"};

// FileIOError also for a file larger than PictureFileCap.
TImage32 LoadImageFile(const std::filesystem::path& name);
// Written atomically: a failed save leaves an existing file as it was.
void SaveImageFile(const TImage32& image, const std::filesystem::path& name);
