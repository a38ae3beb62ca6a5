// The pack editor's commands on the open pack.
#include "u_forge_pack.h"

#include "img_codecs.h"
#include "sys_errors.h"
#include "sys_limits.h"

#include <algorithm>
#include <string>

namespace {

// The picture must be 32 x 32; every other field keeps its default.
TTeximagepack NewImage(const TImage32& picture)
{
    PXB_ASSERT(picture.Width() == NewImageSide && picture.Height() == NewImageSide,
               "a new image's picture must be 32 x 32");
    TTeximagepack image;
    image.name = NewImageName;
    image.bitmap = picture;
    return image;
}

}  // namespace

uint64_t PictureBytes(const TImage32& picture)
{
    // Multiplied in 64 bits so large sides cannot overflow: 4096 x 4096 gives 67108864 bytes.
    return uint64_t(picture.Width()) * uint64_t(picture.Height()) * 4;
}

std::string MiBText(uint64_t bytes)
{
    // Rounds up: 1 byte gives "1 MiB", 1048576 gives "1 MiB", 1048577 gives "2 MiB", 0 gives "0
    // MiB".
    return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

void TForgePack::CheckIndex(int index) const
{
    // An empty pack reports the range "0..-1".
    if (index < 0 || index >= ImageCount())
        throw RangeError("image index " + std::to_string(index) + " out of 0.." + std::to_string(ImageCount() - 1));
}

uint64_t TForgePack::PixelBytes() const
{
    uint64_t bytes = 0;
    for (const TTeximagepack& image : Images) bytes += PictureBytes(image.bitmap);
    return bytes;
}

void TForgePack::CheckRoomFor(int added, int64_t grownBy) const
{
    // The image count is checked before the pixels; this message uses the default text.
    if (ImageCount() + added > MaxPackImages) throw TPackFullError();
    // Signed, since grownBy is negative when a picture shrinks; the total is summed afresh on each
    // call.
    const int64_t after = static_cast<int64_t>(PixelBytes()) + grownBy;
    if (after > static_cast<int64_t>(PixelBudget))
        throw TPackFullError("A pack holds at most " + MiBText(PixelBudget) +
                             " of pixels (4 bytes a pixel); this would make it " + MiBText(uint64_t(after)) + ".");
}

// No room check: the pack holds only this image afterwards, and Modified is set because there is
// no file yet.
void TForgePack::NewPack(const TImage32& picture)
{
    std::vector<TTeximagepack> fresh;
    fresh.push_back(NewImage(picture));
    Images.swap(fresh);
    PackFileName.clear();
    Modified = true;
}

TTeximagepack TForgePack::NewImageToAdd(const TImage32& picture) const
{
    // Room is checked before the image is built, so a full pack throws with nothing made.
    CheckRoomFor(1, static_cast<int64_t>(PictureBytes(picture)));
    return NewImage(picture);
}

TTeximagepack TForgePack::CopyOfImage(int index) const
{
    CheckIndex(index);
    CheckRoomFor(1, static_cast<int64_t>(PictureBytes(Images[index].bitmap)));
    return Images[index];
}

TTeximagepack TForgePack::ImportedCopyOf(int index, const std::filesystem::path& file) const
{
    CheckIndex(index);
    // The picture must load before its size can be checked; a load failure passes on.
    TImage32 picture = LoadImageFile(file);
    CheckRoomFor(1, static_cast<int64_t>(PictureBytes(picture)));
    TTeximagepack copy = Images[index];
    copy.ReplacePicture(std::move(picture));
    return copy;
}

int TForgePack::AppendImage(TTeximagepack image)
{
    // No checks here: the room was checked when the image was made.
    Images.push_back(std::move(image));
    Modified = true;
    return ImageCount() - 1;
}

void TForgePack::ImportImage(int index, const std::filesystem::path& file)
{
    CheckIndex(index);
    TImage32 picture = LoadImageFile(file);
    // Only the growth counts: a smaller picture lowers the total.
    CheckRoomFor(0, static_cast<int64_t>(PictureBytes(picture)) -
                        static_cast<int64_t>(PictureBytes(Images[index].bitmap)));
    Images[index].ReplacePicture(std::move(picture));
    Modified = true;
}

int TForgePack::DeleteImage(int index)
{
    CheckIndex(index);
    // The only image stays, so a pack never becomes empty.
    if (ImageCount() == 1) return -1;
    Images.erase(Images.begin() + index);
    Modified = true;
    // Deleting index 4 of 5 gives 3; deleting index 1 of 5 gives 1.
    return std::min(index, ImageCount() - 1);
}

bool TForgePack::MoveImage(int index, int delta)
{
    CheckIndex(index);
    PXB_ASSERT(delta == -1 || delta == 1, "an image moves one place");
    const int other = index + delta;
    if (other < 0 || other >= ImageCount()) return false;
    std::swap(Images[index], Images[other]);
    Modified = true;
    return true;
}
