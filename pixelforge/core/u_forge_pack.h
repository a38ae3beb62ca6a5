// The texture pack open in Pixelforge: its images in pack order and the state the window keeps about
// it, with reading and writing of whole pack files and the commands that act on every image.
#pragma once

#include "GL2D_format.h"
#include "sys_limits.h"
#include "u_forge_image.h"

#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A pack holds at most this many images.
inline constexpr int MaxPackImages = GL2DMaxPixelforgeImages;
// An image's atlas holds at most this many rectangles (the record's count has 16 bits).
inline constexpr size_t MaxAtlasRects = 0xFFFF;

// Called after each image of a long loop (index from 0, count), so the window can move its progress
// bar and keep itself alive.
using TPackProgress = std::function<void(int index, int count)>;

class TForgePack {
public:
    std::vector<TTeximagepack> Images;   // index 0 first
    std::filesystem::path PackFileName;  // last read or written; empty for a new pack
    bool Modified = false;               // unsaved changes
    bool Loading = false;                // images are being replaced: the list draws nothing
    // The pictures' bytes once decoded that the pack may hold: what the reader accepts, so that every
    // pack saved opens again (tests lower it).
    uint64_t PixelBudget = MaxPackPixelBytes;

    int ImageCount() const noexcept { return static_cast<int>(Images.size()); }

    // Replaces the open pack by the file's. The file is read whole (a ZLIB container is inflated) into
    // fresh images, which take the open pack's place only when every record was read: then
    // PackFileName is the file and Modified is cleared. Otherwise the open pack, its name and Modified
    // stay as they were and FileIOError (the system refused) or FileFormatError (the file, the record
    // and the bad value) is thrown. A pack without images, or with an image of zero width or height,
    // is refused. Loading is cleared in every case.
    void LoadTexturePack(const std::filesystem::path& fileName, const TPackProgress& progress = {});

    // Writes the pack atomically. Only when that succeeded do PackFileName become the file and Modified
    // clear; a failed save throws FileIOError, and a pack that would not open again TPackNotSavedError
    // before anything is written, leaving the old file, PackFileName and Modified as they were.
    // Loading is cleared in every case.
    void SaveTexturePack(const std::filesystem::path& fileName, const TPackProgress& progress = {});

    // "Compress all images": every image gets mode 3 when its alpha flag is set, else mode 1, whatever
    // its mode was, and the blocks of its picture; the bitmaps keep their pixels, what is shown is the
    // blocks decoded. Each image's mode and blocks change together, so an image whose compression fails
    // stays as it was; the loop then stops and the error is passed on. Modified is set in every case.
    // The images are compressed in parts of a few block rows on `threads` workers (0: one per core); the
    // results, the progress calls and a failure are taken on the calling thread in image order, so the
    // pack is the same whatever the number of threads.
    void CompressAllImages(const TPackProgress& progress = {}, unsigned threads = 0);

    // "Decompress all images": every image is marked uncompressed; the bitmaps keep their pixels (those
    // decoded from the file, or the uncompressed ones of an image compressed since), and are shown again.
    void DecompressAllImages();

    // The window's pack commands (u_forge_pack_commands.cpp). Each checks the index it acts on against
    // ImageCount() (RangeError); each that adds or grows a picture refuses, with TPackFullError and
    // before anything changed, a 2049th image or pictures beyond PixelBudget. Images move and copy
    // whole, so a compressed image keeps its picture and blocks as they are.

    // A fresh pack of one "32 bit image" showing picture (32 x 32); no file name; Modified set.
    void NewPack(const TImage32& picture);
    // Adding in two steps, so that a window announces the new row only once its image exists: the
    // image to add (Image > New with picture; a copy of image index; a copy of image index with a
    // file's picture, checked before it is compressed), then AppendImage.
    TTeximagepack NewImageToAdd(const TImage32& picture) const;
    TTeximagepack CopyOfImage(int index) const;
    TTeximagepack ImportedCopyOf(int index, const std::filesystem::path& file) const;
    // Puts an image made by one of those at the end; its index. Sets Modified.
    int AppendImage(TTeximagepack image);
    // Image > New: a "32 bit image" with picture at the end; its index. The selection is the caller's.
    int AddNewImage(const TImage32& picture) { return AppendImage(NewImageToAdd(picture)); }
    // A copy of image index at the end; its index.
    int DuplicateImage(int index) { return AppendImage(CopyOfImage(index)); }
    // The file's picture replaces image index's (recompressed when the image is compressed); name,
    // flags, grid and atlas stay. Sets Modified.
    void ImportImage(int index, const std::filesystem::path& file);
    // Removes image index and gives the selection that follows (index, or index - 1 when it was the
    // last); nothing happens and -1 is returned when it is the only image.
    int DeleteImage(int index);
    // Moves image index one place up (delta -1) or down (+1); false, and nothing changed, at the ends.
    bool MoveImage(int index, int delta);
    // RangeError unless index names an image.
    void CheckIndex(int index) const;
    // TPackFullError unless `added` more images fit and the pictures, grown by grownBy bytes (less
    // than 0 when they shrink), stay within PixelBudget.
    void CheckRoomFor(int added, int64_t grownBy = 0) const;
    // The bytes of the pictures once decoded, 4 a pixel: what the reader sums against its budget.
    uint64_t PixelBytes() const;
};

// A command that would pass MaxPackImages or the pixel budget; the message says which limit.
class TPackFullError : public std::runtime_error {
public:
    TPackFullError() : std::runtime_error("A pack holds at most 2048 images.") {}
    explicit TPackFullError(const std::string& message) : std::runtime_error(message) {}
};

// A pack that could not be opened again once written; nothing was written.
class TPackNotSavedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a picture once decoded (4 a pixel), and a byte count as whole MiB, rounded up.
uint64_t PictureBytes(const TImage32& picture);
std::string MiBText(uint64_t bytes);

// Why these images cannot be written as a pack that opens again (pictures beyond pixelBudget bytes, an
// atlas beyond the record's 65535 rectangles), naming the limit and the image; empty when they can.
std::string PackSaveProblem(std::span<const TTeximagepack> images, uint64_t pixelBudget = MaxPackPixelBytes);

// The warning for images whose sides are not powers of two: the map editor refuses such a record and
// reads nothing of the pack after it. One line per image (index, name, size); empty when there are none.
std::u16string MapEditorWarning(std::span<const TTeximagepack> images);

// The warning before Compress all for images without the Alpha flag that have pixels of alpha below 255:
// DXT1 turns those pixels into holes or opaque ones. One line per image (index, name); empty when there
// are none.
std::u16string CompressAllAlphaWarning(std::span<const TTeximagepack> images);

// Name of the images that New pack and Image > New make.
inline constexpr char NewImageName[] = "32 bit image";
inline constexpr int NewImageSide = 32;

// The images of a pack file held in memory (a ZLIB container already inflated), by Pixelforge's reading
// rules; FileFormatError naming fileName, the record and the bad value when any record is damaged, the
// pack has no images or an image has a side of 0.
std::vector<TTeximagepack> ReadTexturePack(std::span<const uint8_t> bytes, const std::filesystem::path& fileName,
                                           const TPackProgress& progress = {});

// The pack file of these images, as SaveTexturePack writes it.
std::vector<uint8_t> WriteTexturePack(std::span<const TTeximagepack> images, const TPackProgress& progress = {});
