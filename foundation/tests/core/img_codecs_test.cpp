#include "img_codecs.h"

#include "../../../fuzz/image_fuzz_findings.h"
#include "hostile_files.h"
#include "sys_errors.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <fstream>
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
            if (std::string(name) == "cut.tga" || std::string(name) == "cut.bmp" || std::string(name) == "runs.tga")
                EXPECT_NE(std::string(e.what()).find("pixels need at least"), std::string::npos) << e.what();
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
