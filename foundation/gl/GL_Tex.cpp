/*
 * Turns pixel or DXT block data into OpenGL 2D textures and loads whole GL2D packs through them.
 * CreateTexture checks the data size and the power-of-two sides, then takes one of three paths:
 * DXT blocks go up as they are, or are decoded to BGRA, or are nearest-resampled to fit
 * GLMaxTextureSize; too-large uncompressed data is resampled the same way. Every pixel upload goes
 * through TexImageTight, so the caller's unpack alignment survives. LoadGL2D frees the record's
 * old textures, then creates one texture per parsed image, and shows its messages only after the
 * last upload. Each call needs the context current and the GL_Lib slots bound.
 */
#include "GL_Tex.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>

#include "DXT_decode.h"
#include "GL2D_format.h"
#include "sys_dialogs.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "sys_limits.h"

// Only CreateTexture adds to this, including the uploads LoadGL2D makes through it;
// CreateSimpleTexture adds nothing.
int64_t TextureBytesLoaded = 0;

namespace {

// DXT kind of a compressed format, 0 for the others.
uint8_t DXTKindOf(GLenum format)
{
    // Both DXT1 variants share one block layout, so they map to one kind. Any other format yields
    // 0, and BytesNeeded then falls back to BytesPerPixel.
    switch (format) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: return DXTKind1;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return DXTKind3;
    default: return 0;
    }
}

// Bytes per pixel of the uncompressed formats CreateTexture uploads; 0 for the others.
int BytesPerPixel(GLenum format)
{
    // Example: 64 x 64 GL_RGB needs 3 * 64 * 64 = 12288 bytes; a format not listed gives 0, so
    // BytesNeeded asks for no data.
    switch (format) {
    case GL_RGB:
    case GL_BGR: return 3;
    case GL_RGBA:
    case GL_BGRA: return 4;
    case GL_LUMINANCE: return 1;
    default: return 0;
    }
}

// Bytes that an upload of this format reads from the data.
int64_t BytesNeeded(GLenum format, int32_t width, int32_t height)
{
    if (uint8_t kind = DXTKindOf(format)) return int64_t(DXTDataSize(uint32_t(width), uint32_t(height), kind));
    // int64_t{...} makes the whole product 64-bit, so large sides cannot overflow int32 before the
    // size check.
    return int64_t{BytesPerPixel(format)} * width * height;
}

// AssertionFailure when the data is shorter than the upload reads; texture, when given, is freed first.
void CheckDataSize(const char* who, GLenum format, int32_t width, int32_t height, const void* data, int64_t size,
                   GLuint texture = 0)
{
    const int64_t needed = BytesNeeded(format, width, height);
    // Passes when size covers the need and data is non-null. A null data passes only when nothing
    // is needed (zero sides or an unlisted format).
    if (size >= needed && (needed == 0 || data)) return;
    // Freed before the assertion so a failing check does not keep the generated texture name.
    if (texture) gl.glDeleteTextures(1, &texture);
    PXB_ASSERT(false, std::string(who) + ": " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
                          std::to_string(needed) + " bytes of data, " + std::to_string(size) + " given");
}

// Nearest sampling of a bpp-byte-per-pixel image to newWidth x newHeight.
std::vector<uint8_t> ResampleNearest(const uint8_t* src, int32_t width, int32_t height, int bpp, int32_t newWidth,
                                     int32_t newHeight)
{
    std::vector<uint8_t> out(size_t(newWidth) * size_t(newHeight) * size_t(bpp));
    uint8_t* o = out.data();
    for (int32_t y = 0; y < newHeight; ++y) {
        // Source row = y * height / newHeight in 64 bits; halving 8192 rows to 4096 reads rows 0,
        // 2, 4, ... Rows are assumed tightly packed (width * bpp bytes).
        const uint8_t* row = src + (int64_t(y) * height / newHeight) * int64_t(width) * bpp;
        for (int32_t x = 0; x < newWidth; ++x, o += bpp) {
            const uint8_t* p = row + (int64_t(x) * width / newWidth) * bpp;
            for (int c = 0; c < bpp; ++c) o[c] = p[c];
        }
    }
    return out;
}

// Nearest sampling of DXT blocks to newWidth x newHeight BGRA pixels, decoding only the block rows that
// are sampled (one at a time), never the whole picture.
std::vector<uint8_t> ResampleDXTNearest(std::span<const uint8_t> blocks, int32_t width, int32_t height, uint8_t kind,
                                        int32_t newWidth, int32_t newHeight)
{
    // One row of 4x4 blocks: 8 bytes per DXT1 block, 16 per DXT3. For width 8192 that is 2048
    // blocks, i.e. 16384 bytes for DXT1.
    const size_t blockRowBytes = size_t((width + 3) / 4) * (kind == DXTKind1 ? 8 : 16);
    // Holds one decoded block row: 4 pixel rows of BGRA.
    std::vector<uint8_t> band(size_t(width) * 4 * 4);
    // -1 matches no block row, so the first sampled row always triggers a decode.
    int32_t bandRow = -1;
    std::vector<uint8_t> out(size_t(newWidth) * size_t(newHeight) * 4);
    uint8_t* o = out.data();
    for (int32_t y = 0; y < newHeight; ++y) {
        const int32_t sy = int32_t(int64_t(y) * height / newHeight);
        // A band is decoded only when the sampled row enters a new block row. sy never decreases,
        // so each block row is decoded at most once; when halving, y = 0 and 1 (sy 0, 2) share
        // band 0 and y = 2 (sy 4) decodes band 1.
        if (sy / 4 != bandRow) {
            bandRow = sy / 4;
            // The last band is shorter when height is not a multiple of 4 (e.g. height 2 gives
            // rows = 2), and the output span is cut to match.
            const int32_t rows = std::min(4, height - bandRow * 4);
            DecompressDXT(blocks.subspan(size_t(bandRow) * blockRowBytes, blockRowBytes),
                          std::span<uint8_t>(band.data(), size_t(width) * 4 * rows), uint16_t(width), uint16_t(rows),
                          kind, true);
        }
        // sy % 4 selects the pixel row inside the decoded band.
        const uint8_t* row = band.data() + size_t(sy % 4) * size_t(width) * 4;
        for (int32_t x = 0; x < newWidth; ++x, o += 4) std::memcpy(o, row + (int64_t(x) * width / newWidth) * 4, 4);
    }
    return out;
}

// Uploads tightly packed rows whatever the caller left as unpack alignment.
void TexImageTight(GLint components, int32_t width, int32_t height, GLenum format, const void* data)
{
    // 4 is OpenGL's initial unpack alignment. With alignment 1, rows of any byte length (a 5-pixel
    // RGB row is 15 bytes) are read without padding; the old value is put back afterwards.
    GLint alignment = 4;
    gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, GL_UNSIGNED_BYTE, data);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

}  // namespace

void SetTextureClamp(bool clamp)
{
    // Applies to whichever texture is bound to GL_TEXTURE_2D, so the caller binds first.
    const GLint mode = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

GLuint CreateTexture(const std::u16string& name, int32_t width, int32_t height, GLenum format, const void* data,
                     int64_t size)
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The texture environment belongs to the texture unit, not to this texture, so this changes
    // how every later draw on the unit combines colours.
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height)) {
        // Freed before the message: its nested event loop may leave another context current.
        gl.glDeleteTextures(1, &texture);
        ShowMessageW(u"This is not funny, NPOT textures are not to be used for a reason!\r" + name);
        PXB_ASSERT(false, UTF16ToUTF8(FormatW(u"Texture %s = NOT POWER OF TWO: %d x %d", name, width, height)));
    }
    // Runs on the original sides and format, before any scaling or decoding changes them.
    CheckDataSize("CreateTexture", format, width, height, data, size, texture);

    // Stays as size only for GL_LUMINANCE without scaling; the upload switch below recomputes it
    // for every other uploaded format.
    int64_t counted = size;
    const auto* pixels = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> decoded;
    std::vector<uint8_t> scaled;

    // Compressed data that cannot go up as it is (too large, or no compressed upload) goes up as pixels:
    // scaled straight from the blocks, or decoded whole.
    const uint8_t kind = DXTKindOf(format);
    const int32_t fitWidth = FitTextureSide(width, GLMaxTextureSize);
    const int32_t fitHeight = FitTextureSide(height, GLMaxTextureSize);
    const bool scale = fitWidth != width || fitHeight != height;
    // The budget is checked before any decode or resample allocates pixels. The texture is freed
    // before the throw so its name is not left behind.
    if ((kind || scale) && !PictureWithinBudget(uint64_t(width), uint64_t(height))) {
        gl.glDeleteTextures(1, &texture);
        throw FileFormatError(UTF16ToUTF8(name) + ": " + PictureBudgetProblem(uint64_t(width), uint64_t(height)));
    }
    // Blocks are turned into pixels when they must shrink, or when the driver offers no compressed
    // upload.
    if (kind && (scale || !gl.glCompressedTexImage2DARB)) {
        // DecompressDXT takes uint16_t sides, so larger pictures cannot go this way.
        PXB_ASSERT(width <= 0xFFFF && height <= 0xFFFF, "CreateTexture: compressed image too large to decode");
        if (scale) {
            // Resamples straight from the blocks, so a picture too large to hold decoded is never
            // expanded whole.
            scaled = ResampleDXTNearest(std::span(pixels, size_t(size)), width, height, kind, fitWidth, fitHeight);
            pixels = scaled.data();
            width = fitWidth;
            height = fitHeight;
        } else {
            DecompressDXT(std::span(pixels, size_t(size)), decoded, uint16_t(width), uint16_t(height), kind, true);
            pixels = decoded.data();
        }
        // From here the data is BGRA pixels, so the switch takes the four-component path and
        // recounts the bytes. Example: an 8192 x 4096 DXT1 with GLMaxTextureSize 4096 goes up as
        // 4096 x 4096 BGRA and counts 67108864 bytes.
        format = GL_BGRA;
    } else if (scale && BytesPerPixel(format)) {
        const int bpp = BytesPerPixel(format);
        scaled = ResampleNearest(pixels, width, height, bpp, fitWidth, fitHeight);
        pixels = scaled.data();
        width = fitWidth;
        height = fitHeight;
        // Needed for GL_LUMINANCE, whose case below keeps counted as it is.
        counted = int64_t(scaled.size());
    }

    switch (format) {
    case GL_RGB:
    case GL_BGR:
        TexImageTight(3, width, height, format, pixels);
        counted = int64_t{width} * height * 3;
        break;
    case GL_RGBA:
    case GL_BGRA:
        TexImageTight(4, width, height, format, pixels);
        counted = int64_t{width} * height * 4;
        break;
    case GL_LUMINANCE:
        TexImageTight(1, width, height, format, pixels);
        break;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        counted = BytesNeeded(format, width, height);
        // Reached only with blocks unscaled and the slot bound; every other compressed case became
        // GL_BGRA above.
        gl.glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, format, width, height, 0, GLsizei(counted), pixels);
        break;
    default: break;
    }

    TextureBytesLoaded += counted;
    // Overrides GL's initial GL_REPEAT on the new texture, and stays bound for the caller.
    SetTextureClamp(true);
    return texture;
}

GLuint CreateSimpleTexture(uint16_t width, uint16_t height, GLenum format, const void* data, int64_t size)
{
    CheckDataSize("CreateSimpleTexture", format, width, height, data, size);
    // Clears any pending error flag before the uploads.
    gl.glGetError();
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    switch (format) {
    case GL_RGB:
    case GL_RGBA:
    case GL_BGR:
    case GL_BGRA:
        // Every listed format gets a four-component texture; for RGB data GL fills alpha with 1.
        TexImageTight(4, width, height, format, data);
        break;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        // Without the compressed upload the blocks are decoded whole and go up as BGRA; no budget
        // check or scaling happens here.
        if (gl.glCompressedTexImage2DARB) {
            gl.glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, format, width, height, 0,
                                         GLsizei(BytesNeeded(format, width, height)), data);
        } else {
            std::vector<uint8_t> decoded;
            DecompressDXT(std::span(static_cast<const uint8_t*>(data), size_t(size)), decoded, width, height,
                          DXTKindOf(format), true);
            TexImageTight(4, width, height, GL_BGRA, decoded.data());
        }
        SetTextureClamp(true);
        break;
    // An unlisted format gets a texture name without an image.
    default: break;
    }
    return texture;
}

void LoadGL2D(GLTextures& textures, const std::u16string& fileName)
{
    bool badTag = false;
    std::u16string failure;
    try {
        const GL2DPackFile pack = LoadGL2DFile(std::filesystem::path(fileName), GL2DReader::Blockwright);
        const GL2DParseResult& parsed = pack.parsed;
        // The tag is judged, and the name recorded, only when the file is long enough to hold a
        // header.
        if (pack.file.Size() >= int32_t(GL2DFileHeaderSize)) {
            badTag = !parsed.fileTagOk;
            textures.name = fileName;
        }
        // The textures of a pack loaded before into this record would otherwise be lost.
        for (Texrec& item : textures.items)
            if (item.texture) gl.glDeleteTextures(1, &item.texture);
        // Earlier entries are reset, so a failure later in the loop leaves the rest of the items
        // with texture 0.
        textures.items.assign(parsed.images.size(), Texrec{});

        for (size_t i = 0; i < parsed.images.size(); ++i) {
            const GL2DImageRecord& rec = parsed.images[i];
            const GL2DImageHeader& h = rec.header;
            Texrec& item = textures.items[i];
            item.columns = h.columns;
            item.rows = h.rows;
            item.maxIndex = h.maxIndex;
            item.atlas = rec.atlas;

            GLuint texture = 0;
            const auto size = int64_t(rec.data.size());
            switch (rec.kind) {
            case GL2DData::DXT1:
            case GL2DData::DXT3: {
                const std::u16string name = FormatW(u"%s subimage %d", fileName, i);
                // With S3TCSupported the blocks go to CreateTexture, which can still decode them
                // if they must be scaled.
                if (S3TCSupported) {
                    // DXT1 goes up with its punch-through alpha, as the software decoder shows it.
                    const GLenum format = rec.kind == GL2DData::DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                                                     : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
                    texture = CreateTexture(name, h.width, h.height, format, rec.data.data(), size);
                } else {
                    std::vector<uint8_t> pixels;
                    // Decoded here to BGRA, so CreateTexture treats the data as plain pixels.
                    DecompressDXT(rec.data, pixels, h.width, h.height, rec.DXTKind(), true);
                    texture = CreateTexture(name, h.width, h.height, GL_BGRA, pixels.data(), int64_t(pixels.size()));
                }
                break;
            }
            case GL2DData::Raw32:
                // Raw32 data is taken as BGRA pixels; the message name is the file name without a
                // subimage number.
                texture = CreateTexture(fileName, h.width, h.height, GL_BGRA, rec.data.data(), size);
                break;
            // The item keeps texture 0, but its header fields are still filled in below.
            case GL2DData::None: break;
            }

            item.texture = texture;
            item.width = h.width;
            item.height = h.height;
            item.dataSize = h.dataSize;
            item.hasAlpha = rec.HasAlpha();
            item.name = h.name;
        }
        // Checked after the loop, so every image parsed before the error already has its texture
        // when the failure message is built.
        if (!parsed.Complete()) throw FileFormatError(parsed.error);
    } catch (const std::exception& e) {
        // Exceptions from CreateTexture also end up here, so the message covers upload failures as
        // well as parse failures.
        failure = u"Loading GL2D FAILED: " + fileName + u" = " + UTF8ToUTF16(e.what());
    }
    // A message box runs a nested event loop that can leave another context current, so the messages
    // come only after the last upload.
    if (badTag) ShowMessageW(FormatW(u"GL2D \"%s\" is probably invalid", fileName));
    // Shown after the tag warning, so a file can produce both messages.
    if (!failure.empty()) ShowMessageW(failure);
}

void FreeGL2D(GLTextures& textures)
{
    // Slots with texture 0 are skipped.
    for (Texrec& item : textures.items)
        if (item.texture) gl.glDeleteTextures(1, &item.texture);
    textures.items.clear();
    textures.name.clear();
}

void ShowTexturesLoadedMessage()
{
    // bytestostr formats the total that CreateTexture has accumulated.
    ShowMessageW(FormatW(u"Textures loaded from resources took %s", bytestostr(TextureBytesLoaded)));
}
