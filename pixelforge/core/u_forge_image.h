// One image of a texture pack as Pixelforge holds it: the picture shown, exported and compressed, and
// the DXT blocks that are written for it when it is stored compressed.
#pragma once

#include "GL2D_format.h"
#include "img_image32.h"
#include "sys_calc.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Compression modes, numbered as the packs' DXT kinds.
inline constexpr uint8_t CompressionNone = 0;
inline constexpr uint8_t CompressionDXT1 = 1;
inline constexpr uint8_t CompressionDXT3 = 3;

// Row transfer between a picture and a byte stream: bytesPerRow bytes from or to the start of each row
// (at most the picture's row). The readers take their rows from the start of stream; RangeError when
// it is shorter than the picture needs. The writers append.
void ReadRowsInOrder(std::span<const uint8_t> stream, TImage32& bitmap, size_t bytesPerRow);
void WriteRowsInOrder(std::vector<uint8_t>& stream, const TImage32& bitmap, size_t bytesPerRow);
void ReadRowsBottomUp(std::span<const uint8_t> stream, TImage32& bitmap, size_t bytesPerRow);
void WriteRowsBottomUp(std::vector<uint8_t>& stream, const TImage32& bitmap, size_t bytesPerRow);

class TTeximagepack {
public:
    std::string name;  // 8-bit text, bytes as read; only the first 20 reach a file
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t maxIndex = 0;
    TImage32 bitmap;  // the pixels exported and compressed (what is shown: TShownRows)
    // The DXT blocks as stored (block rows bottom-up); while compression is not none they are what is
    // written. Set them with StoreBlocks, so that what is shown follows.
    std::vector<uint8_t> data;
    std::vector<IOffsettedRect> atlas;
    bool alpha = false;
    uint8_t compression = CompressionNone;

    TTeximagepack() { Init(); }

    // A transparent 32 x 32 picture, uncompressed, everything else zero or empty.
    void Init();
    // Releases the picture and the blocks.
    void Done();

    // Pixel operations; a compressed image gets the blocks of its new picture (the bitmap keeps the
    // uncompressed pixels, what is shown is the blocks decoded). When compressing fails the image stays
    // as it was.
    void FlipVertical();
    void ZeroAlpha();  // every alpha byte becomes 255
    void ZeroAll();

    // Replaces the whole state by a record that Pixelforge's reader produced (the name up to its first
    // zero byte; a compressed record is decoded into the picture).
    void LoadFromRecord(const GL2DImageRecord& record);
    // Reads the record at position of stream and moves position past it; FileFormatError when it does
    // not fit, with the image left as it was.
    void LoadFromStream(std::span<const uint8_t> stream, size_t& position);
    // Appends this image's record.
    void SaveToStream(std::vector<uint8_t>& stream) const;
    // What SaveToStream writes, as the pack writer takes it (views into this image).
    GL2DImageSource RecordSource() const;

    // Fills target with the shown picture (TShownRows) made opaque, or with its alpha channel as grey.
    void DrawTo(TImage32& target, bool alphaView) const;
    // Saves the picture; the file type follows the extension (.png, .tga, .bmp).
    void ExportToFile(const std::filesystem::path& fileName) const;
    // Replaces the picture by the file's (then recompresses); name, flags, grid and atlas stay. A file
    // that cannot be read leaves the image unchanged and throws, naming the file.
    void ImportFromFile(const std::filesystem::path& fileName);
    // Decodes the blocks into the bitmap (first decoded row = bottom row); nothing when uncompressed.
    void Decompress();

    // Makes next the bitmap; a compressed image gets its blocks (when compressing fails the image stays
    // as it was).
    void ReplacePicture(TImage32 next);

    // Makes blocks (of a picture of the bitmap's size) the stored data in mode DXT1 or DXT3; the bitmap
    // keeps its pixels and the blocks decoded are shown.
    void StoreBlocks(uint8_t mode, std::vector<uint8_t> blocks);
    // Compression none: the bitmap is written and shown again.
    void MarkUncompressed();

    // A name the user typed: stored as Windows-1252 text, cut to the 20 bytes a file keeps.
    void SetNameFromUser(std::u16string_view typed);
};

// What the picture view and the list show of an image, row by row: what the pack stores, so the bitmap's
// rows, or the blocks decoded while the image is compressed. Block rows are decoded one at a time into a
// strip of four rows, so that showing any number of compressed images holds no picture beside their
// bitmaps, and a thumbnail decodes only the block rows it samples. When the strip cannot be allocated the
// bitmap's rows are shown (the pixels the blocks were made from) rather than nothing.
class TShownRows {
public:
    // The image must outlive this reader and stay unchanged while it is read.
    explicit TShownRows(const TTeximagepack& image);

    int Width() const noexcept { return image_.bitmap.Width(); }
    int Height() const noexcept { return image_.bitmap.Height(); }
    // A compressed image shown from its bitmap, for want of room to decode.
    bool ShowsBitmapInstead() const noexcept { return noRoom_; }
    // Row y (0 = top), Width() pixels; valid until the next call. RangeError outside the picture.
    const uint8_t* Row(int y);

private:
    const TTeximagepack& image_;
    std::vector<uint8_t> strip_;  // block row stripBlockRow_ decoded (bottom-up); empty: the bitmap is shown
    int stripBlockRow_ = -1;
    bool noRoom_ = false;
};
