// The texture-pack reader on arbitrary bytes, as both programs use it (a ZLIB container is unwrapped
// first). Blockwright's rules must never throw and hand out only data of the size the tag implies.
// Pixelforge may refuse the pack; an accepted one must write, what is written must read again with
// both rules and write to the same bytes.
#include "DXT_decode.h"
#include "GL2D_format.h"
#include "sys_code_report.h"
#include "sys_errors.h"
#include "sys_zlib.h"
#include "u_forge_pack.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

// What LoadGL2D takes from each record, without GL: the pixels of the three known tags.
void ReadAsBlockwright(std::span<const uint8_t> bytes)
{
    const GL2DParseResult parsed = ParseGL2D(bytes, GL2DReader::Blockwright);
    for (const GL2DImageRecord& rec : parsed.images) {
        const GL2DImageHeader& h = rec.header;
        if (rec.atlas.size() != h.atlasCount) std::abort();
        switch (rec.kind) {
        case GL2DData::Raw32:
            if (rec.data.size() != uint64_t(h.width) * 4 * h.height) std::abort();
            break;
        case GL2DData::DXT1:
        case GL2DData::DXT3: {
            if (rec.data.size() != DXTDataSize(h.width, h.height, rec.DXTKind())) std::abort();
            std::vector<uint8_t> pixels;
            DecompressDXT(rec.data, pixels, h.width, h.height, rec.DXTKind(), true);
            break;
        }
        case GL2DData::None: break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDebugLogSink({});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> input(data, size);
    std::vector<uint8_t> inflated;
    if (IsZlibContainer(input)) {
        try {
            inflated = ReadZlibContainer(input, "fuzz.gl2d", PackFileCap);
        } catch (const FileFormatError&) {
            return 0;
        }
        input = inflated;
    }

    ReadAsBlockwright(input);

    std::vector<TTeximagepack> images;
    try {
        images = ReadTexturePack(input, "fuzz.gl2d");
    } catch (const FileFormatError&) {
        return 0;
    }

    // Anything thrown from here on escapes and is reported as a crash.
    const std::vector<uint8_t> written = WriteTexturePack(images);
    const GL2DParseResult asBlockwright = ParseGL2D(written, GL2DReader::Blockwright);
    if (!asBlockwright.Complete() || asBlockwright.images.size() != images.size()) std::abort();
    if (WriteTexturePack(ReadTexturePack(written, "written.gl2d")) != written) std::abort();
    return 0;
}
