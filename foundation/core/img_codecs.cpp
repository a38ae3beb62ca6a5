#include "img_codecs.h"

#include "sys_errors.h"
#include "sys_file.h"
#include "sys_limits.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr size_t StbLargestBlock = MaxPicturePixels * 4 + 4096;
void* BudgetMalloc(size_t size) { return size > StbLargestBlock ? nullptr : std::malloc(size); }
[[maybe_unused]] void* BudgetRealloc(void* p, size_t size)
{
    return size > StbLargestBlock ? nullptr : std::realloc(p, size);
}
}  // namespace

// stb reads TGA and BMP; its functions stay private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS ImgMaxSide
// A second fence behind the header check: stb never gets more than one picture's pixels in one block.
#define STBI_MALLOC(size) BudgetMalloc(size)
#define STBI_REALLOC(p, size) BudgetRealloc(p, size)
#define STBI_FREE(p) std::free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

const char* TypeName(TImageFileType type)
{
    switch (type) {
    case TImageFileType::Png: return "PNG";
    case TImageFileType::Tga: return "TGA";
    case TImageFileType::Bmp: return "BMP";
    }
    return "?";
}

[[noreturn]] void ThrowDamaged(const std::string& sourceName, TImageFileType type, const std::string& reason)
{
    throw FileFormatError("\"" + sourceName + "\" is not a readable " + TypeName(type) + " image: " + reason);
}

void PutLE16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v)
{
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}

// ---- PNG through libpng. Between setjmp and the end of the guarded call only trivially destructible
// locals are created, so libpng's longjmp on an error skips no destructor.

struct PngState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::vector<uint8_t>* out = nullptr;
    char message[256] = {};
};

void PngError(png_structp png, png_const_charp msg)
{
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "unknown error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep dst, png_size_t n)
{
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    if (n > st->size - st->pos) png_error(png, "file ends early");
    std::memcpy(dst, st->data + st->pos, n);
    st->pos += n;
}

void PngWrite(png_structp png, png_bytep src, png_size_t n)
{
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    try {
        st->out->insert(st->out->end(), src, src + n);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void PngFlush(png_structp) {}

struct PngReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct PngWriteGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Reads into image; false with st.message set when libpng refused the data. rows is scratch.
bool ReadPng(PngState& st, TImage32& image, std::vector<png_bytep>& rows)
{
    PngReadGuard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
    if (!g.png) throw std::bad_alloc();
    g.info = png_create_info_struct(g.png);
    if (!g.info) throw std::bad_alloc();
    if (setjmp(png_jmpbuf(g.png))) return false;

    png_set_read_fn(g.png, &st, PngRead);
    png_set_user_limits(g.png, ImgMaxSide, ImgMaxSide);
    png_read_info(g.png, g.info);
    const png_uint_32 width = png_get_image_width(g.png, g.info);
    const png_uint_32 height = png_get_image_height(g.png, g.info);
    if (!PictureWithinBudget(width, height)) png_error(g.png, "picture larger than 8192 x 8192 pixels");
    const int depth = png_get_bit_depth(g.png, g.info);
    const int colour = png_get_color_type(g.png, g.info);
    const bool trns = png_get_valid(g.png, g.info, PNG_INFO_tRNS) != 0;

    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(g.png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(g.png);
    if (trns) png_set_tRNS_to_alpha(g.png);
    if (depth == 16) png_set_strip_16(g.png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(g.png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(g.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(g.png);
    png_set_interlace_handling(g.png);
    png_read_update_info(g.png, g.info);
    if (png_get_rowbytes(g.png, g.info) != static_cast<png_size_t>(width) * 4) png_error(g.png, "unsupported pixel layout");

    image.SetSize(static_cast<int>(width), static_cast<int>(height));
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.Bits() + static_cast<size_t>(y) * image.RowBytes();
    png_read_image(g.png, rows.data());
    return true;
}

// The size in the IHDR chunk right after the signature, where a PNG must have it. The probe and the
// decoder both read this one: libpng would pass over ancillary chunks before IHDR, and then decode a
// picture whose size nobody checked from its header.
std::optional<TImageSize> PngHeaderSize(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 24 || png_sig_cmp(bytes.data(), 0, 8) != 0 || png_get_uint_32(bytes.data() + 8) != 13 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return TImageSize{png_get_uint_32(bytes.data() + 16), png_get_uint_32(bytes.data() + 20)};
}

// Pictures up to this many bytes of pixels are allocated on their header's word: a bounded cost, and the
// common pictures are spared a second inflate. Larger ones first prove that their image data holds them.
constexpr uint64_t PngProvenAbovePixelBytes = uint64_t{16} << 20;

// The bytes a PNG's image data inflates to: every row of every pass, each behind its filter byte. Zero
// for a colour type IHDR cannot have (libpng refuses that header before it allocates anything).
uint64_t PngRawBytes(uint64_t width, uint64_t height, int depth, int colour, bool interlaced)
{
    static constexpr int channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = colour >= 0 && colour < 7 ? channelsOf[colour] : 0;
    const auto passBytes = [&](uint64_t w, uint64_t h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * channels * depth + 7) / 8);
    };
    if (!interlaced) return passBytes(width, height);
    // Adam7: the first column and row of each pass and the steps between them.
    static constexpr uint8_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr uint8_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int p = 0; p < 7; ++p)
        total += passBytes(width > x0[p] ? (width - x0[p] + dx[p] - 1) / dx[p] : 0,
                           height > y0[p] ? (height - y0[p] + dy[p] - 1) / dy[p] : 0);
    return total;
}

// The bytes the IDAT chunks inflate to, counted in a small scratch buffer, stopping once `need` came out.
// The walk ends at IEND, at a chunk that runs past the end of the file, or where the stream ends or breaks.
uint64_t PngImageDataBytes(std::span<const uint8_t> bytes, uint64_t need)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&zs, inflateEnd);
    uint8_t scratch[16384];
    uint64_t produced = 0;
    bool streaming = true;
    for (size_t at = 8 + 12 + 13; streaming && produced < need && at + 12 <= bytes.size();) {
        const uint32_t length = png_get_uint_32(bytes.data() + at);
        if (length > bytes.size() - at - 12) break;
        const uint8_t* type = bytes.data() + at + 4;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            zs.next_in = const_cast<Bytef*>(type + 4);
            zs.avail_in = length;
            while (zs.avail_in > 0 && produced < need) {
                const uInt room = static_cast<uInt>(std::min<uint64_t>(sizeof scratch, need - produced));
                zs.next_out = scratch;
                zs.avail_out = room;
                const int rc = inflate(&zs, Z_NO_FLUSH);
                produced += room - zs.avail_out;
                if (rc == Z_MEM_ERROR) throw std::bad_alloc();
                if (rc != Z_OK) {
                    streaming = false;
                    break;
                }
            }
        }
        at += size_t{12} + length;
    }
    return produced;
}

// Empty when the picture is small or its image data inflates to all the rows its IHDR states.
std::string PngDataProblem(std::span<const uint8_t> bytes, const TImageSize& size)
{
    if (bytes.size() < 8 + 8 + 13 || !PictureWithinBudget(size.Width, size.Height) ||
        uint64_t{size.Width} * size.Height * 4 <= PngProvenAbovePixelBytes)
        return {};
    const uint8_t* ihdr = bytes.data() + 16;
    const uint64_t need = PngRawBytes(size.Width, size.Height, ihdr[8], ihdr[9], ihdr[12] == 1);
    const uint64_t holds = PngImageDataBytes(bytes, need);
    if (holds >= need) return {};
    return "its image data holds " + std::to_string(holds) + " bytes, its " + std::to_string(size.Width) + " x " +
           std::to_string(size.Height) + " pixels need " + std::to_string(need);
}

TImage32 DecodePng(std::span<const uint8_t> bytes, const std::string& sourceName)
{
    PngState st;
    st.data = bytes.data();
    st.size = bytes.size();
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        ThrowDamaged(sourceName, TImageFileType::Png, "no PNG signature");
    const auto size = PngHeaderSize(bytes);
    if (!size) ThrowDamaged(sourceName, TImageFileType::Png, "no IHDR chunk right after the signature");
    if (const std::string problem = PngDataProblem(bytes, *size); !problem.empty())
        ThrowDamaged(sourceName, TImageFileType::Png, problem);
    TImage32 image;
    std::vector<png_bytep> rows;
    if (!ReadPng(st, image, rows)) ThrowDamaged(sourceName, TImageFileType::Png, st.message);
    return image;
}

bool WritePng(PngState& st, const TImage32& image, std::vector<png_bytep>& rows)
{
    PngWriteGuard g;
    g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
    if (!g.png) throw std::bad_alloc();
    g.info = png_create_info_struct(g.png);
    if (!g.info) throw std::bad_alloc();
    if (setjmp(png_jmpbuf(g.png))) return false;

    png_set_write_fn(g.png, &st, PngWrite, PngFlush);
    png_set_IHDR(g.png, g.info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(g.png, g.info);
    png_set_bgr(g.png);
    png_write_image(g.png, rows.data());
    png_write_end(g.png, nullptr);
    return true;
}

std::vector<uint8_t> EncodePng(const TImage32& image)
{
    std::vector<uint8_t> out;
    out.reserve(image.ByteSize() / 2 + 1024);
    std::vector<png_bytep> rows(static_cast<size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y)
        rows[y] = const_cast<png_bytep>(image.Bits() + static_cast<size_t>(y) * image.RowBytes());
    PngState st;
    st.out = &out;
    if (!WritePng(st, image, rows)) throw std::runtime_error(std::string("PNG encoding failed: ") + st.message);
    return out;
}

// ---- TGA and BMP reading through stb (which hands out RGBA).

TImage32 DecodeWithStb(std::span<const uint8_t> bytes, TImageFileType type, const std::string& sourceName)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) ThrowDamaged(sourceName, type, "file too large");
    const int len = static_cast<int>(bytes.size());
    // stb picks the format by content; make sure it is the one the name promises.
    stbi__context probe;
    stbi__start_mem(&probe, bytes.data(), len);
    if (!(type == TImageFileType::Tga ? stbi__tga_test(&probe) : stbi__bmp_test(&probe)))
        ThrowDamaged(sourceName, type, "unsupported or damaged header");
    int w = 0, h = 0, n = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(stbi_load_from_memory(bytes.data(), len, &w, &h, &n, 4),
                                                               stbi_image_free);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        ThrowDamaged(sourceName, type, why ? why : "unknown error");
    }
    if (w <= 0 || h <= 0) ThrowDamaged(sourceName, type, "picture of " + std::to_string(w) + " x " + std::to_string(h));
    TImage32 image(w, h);
    std::memcpy(image.Bits(), pixels.get(), image.ByteSize());
    image.SwapRedBlue();
    return image;
}

std::optional<TImageSize> ProbeWithStb(std::span<const uint8_t> bytes, TImageFileType type)
{
    // Both headers lie within the first 14 + 124 bytes; stb reads zeros past the end of what it is given.
    stbi__context ctx;
    stbi__start_mem(&ctx, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 256)));
    int w = 0, h = 0;
    if (!(type == TImageFileType::Tga ? stbi__tga_info(&ctx, &w, &h, nullptr) : stbi__bmp_info(&ctx, &w, &h, nullptr)))
        return std::nullopt;
    // A BMP's negative height means rows stored top-down; its width is never negative.
    const int64_t height = h < 0 ? -int64_t{h} : h;
    if (w <= 0 || height == 0) return std::nullopt;
    return TImageSize{static_cast<uint32_t>(w), static_cast<uint32_t>(height)};
}

// The pixels that the run-length packets from `at` cover, counting only packets whole within the file, up
// to `pixels`. A packet may run on past the end of a row.
uint64_t TgaRunsCover(std::span<const uint8_t> bytes, uint64_t at, uint64_t pixelBytes, uint64_t pixels)
{
    uint64_t covered = 0;
    while (covered < pixels && at < bytes.size()) {
        const uint8_t packet = bytes[at];
        const uint64_t count = (packet & 127u) + 1;
        const uint64_t packetBytes = 1 + (packet & 128u ? 1 : count) * pixelBytes;
        if (packetBytes > bytes.size() - at) break;
        at += packetBytes;
        covered += count;
    }
    return std::min(covered, pixels);
}

// stb reads zeros past the end of a TGA or BMP and calls the picture whole, so a few bytes that state a
// large picture would decode as a large black one, or a file of noise as a large picture of it. The
// bytes the stated pixels take, or for a run-length TGA the pixels its packets cover, are checked against
// the file first; empty when the file holds them.
std::string StbTruncationProblem(std::span<const uint8_t> bytes, TImageFileType type, const TImageSize& size)
{
    // The header as stb sees it: zeros past the end (so a header cut short still needs its own bytes).
    uint8_t head[30] = {};
    if (!bytes.empty()) std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
    const auto at16 = [&](size_t i) { return uint64_t(head[i]) | uint64_t(head[i + 1]) << 8; };
    const uint64_t pixels = uint64_t(size.Width) * size.Height;
    const std::string pictureSize = std::to_string(size.Width) + " x " + std::to_string(size.Height);
    uint64_t need = 0;
    if (type == TImageFileType::Tga) {
        const uint64_t pixelBytes = (uint64_t(head[16]) + 7) / 8;
        // stb passes over the id, then, for a colour-mapped picture, as many bytes as the first entry's
        // index and the entries.
        const uint64_t dataAt = 18 + head[0] + (head[1] ? at16(3) + at16(5) * ((uint64_t(head[7]) + 7) / 8) : 0);
        if (head[2] >= 9) {
            const uint64_t covered = TgaRunsCover(bytes, dataAt, pixelBytes, pixels);
            if (covered == pixels) return {};
            return "its run-length data covers " + std::to_string(covered) + " of the " + pictureSize + " pixels";
        }
        need = dataAt + pixels * pixelBytes;
    } else {
        const uint64_t header = at16(14) | at16(16) << 16;
        const uint64_t bits = header == 12 ? at16(24) : at16(28);
        need = 14 + header + (uint64_t(size.Width) * bits + 31) / 32 * 4 * size.Height;
    }
    if (need <= bytes.size()) return {};
    return "the file holds " + std::to_string(bytes.size()) + " bytes, its " + pictureSize +
           " pixels need at least " + std::to_string(need);
}

// ---- TGA and BMP writing: uncompressed 32-bit, rows bottom-up (the most widely read form of both).

std::vector<uint8_t> EncodeTga(const TImage32& image)
{
    std::vector<uint8_t> out;
    out.reserve(18 + image.ByteSize());
    const uint8_t head[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // no id, no colour map, true-colour
    out.insert(out.end(), head, head + 12);
    PutLE16(out, static_cast<uint32_t>(image.Width()));
    PutLE16(out, static_cast<uint32_t>(image.Height()));
    out.push_back(32);
    out.push_back(0x08);  // 8 alpha bits, bottom-left origin
    for (int y = image.Height() - 1; y >= 0; --y) {
        const uint8_t* row = image.Bits() + static_cast<size_t>(y) * image.RowBytes();
        out.insert(out.end(), row, row + image.RowBytes());
    }
    return out;
}

std::vector<uint8_t> EncodeBmp(const TImage32& image)
{
    constexpr uint32_t fileHeader = 14, infoHeader = 108;  // BITMAPFILEHEADER, BITMAPV4HEADER
    const uint64_t total = fileHeader + infoHeader + image.ByteSize();
    if (total > UINT32_MAX) throw FileFormatError("picture too large for a BMP file");
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(total));
    out.push_back('B');
    out.push_back('M');
    PutLE32(out, static_cast<uint32_t>(total));
    PutLE32(out, 0);
    PutLE32(out, fileHeader + infoHeader);
    PutLE32(out, infoHeader);
    PutLE32(out, static_cast<uint32_t>(image.Width()));
    PutLE32(out, static_cast<uint32_t>(image.Height()));  // positive: bottom-up
    PutLE16(out, 1);                                       // planes
    PutLE16(out, 32);                                      // bits per pixel
    PutLE32(out, 3);                                       // BI_BITFIELDS
    PutLE32(out, static_cast<uint32_t>(image.ByteSize()));
    PutLE32(out, 2835);  // 72 dpi
    PutLE32(out, 2835);
    PutLE32(out, 0);
    PutLE32(out, 0);
    PutLE32(out, 0x00FF0000);  // red, green, blue and alpha masks
    PutLE32(out, 0x0000FF00);
    PutLE32(out, 0x000000FF);
    PutLE32(out, 0xFF000000);
    PutLE32(out, 0x73524742);  // colour space "sRGB"
    out.resize(fileHeader + infoHeader, 0);  // end points and gamma unused
    for (int y = image.Height() - 1; y >= 0; --y) {
        const uint8_t* row = image.Bits() + static_cast<size_t>(y) * image.RowBytes();
        out.insert(out.end(), row, row + image.RowBytes());
    }
    return out;
}

TImageFileType TypeOfOrThrow(const std::filesystem::path& name)
{
    const auto type = ImageFileTypeOf(name);
    if (!type)
        throw FileFormatError("\"" + name.string() + "\": unknown image type \"" + name.extension().string() +
                              "\" (PNG, TGA or BMP expected)");
    return *type;
}

}  // namespace

std::optional<TImageFileType> ImageFileTypeOf(const std::filesystem::path& name)
{
    std::string ext = name.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    if (ext == ".png") return TImageFileType::Png;
    if (ext == ".tga") return TImageFileType::Tga;
    if (ext == ".bmp") return TImageFileType::Bmp;
    return std::nullopt;
}

std::optional<TImageSize> ProbeImageSize(std::span<const uint8_t> bytes, TImageFileType type)
{
    if (type != TImageFileType::Png) return ProbeWithStb(bytes, type);
    const auto size = PngHeaderSize(bytes);
    if (!size || size->Width == 0 || size->Height == 0) return std::nullopt;
    return size;
}

TImage32 DecodeImage(std::span<const uint8_t> bytes, TImageFileType type, const std::string& sourceName)
{
    if (const auto size = ProbeImageSize(bytes, type)) {
        if (const std::string problem = PictureBudgetProblem(size->Width, size->Height); !problem.empty())
            throw FileFormatError("\"" + sourceName + "\": " + problem);
        if (type != TImageFileType::Png)
            if (const std::string problem = StbTruncationProblem(bytes, type, *size); !problem.empty())
                ThrowDamaged(sourceName, type, problem);
    }
    return type == TImageFileType::Png ? DecodePng(bytes, sourceName) : DecodeWithStb(bytes, type, sourceName);
}

std::vector<uint8_t> EncodeImage(const TImage32& image, TImageFileType type)
{
    if (image.Empty()) throw FileFormatError(std::string("an empty picture cannot be stored as ") + TypeName(type));
    if (image.Width() > ImgMaxSide || image.Height() > ImgMaxSide)
        throw FileFormatError("a picture of " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
                              " is too large to store");
    switch (type) {
    case TImageFileType::Png: return EncodePng(image);
    case TImageFileType::Tga: return EncodeTga(image);
    case TImageFileType::Bmp: return EncodeBmp(image);
    }
    return {};
}

TImage32 LoadImageFile(const std::filesystem::path& name)
{
    const TImageFileType type = TypeOfOrThrow(name);
    return DecodeImage(LoadBytesFromFile(name, PictureFileCap), type, name.string());
}

void SaveImageFile(const TImage32& image, const std::filesystem::path& name)
{
    const TImageFileType type = TypeOfOrThrow(name);
    std::vector<uint8_t> bytes;
    try {
        bytes = EncodeImage(image, type);
    } catch (const FileFormatError& e) {
        throw FileFormatError("Cannot save \"" + name.string() + "\": " + e.what());
    }
    SaveBytesToFile(name, bytes);
}
