// Writes a few small well-formed packs into the folder given as the argument: the pack fuzzer's
// starting corpus. Raw, DXT1 and DXT3 images with sides that are and are not multiples of 4, names,
// grids and atlas rectangles, an unknown "DXT?" tag, a data size larger than the blocks, and one pack
// wrapped in a ZLIB container.
#include "DXT_decode.h"
#include "GL2D_format.h"
#include "sys_file.h"
#include "sys_zlib.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Pixels or blocks: any bytes are valid data, so a pattern that sets every bit somewhere will do.
std::vector<uint8_t> Pattern(uint64_t n, uint8_t seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 37);
    return bytes;
}

struct Image {
    GL2DImageSource source;
    std::vector<uint8_t> data;
    std::vector<IOffsettedRect> atlas;
};

Image MakeImage(GL2DData kind, uint16_t w, uint16_t h, const char* name, bool alpha, int atlasRects)
{
    Image image;
    const uint64_t size = kind == GL2DData::Raw32 ? uint64_t(w) * 4 * h
                                                  : DXTDataSize(w, h, kind == GL2DData::DXT1 ? DXTKind1 : DXTKind3);
    image.data = Pattern(size, uint8_t(w * 7 + h));
    for (int i = 0; i < atlasRects; ++i) image.atlas.push_back({0.5f * i, 0, float(w), float(h), 1, 2, 3, 4});
    GL2DImageSource& s = image.source;
    s.kind = kind;
    s.width = w;
    s.height = h;
    s.name = name;
    s.alpha = alpha;
    s.columns = 2;
    s.rows = 3;
    s.maxIndex = 5;
    return image;
}

std::vector<uint8_t> Pack(std::vector<Image> images)
{
    std::vector<GL2DImageSource> sources;
    for (Image& image : images) {
        image.source.data = image.data;
        image.source.atlas = image.atlas;
        sources.push_back(image.source);
    }
    return WriteGL2D(sources);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const std::vector<uint8_t> raw = Pack({MakeImage(GL2DData::Raw32, 3, 2, "raw", true, 1)});
    const std::vector<uint8_t> dxt1 = Pack({MakeImage(GL2DData::DXT1, 4, 4, "grass", false, 0),
                                            MakeImage(GL2DData::DXT1, 6, 5, "twenty-byte-name-xyz", false, 2)});
    const std::vector<uint8_t> dxt3 = Pack({MakeImage(GL2DData::DXT3, 5, 3, "glass", true, 1)});
    const std::vector<uint8_t> mixed = Pack({MakeImage(GL2DData::Raw32, 1, 1, "", false, 0),
                                       MakeImage(GL2DData::DXT1, 2, 2, "a", false, 0),
                                       MakeImage(GL2DData::DXT3, 8, 4, "b", true, 1)});
    // The second image's tag (after the first record: header and one raw pixel) becomes "DXT5", which
    // Pixelforge reads as DXT3 and Blockwright skips.
    const size_t second = GL2DFileHeaderSize + GL2DImageHeaderSize + 4;
    std::vector<uint8_t> unknownTag = Pack({MakeImage(GL2DData::Raw32, 1, 1, "", false, 0),
                                            MakeImage(GL2DData::DXT3, 4, 4, "odd", true, 0)});
    std::memcpy(unknownTag.data() + second, "DXT5", 4);
    // The only image's data size 8 bytes larger than its 32 bytes of blocks, the 8 bytes at the end.
    std::vector<uint8_t> padded = dxt3;
    padded[GL2DFileHeaderSize + 8] = 32 + 8;
    padded.insert(padded.end(), 8, 0x5A);

    SaveBytesToFile(folder / "raw.gl2d", raw);
    SaveBytesToFile(folder / "dxt1.gl2d", dxt1);
    SaveBytesToFile(folder / "dxt3.gl2d", dxt3);
    SaveBytesToFile(folder / "mixed.gl2d", mixed);
    SaveBytesToFile(folder / "unknown-tag.gl2d", unknownTag);
    SaveBytesToFile(folder / "padded.gl2d", padded);
    SaveBytesToFile(folder / "zlib.gl2d", MakeZlibContainer(mixed));
    return 0;
}
