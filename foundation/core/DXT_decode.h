// Software decoding of DXT1 and DXT3 blocks into 32-bit pixels (blue, green, red, alpha), shared by
// Blockwright (drivers without S3TC) and Pixelforge (its picture of a compressed image).
//
// The decoder follows the packs' own conventions rather than the published decoder:
//   - RGB565 end colours are widened without bit replication (0xFFFF gives 248/252/248);
//   - a block is in three-colour mode when c0 <= c1 (unsigned), in DXT3 blocks as well; index 3 of
//     such a block is transparent white (255, 255, 255, 0);
//   - DXT3 alpha is the 4-bit value times 17.
// Output rows follow the block order: block row 0 gives output rows 0 to 3 and pixel row 0 of a block
// is output row by * 4. With pack data (stored bottom-up) the first output row is the image's bottom row.
// Blocks at the right and top edges of an image whose sides are not multiples of 4 are decoded and
// clipped, so the output is always exactly width x height x 4 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// kind values, as the packs and Pixelforge's compression mode number them.
inline constexpr uint8_t DXTKind1 = 1;
inline constexpr uint8_t DXTKind3 = 3;

// Bytes of DXT data for a width x height image: 8 (DXT1) or 16 (DXT3) bytes for each of
// ceil(width / 4) x ceil(height / 4) blocks. AssertionFailure for a kind other than 1 or 3.
uint64_t DXTDataSize(uint32_t width, uint32_t height, uint8_t kind);

// Decodes the blocks at the start of source into dest, which is resized to width x height x 4 bytes
// (every byte written). decodeAlpha: DXT3's explicit alpha replaces the colour block's alpha (Blockwright
// always asks for it; Pixelforge asks only for DXT3). A DXT3 block is always 16 bytes, whatever
// decodeAlpha says. FileFormatError, before anything is written, when source is shorter than
// DXTDataSize; AssertionFailure for a kind other than 1 or 3. A large image is decoded in parts on `threads`
// threads of the shared worker pool (0: all the hardware has; 1: the calling thread alone), with the same
// pixels; a small one always on the calling thread.
void DecompressDXT(std::span<const uint8_t> source, std::vector<uint8_t>& dest, uint16_t width, uint16_t height,
                   uint8_t kind, bool decodeAlpha, unsigned threads = 0);

// The same into memory of the caller, which must be exactly width x height x 4 bytes (AssertionFailure
// otherwise).
void DecompressDXT(std::span<const uint8_t> source, std::span<uint8_t> dest, uint16_t width, uint16_t height,
                   uint8_t kind, bool decodeAlpha, unsigned threads = 0);
