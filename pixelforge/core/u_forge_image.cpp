/*
 * Holds one image of a pack: `bitmap` keeps the uncompressed pixels, and while the image is
 * compressed, `data` keeps the DXT blocks that are written and shown. The row helpers copy rows
 * between a picture and a byte stream, top-down or bottom-up; flipping and loading raw records use
 * them. Each pixel operation builds a new picture and hands it to ReplacePicture, which compresses
 * before it changes anything. Loading builds a whole image aside and moves it in. TShownRows shows
 * a compressed image by decoding one block row at a time into a four-row strip.
 */
#include "u_forge_image.h"

#include "DXT_decode.h"
#include "img_codecs.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "u_forge_compress.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Both checks come before any copy. For example, with bytesPerRow 40 and a height of 3, the stream
// needs 120 bytes, so a stream of 100 bytes throws.
void CheckRowTransfer(size_t streamBytes, const TImage32& bitmap, size_t bytesPerRow)
{
    if (bytesPerRow > bitmap.RowBytes())
        throw RangeError("row transfer of " + std::to_string(bytesPerRow) + " bytes into rows of " +
                         std::to_string(bitmap.RowBytes()));
    // bytesPerRow is at most a row, so the product stays within the picture's size.
    if (streamBytes < bytesPerRow * static_cast<size_t>(bitmap.Height()))
        throw RangeError("row transfer needs " + std::to_string(bytesPerRow * bitmap.Height()) + " bytes, " +
                         std::to_string(streamBytes) + " given");
}

void ReadRows(std::span<const uint8_t> stream, TImage32& bitmap, size_t bytesPerRow, bool bottomUp)
{
    CheckRowTransfer(stream.size(), bitmap, bytesPerRow);
    // Returning here keeps memcpy away from an empty stream, whose data pointer may be null.
    if (bytesPerRow == 0) return;
    const int h = bitmap.Height();
    // Stream row k goes to picture row k, or to row h - 1 - k when the stream is bottom-up.
    for (int k = 0; k < h; ++k)
        std::memcpy(bitmap.Row(bottomUp ? h - 1 - k : k), stream.data() + static_cast<size_t>(k) * bytesPerRow,
                    bytesPerRow);
}

void WriteRows(std::vector<uint8_t>& stream, const TImage32& bitmap, size_t bytesPerRow, bool bottomUp)
{
    // The writer has no stream length to check, so SIZE_MAX leaves only the row-width check.
    CheckRowTransfer(SIZE_MAX, bitmap, bytesPerRow);
    const int h = bitmap.Height();
    // One reservation for all rows, so the inserts below do not reallocate one by one.
    stream.reserve(stream.size() + bytesPerRow * static_cast<size_t>(h));
    for (int k = 0; k < h; ++k) {
        const uint8_t* row = bitmap.Row(bottomUp ? h - 1 - k : k);
        stream.insert(stream.end(), row, row + bytesPerRow);
    }
}

// The blocks of a compressed picture decoded into picture, which has its size (first decoded row = bottom
// row).
void DecodeBlocks(uint8_t mode, std::span<const uint8_t> blocks, TImage32& picture)
{
    // DecompressDXT takes 16-bit sizes, so the sides are checked before the casts.
    PXB_ASSERT(picture.Width() <= ImgMaxSide && picture.Height() <= ImgMaxSide, "compressed image too large");
    // Straight into the picture (one picture's memory, not two), then the rows turned top-down in place.
    DecompressDXT(blocks, std::span<uint8_t>(picture.Bits(), picture.ByteSize()), static_cast<uint16_t>(picture.Width()),
                  static_cast<uint16_t>(picture.Height()), mode, mode == CompressionDXT3);
    const size_t row = picture.RowBytes();
    // Rows are swapped pairwise until the two ends meet. With a height of 5 the pairs are (0,4)
    // and (1,3), and row 2 stays in place.
    for (int top = 0, bottom = picture.Height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(picture.Row(top), picture.Row(top) + row, picture.Row(bottom));
}

}  // namespace

void ReadRowsInOrder(std::span<const uint8_t> stream, TImage32& bitmap, size_t bytesPerRow)
{
    ReadRows(stream, bitmap, bytesPerRow, false);
}

void WriteRowsInOrder(std::vector<uint8_t>& stream, const TImage32& bitmap, size_t bytesPerRow)
{
    WriteRows(stream, bitmap, bytesPerRow, false);
}

void ReadRowsBottomUp(std::span<const uint8_t> stream, TImage32& bitmap, size_t bytesPerRow)
{
    ReadRows(stream, bitmap, bytesPerRow, true);
}

void WriteRowsBottomUp(std::vector<uint8_t>& stream, const TImage32& bitmap, size_t bytesPerRow)
{
    WriteRows(stream, bitmap, bytesPerRow, true);
}

void TTeximagepack::Init()
{
    name.clear();
    rows = columns = maxIndex = 0;
    bitmap.SetSize(32, 32);
    data.clear();
    atlas.clear();
    alpha = false;
    compression = CompressionNone;
}

void TTeximagepack::Done()
{
    bitmap = TImage32();
    std::vector<uint8_t>().swap(data);
}

void TTeximagepack::ReplacePicture(TImage32 next)
{
    // An uncompressed image takes the picture as it is; `data` is not written while compression is
    // none.
    if (compression == CompressionNone) {
        bitmap = std::move(next);
        return;
    }
    // Compression runs first, so a throw (for example std::bad_alloc) leaves both the blocks and
    // the bitmap unchanged; the swap and the move after it do not throw.
    std::vector<uint8_t> blocks = CompressImageData(compression, next);
    data.swap(blocks);
    bitmap = std::move(next);
}

void TTeximagepack::FlipVertical()
{
    // The rows go out top-down and come back bottom-up, so picture row k ends up as row h - 1 - k.
    std::vector<uint8_t> stream;
    WriteRowsInOrder(stream, bitmap, bitmap.RowBytes());
    TImage32 next(bitmap.Width(), bitmap.Height());
    ReadRowsBottomUp(stream, next, next.RowBytes());
    ReplacePicture(std::move(next));
}

void TTeximagepack::ZeroAlpha()
{
    TImage32 next = bitmap;
    // Starting at byte 3 and stepping by 4 reaches the fourth byte of each pixel, which the
    // compressor reads as alpha.
    for (size_t i = 3; i < next.ByteSize(); i += 4) next.Bits()[i] = 255;
    ReplacePicture(std::move(next));
}

void TTeximagepack::ZeroAll()
{
    // A new picture of the same size goes through ReplacePicture, so a compressed image gets
    // matching blocks.
    ReplacePicture(TImage32(bitmap.Width(), bitmap.Height()));
}

void TTeximagepack::LoadFromRecord(const GL2DImageRecord& record)
{
    // Built aside and moved in, so a record that cannot be decoded leaves the image as it was.
    TTeximagepack next;
    next.name = record.Name();
    next.alpha = record.HasAlpha();
    next.rows = record.header.rows;
    next.columns = record.header.columns;
    next.maxIndex = record.header.maxIndex;
    next.atlas = record.atlas;
    next.bitmap.SetSize(record.header.width, record.header.height);
    // A DXT record keeps its blocks and decodes them into the bitmap. A raw record is read
    // bottom-up because the record stores its bottom row first.
    if (record.kind == GL2DData::DXT1 || record.kind == GL2DData::DXT3) {
        next.compression = record.DXTKind();
        next.data.assign(record.data.begin(), record.data.end());
        next.Decompress();
    } else {
        PXB_ASSERT(record.kind == GL2DData::Raw32, "GL2D record without pixels given to a Pixelforge image");
        ReadRowsBottomUp(record.data, next.bitmap, next.bitmap.RowBytes());
    }
    *this = std::move(next);
}

void TTeximagepack::LoadFromStream(std::span<const uint8_t> stream, size_t& position)
{
    // The reader works on a copy of the position, so position moves only after both reading and
    // loading succeed.
    size_t at = position;
    const GL2DImageRecord record = ReadGL2DImageRecord(stream, at, GL2DReader::Pixelforge);
    LoadFromRecord(record);
    position = at;
}

GL2DImageSource TTeximagepack::RecordSource() const
{
    PXB_ASSERT(bitmap.Width() <= ImgMaxSide && bitmap.Height() <= ImgMaxSide,
               "image \"" + name + "\" of " + std::to_string(bitmap.Width()) + " x " +
                   std::to_string(bitmap.Height()) + " is too large for a pack");
    GL2DImageSource src;
    src.width = static_cast<uint16_t>(bitmap.Width());
    src.height = static_cast<uint16_t>(bitmap.Height());
    src.name = name;
    src.alpha = alpha;
    src.columns = columns;
    src.rows = rows;
    src.maxIndex = maxIndex;
    src.atlas = atlas;
    // An uncompressed image passes its bitmap bytes directly and marks them top-down for the
    // writer. A compressed one passes its stored blocks. Both are views, valid only while the
    // image is unchanged.
    if (compression == CompressionNone) {
        src.kind = GL2DData::Raw32;
        src.data = std::span<const uint8_t>(bitmap.Bits(), bitmap.ByteSize());
        src.rawTopDown = true;
    } else {
        src.kind = compression == CompressionDXT1 ? GL2DData::DXT1 : GL2DData::DXT3;
        src.data = data;
    }
    return src;
}

void TTeximagepack::SaveToStream(std::vector<uint8_t>& stream) const
{
    WriteGL2DImage(stream, RecordSource());
}

void TTeximagepack::DrawTo(TImage32& target, bool alphaView) const
{
    // Reading through TShownRows makes a compressed image draw its decoded blocks rather than its
    // bitmap.
    TShownRows shown(*this);
    target.SetSize(shown.Width(), shown.Height());
    const size_t rowBytes = target.RowBytes();
    for (int y = 0; y < target.Height(); ++y) {
        const uint8_t* s = shown.Row(y);
        uint8_t* d = target.Row(y);
        // Each pixel is 4 bytes. The alpha view copies byte 3 into the three colour bytes, and
        // byte 3 of the target is always set to 255 so the result is opaque.
        for (size_t i = 0; i < rowBytes; i += 4) {
            if (alphaView) {
                d[i] = d[i + 1] = d[i + 2] = s[i + 3];
            } else {
                d[i] = s[i];
                d[i + 1] = s[i + 1];
                d[i + 2] = s[i + 2];
            }
            d[i + 3] = 255;
        }
    }
}

void TTeximagepack::ExportToFile(const std::filesystem::path& fileName) const
{
    SaveImageFile(bitmap, fileName);
}

void TTeximagepack::ImportFromFile(const std::filesystem::path& fileName)
{
    ReplacePicture(LoadImageFile(fileName));
}

void TTeximagepack::Decompress()
{
    if (compression != CompressionNone) DecodeBlocks(compression, data, bitmap);
}

void TTeximagepack::StoreBlocks(uint8_t mode, std::vector<uint8_t> blocks)
{
    PXB_ASSERT(mode == CompressionDXT1 || mode == CompressionDXT3, "blocks are stored as DXT1 or DXT3");
    // The swap takes the blocks without copying them; the mode changes only after the blocks are
    // in place.
    data.swap(blocks);
    compression = mode;
}

void TTeximagepack::MarkUncompressed()
{
    compression = CompressionNone;
}

void TTeximagepack::SetNameFromUser(std::u16string_view typed)
{
    // The text is converted first and then cut to GL2DNameSize bytes, so the limit counts
    // Windows-1252 bytes, not UTF-16 units.
    std::string text = UTF16ToWin1252(typed);
    if (text.size() > GL2DNameSize) text.resize(GL2DNameSize);
    name = std::move(text);
}

TShownRows::TShownRows(const TTeximagepack& image) : image_(image)
{
    // When the image is uncompressed or empty, the strip stays empty and Row returns the bitmap's
    // own rows.
    if (image.compression == CompressionNone || image.bitmap.Empty()) return;
    const TImage32& bitmap = image.bitmap;
    const uint64_t blocks = DXTDataSize(uint32_t(bitmap.Width()), uint32_t(bitmap.Height()), image.compression);
    // Row reads blocks at computed offsets, so `data` must hold at least the blocks of the whole
    // picture.
    PXB_ASSERT(bitmap.Width() <= ImgMaxSide && bitmap.Height() <= ImgMaxSide && image.data.size() >= blocks,
               "compressed image \"" + image.name + "\" without the blocks of its " + std::to_string(bitmap.Width()) +
                   " x " + std::to_string(bitmap.Height()) + " pixels");
    try {
        // Four rows of the bitmap's row size: room for one decoded block row.
        strip_.resize(bitmap.RowBytes() * 4);
    } catch (const std::bad_alloc&) {
        // No room to decode: the bitmap is shown. It is what the blocks were made from, so the picture
        // stays close, and a paint never fails for want of a strip.
        noRoom_ = true;
    }
}

const uint8_t* TShownRows::Row(int y)
{
    const TImage32& bitmap = image_.bitmap;
    // An empty strip means the image is uncompressed, empty, or had no room to decode.
    if (strip_.empty()) return bitmap.Row(y);
    if (y < 0 || y >= bitmap.Height())
        throw RangeError("row " + std::to_string(y) + " of a picture of " + std::to_string(bitmap.Height()) + " rows");
    // For example, with a height of 10 and y = 0: decodedRow is 9, blockRow is 2, and the row is
    // strip row 1. Only min(4, 10 - 8) = 2 rows are decoded for that block row.
    const int decodedRow = bitmap.Height() - 1 - y;  // the blocks are stored bottom-up
    const int blockRow = decodedRow / 4;
    const size_t rowBytes = bitmap.RowBytes();
    // Rows of the same block row reuse the strip, so reading rows in sequence decodes each block
    // row once.
    if (blockRow != stripBlockRow_) {
        const auto width = static_cast<uint16_t>(bitmap.Width());
        const auto rows = static_cast<uint16_t>(std::min(4, bitmap.Height() - blockRow * 4));
        // These are the bytes of the block rows below this one. For a width of 8 in DXT1, blockRow
        // 2 skips 2 blocks across times 2 rows times 8 bytes, which is 32 bytes.
        const size_t before = DXTDataSize(width, uint32_t(blockRow) * 4, image_.compression);
        // One block row is too little work to share with other threads.
        DecompressDXT(std::span<const uint8_t>(image_.data).subspan(before),
                      std::span<uint8_t>(strip_.data(), rowBytes * rows), width, rows, image_.compression,
                      image_.compression == CompressionDXT3, 1);
        stripBlockRow_ = blockRow;
    }
    return strip_.data() + size_t(decodedRow % 4) * rowBytes;
}
