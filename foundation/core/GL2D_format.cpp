/*
 * Reads and writes GL2D packs byte by byte. ParseGL2D checks the file header and the image count,
 * then calls ReadGL2DImageRecord once per record with a shared offset that each successful call
 * moves past its record. The first FileFormatError stops the loop and becomes the result's one
 * message. LoadGL2DFile puts a file's bytes in a Tfile and parses them in place, so record data
 * views point into that Tfile. The writer appends a file header, then records built with the same
 * header encoder, and sizes the output once from GL2DImageRecordSize.
 */
#include "GL2D_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DXT_decode.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "sys_limits.h"

namespace {

// Little-endian stores and loads. The layout is defined byte by byte, so neither the struct's own
// layout nor the host's byte order matters.
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool TagIs(const std::array<char, 4>& tag, const char (&text)[5]) { return std::memcmp(tag.data(), text, 4) == 0; }

std::string Num(uint64_t v) { return std::to_string(v); }

// "image 3 "grass"": names are 8-bit Windows text; the message is UTF-8.
std::string RecordLabel(int32_t index, const GL2DImageHeader* h)
{
    std::string label = "image " + std::to_string(index);
    // Without a header (one cut short) the label is the index alone. Otherwise the name is taken
    // up to its first zero byte, or all 20 bytes, and converted from Windows-1252 through UTF-16.
    if (!h) return label;
    const size_t n = std::find(h->name.begin(), h->name.end(), '\0') - h->name.begin();
    if (n) label += " \"" + UTF16ToUTF8(Win1252ToUTF16(std::string_view(h->name.data(), n))) + "\"";
    return label;
}

const char* KindName(GL2DData kind)
{
    // The three pixel kinds map to exactly four characters, which WriteGL2DImage copies as the
    // tag; "untextured" only appears in messages.
    switch (kind) {
    case GL2DData::Raw32: return "32BP";
    case GL2DData::DXT1: return "DXT1";
    case GL2DData::DXT3: return "DXT3";
    case GL2DData::None: break;
    }
    return "untextured";
}

GL2DData ClassifyTag(const std::array<char, 4>& tag, GL2DReader reader)
{
    const bool dxt = std::memcmp(tag.data(), "DXT", 3) == 0;
    // Pixelforge treats any tag not starting with "DXT" as raw, even a blank one, and any "DXT"
    // tag other than "DXT1" as DXT3 ("DXT5" gives DXT3). Blockwright accepts only the three exact
    // tags and marks the rest None.
    if (reader == GL2DReader::Pixelforge) {
        if (!dxt) return GL2DData::Raw32;
        return TagIs(tag, "DXT1") ? GL2DData::DXT1 : GL2DData::DXT3;
    }
    if (dxt) {
        if (TagIs(tag, "DXT1")) return GL2DData::DXT1;
        if (TagIs(tag, "DXT3")) return GL2DData::DXT3;
        return GL2DData::None;
    }
    return TagIs(tag, "32BP") ? GL2DData::Raw32 : GL2DData::None;
}

// Bytes the pixels of a w x h image of this kind take.
uint64_t ExpectedDataSize(GL2DData kind, uint32_t w, uint32_t h)
{
    // None gives 0, so the data-size check in ReadGL2DImageRecord never rejects such a record.
    // Example: a 10 x 6 DXT1 image has 3 x 2 blocks of 8 bytes, 48 bytes; as Raw32 it needs 240.
    switch (kind) {
    case GL2DData::Raw32: return uint64_t(w) * 4 * h;
    case GL2DData::DXT1: return DXTDataSize(w, h, DXTKind1);
    case GL2DData::DXT3: return DXTDataSize(w, h, DXTKind3);
    case GL2DData::None: break;
    }
    return 0;
}

}  // namespace

void EncodeGL2DFileHeader(const GL2DFileHeader& h, uint8_t* out)
{
    // Zeroing first writes the 28 reserved bytes (8 to 35) as zero.
    std::memset(out, 0, GL2DFileHeaderSize);
    std::memcpy(out, h.tag.data(), 4);
    Put32(out + 4, uint32_t(h.imageCount));
}

GL2DFileHeader DecodeGL2DFileHeader(const uint8_t* in)
{
    GL2DFileHeader h;
    std::memcpy(h.tag.data(), in, 4);
    // The count is read as unsigned bits and cast, so a stored value of 2^31 or more comes out
    // negative and ParseGL2D rejects it.
    h.imageCount = int32_t(Get32(in + 4));
    return h;
}

void EncodeGL2DImageHeader(const GL2DImageHeader& h, uint8_t* out)
{
    // Reserved bytes 42 to 57 end up zero; the 20-byte name at 12 is copied whole, padding
    // included.
    std::memset(out, 0, GL2DImageHeaderSize);
    std::memcpy(out, h.tag.data(), 4);
    Put16(out + 4, h.width);
    Put16(out + 6, h.height);
    Put32(out + 8, h.dataSize);
    std::memcpy(out + 12, h.name.data(), GL2DNameSize);
    Put16(out + 32, h.alpha);
    Put16(out + 34, h.columns);
    Put16(out + 36, h.rows);
    Put16(out + 38, h.maxIndex);
    Put16(out + 40, h.atlasCount);
}

GL2DImageHeader DecodeGL2DImageHeader(const uint8_t* in)
{
    GL2DImageHeader h;
    // Only bytes 0 to 41 are read; the 16 reserved bytes are not looked at.
    std::memcpy(h.tag.data(), in, 4);
    h.width = Get16(in + 4);
    h.height = Get16(in + 6);
    h.dataSize = Get32(in + 8);
    std::memcpy(h.name.data(), in + 12, GL2DNameSize);
    h.alpha = Get16(in + 32);
    h.columns = Get16(in + 34);
    h.rows = Get16(in + 36);
    h.maxIndex = Get16(in + 38);
    h.atlasCount = Get16(in + 40);
    return h;
}

std::string GL2DImageRecord::Name() const
{
    // A name that fills all 20 bytes has no zero byte and is taken whole.
    const auto end = std::find(header.name.begin(), header.name.end(), '\0');
    return std::string(header.name.begin(), end);
}

uint8_t GL2DImageRecord::DXTKind() const
{
    return kind == GL2DData::DXT1 ? DXTKind1 : kind == GL2DData::DXT3 ? DXTKind3 : 0;
}

GL2DImageRecord ReadGL2DImageRecord(std::span<const uint8_t> bytes, size_t& offset, GL2DReader reader, int32_t index)
{
    // offset is assigned only on success, so every throw below leaves it at the start of the
    // failed record.
    PXB_ASSERT(offset <= bytes.size(), "GL2D record offset beyond the data");
    uint64_t left = bytes.size() - offset;
    if (left < GL2DImageHeaderSize)
        throw FileFormatError(RecordLabel(index, nullptr) + ": header cut short (" + Num(left) + " of " +
                              Num(GL2DImageHeaderSize) + " bytes)");

    GL2DImageRecord rec;
    rec.header = DecodeGL2DImageHeader(bytes.data() + offset);
    const GL2DImageHeader& h = rec.header;
    size_t at = offset + GL2DImageHeaderSize;
    left -= GL2DImageHeaderSize;

    // Computed in 64 bits, at most 65535 x 32 bytes. The rectangles are copied as stored,
    // GL2DAtlasRectSize bytes each.
    const uint64_t atlasBytes = uint64_t(h.atlasCount) * GL2DAtlasRectSize;
    if (atlasBytes > left)
        throw FileFormatError(RecordLabel(index, &h) + ": " + Num(h.atlasCount) + " atlas rectangles need " +
                              Num(atlasBytes) + " bytes, " + Num(left) + " left");
    rec.atlas.resize(h.atlasCount);
    if (atlasBytes) std::memcpy(rec.atlas.data(), bytes.data() + at, atlasBytes);
    at += atlasBytes;
    left -= atlasBytes;

    rec.kind = ClassifyTag(h.tag, reader);
    // Only records with pixels go through the picture budget; a None record keeps any width and
    // height.
    if (rec.kind != GL2DData::None)
        if (const std::string problem = PictureBudgetProblem(h.width, h.height); !problem.empty())
            throw FileFormatError(RecordLabel(index, &h) + ": " + problem);
    const uint64_t expected = ExpectedDataSize(rec.kind, h.width, h.height);
    // Pixelforge takes raw rows by the image's size and never looks at the data size.
    if (reader == GL2DReader::Pixelforge && rec.kind == GL2DData::Raw32) {
        // Example: a 2 x 2 raw record under Pixelforge takes 16 bytes after its atlas, and the
        // next record starts there whatever its data size says.
        if (expected > left)
            throw FileFormatError(RecordLabel(index, &h) + ": " + Num(h.width) + " x " + Num(h.height) +
                                  " raw pixels need " + Num(expected) + " bytes, " + Num(left) + " left");
        rec.data = bytes.subspan(at, expected);
        offset = at + expected;
        return rec;
    }
    // Otherwise the record moves on by its data size, which may hold more than the pixels need; only
    // those are handed out.
    const uint64_t length = h.dataSize;
    // Checked against the bytes left before it is compared with the pixels, so no record reaches
    // past the end.
    if (length > left)
        throw FileFormatError(RecordLabel(index, &h) + ": data size " + Num(length) +
                              " runs past the end of the file (" + Num(left) + " bytes left)");
    if (length < expected)
        throw FileFormatError(RecordLabel(index, &h) + ": data size " + Num(length) + " is less than the " +
                              Num(expected) + " bytes of a " + Num(h.width) + " x " + Num(h.height) + " " +
                              KindName(rec.kind) + " image");
    // A None record hands out all its data-size bytes, a pixel record only the first expected
    // bytes; offset still moves by the full data size.
    rec.data = bytes.subspan(at, rec.kind == GL2DData::None ? length : expected);
    offset = at + length;
    return rec;
}

GL2DParseResult ParseGL2D(std::span<const uint8_t> bytes, GL2DReader reader)
{
    GL2DParseResult result;
    // Too short for the header: no tag or count is read and fileTagOk stays false.
    if (bytes.size() < GL2DFileHeaderSize) {
        result.error = "file of " + Num(bytes.size()) + " bytes is too short for the " + Num(GL2DFileHeaderSize) +
                       "-byte header";
        return result;
    }
    const GL2DFileHeader fh = DecodeGL2DFileHeader(bytes.data());
    result.fileTagOk = TagIs(fh.tag, "GL2D");
    // Tag and count are recorded before any check, so a failed parse still reports them.
    result.imageCount = fh.imageCount;
    // Pixelforge reads records only from a file longer than 40 bytes.
    if (reader == GL2DReader::Pixelforge && bytes.size() <= 40) return result;

    // Widened to 64 bits so the product below cannot overflow.
    const int64_t count = fh.imageCount;
    const uint64_t left = bytes.size() - GL2DFileHeaderSize;
    if (count < 0) {
        result.error = "image count " + std::to_string(count) + " is negative";
        return result;
    }
    if (reader == GL2DReader::Pixelforge && count > GL2DMaxPixelforgeImages) {
        result.error = "image count " + Num(count) + " is more than the " + Num(GL2DMaxPixelforgeImages) +
                       " images a pack can hold";
        return result;
    }
    // Every record needs at least its 58-byte header, so this bounds the count by the file size
    // before reserve allocates for it; 100 images need 5800 bytes after the file header.
    if (uint64_t(count) * GL2DImageHeaderSize > left) {
        result.error = "image count " + Num(count) + " needs at least " + Num(uint64_t(count) * GL2DImageHeaderSize) +
                       " bytes, only " + Num(left) + " follow the header";
        return result;
    }

    result.images.reserve(size_t(count));
    size_t offset = GL2DFileHeaderSize;
    // The pixels the records hold once decoded, summed from their headers before any is decoded.
    uint64_t decodedBytes = 0;
    // A record that fails, or whose pixels push the running total past MaxPackPixelBytes, is
    // dropped and ends the loop; the records before it stay. Only FileFormatError is caught, so
    // other exceptions leave ParseGL2D.
    for (int32_t i = 0; i < count; ++i) {
        try {
            GL2DImageRecord rec = ReadGL2DImageRecord(bytes, offset, reader, i);
            // width x height x 4 is the decoded size for every pixel kind, DXT included, since
            // decoding gives 4 bytes a pixel.
            if (rec.kind != GL2DData::None) decodedBytes += uint64_t(rec.header.width) * rec.header.height * 4;
            if (decodedBytes > MaxPackPixelBytes)
                throw FileFormatError(RecordLabel(i, &rec.header) + ": the pack's pictures pass " +
                                      Num(MaxPackPixelBytes >> 20) + " MiB of pixels");
            result.images.push_back(std::move(rec));
        } catch (const FileFormatError& e) {
            result.error = e.what();
            break;
        }
    }
    return result;
}

GL2DPackFile LoadGL2DFile(const std::filesystem::path& fileName, GL2DReader reader)
{
    GL2DPackFile pack;
    try {
        // PackFileCap bounds the file and what a ZLIB container may inflate to. A refusal through
        // the return value and one thrown as FileFormatError both end with no images.
        if (!pack.file.LoadFromFile(fileName, PackFileCap)) {
            pack.parsed.error = pack.file.LastError();
            return pack;
        }
    } catch (const FileFormatError& e) {
        pack.parsed.error = e.what();
        return pack;
    }
    // The records' views point into pack.file's bytes, so they stay valid only while that Tfile
    // holds them.
    pack.parsed = ParseGL2D(pack.file.Bytes(), reader);
    return pack;
}

// ---- writer

uint64_t GL2DImageRecordSize(const GL2DImageSource& image)
{
    // Header, atlas and data with no padding: exactly what WriteGL2DImage appends once its asserts
    // hold.
    return GL2DImageHeaderSize + uint64_t(image.atlas.size()) * GL2DAtlasRectSize + image.data.size();
}

void WriteGL2DFileHeader(std::vector<uint8_t>& out, int32_t imageCount)
{
    GL2DFileHeader h;
    h.imageCount = imageCount;
    // Appends rather than writing at the start, so it can follow other bytes; the tag keeps its
    // "GL2D" default.
    const size_t at = out.size();
    out.resize(at + GL2DFileHeaderSize);
    EncodeGL2DFileHeader(h, out.data() + at);
}

void WriteGL2DImage(std::vector<uint8_t>& out, const GL2DImageSource& image)
{
    PXB_ASSERT(image.kind != GL2DData::None, "GL2D image without a data kind");
    PXB_ASSERT(image.atlas.size() <= 0xFFFF, "GL2D image with " + Num(image.atlas.size()) + " atlas rectangles");
    const uint64_t expected = ExpectedDataSize(image.kind, image.width, image.height);
    PXB_ASSERT(image.data.size() == expected,
               "GL2D " + std::string(KindName(image.kind)) + " image of " + Num(image.width) + " x " +
                   Num(image.height) + " with " + Num(image.data.size()) + " data bytes, " + Num(expected) + " needed");
    // A raw image can pass the 32-bit field: 65535 x 65535 x 4 is about 17 billion bytes. The
    // check comes before out is touched.
    if (expected > std::numeric_limits<uint32_t>::max())
        throw OverflowError("GL2D image of " + Num(image.width) + " x " + Num(image.height) +
                            " is too large for a 32-bit data size");

    GL2DImageHeader h;
    std::memcpy(h.tag.data(), KindName(image.kind), 4);
    h.width = image.width;
    h.height = image.height;
    h.dataSize = uint32_t(expected);
    // h.name starts zeroed, so a shorter name is zero-padded and a longer one cut to 20 bytes.
    if (!image.name.empty()) std::memcpy(h.name.data(), image.name.data(), std::min(image.name.size(), GL2DNameSize));
    h.alpha = image.alpha ? 1 : 0;
    h.columns = uint16_t(image.columns);
    h.rows = uint16_t(image.rows);
    h.maxIndex = uint16_t(image.maxIndex);
    h.atlasCount = uint16_t(image.atlas.size());

    size_t at = out.size();
    // out is grown to the whole record first, then filled by position through at.
    out.resize(at + GL2DImageRecordSize(image));
    EncodeGL2DImageHeader(h, out.data() + at);
    at += GL2DImageHeaderSize;
    if (!image.atlas.empty()) std::memcpy(out.data() + at, image.atlas.data(), image.atlas.size() * GL2DAtlasRectSize);
    at += image.atlas.size() * GL2DAtlasRectSize;

    // Source rows are copied last to first: with height 3, rows 2, 1, 0 land one after another, so
    // the file gets the bottom row first.
    if (image.kind == GL2DData::Raw32 && image.rawTopDown && image.height > 0) {
        const size_t row = size_t(image.width) * 4;
        for (size_t y = image.height; y-- > 0; at += row) std::memcpy(out.data() + at, image.data.data() + y * row, row);
    } else if (!image.data.empty()) {
        std::memcpy(out.data() + at, image.data.data(), image.data.size());
    }
}

std::vector<uint8_t> WriteGL2D(std::span<const GL2DImageSource> images)
{
    // The count must fit the header's signed 32-bit field.
    PXB_ASSERT(images.size() <= size_t(std::numeric_limits<int32_t>::max()), "GL2D pack with too many images");
    uint64_t total = GL2DFileHeaderSize;
    // Summed first so out allocates once.
    for (const GL2DImageSource& image : images) total += GL2DImageRecordSize(image);
    std::vector<uint8_t> out;
    out.reserve(size_t(total));
    WriteGL2DFileHeader(out, int32_t(images.size()));
    for (const GL2DImageSource& image : images) WriteGL2DImage(out, image);
    return out;
}
