/*
 * Reads and writes whole texture pack files, and runs the commands that act on every image of the
 * open pack. Loading goes from the file's bytes through ParseGL2D and each image's LoadFromRecord
 * into a fresh vector. That vector replaces Images only once every record has loaded, so a failure
 * leaves the open pack untouched. Saving first asks PackSaveProblem, then builds the whole file in
 * memory before SaveBytesToFile. Compressing splits each image into block-row parts for
 * RunInOrderOnWorkers; its in-order take step joins an image's parts before storing them.
 */
#include "u_forge_pack.h"

#include <algorithm>

#include "GL_caps.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "sys_workers.h"
#include "sys_limits.h"
#include "sys_file.h"
#include "u_forge_compress.h"

namespace {

// Clears the flag however the operation ends.
struct LoadingScope {
    // Holds a reference, so the flag must outlive the scope; it is set on entry, before the
    // guarded work begins.
    explicit LoadingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~LoadingScope() { flag_ = false; }
    bool& flag_;
};

// Every reading failure ends here, so each message names the file; being noreturn, a call ends its
// path, as at the end of the empty-pack branch.
[[noreturn]] void ThrowDamagedPack(const std::filesystem::path& fileName, const std::string& reason)
{
    throw FileFormatError("Texture pack \"" + fileName.string() + "\" cannot be read: " + reason);
}

}  // namespace

std::vector<TTeximagepack> ReadTexturePack(std::span<const uint8_t> bytes, const std::filesystem::path& fileName,
                                           const TPackProgress& progress)
{
    const GL2DParseResult parsed = ParseGL2D(bytes, GL2DReader::Pixelforge);
    // The parser's own error text becomes the reason.
    if (!parsed.Complete()) ThrowDamagedPack(fileName, parsed.error);
    if (parsed.images.empty()) {
        // Records are read only past 40 bytes: a shorter file that states images is cut, not empty.
        if (parsed.imageCount > 0)
            ThrowDamagedPack(fileName, "file of " + std::to_string(bytes.size()) +
                                           " bytes ends before the first image's header (" +
                                           std::to_string(GL2DFileHeaderSize + GL2DImageHeaderSize) +
                                           " bytes needed); its header states " +
                                           std::to_string(parsed.imageCount) +
                                           (parsed.imageCount == 1 ? " image" : " images"));
        // Reached when the header states no images at all.
        ThrowDamagedPack(fileName, "the pack has no images");
    }

    // Sized ahead so each record fills its own slot; the vector leaves only when every image has
    // loaded.
    std::vector<TTeximagepack> images(parsed.images.size());
    const int count = static_cast<int>(parsed.images.size());
    for (int i = 0; i < count; ++i) {
        const GL2DImageRecord& record = parsed.images[i];
        // A side of 0 is refused before LoadFromRecord is tried.
        if (record.header.width == 0 || record.header.height == 0)
            ThrowDamagedPack(fileName, "image " + std::to_string(i) + " has a side of 0 (" +
                                           std::to_string(record.header.width) + " x " +
                                           std::to_string(record.header.height) + " pixels)");
        try {
            images[i].LoadFromRecord(record);
        } catch (const FileFormatError& e) {
            ThrowDamagedPack(fileName, "image " + std::to_string(i) + ": " + e.what());
        }
        // For 3 images the calls are (0, 3), (1, 3), (2, 3).
        if (progress) progress(i, count);
    }
    return images;
}

void TForgePack::LoadTexturePack(const std::filesystem::path& fileName, const TPackProgress& progress)
{
    LoadingScope scope(Loading);
    Tfile file;
    // A FileFormatError from LoadFromFile is thrown again naming the pack file.
    try {
        if (!file.LoadFromFile(fileName, PackFileCap))
            throw FileIOError("Cannot read \"" + fileName.string() + "\": " + file.LastError());
    } catch (const FileFormatError& e) {
        ThrowDamagedPack(fileName, e.what());  // a damaged ZLIB container
    }
    // Images is untouched until this returns, so a damaged record leaves the open pack as it was.
    std::vector<TTeximagepack> fresh = ReadTexturePack(file.Bytes(), fileName, progress);
    // The old images end up in fresh and go when it does; name and Modified change only after
    // this.
    Images.swap(fresh);
    PackFileName = fileName;
    Modified = false;
}

std::vector<uint8_t> WriteTexturePack(std::span<const TTeximagepack> images, const TPackProgress& progress)
{
    PXB_ASSERT(!images.empty() && images.size() <= static_cast<size_t>(MaxPackImages),
               "a pack of " + std::to_string(images.size()) + " images cannot be written");
    // The exact file size is summed first so the buffer is reserved once.
    uint64_t total = GL2DFileHeaderSize;
    for (const TTeximagepack& image : images) total += GL2DImageRecordSize(image.RecordSource());
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(total));
    // The header with the image count precedes the records, which follow in index order.
    WriteGL2DFileHeader(bytes, static_cast<int32_t>(images.size()));
    const int count = static_cast<int>(images.size());
    for (int i = 0; i < count; ++i) {
        images[i].SaveToStream(bytes);
        if (progress) progress(i, count);
    }
    return bytes;
}

std::string PackSaveProblem(std::span<const TTeximagepack> images, uint64_t pixelBudget)
{
    // Pictures count 4 bytes a pixel: two 1024 x 1024 images make 8 MiB.
    uint64_t pixels = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        pixels += PictureBytes(images[i].bitmap);
        // The first image with too many rectangles is reported, before the pixel total is
        // compared.
        if (images[i].atlas.size() > MaxAtlasRects)
            return "Image " + std::to_string(i) + " \"" + UTF16ToUTF8(Win1252ToUTF16(images[i].name)) + "\" has " +
                   std::to_string(images[i].atlas.size()) + " atlas rectangles; a pack stores at most " +
                   std::to_string(MaxAtlasRects) + " an image. Nothing was written.";
    }
    // Strictly greater: a pack exactly at the budget may be saved.
    if (pixels > pixelBudget)
        return "The pictures hold " + MiBText(pixels) + " of pixels; a pack opens again only up to " +
               MiBText(pixelBudget) + ". Nothing was written.";
    return {};
}

namespace {

// "\r" + index + " \"name\"": one image of a warning's list.
std::u16string ImageLine(size_t index, const TTeximagepack& image)
{
    // Each line starts with "\r", so lines appended after a heading each begin a new line.
    return u"\r" + UTF8ToUTF16(std::to_string(index)) + u" \"" + Win1252ToUTF16(image.name) + u"\"";
}

bool HasSeeThroughPixels(const TImage32& picture)
{
    const uint8_t* p = picture.Bits();
    // Byte 3 of each 4-byte pixel is its alpha; the scan stops at the first value below 255, and
    // an empty picture gives false.
    for (size_t i = 3; i < picture.ByteSize(); i += 4)
        if (p[i] != 255) return true;
    return false;
}

}  // namespace

std::u16string MapEditorWarning(std::span<const TTeximagepack> images)
{
    std::u16string lines;
    for (size_t i = 0; i < images.size(); ++i) {
        const TImage32& picture = images[i].bitmap;
        // Both sides must pass; one side that fails lists the image with its size.
        if (IsPowerOfTwoSide(picture.Width()) && IsPowerOfTwoSide(picture.Height())) continue;
        lines += ImageLine(i, images[i]) + u" " +
                 UTF8ToUTF16(std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()));
    }
    if (lines.empty()) return {};
    return u"The map editor cannot load images whose sides are not powers of two, nor any image after "
           u"the first of them:" + lines;
}

std::u16string CompressAllAlphaWarning(std::span<const TTeximagepack> images)
{
    std::u16string lines;
    for (size_t i = 0; i < images.size(); ++i)
        if (!images[i].alpha && HasSeeThroughPixels(images[i].bitmap)) lines += ImageLine(i, images[i]);
    if (lines.empty()) return {};
    return u"These images have see-through pixels but no Alpha flag. They are stored as DXT1, their see-through "
           u"pixels become holes or opaque:" + lines + u"\r\rCompress all images anyway?";
}

void TForgePack::SaveTexturePack(const std::filesystem::path& fileName, const TPackProgress& progress)
{
    LoadingScope scope(Loading);
    // Checked before anything is written, so the old file stays as it was.
    if (const std::string problem = PackSaveProblem(Images, PixelBudget); !problem.empty())
        throw TPackNotSavedError(problem);
    // The whole file exists in memory before the disk is touched.
    const std::vector<uint8_t> bytes = WriteTexturePack(Images, progress);
    SaveBytesToFile(fileName, bytes);
    // Reached only when SaveBytesToFile returned.
    PackFileName = fileName;
    Modified = false;
}

void TForgePack::CompressAllImages(const TPackProgress& progress, unsigned threads)
{
    // Its destructor sets Modified, so it is set whether the loop ends or throws.
    struct MarkModified {
        bool& flag;
        ~MarkModified() { flag = true; }
    } mark{Modified};
    const int count = ImageCount();
    // Read both by the workers and by the take step, so both agree on each image's mode.
    auto modeOf = [this](int i) { return Images[i].alpha ? CompressionDXT3 : CompressionDXT1; };
    // The work goes out in parts of a few block rows of one image each.
    struct Part {
        int image, first, rows;
    };
    std::vector<Part> parts;
    for (int i = 0; i < count; ++i) {
        const int blockRows = CompressedBlockRows(Images[i].bitmap.Height());
        const int rowsPerPart = CompressedBlockRowsPerPart(Images[i].bitmap.Width());
        int first = 0;
        // With 10 block rows and 4 a part the parts start at 0, 4 and 8 (4, 4, 2 rows); an image
        // of 0 block rows still gets one part of 0 rows, so its blocks are stored.
        do {
            const int rows = std::min(rowsPerPart, blockRows - first);
            parts.push_back({i, first, rows});
            first += rows;
        } while (first < blockRows);
    }
    // Workers only read their own image's picture; every change to the pack happens here, in order.
    std::vector<uint8_t> blocks;
    // Parts are in image order, then row order, so take sees an image's parts one after another
    // from its first.
    RunInOrderOnWorkers<std::vector<uint8_t>>(
        int(parts.size()), threads,
        [&](int p) { return CompressImageBlockRows(modeOf(parts[p].image), Images[parts[p].image].bitmap, parts[p].first, parts[p].rows); },
        [&](int p, std::vector<uint8_t>& part) {
            const int i = parts[p].image;
            // An image's first part starts a fresh buffer, reserved to the whole image's storage
            // size.
            if (parts[p].first == 0) {
                blocks.clear();
                blocks.reserve(size_t(CompressedStorageSize(Images[i].bitmap.Width(), Images[i].bitmap.Height(), modeOf(i))));
            }
            blocks.insert(blocks.end(), part.begin(), part.end());
            // Not the image's last part: keep gathering.
            if (parts[p].first + parts[p].rows < CompressedBlockRows(Images[i].bitmap.Height())) return;
            // Mode and blocks are stored together only when all of the image's parts arrived; the
            // next first part clears the moved-from buffer.
            Images[i].StoreBlocks(modeOf(i), std::move(blocks));
            // Progress is reported per image, not per part.
            if (progress) progress(i, count);
        });
}

void TForgePack::DecompressAllImages()
{
    for (TTeximagepack& image : Images) image.MarkUncompressed();
    // Set even when no image was compressed.
    Modified = true;
}
