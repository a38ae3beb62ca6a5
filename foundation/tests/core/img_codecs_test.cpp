#include "img_codecs.h"

#include "../../../fuzz/image_fuzz_findings.h"
#include "alloc_meter.h"
#include "hostile_files.h"
#include "sys_errors.h"

#include <png.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ImgFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("img_codecs_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Path(const std::string& name) const { return dir_ / name; }
    void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    fs::path dir_;
};

// Three alpha levels, each with a colour that must survive (alpha 0 included).
TImage32 AlphaSample()
{
    TImage32 img(3, 2);
    img.SetPixel(0, 0, 0x00123456);
    img.SetPixel(1, 0, 0x80ABCDEF);
    img.SetPixel(2, 0, 0xFF010203);
    img.SetPixel(0, 1, 0xFFFFFFFF);
    img.SetPixel(1, 1, 0x00000000);
    img.SetPixel(2, 1, 0x7F808182);
    return img;
}

void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// BITMAPFILEHEADER + BITMAPINFOHEADER (40 bytes) + palette + pixel rows as given.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint16_t bpp, const std::vector<uint32_t>& palette,
                         const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> v{'B', 'M'};
    const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
    Put32(v, offset + uint32_t(rows.size()));
    Put32(v, 0);
    Put32(v, offset);
    Put32(v, 40);
    Put32(v, uint32_t(w));
    Put32(v, uint32_t(h));
    Put16(v, 1);
    Put16(v, bpp);
    Put32(v, 0);  // BI_RGB
    Put32(v, uint32_t(rows.size()));
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, uint32_t(palette.size()));
    Put32(v, 0);
    for (uint32_t c : palette) Put32(v, c);
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

std::vector<uint8_t> PngOf(png_image& img, const void* pixels, const void* colormap = nullptr)
{
    img.version = PNG_IMAGE_VERSION;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, pixels, 0, colormap));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, pixels, 0, colormap));
    out.resize(size);
    return out;
}

}  // namespace

TEST_F(ImgFiles, EveryWriterRoundTripsExactlyIncludingTransparentColour)
{
    const TImage32 sample = AlphaSample();
    for (const char* name : {"a.png", "b.TGA", "c.bmp", "d.Png"}) {
        SCOPED_TRACE(name);
        SaveImageFile(sample, Path(name));
        EXPECT_EQ(LoadImageFile(Path(name)), sample);
    }
    // An all-transparent picture keeps its colours too (BMP readers often take zero alpha as opaque).
    TImage32 clear(2, 2);
    clear.Fill(0x00445566);
    for (TImageFileType t : {TImageFileType::Png, TImageFileType::Tga, TImageFileType::Bmp})
        EXPECT_EQ(DecodeImage(EncodeImage(clear, t), t, "mem"), clear);
}

TEST_F(ImgFiles, TgaIsWrittenBottomUpUncompressed)
{
    const std::vector<uint8_t> tga = EncodeImage(AlphaSample(), TImageFileType::Tga);
    ASSERT_EQ(tga.size(), 18u + 3 * 2 * 4);
    EXPECT_EQ(tga[2], 2);     // uncompressed true-colour
    EXPECT_EQ(tga[16], 32);   // bits per pixel
    EXPECT_EQ(tga[17], 0x08); // 8 alpha bits, bottom-left origin
    EXPECT_EQ(tga[18], 0xFF);  // first stored pixel: bottom-left (0xFFFFFFFF)
    EXPECT_EQ(tga[18 + 12], 0x56);  // first pixel of the second stored row: top-left, blue 0x56
}

TEST_F(ImgFiles, BmpVariants)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint32_t> expected;  // 2 x 2, top row first
    };
    const std::vector<Case> cases = {
        {"24-bit bottom-up, padded rows",
         Bmp(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, /* bottom */ 7, 8, 9, 10, 11, 12, 0, 0}),
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"24-bit top-down", Bmp(2, -2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}},
        {"32-bit with alpha", Bmp(2, 2, 32, {}, {1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 0xFF, 10, 11, 12, 1}),
         {0xFF090807, 0x010C0B0A, 0x80030201, 0x00060504}},
        {"32-bit, alpha all zero reads opaque", Bmp(2, 2, 32, {}, std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}),
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"8-bit palette", Bmp(2, 2, 8, {0x00112233, 0x00445566}, {0, 1, 0, 0, 1, 1, 0, 0}),
         {0xFF445566, 0xFF445566, 0xFF112233, 0xFF445566}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TImage32 img = DecodeImage(c.file, TImageFileType::Bmp, "x.bmp");
        ASSERT_EQ(img.Width(), 2);
        ASSERT_EQ(img.Height(), 2);
        EXPECT_EQ(img.Pixel(0, 0), c.expected[0]);
        EXPECT_EQ(img.Pixel(1, 0), c.expected[1]);
        EXPECT_EQ(img.Pixel(0, 1), c.expected[2]);
        EXPECT_EQ(img.Pixel(1, 1), c.expected[3]);
    }
}

TEST_F(ImgFiles, TgaRunLengthTopLeft)
{
    // Type 10, 24-bit, top-left origin, 3 x 1: one run of two pixels, then one raw pixel.
    std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 24, 0x20};
    tga.insert(tga.end(), {0x81, 1, 2, 3, 0x00, 4, 5, 6});
    const TImage32 img = DecodeImage(tga, TImageFileType::Tga, "x.tga");
    ASSERT_EQ(img.Width(), 3);
    EXPECT_EQ(img.Pixel(0, 0), 0xFF030201u);
    EXPECT_EQ(img.Pixel(1, 0), 0xFF030201u);
    EXPECT_EQ(img.Pixel(2, 0), 0xFF060504u);
}

TEST_F(ImgFiles, PngColourTypesBecomeBgra)
{
    {
        png_image gray{};
        gray.width = 2;
        gray.height = 1;
        gray.format = PNG_FORMAT_GRAY;
        const uint8_t px[] = {0x10, 0xF0};
        const TImage32 img = DecodeImage(PngOf(gray, px), TImageFileType::Png, "g.png");
        EXPECT_EQ(img.Pixel(0, 0), 0xFF101010u);
        EXPECT_EQ(img.Pixel(1, 0), 0xFFF0F0F0u);
    }
    {
        png_image pal{};
        pal.width = 2;
        pal.height = 1;
        pal.format = PNG_FORMAT_RGBA_COLORMAP;
        pal.colormap_entries = 2;
        const uint8_t map[] = {10, 20, 30, 0, 40, 50, 60, 255};  // RGBA entries, one transparent
        const uint8_t px[] = {1, 0};
        const TImage32 img = DecodeImage(PngOf(pal, px, map), TImageFileType::Png, "p.png");
        EXPECT_EQ(img.Pixel(0, 0), 0xFF28323Cu);
        EXPECT_EQ(img.Pixel(1, 0) >> 24, 0u);  // tRNS entry 0 -> alpha 0
    }
    {
        png_image deep{};  // 16-bit channels keep their high byte
        deep.width = 1;
        deep.height = 1;
        deep.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
        const uint16_t px[] = {0x1234, 0x5678, 0x9ABC, 0xFFFF};
        const TImage32 img = DecodeImage(PngOf(deep, px), TImageFileType::Png, "d.png");
        EXPECT_EQ(img.Pixel(0, 0), 0xFF12569Au);
    }
}

TEST_F(ImgFiles, BadFilesAreRefusedNamingTheFile)
{
    const std::vector<uint8_t> png = EncodeImage(AlphaSample(), TImageFileType::Png);
    WriteBytes(Path("cut.png"), std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    WriteBytes(Path("png-named.tga"), png);
    WriteBytes(Path("garbage.bmp"), {'B', 'M', 1, 2, 3});
    WriteBytes(Path("empty.png"), {});
    WriteBytes(Path("photo.jpg"), png);
    // Cut short, a TGA or BMP would otherwise decode whole with black where its bytes are missing.
    for (const TImageFileType type : {TImageFileType::Tga, TImageFileType::Bmp}) {
        const std::vector<uint8_t> whole = EncodeImage(AlphaSample(), type);
        WriteBytes(Path(type == TImageFileType::Tga ? "cut.tga" : "cut.bmp"),
                   std::vector<uint8_t>(whole.begin(), whole.end() - 4));
    }
    const std::vector<uint8_t> rle = HostileTga(8192, 8192);  // 4 KiB of runs for 64 Mi pixels
    WriteBytes(Path("runs.tga"), rle);

    for (const char* name : {"cut.png", "png-named.tga", "garbage.bmp", "empty.png", "photo.jpg", "cut.tga", "cut.bmp",
                             "runs.tga"}) {
        SCOPED_TRACE(name);
        try {
            LoadImageFile(Path(name));
            ADD_FAILURE() << "accepted";
        } catch (const FileFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            if (std::string(name) == "cut.tga" || std::string(name) == "cut.bmp") {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("pixels need at least"));
            }
            if (std::string(name) == "runs.tga") {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("run-length data covers 104832 of the 8192 x 8192 pixels"));
            }
        }
    }
    try {
        LoadImageFile(Path("missing.png"));
        ADD_FAILURE() << "accepted";
    } catch (const FileIOError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos) << e.what();
    }
    EXPECT_THROW(DecodeImage(Bmp(2, 0, 24, {}, {}), TImageFileType::Bmp, "flat.bmp"), FileFormatError);
    EXPECT_THROW(SaveImageFile(AlphaSample(), Path("x.gif")), FileFormatError);
    EXPECT_THROW(SaveImageFile(AlphaSample(), Path("no-such-folder") / "x.png"), FileIOError);
    EXPECT_THROW(SaveImageFile(TImage32(), Path("empty.tga")), FileFormatError);
}

TEST_F(ImgFiles, SidesAboveTheLimitAreRefused)
{
    png_image wide{};
    wide.width = ImgMaxSide + 1;
    wide.height = 1;
    wide.format = PNG_FORMAT_GRAY;
    const std::vector<uint8_t> row(wide.width, 0);
    EXPECT_THROW(DecodeImage(PngOf(wide, row.data()), TImageFileType::Png, "wide.png"), FileFormatError);

    const std::vector<uint8_t> pixels(size_t(ImgMaxSide + 1) * 3, 0x40);  // complete rows: only the size is wrong
    EXPECT_THROW(DecodeImage(Bmp(ImgMaxSide + 1, 1, 24, {}, pixels), TImageFileType::Bmp, "wide.bmp"), FileFormatError);
    EXPECT_NO_THROW(DecodeImage(Bmp(ImgMaxSide, 1, 24, {}, pixels), TImageFileType::Bmp, "ok.bmp"));
}

TEST(ImgProbe, SizeFromTheHeaderAlone)
{
    constexpr TImageFileType kTypes[] = {TImageFileType::Png, TImageFileType::Tga, TImageFileType::Bmp};
    const TImageSize threeByTwo{3, 2};
    for (TImageFileType t : kTypes) {
        SCOPED_TRACE(int(t));
        const std::vector<uint8_t> file = EncodeImage(AlphaSample(), t);
        EXPECT_EQ(ProbeImageSize(file, t), threeByTwo);
        // The header is enough: signature and IHDR, the TGA header, the BMP file and V4 headers.
        const size_t headerBytes = t == TImageFileType::Png ? 24 : t == TImageFileType::Tga ? 18 : 14 + 108;
        EXPECT_EQ(ProbeImageSize(std::span(file).first(headerBytes), t), threeByTwo);
        const size_t heightAt = t == TImageFileType::Png ? 20 : t == TImageFileType::Tga ? 14 : 22;
        EXPECT_FALSE(ProbeImageSize(std::span(file).first(heightAt), t));
        EXPECT_FALSE(ProbeImageSize({}, t));
        // Another type's file is not taken for this one.
        for (TImageFileType other : kTypes) {
            if (other == t) continue;
            EXPECT_FALSE(ProbeImageSize(EncodeImage(AlphaSample(), other), t)) << int(other);
        }
    }

    // What the header states, however large, and rows stored top-down counted as rows.
    std::vector<uint8_t> huge = EncodeImage(AlphaSample(), TImageFileType::Png);
    huge[17] = 0x10;  // width 0x00100003
    EXPECT_EQ(ProbeImageSize(huge, TImageFileType::Png), (TImageSize{0x100003, 2}));
    EXPECT_EQ(ProbeImageSize(Bmp(5, -7, 24, {}, {}), TImageFileType::Bmp), (TImageSize{5, 7}));
    EXPECT_FALSE(ProbeImageSize(Bmp(0, 7, 24, {}, {}), TImageFileType::Bmp));
}

// The probe and the PNG decoder read the same header, the IHDR chunk right after the signature, so the
// budget checked from the probe holds for what is decoded: a PNG with another chunk first is refused,
// where libpng would pass over it and decode a picture whose size was never checked.
TEST(ImgProbe, ThePngDecoderTakesTheHeaderTheProbeReads)
{
    ASSERT_EQ(ImageFindingIhdrNotFirst[0] % 3, int(TImageFileType::Png));
    const std::vector<uint8_t> finding(std::begin(ImageFindingIhdrNotFirst) + 1, std::end(ImageFindingIhdrNotFirst));

    const std::vector<uint8_t> png = EncodeImage(AlphaSample(), TImageFileType::Png);
    const auto withText = [&png](size_t at) {
        const std::string text = "Comment\0written first";
        std::vector<uint8_t> chunk = {0, 0, 0, uint8_t(text.size()), 't', 'E', 'X', 't'};
        chunk.insert(chunk.end(), text.begin(), text.end());
        const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
        for (int k = 3; k >= 0; --k) chunk.push_back(uint8_t(crc >> (8 * k)));
        std::vector<uint8_t> file = png;
        file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
        return file;
    };
    constexpr size_t AfterSignature = 8, AfterIhdr = 8 + 25;
    for (const auto& [name, file] : {std::pair{"finding.png", finding}, std::pair{"text-first.png", withText(AfterSignature)}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ProbeImageSize(file, TImageFileType::Png));
        try {
            DecodeImage(file, TImageFileType::Png, name);
            ADD_FAILURE() << "decoded";
        } catch (const FileFormatError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "\"" + std::string(name) + "\" is not a readable PNG image: no IHDR chunk right after the signature");
        }
    }
    // After IHDR the same chunk is passed over, and both read the size there.
    const std::vector<uint8_t> textAfter = withText(AfterIhdr);
    EXPECT_EQ(ProbeImageSize(textAfter, TImageFileType::Png), (TImageSize{3, 2}));
    EXPECT_EQ(DecodeImage(textAfter, TImageFileType::Png, "text-after.png"), AlphaSample());
}

namespace {

constexpr size_t MiB = size_t{1} << 20;

std::vector<uint8_t> Deflated(std::span<const uint8_t> raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), uLong(raw.size()), Z_BEST_SPEED), Z_OK);
    out.resize(n);
    return out;
}

std::vector<uint8_t> Noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = uint8_t(random());
    return out;
}

uint32_t Be32At(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A PNG of one IDAT chunk that holds `idat` as given (no PLTE: only for colour types that need none).
std::vector<uint8_t> PngOfImageData(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, bool interlaced,
                                    std::span<const uint8_t> idat)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t ihdr[13] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                              uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h),
                              depth,            colour,           0,               0,
                              uint8_t(interlaced)};
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", idat);
    PngChunk(png, "IEND", {});
    return png;
}

// The PNG's chunks but IEND, and the data of its IDAT chunks inflated.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> PngChunksAndImageData(std::span<const uint8_t> png)
{
    std::vector<uint8_t> chunks(png.begin(), png.begin() + 8), idat;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Be32At(png, at);
        const auto chunk = png.subspan(at, 12 + length);
        if (std::memcmp(chunk.data() + 4, "IDAT", 4) == 0)
            idat.insert(idat.end(), chunk.begin() + 8, chunk.end() - 4);
        else if (std::memcmp(chunk.data() + 4, "IEND", 4) != 0)
            chunks.insert(chunks.end(), chunk.begin(), chunk.end());
        at += chunk.size();
    }
    std::vector<uint8_t> raw(64 * MiB);
    uLongf n = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &n, idat.data(), uLong(idat.size())), Z_OK);
    raw.resize(n);
    return {chunks, raw};
}

// A PNG written by libpng itself, every byte of every row `fill`: its image data has the size libpng's
// reader takes for that depth, colour type and interlace.
std::vector<uint8_t> PngWrittenByLibpng(uint32_t w, uint32_t h, int depth, int colour, bool interlaced, uint8_t fill)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* to = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            to->insert(to->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, w, h, depth, colour, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_color palette[2] = {{0, 0, 0}, {0x1E, 0x14, 0x0A}};
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_write_info(png, info);
    const std::vector<uint8_t> row(png_get_rowbytes(png, info), fill);
    std::vector<png_bytep> rows(h, const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A run-length true-colour TGA (32-bit, top-left origin) of these packets.
std::vector<uint8_t> RunLengthTga(uint16_t w, uint16_t h, std::span<const uint8_t> packets)
{
    std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(tga, w);
    Put16(tga, h);
    tga.insert(tga.end(), {32, 0x28});
    tga.insert(tga.end(), packets.begin(), packets.end());
    return tga;
}

// Run packets of `run` pixels of one BGRA colour until w x h pixels are covered (the last one shorter):
// packets cross the ends of rows unless `run` divides the width.
std::vector<uint8_t> RunPackets(uint64_t pixels, unsigned run, uint32_t bgra)
{
    std::vector<uint8_t> packets;
    for (uint64_t left = pixels; left > 0;) {
        const unsigned n = unsigned(std::min<uint64_t>(left, run));
        packets.insert(packets.end(), {uint8_t(0x80 | (n - 1)), uint8_t(bgra), uint8_t(bgra >> 8),
                                       uint8_t(bgra >> 16), uint8_t(bgra >> 24)});
        left -= n;
    }
    return packets;
}

std::string Refusal(std::span<const uint8_t> file, TImageFileType type, const std::string& name)
{
    try {
        DecodeImage(file, type, name);
        return "";
    } catch (const FileFormatError& e) {
        return e.what();
    }
}

}  // namespace

// A few kilobytes, or megabytes of noise, that state a picture within the budget: refused from what their
// image data holds before the picture is allocated.
TEST(ImgHostile, PicturesWhoseDataCannotFillThemAreRefusedBeforeTheyAreAllocated)
{
    constexpr uint32_t Side = 8192;
    constexpr uint64_t Rgba = uint64_t{Side} * Side * 4;
    // Whole image data of a 1-bit grey 8192 x 8192, in an IDAT chunk that runs 1000 bytes past the end.
    std::vector<uint8_t> pastTheEnd =
        PngOfImageData(Side, Side, 1, 0, false, Deflated(std::vector<uint8_t>(size_t{Side} * (1 + Side / 8), 0)));
    pastTheEnd.resize(pastTheEnd.size() - 12);  // without IEND
    const uint32_t idatLength = Be32At(pastTheEnd, 33) + 1000;
    for (int k = 0; k < 4; ++k) pastTheEnd[33 + k] = uint8_t(idatLength >> (24 - 8 * k));
    std::vector<uint8_t> damaged = {0x78, 0x9C};
    const std::vector<uint8_t> noise = Noise(64 * 1024, 3);
    damaged.insert(damaged.end(), noise.begin(), noise.end());
    // Raw packets of 128 noise pixels, just as long as the least a run-length stream of 8192 x 8192 can be.
    std::vector<uint8_t> rawPackets;
    const std::vector<uint8_t> pixelNoise = Noise(512, 9);
    while (rawPackets.size() + 513 <= (uint64_t{Side} * Side / 128) * 5) {
        rawPackets.push_back(0x7F);
        rawPackets.insert(rawPackets.end(), pixelNoise.begin(), pixelNoise.end());
    }
    rawPackets.resize((uint64_t{Side} * Side / 128) * 5, 0x7F);  // and a raw packet cut short

    const std::string png = "\" is not a readable PNG image: its image data holds ";
    struct Case {
        std::string name;
        std::vector<uint8_t> file;
        std::string says;  // after the name
    };
    const std::vector<Case> cases = {
        {"short.png", HostilePng(Side, Side),
         png + "65536 bytes, its 8192 x 8192 pixels need " + std::to_string(Rgba + Side)},
        // Adam7 has 15360 rows of 8192 x 8192 pixels, over its seven passes.
        {"interlaced.png", PngOfImageData(Side, Side, 8, 6, true, Deflated(Noise(MiB, 5))),
         png + "1048576 bytes, its 8192 x 8192 pixels need " + std::to_string(Rgba + 15360)},
        {"damaged.png", PngOfImageData(Side, Side, 8, 6, false, damaged), png},
        {"past-the-end.png", pastTheEnd,
         png + "0 bytes, its 8192 x 8192 pixels need " + std::to_string(Side * (1 + Side / 8))},
        {"noise.tga", RunLengthTga(Side, Side, rawPackets),
         "\" is not a readable TGA image: its run-length data covers " + std::to_string(rawPackets.size() / 513 * 128) +
             " of the 8192 x 8192 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TImageFileType type = c.name.ends_with(".png") ? TImageFileType::Png : TImageFileType::Tga;
        AllocMeter::Reset();
        const std::string message = Refusal(c.file, type, c.name);
        EXPECT_LT(AllocMeter::LargestBlock(), 64 * MiB);
        EXPECT_LT(AllocMeter::PeakBytes(), 64 * MiB);
        EXPECT_THAT(message, ::testing::StartsWith("\"" + c.name + c.says));
    }
}

// Large pictures whose data is whole decode as before; the same data one byte, or one packet, short is
// refused saying how much it holds of what the picture needs, whatever the depth, colour type and interlace.
TEST(ImgHostile, LargePicturesNeedTheirDataToTheLastByte)
{
    TImage32 picture(4096, 2048);
    picture.Fill(0xC0306090);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t pixel;  // of every pixel
    };
    constexpr uint32_t W = 4099, H = 2045;  // passes of odd widths, rows ending inside a byte
    const std::vector<Case> cases = {
        {"8-bit RGBA", EncodeImage(picture, TImageFileType::Png), 0xC0306090},
        {"8-bit RGBA, interlaced", PngWrittenByLibpng(W, H, 8, PNG_COLOR_TYPE_RGB_ALPHA, true, 0x40), 0x40404040},
        {"1-bit grey, interlaced", PngWrittenByLibpng(W, H, 1, PNG_COLOR_TYPE_GRAY, true, 0xFF), 0xFFFFFFFF},
        {"4-bit grey", PngWrittenByLibpng(W, H, 4, PNG_COLOR_TYPE_GRAY, false, 0x77), 0xFF777777},
        {"2-bit palette, interlaced", PngWrittenByLibpng(W, H, 2, PNG_COLOR_TYPE_PALETTE, true, 0x55), 0xFF1E140A},
        {"8-bit grey and alpha", PngWrittenByLibpng(W, H, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, 0x7F), 0x7F7F7F7F},
        {"16-bit RGB, interlaced", PngWrittenByLibpng(W, H, 16, PNG_COLOR_TYPE_RGB, true, 0x80), 0xFF808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto size = ProbeImageSize(c.file, TImageFileType::Png);
        ASSERT_TRUE(size);
        TImage32 expected(int(size->Width), int(size->Height));
        expected.Fill(c.pixel);
        EXPECT_EQ(DecodeImage(c.file, TImageFileType::Png, "whole.png"), expected);

        // The image data deflated again without its last byte.
        auto [cut, raw] = PngChunksAndImageData(c.file);
        PngChunk(cut, "IDAT", Deflated(std::span(raw).first(raw.size() - 1)));
        PngChunk(cut, "IEND", {});
        EXPECT_EQ(Refusal(cut, TImageFileType::Png, "short.png"),
                  "\"short.png\" is not a readable PNG image: its image data holds " + std::to_string(raw.size() - 1) +
                      " bytes, its " + std::to_string(size->Width) + " x " + std::to_string(size->Height) +
                      " pixels need " + std::to_string(raw.size()));
    }

    // Runs of 100 pixels, so packets cross row ends; without its last packet it misses the last 8 pixels.
    const std::vector<uint8_t> runs = RunPackets(4096 * 2048, 100, 0xC0306090);
    EXPECT_EQ(DecodeImage(RunLengthTga(4096, 2048, runs), TImageFileType::Tga, "runs.tga"), picture);
    const std::vector<uint8_t> lastMissing = RunLengthTga(4096, 2048, std::span(runs).first(runs.size() - 5));
    EXPECT_EQ(Refusal(lastMissing, TImageFileType::Tga, "runs.tga"),
              "\"runs.tga\" is not a readable TGA image: its run-length data covers 8388600 of the 4096 x 2048 pixels");
}

// The packets begin after the id and the colour map, as stb reads them: first the entries' index's worth
// of bytes, then the entries.
TEST(ImgHostile, RunLengthDataStartsAfterTheColourMap)
{
    // Type 9, 3 bytes of id, a map of two 24-bit entries from index 2, 8-bit indexes; 3 x 2 pixels.
    std::vector<uint8_t> tga = {3, 1, 9, 2, 0, 2, 0, 24, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0x20, 'i', 'd', '!', 0xEE, 0xEE};
    tga.insert(tga.end(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});  // BGR entries
    tga.insert(tga.end(), {0x84, 1, 0x00, 0});                      // a run of five of entry 1, one of entry 0
    const TImage32 img = DecodeImage(tga, TImageFileType::Tga, "map.tga");
    ASSERT_EQ(img.Width(), 3);
    EXPECT_EQ(img.Pixel(0, 0), 0xFF605040u);
    EXPECT_EQ(img.Pixel(1, 1), 0xFF605040u);
    EXPECT_EQ(img.Pixel(2, 1), 0xFF302010u);
    tga.pop_back();
    EXPECT_EQ(Refusal(tga, TImageFileType::Tga, "map.tga"),
              "\"map.tga\" is not a readable TGA image: its run-length data covers 5 of the 3 x 2 pixels");
}
