#include "GL2D_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DXT_decode.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_zlib.h"
#include "temp_folder.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (size_t k = 0; k + 1 < digits.size(); k += 2) out.push_back(uint8_t(std::stoi(digits.substr(k, 2), nullptr, 16)));
    return out;
}

IOffsettedRect Rect(float a, float b, float c, float d, float e, float f, float g, float h)
{
    return IOffsettedRect{{a, b, c, d, e, f, g, h}};
}

// The two-image pack of the fixture: a 1 x 1 raw image with a 25-character name and one atlas
// rectangle, then a 4 x 4 DXT1 image.
struct FixturePack {
    IOffsettedRect rect = Rect(1, 2, 3, 4, 5, 6, 7, 8);
    std::vector<uint8_t> pixel{0x10, 0x20, 0x30, 0x40};
    std::vector<uint8_t> block{0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    std::vector<GL2DImageSource> Images() const
    {
        GL2DImageSource raw;
        raw.kind = GL2DData::Raw32;
        raw.width = raw.height = 1;
        raw.name = "ABCDEFGHIJKLMNOPQRSTUVWXY";
        raw.alpha = true;
        raw.columns = 2;
        raw.rows = 3;
        raw.maxIndex = 5;
        raw.atlas = {&rect, 1};
        raw.data = pixel;
        GL2DImageSource dxt;
        dxt.kind = GL2DData::DXT1;
        dxt.width = dxt.height = 4;
        dxt.name = "dx";
        dxt.columns = 0x12345;  // only the low 16 bits reach the file
        dxt.data = block;
        return {raw, dxt};
    }
};

const char* kFixtureHex =
    // file header
    "47 4C 32 44  02 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    // image 0: "32BP", 1 x 1, 4 bytes, 20-byte name without terminator, alpha 1, grid 2/3/5, one rectangle
    "33 32 42 50  01 00  01 00  04 00 00 00"
    "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54"
    "01 00  02 00  03 00  05 00  01 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00 80 3F  00 00 00 40  00 00 40 40  00 00 80 40  00 00 A0 40  00 00 C0 40  00 00 E0 40  00 00 00 41"
    "10 20 30 40"
    // image 1: "DXT1", 4 x 4, 8 bytes, "dx", alpha 0, columns 0x2345
    "44 58 54 31  04 00  04 00  08 00 00 00"
    "64 78 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00  45 23  00 00  00 00  00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 F8 1F 00 E4 00 00 00";

// Parses from memory of exactly the given size, so that a read past the end is a sanitizer error.
GL2DParseResult ParseExact(const std::vector<uint8_t>& bytes, size_t length, GL2DReader reader)
{
    auto copy = std::make_unique<uint8_t[]>(length ? length : 1);
    if (length) std::memcpy(copy.get(), bytes.data(), length);
    GL2DParseResult r = ParseGL2D({copy.get(), length}, reader);
    for (auto& img : r.images) img.data = {};  // the views die with the copy
    return r;
}

void SetU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// A header with the given tag and sizes, followed by `payload` bytes of data.
std::vector<uint8_t> Record(const char (&tag)[5], uint16_t w, uint16_t h, uint32_t dataSize, size_t payload)
{
    std::vector<uint8_t> r(GL2DImageHeaderSize + payload, 0xAB);
    GL2DImageHeader hd;
    std::memcpy(hd.tag.data(), tag, 4);
    hd.width = w;
    hd.height = h;
    hd.dataSize = dataSize;
    EncodeGL2DImageHeader(hd, r.data());
    return r;
}

std::vector<uint8_t> Pack(std::initializer_list<std::vector<uint8_t>> records)
{
    std::vector<uint8_t> out;
    WriteGL2DFileHeader(out, int32_t(records.size()));
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

constexpr GL2DReader kReaders[] = {GL2DReader::Blockwright, GL2DReader::Pixelforge};

}  // namespace

TEST(GL2DWriter, WritesTheExactLayout)
{
    FixturePack f;
    const auto images = f.Images();
    EXPECT_EQ(WriteGL2D(images), FromHex(kFixtureHex));
}

TEST(GL2DWriter, RawRowsGoBottomRowFirst)
{
    // 1 x 3 image held top row first: rows A, B, C; the file has C, B, A either way.
    const std::vector<uint8_t> topDown{'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'C', 'C', 'C', 'C'};
    const std::vector<uint8_t> bottomUp{'C', 'C', 'C', 'C', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A'};
    GL2DImageSource img;
    img.width = 1;
    img.height = 3;
    img.data = topDown;
    img.rawTopDown = true;
    std::vector<uint8_t> a;
    WriteGL2DImage(a, img);
    img.data = bottomUp;
    img.rawTopDown = false;
    std::vector<uint8_t> b;
    WriteGL2DImage(b, img);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::vector<uint8_t>(a.end() - 12, a.end()), bottomUp);
}

TEST(GL2DWriter, RefusesDataThatDoesNotMatchTheImage)
{
    std::vector<uint8_t> data(16);
    GL2DImageSource img;
    img.kind = GL2DData::DXT1;
    img.width = img.height = 4;
    img.data = data;  // DXT1 4 x 4 needs 8
    std::vector<uint8_t> out;
    EXPECT_THROW(WriteGL2DImage(out, img), AssertionFailure);
    img.kind = GL2DData::None;
    EXPECT_THROW(WriteGL2DImage(out, img), AssertionFailure);
    img.kind = GL2DData::Raw32;
    img.width = 2;
    img.height = 2;
    WriteGL2DImage(out, img);
    EXPECT_EQ(out.size(), GL2DImageHeaderSize + 16);
}

TEST(GL2DParse, FixtureThroughBothReaders)
{
    const auto bytes = FromHex(kFixtureHex);
    for (GL2DReader reader : kReaders) {
        SCOPED_TRACE(reader == GL2DReader::Blockwright ? "Blockwright" : "Pixelforge");
        const GL2DParseResult r = ParseGL2D(bytes, reader);
        EXPECT_TRUE(r.Complete()) << r.error;
        EXPECT_TRUE(r.fileTagOk);
        EXPECT_EQ(r.imageCount, 2);
        ASSERT_EQ(r.images.size(), 2u);

        const GL2DImageRecord& raw = r.images[0];
        EXPECT_EQ(raw.kind, GL2DData::Raw32);
        EXPECT_EQ(raw.Name(), "ABCDEFGHIJKLMNOPQRST");
        EXPECT_EQ(raw.RawName(), "ABCDEFGHIJKLMNOPQRST");
        EXPECT_TRUE(raw.HasAlpha());
        EXPECT_EQ(raw.header.columns, 2);
        EXPECT_EQ(raw.header.rows, 3);
        EXPECT_EQ(raw.header.maxIndex, 5);
        ASSERT_EQ(raw.atlas.size(), 1u);
        const IOffsettedRect want = FixturePack().rect;
        EXPECT_EQ(0, std::memcmp(&raw.atlas[0], &want, 32));
        EXPECT_EQ(std::vector<uint8_t>(raw.data.begin(), raw.data.end()), FixturePack().pixel);
        EXPECT_EQ(raw.DXTKind(), 0);

        const GL2DImageRecord& dxt = r.images[1];
        EXPECT_EQ(dxt.kind, GL2DData::DXT1);
        EXPECT_EQ(dxt.DXTKind(), DXTKind1);
        EXPECT_EQ(dxt.Name(), "dx");
        EXPECT_EQ(dxt.RawName(), std::string_view("dx\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));
        EXPECT_FALSE(dxt.HasAlpha());
        EXPECT_EQ(dxt.header.columns, 0x2345);
        EXPECT_TRUE(dxt.atlas.empty());
        EXPECT_EQ(dxt.data.data(), bytes.data() + bytes.size() - 8);
        EXPECT_EQ(dxt.data.size(), 8u);
    }
}

TEST(GL2DParse, WriteThenParseRoundTrip)
{
    // Real decoded content: a 6 x 5 DXT3 image (partial edge blocks) and raw rows held top-down.
    std::vector<uint8_t> dxt3(DXTDataSize(6, 5, DXTKind3));
    for (size_t k = 0; k < dxt3.size(); ++k) dxt3[k] = uint8_t(k * 37 + 11);
    std::vector<uint8_t> rawTopDown(3 * 2 * 4);
    for (size_t k = 0; k < rawTopDown.size(); ++k) rawTopDown[k] = uint8_t(k);
    const std::vector<IOffsettedRect> atlas{Rect(0, 0, 3, 2, 1, 1, 0, 0), Rect(-1.5f, 2, 1e9f, 4, 0, 0, 0, 7)};

    std::vector<GL2DImageSource> images(2);
    images[0].kind = GL2DData::DXT3;
    images[0].width = 6;
    images[0].height = 5;
    images[0].name = "tiles";
    images[0].alpha = true;
    images[0].data = dxt3;
    images[0].atlas = atlas;
    images[1].width = 3;
    images[1].height = 2;
    images[1].name = std::string_view("n\xE9", 2);
    images[1].maxIndex = -1;
    images[1].data = rawTopDown;
    images[1].rawTopDown = true;
    const std::vector<uint8_t> file = WriteGL2D(images);

    for (GL2DReader reader : kReaders) {
        const GL2DParseResult r = ParseGL2D(file, reader);
        ASSERT_TRUE(r.Complete()) << r.error;
        ASSERT_EQ(r.images.size(), 2u);
        EXPECT_EQ(r.images[0].kind, GL2DData::DXT3);
        EXPECT_EQ(std::vector<uint8_t>(r.images[0].data.begin(), r.images[0].data.end()), dxt3);
        ASSERT_EQ(r.images[0].atlas.size(), 2u);
        EXPECT_EQ(0, std::memcmp(r.images[0].atlas.data(), atlas.data(), 64));
        EXPECT_EQ(r.images[1].Name(), "n\xE9");
        EXPECT_EQ(r.images[1].header.maxIndex, 0xFFFF);
        // Bottom row first in the file.
        const auto& d = r.images[1].data;
        ASSERT_EQ(d.size(), 24u);
        EXPECT_TRUE(std::equal(d.begin(), d.begin() + 12, rawTopDown.begin() + 12));
        EXPECT_TRUE(std::equal(d.begin() + 12, d.end(), rawTopDown.begin()));

        std::vector<uint8_t> a, b;
        DecompressDXT(r.images[0].data, a, 6, 5, r.images[0].DXTKind(), true);
        DecompressDXT(dxt3, b, 6, 5, DXTKind3, true);
        EXPECT_EQ(a, b);
    }
}

TEST(GL2DParse, TagDecidesByReader)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        GL2DData blockwright, pixelforge;
        size_t dataBlockwright, dataPixelforge;
    };
    const Case cases[] = {
        {"32BP", Record("32BP", 2, 2, 16, 16), GL2DData::Raw32, GL2DData::Raw32, 16, 16},
        {"DXT1", Record("DXT1", 4, 4, 8, 8), GL2DData::DXT1, GL2DData::DXT1, 8, 8},
        {"DXT3", Record("DXT3", 4, 4, 16, 16), GL2DData::DXT3, GL2DData::DXT3, 16, 16},
        // Blockwright keeps it without pixels and skips its data; Pixelforge takes it as DXT3.
        {"DXT5", Record("DXT5", 4, 4, 16, 16), GL2DData::None, GL2DData::DXT3, 16, 16},
        // Four zero bytes: no pixels in Blockwright, raw rows in Pixelforge.
        {"NUL tag", Record("\0\0\0\0", 2, 2, 16, 16), GL2DData::None, GL2DData::Raw32, 16, 16},
        // An unknown tag is skipped by its data size in Blockwright, read as rows by size in Pixelforge.
        {"ABCD, data size 4", Record("ABCD", 1, 1, 4, 4), GL2DData::None, GL2DData::Raw32, 4, 4},
        // A data size larger than the blocks: both skip it whole and hand out only the blocks.
        {"DXT1, data size 12", Record("DXT1", 4, 4, 12, 12), GL2DData::DXT1, GL2DData::DXT1, 8, 8},
        {"DXT3 6 x 5, data size 80", Record("DXT3", 6, 5, 80, 80), GL2DData::DXT3, GL2DData::DXT3, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A well-formed record follows, so a wrong skip shows up as a failure there.
        const auto pack = Pack({c.record, Record("32BP", 1, 1, 4, 4)});
        for (GL2DReader reader : kReaders) {
            const bool bw = reader == GL2DReader::Blockwright;
            const GL2DParseResult r = ParseExact(pack, pack.size(), reader);
            ASSERT_TRUE(r.Complete()) << r.error;
            ASSERT_EQ(r.images.size(), 2u);
            EXPECT_EQ(r.images[0].kind, bw ? c.blockwright : c.pixelforge);
            EXPECT_EQ(r.images[1].kind, GL2DData::Raw32);
        }
        const GL2DParseResult bw = ParseGL2D(pack, GL2DReader::Blockwright);
        const GL2DParseResult pf = ParseGL2D(pack, GL2DReader::Pixelforge);
        EXPECT_EQ(bw.images[0].data.size(), c.dataBlockwright);
        EXPECT_EQ(pf.images[0].data.size(), c.dataPixelforge);
    }
}

TEST(GL2DParse, ReadersDifferOnDataSizeOfRawImages)
{
    // Pixelforge takes 2 x 2 raw rows by the image's size and ignores the data size; Blockwright skips
    // by the data size, which must hold at least the rows.
    const auto smaller = Pack({Record("32BP", 2, 2, 7, 16)});
    const GL2DParseResult pf = ParseExact(smaller, smaller.size(), GL2DReader::Pixelforge);
    EXPECT_TRUE(pf.Complete()) << pf.error;
    EXPECT_EQ(pf.images.size(), 1u);
    const GL2DParseResult bw = ParseExact(smaller, smaller.size(), GL2DReader::Blockwright);
    EXPECT_EQ(bw.error, "image 0: data size 7 is less than the 16 bytes of a 2 x 2 32BP image");
    EXPECT_TRUE(bw.images.empty());

    // A larger data size: Blockwright hands out the rows and finds the next record after the extra bytes.
    const auto larger = Pack({Record("32BP", 2, 2, 20, 20), Record("DXT1", 4, 4, 8, 8)});
    const GL2DParseResult bwLarger = ParseGL2D(larger, GL2DReader::Blockwright);
    ASSERT_TRUE(bwLarger.Complete()) << bwLarger.error;
    ASSERT_EQ(bwLarger.images.size(), 2u);
    EXPECT_EQ(bwLarger.images[0].data.data(), larger.data() + 36 + 58);
    EXPECT_EQ(bwLarger.images[0].data.size(), 16u);
    EXPECT_EQ(bwLarger.images[1].kind, GL2DData::DXT1);
    EXPECT_EQ(bwLarger.images[1].data.data(), larger.data() + 36 + 58 + 20 + 58);
}

TEST(GL2DParse, FileHeaderRules)
{
    std::vector<uint8_t> empty;
    WriteGL2DFileHeader(empty, 0);
    ASSERT_EQ(empty.size(), 36u);
    for (GL2DReader reader : kReaders) {
        const GL2DParseResult r = ParseExact(empty, empty.size(), reader);
        EXPECT_TRUE(r.Complete()) << r.error;
        EXPECT_TRUE(r.images.empty());
    }

    // A wrong file tag is reported to Blockwright, which reads on.
    auto badTag = Pack({Record("32BP", 1, 1, 4, 4)});
    std::memcpy(badTag.data(), "GLXX", 4);
    const GL2DParseResult r = ParseGL2D(badTag, GL2DReader::Blockwright);
    EXPECT_FALSE(r.fileTagOk);
    EXPECT_TRUE(r.Complete());
    EXPECT_EQ(r.images.size(), 1u);

    // 40 bytes with a count of 1: Pixelforge reads no records at all; Blockwright finds it too short.
    std::vector<uint8_t> forty = Pack({});
    SetU32(forty, 4, 1);
    forty.resize(40);
    const GL2DParseResult pf = ParseExact(forty, forty.size(), GL2DReader::Pixelforge);
    EXPECT_TRUE(pf.Complete());
    EXPECT_TRUE(pf.images.empty());
    EXPECT_EQ(ParseExact(forty, forty.size(), GL2DReader::Blockwright).error,
              "image count 1 needs at least 58 bytes, only 4 follow the header");
}

TEST(GL2DParse, DamagedPacksAreRefusedWithoutReadingPastTheData)
{
    // Three records with atlas rectangles; each cut keeps exactly the records wholly before it.
    std::vector<uint8_t> dxt(8, 0x55), raw(16, 0x66), dxt3(16, 0x77);
    const IOffsettedRect rects[2] = {Rect(1, 1, 1, 1, 1, 1, 1, 1), Rect(2, 2, 2, 2, 2, 2, 2, 2)};
    std::vector<GL2DImageSource> images(3);
    images[0].kind = GL2DData::DXT1, images[0].width = images[0].height = 4, images[0].data = dxt;
    images[0].atlas = rects;
    images[1].width = images[1].height = 2, images[1].data = raw;
    images[2].kind = GL2DData::DXT3, images[2].width = 3, images[2].height = 1, images[2].data = dxt3;
    images[2].atlas = {rects, 1};
    const std::vector<uint8_t> good = WriteGL2D(images);
    std::vector<size_t> ends{36};
    for (const auto& img : images) ends.push_back(ends.back() + GL2DImageRecordSize(img));
    ASSERT_EQ(ends.back(), good.size());

    for (GL2DReader reader : kReaders) {
        const bool pf = reader == GL2DReader::Pixelforge;
        for (size_t cut = 0; cut < good.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + (pf ? " Pixelforge" : " Blockwright"));
            const GL2DParseResult r = ParseExact(good, cut, reader);
            size_t whole = 0;
            while (whole < 3 && ends[whole + 1] <= cut) ++whole;
            if (pf && cut >= 36 && cut <= 40) {  // shorter than the header is refused by both
                EXPECT_TRUE(r.Complete());
                EXPECT_TRUE(r.images.empty());
                continue;
            }
            EXPECT_FALSE(r.Complete());
            // A count that cannot fit is refused before any record is read.
            const bool countFits = cut >= 36 + 3 * GL2DImageHeaderSize;
            EXPECT_EQ(r.images.size(), countFits ? whole : 0u) << r.error;
        }
    }

    struct Lie {
        const char* what;
        size_t at;
        int bytes;
        uint32_t value;
        size_t kept;
        const char* error;
    };
    const size_t rec1 = ends[1], rec2 = ends[2];
    const Lie lies[] = {
        {"count beyond the file", 4, 4, 1000, 0, "image count 1000 needs at least 58000 bytes, only 310 follow the header"},
        {"negative count", 4, 4, 0xFFFFFFFF, 0, "image count -1 is negative"},
        {"data size past the end", rec2 + 8, 4, 0xFFFFFFF0, 2,
         "image 2: data size 4294967280 runs past the end of the file (16 bytes left)"},
        {"atlas count past the end", rec2 + 40, 2, 0xFFFF, 2,
         "image 2: 65535 atlas rectangles need 2097120 bytes, 48 left"},
        {"DXT1 data size below the blocks", 36 + 8, 4, 4, 0,
         "image 0: data size 4 is less than the 8 bytes of a 4 x 4 DXT1 image"},
        {"DXT3 width grown", rec2 + 4, 2, 5, 2, "image 2: data size 16 is less than the 32 bytes of a 5 x 1 DXT3 image"},
    };
    for (const Lie& lie : lies) {
        SCOPED_TRACE(lie.what);
        std::vector<uint8_t> bad = good;
        if (lie.bytes == 2) SetU16(bad, lie.at, uint16_t(lie.value));
        else SetU32(bad, lie.at, lie.value);
        for (GL2DReader reader : kReaders) {
            const GL2DParseResult r = ParseExact(bad, bad.size(), reader);
            EXPECT_EQ(r.error, lie.error);
            EXPECT_EQ(r.images.size(), lie.kept);
        }
    }

    // Pixelforge's raw rows by the image's size: a raw image taller than the file is refused.
    std::vector<uint8_t> tall = good;
    SetU16(tall, rec1 + 6, 60000);
    const GL2DParseResult r = ParseExact(tall, tall.size(), GL2DReader::Pixelforge);
    EXPECT_EQ(r.error, "image 1: 2 x 60000 raw pixels need 480000 bytes, 122 left");
    EXPECT_EQ(r.images.size(), 1u);

    // More images than Pixelforge holds.
    std::vector<uint8_t> many = good;
    SetU32(many, 4, 2049);
    EXPECT_EQ(ParseExact(many, many.size(), GL2DReader::Pixelforge).error,
              "image count 2049 is more than the 2048 images a pack can hold");
}

TEST(GL2DParse, PacksPastAGibibyteOfPixelsKeepOnlyTheRecordsThatFit)
{
    // Four 8192 x 8192 pictures make 1 GiB once decoded; the fifth passes it. The parse stops there with
    // the records before it (Pixelforge, which needs a complete parse, refuses the pack whole).
    const std::vector<uint8_t> blocks(DXTDataSize(8192, 8192, DXTKind1), 0);
    std::vector<GL2DImageSource> images(5);
    for (GL2DImageSource& image : images) image = {GL2DData::DXT1, 8192, 8192, "big", false, 0, 0, 0, {}, blocks};
    const std::vector<uint8_t> pack = WriteGL2D(images);
    for (GL2DReader reader : {GL2DReader::Blockwright, GL2DReader::Pixelforge}) {
        const GL2DParseResult parsed = ParseGL2D(pack, reader);
        EXPECT_EQ(parsed.images.size(), 4u);
        EXPECT_EQ(parsed.error, "image 4 \"big\": the pack's pictures pass 1024 MiB of pixels");
    }
}

TEST(GL2DFile, ZlibWrappedPackLoadsInBothReaders)
{
    TempFolder dir;
    FixturePack f;
    const std::vector<uint8_t> plain = WriteGL2D(f.Images());
    SaveBytesToFile(dir / "plain.gl2d", plain);
    SaveBytesToFile(dir / "wrapped.gl2d", MakeZlibContainer(plain));
    for (GL2DReader reader : kReaders) {
        for (const char* name : {"plain.gl2d", "wrapped.gl2d"}) {
            SCOPED_TRACE(name);
            const GL2DPackFile pack = LoadGL2DFile(dir / name, reader);
            ASSERT_TRUE(pack.parsed.Complete()) << pack.parsed.error;
            ASSERT_EQ(pack.parsed.images.size(), 2u);
            EXPECT_EQ(pack.parsed.images[0].Name(), "ABCDEFGHIJKLMNOPQRST");
            EXPECT_EQ(std::vector<uint8_t>(pack.file.Bytes().begin(), pack.file.Bytes().end()), plain);
        }
    }

    const GL2DPackFile missing = LoadGL2DFile(dir / "none.gl2d", GL2DReader::Blockwright);
    EXPECT_FALSE(missing.parsed.Complete());
    EXPECT_TRUE(missing.parsed.images.empty());

    std::vector<uint8_t> broken = MakeZlibContainer(plain);
    broken.resize(broken.size() - 6);
    SaveBytesToFile(dir / "broken.gl2d", broken);
    const GL2DPackFile damaged = LoadGL2DFile(dir / "broken.gl2d", GL2DReader::Pixelforge);
    EXPECT_FALSE(damaged.parsed.Complete());
    EXPECT_TRUE(damaged.parsed.images.empty());
}
