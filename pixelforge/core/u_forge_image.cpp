#include "u_forge_image.h"

#include "DXT_decode.h"
#include "img_codecs.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "u_forge_compress.h"

#include <algorithm>
#include <cstring>

namespace {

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
    if (bytesPerRow == 0) return;
    const int h = bitmap.Height();
    for (int k = 0; k < h; ++k)
        std::memcpy(bitmap.Row(bottomUp ? h - 1 - k : k), stream.data() + static_cast<size_t>(k) * bytesPerRow,
                    bytesPerRow);
}

void WriteRows(std::vector<uint8_t>& stream, const TImage32& bitmap, size_t bytesPerRow, bool bottomUp)
{
    CheckRowTransfer(SIZE_MAX, bitmap, bytesPerRow);
    const int h = bitmap.Height();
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
    PXB_ASSERT(picture.Width() <= ImgMaxSide && picture.Height() <= ImgMaxSide, "compressed image too large");
    // Straight into the picture (one picture's memory, not two), then the rows turned top-down in place.
    DecompressDXT(blocks, std::span<uint8_t>(picture.Bits(), picture.ByteSize()), static_cast<uint16_t>(picture.Width()),
                  static_cast<uint16_t>(picture.Height()), mode, mode == CompressionDXT3);
    const size_t row = picture.RowBytes();
    for (int top = 0, bottom = picture.Height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(picture.Row(top), picture.Row(top) + row, picture.Row(bottom));
}

TImage32 DecodedBlocks(uint8_t mode, std::span<const uint8_t> blocks, int width, int height)
{
    TImage32 picture(width, height);
    DecodeBlocks(mode, blocks, picture);
    return picture;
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
    decoded_ = TImage32();
    decodePending_ = false;
}

void TTeximagepack::Done()
{
    bitmap = TImage32();
    decoded_ = TImage32();
    decodePending_ = false;
    std::vector<uint8_t>().swap(data);
}

void TTeximagepack::ReplacePicture(TImage32 next)
{
    if (compression == CompressionNone) {
        bitmap = std::move(next);
        return;
    }
    std::vector<uint8_t> blocks = CompressImageData(compression, next);
    data.swap(blocks);
    bitmap = std::move(next);
    decoded_ = TImage32();
    decodePending_ = true;
}

void TTeximagepack::FlipVertical()
{
    std::vector<uint8_t> stream;
    WriteRowsInOrder(stream, bitmap, bitmap.RowBytes());
    TImage32 next(bitmap.Width(), bitmap.Height());
    ReadRowsBottomUp(stream, next, next.RowBytes());
    ReplacePicture(std::move(next));
}

void TTeximagepack::ZeroAlpha()
{
    TImage32 next = bitmap;
    for (size_t i = 3; i < next.ByteSize(); i += 4) next.Bits()[i] = 255;
    ReplacePicture(std::move(next));
}

void TTeximagepack::ZeroAll()
{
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
    const TImage32& shown = Shown();
    target.SetSize(shown.Width(), shown.Height());
    const uint8_t* s = shown.Bits();
    uint8_t* d = target.Bits();
    for (size_t i = 0; i < shown.ByteSize(); i += 4) {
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
    if (compression == CompressionNone) return;
    if (decoded_.Empty())
        DecodeBlocks(compression, data, bitmap);
    else
        bitmap = std::move(decoded_);  // decoded already
    decoded_ = TImage32();
    decodePending_ = false;
}

void TTeximagepack::StoreBlocks(uint8_t mode, std::vector<uint8_t> blocks)
{
    PXB_ASSERT(mode == CompressionDXT1 || mode == CompressionDXT3, "blocks are stored as DXT1 or DXT3");
    data.swap(blocks);
    compression = mode;
    decoded_ = TImage32();
    decodePending_ = true;
}

void TTeximagepack::MarkUncompressed()
{
    compression = CompressionNone;
    decoded_ = TImage32();
    decodePending_ = false;
}

const TImage32& TTeximagepack::Shown() const
{
    if (decodePending_ && compression != CompressionNone) {
        decoded_ = DecodedBlocks(compression, data, bitmap.Width(), bitmap.Height());
        decodePending_ = false;
    }
    return compression != CompressionNone && !decoded_.Empty() ? decoded_ : bitmap;
}

void TTeximagepack::SetNameFromUser(std::u16string_view typed)
{
    std::string text = UTF16ToWin1252(typed);
    if (text.size() > GL2DNameSize) text.resize(GL2DNameSize);
    name = std::move(text);
}
