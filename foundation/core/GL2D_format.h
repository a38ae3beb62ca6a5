// The GL2D texture pack (*.gl2d): the one place that knows its byte layout.
//
// A pack is a file header, then as many image records as it counts; a record is an image header,
// its atlas rectangles, then its data. Little-endian, packed, no gaps:
//
//   file header (36):  "GL2D" | int32 image count | 28 reserved bytes (written zero, ignored)
//   image header (58): tag "32BP"/"DXT1"/"DXT3" | u16 width | u16 height | u32 data size |
//                      20-byte name (zero-padded, no terminator at 20) | u16 alpha | u16 columns |
//                      u16 rows | u16 maximum index | u16 atlas count N | 16 reserved bytes
//   N x 32-byte IOffsettedRect, then the data:
//     "32BP": height rows of width x 4 bytes (blue, green, red, alpha), bottom row first;
//     "DXT1"/"DXT3": 8/16-byte blocks, block rows bottom-up (see DXT_decode.h), ceil(w/4) x ceil(h/4).
//
// One bounded parser serves both readers; they differ only in what they take from a record (GL2DReader).
// Nothing is read, allocated or handed out before its size has been checked against the bytes that
// remain and against the size the tag implies. A record that fails ends the parse with one message;
// the records before it are kept.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys_calc.h"  // IOffsettedRect
#include "sys_file.h"
#include "sys_limits.h"
#include "sys_zlib.h"

inline constexpr size_t GL2DFileHeaderSize = 36;
inline constexpr size_t GL2DImageHeaderSize = 58;
inline constexpr size_t GL2DAtlasRectSize = 32;
inline constexpr size_t GL2DNameSize = 20;
// Pixelforge holds at most this many images.
inline constexpr int32_t GL2DMaxPixelforgeImages = 2048;
// The largest pack file a load takes, and so what a compressed one may inflate to: the pixels of a
// whole pack (stored raw or as DXT they take no more than decoded) and the records of the most images
// Pixelforge holds, each with its header and an atlas of a 32 x 32 grid of cells.
inline constexpr uint64_t MaxPackFileBytes =
    MaxPackPixelBytes + GL2DFileHeaderSize +
    uint64_t(GL2DMaxPixelforgeImages) * (GL2DImageHeaderSize + 32 * 32 * GL2DAtlasRectSize);
inline constexpr FileCap PackFileCap{MaxPackFileBytes, "a pack"};

struct GL2DFileHeader {
    std::array<char, 4> tag{'G', 'L', '2', 'D'};
    int32_t imageCount = 0;
};

struct GL2DImageHeader {
    std::array<char, 4> tag{};
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t dataSize = 0;
    std::array<char, GL2DNameSize> name{};  // raw bytes, not necessarily zero-terminated
    uint16_t alpha = 0;
    uint16_t columns = 0;
    uint16_t rows = 0;
    uint16_t maxIndex = 0;
    uint16_t atlasCount = 0;
};

// Field by field, independent of struct layout. Decode reads exactly the header's size from p.
void EncodeGL2DFileHeader(const GL2DFileHeader& h, uint8_t* out36);
GL2DFileHeader DecodeGL2DFileHeader(const uint8_t* in36);
void EncodeGL2DImageHeader(const GL2DImageHeader& h, uint8_t* out58);
GL2DImageHeader DecodeGL2DImageHeader(const uint8_t* in58);

// Which program's reading rules apply.
//   Blockwright: the file tag is checked (a mismatch is reported, the parse goes on); the exact tags
//     "32BP", "DXT1", "DXT3" carry pixels and their data size must be at least what the tag implies;
//     any other tag is kept without pixels. Every record is skipped by its data size.
//   Pixelforge: the file tag is not looked at; records are read only from a file longer than 40 bytes
//     and at most GL2DMaxPixelforgeImages of them; a tag starting with "DXT" is compressed (DXT1 when
//     exactly "DXT1", else DXT3) with a data size of at least the blocks the picture needs, and is
//     skipped by its data size; any other tag is raw: height rows of width x 4 bytes, the data size
//     not used.
// Bytes a data size holds beyond the pixels are skipped, never handed out.
enum class GL2DReader { Blockwright, Pixelforge };

// How a record's data is to be taken.
enum class GL2DData : uint8_t {
    None,   // no pixels (Blockwright: tag not one of the three)
    Raw32,  // width x 4 x height bytes, bottom row first
    DXT1,
    DXT3,
};

struct GL2DImageRecord {
    GL2DImageHeader header;  // as stored
    GL2DData kind = GL2DData::None;
    std::vector<IOffsettedRect> atlas;  // header.atlasCount rectangles, file order
    // Raw32: exactly width x 4 x height bytes; DXT1/DXT3: exactly DXTDataSize bytes (the start of the
    // stored data); None: the data-size bytes that are skipped. A view into the parsed bytes.
    std::span<const uint8_t> data;

    bool HasAlpha() const { return header.alpha > 0; }
    // The name field up to its first zero byte, at most 20 bytes.
    std::string Name() const;
    // The whole 20-byte name field, byte for byte.
    std::string_view RawName() const { return {header.name.data(), header.name.size()}; }
    // The DXT kind number (1 or 3) for DecompressDXT; 0 for Raw32 and None.
    uint8_t DXTKind() const;
};

struct GL2DParseResult {
    bool fileTagOk = false;   // the file header's tag is "GL2D" (Pixelforge ignores it)
    int32_t imageCount = 0;   // as the file header states
    std::vector<GL2DImageRecord> images;  // the records read, in file order, up to any failure
    // Empty when every announced record was read; otherwise the one reason reading stopped, naming the
    // record and the bad value (without the file name, which the caller adds).
    std::string error;

    bool Complete() const { return error.empty(); }
};

// Parses a pack held in memory (a ZLIB container must already be unwrapped, as Tfile does). The
// records' views point into bytes, which must outlive them.
GL2DParseResult ParseGL2D(std::span<const uint8_t> bytes, GL2DReader reader);

// Reads one image record at offset and moves offset past it (Pixelforge's record moves, and the loop of
// ParseGL2D). FileFormatError naming image `index` when the record does not fit or holds less data than
// its tag needs.
GL2DImageRecord ReadGL2DImageRecord(std::span<const uint8_t> bytes, size_t& offset, GL2DReader reader,
                                    int32_t index = 0);

// A pack read from a file: the loaded bytes (a ZLIB container inflated) and its records.
struct GL2DPackFile {
    Tfile file;
    GL2DParseResult parsed;
};

// Loads the file through Tfile and parses it. A file the system refuses, or a damaged ZLIB container,
// gives no images and the reason in parsed.error.
GL2DPackFile LoadGL2DFile(const std::filesystem::path& fileName, GL2DReader reader);

// ---- writer (the exact layout Pixelforge writes)

struct GL2DImageSource {
    GL2DData kind = GL2DData::Raw32;  // Raw32 -> "32BP", DXT1, DXT3 (None is refused)
    uint16_t width = 0;
    uint16_t height = 0;
    std::string_view name;  // its first 20 bytes are stored; a shorter name is zero-padded
    bool alpha = false;
    int32_t columns = 0;    // the low 16 bits are stored
    int32_t rows = 0;
    int32_t maxIndex = 0;
    std::span<const IOffsettedRect> atlas;  // at most 65535
    // Raw32: width x 4 x height bytes; DXT1/DXT3: exactly DXTDataSize bytes of blocks.
    std::span<const uint8_t> data;
    // Raw32 only: the data is given top row first (as an image is held in memory); the file gets the
    // rows bottom row first either way.
    bool rawTopDown = false;
};

// Bytes of the record WriteGL2DImage appends for image.
uint64_t GL2DImageRecordSize(const GL2DImageSource& image);

// Appends the 36-byte file header.
void WriteGL2DFileHeader(std::vector<uint8_t>& out, int32_t imageCount);
// Appends one image record. AssertionFailure when the data is not the size the kind needs, the kind
// is None or the atlas has more than 65535 rectangles; OverflowError when a raw image is too large for
// the 32-bit data size.
void WriteGL2DImage(std::vector<uint8_t>& out, const GL2DImageSource& image);
// The whole pack in memory (save it with SaveBytesToFile).
std::vector<uint8_t> WriteGL2D(std::span<const GL2DImageSource> images);
