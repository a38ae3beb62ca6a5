// The pack editor's commands on the open pack.
#include "u_forge_pack.h"

#include "sys_errors.h"

#include <algorithm>
#include <string>

namespace {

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

void TForgePack::CheckIndex(int index) const
{
    if (index < 0 || index >= ImageCount())
        throw RangeError("image index " + std::to_string(index) + " out of 0.." + std::to_string(ImageCount() - 1));
}

void TForgePack::CheckRoomFor(int added) const
{
    if (ImageCount() + added > MaxPackImages) throw TPackFullError();
}

void TForgePack::NewPack(const TImage32& picture)
{
    std::vector<TTeximagepack> fresh;
    fresh.push_back(NewImage(picture));
    Images.swap(fresh);
    PackFileName.clear();
    Modified = true;
}

int TForgePack::AddNewImage(const TImage32& picture)
{
    CheckRoomFor(1);
    Images.push_back(NewImage(picture));
    Modified = true;
    return ImageCount() - 1;
}

int TForgePack::DuplicateImage(int index)
{
    CheckIndex(index);
    CheckRoomFor(1);
    TTeximagepack copy = Images[index];
    Images.push_back(std::move(copy));
    Modified = true;
    return ImageCount() - 1;
}

int TForgePack::DeleteImage(int index)
{
    CheckIndex(index);
    if (ImageCount() == 1) return -1;
    Images.erase(Images.begin() + index);
    Modified = true;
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
