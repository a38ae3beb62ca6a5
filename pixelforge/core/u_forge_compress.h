// DXT compression of Pixelforge's images with libsquish (iterative cluster fit).
#pragma once

#include "img_image32.h"
#include "u_forge_image.h"

#include <cstdint>
#include <vector>

// libsquish flags of a mode: DXT1 for mode 1, DXT3 for any other, always iterative cluster fit.
int SquishFlagsOfMode(uint8_t mode);

// Bytes of the blocks of a width x height picture: 8 (DXT1) or 16 (DXT3) per 4 x 4 block, partial
// blocks at the right and top edges counted whole.
int CompressedStorageSize(int width, int height, uint8_t mode);

// The blocks of bitmap as the packs store them (the bottom row first), compressed in parts on worker
// threads (one per core). The blocks are handed out only when every part is done, so a failure
// (std::bad_alloc) changes nothing of the caller's. The picture is not changed. With DXT1, libsquish gives pixels of alpha below 128 the
// transparent index.
std::vector<uint8_t> CompressImageData(uint8_t mode, const TImage32& bitmap);

// Rows of 4 x 4 blocks of a picture of this height (a partial top row counted whole).
int CompressedBlockRows(int height);
// Block rows of one part of a picture of this width when its compression is spread over workers.
int CompressedBlockRowsPerPart(int width);
// The blocks of block rows first .. first + count - 1 (block row 0 holds the bottom four pixel rows), as
// the same rows of CompressImageData: a picture can be compressed in parts on several threads and the
// parts joined in order. Each block goes to libsquish alone, so its OpenMP threads never start here.
std::vector<uint8_t> CompressImageBlockRows(uint8_t mode, const TImage32& bitmap, int first, int count);

// The properties dialog's compression items "none", "DXT1", "DXT3" (0, 1, 2) and the modes 0, 1, 3.
uint8_t CompressionModeOfItem(int item);
int CompressionItemOfMode(uint8_t mode);

// A mode chosen in the properties dialog: a different mode other than none is compressed and the
// picture replaced by its decoded blocks, so the view shows the result; none only changes the mode;
// the same mode does nothing (even when the alpha flag changed).
void ApplyCompressionMode(TTeximagepack& image, uint8_t newMode);

// The properties dialog's choice: the item shown after a click on "compressed:" (pressed: "DXT1", or
// "DXT3" when Alpha is ticked at that moment; released: "none"), and the picture of its icon (0 for
// "none", 1 for a compressed item).
int CompressionItemAfterClick(bool pressed, bool alphaTicked);
int CompressionIconOfItem(int item);
