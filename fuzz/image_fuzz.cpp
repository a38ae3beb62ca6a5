// The picture readers (PNG, TGA, BMP through DecodeImage) on arbitrary bytes. The first byte picks the
// type, the rest is the file. A picture is refused with FileFormatError or decodes to the size its
// header states, within the picture budget; the runs' -malloc_limit_mb makes any larger allocation a
// finding. What decodes must encode and decode again to the same pixels.
#include "img_codecs.h"
#include "sys_errors.h"
#include "sys_limits.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const TImageFileType type = static_cast<TImageFileType>(data[0] % 3);
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    const auto stated = ProbeImageSize(bytes, type);
    TImage32 image;
    try {
        image = DecodeImage(bytes, type, "fuzz");
    } catch (const FileFormatError&) {
        return 0;
    }
    if (image.Empty() || !PictureWithinBudget(uint64_t(image.Width()), uint64_t(image.Height()))) std::abort();
    if (!stated || stated->Width != uint32_t(image.Width()) || stated->Height != uint32_t(image.Height())) std::abort();
    if (DecodeImage(EncodeImage(image, type), type, "again") != image) std::abort();
    return 0;
}
