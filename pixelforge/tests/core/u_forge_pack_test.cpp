#include "u_forge_pack.h"

#include "alloc_meter.h"
#include "capped_reads.h"
#include "hostile_files.h"
#include "img_codecs.h"
#include "support/forge_fixtures.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "sys_zlib.h"
#include "temp_folder.h"
#include "u_forge_compress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

TImage32 Gradient(int w, int h, uint8_t alpha)
{
    TImage32 pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pic.SetPixel(x, y, uint32_t(alpha) << 24 | uint32_t(x * 9) << 16 | uint32_t(y * 13) << 8 | 0x40);
    return pic;
}

// Three images: raw 2 x 3 with an atlas, DXT1 4 x 4 with a 25-byte name, DXT3 6 x 5 with alpha.
std::vector<TTeximagepack> SampleImages()
{
    std::vector<TTeximagepack> images(3);
    images[0].name = "grass";
    images[0].bitmap = Gradient(2, 3, 0x80);
    images[0].atlas = {IOffsettedRect{{0.5f, 1, 2, 3, 4, 5, 6, 7}}};
    images[1].name = "a name of 25 characters!!";
    images[1].bitmap = Gradient(4, 4, 0xFF);
    images[1].columns = 2;
    images[1].rows = 2;
    images[1].maxIndex = 3;
    images[2].name = "glass";
    images[2].alpha = true;
    images[2].bitmap = Gradient(6, 5, 0x33);
    for (int i : {1, 2}) ApplyCompressionMode(images[i], i == 1 ? CompressionDXT1 : CompressionDXT3);
    return images;
}

class ForgePackFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        good_ = WriteTexturePack(SampleImages());
        WriteBytes(Path("good.gl2d"), good_);
    }
    fs::path Path(const std::string& name) const { return dir_ / name; }

    // A pack with the sample open and edited, to show that a failed command leaves it alone.
    TForgePack OpenEdited()
    {
        TForgePack pack;
        pack.LoadTexturePack(Path("good.gl2d"));
        pack.Modified = true;
        return pack;
    }

    TempFolder temp_;
    const fs::path& dir_ = temp_.path();
    std::vector<uint8_t> good_;
};

}  // namespace

TEST_F(ForgePackFiles, WrittenPackLayoutAndRoundTrip)
{
    // File header: "GL2D", the count, 28 zero bytes; then the records back to back.
    ASSERT_GT(good_.size(), 36u);
    EXPECT_EQ(std::memcmp(good_.data(), "GL2D\x03\0\0\0", 8), 0);
    EXPECT_EQ(std::vector<uint8_t>(good_.begin() + 8, good_.begin() + 36), std::vector<uint8_t>(28, 0));
    const std::vector<TTeximagepack> sample = SampleImages();
    std::vector<uint8_t> records;
    for (const TTeximagepack& img : sample) img.SaveToStream(records);
    EXPECT_EQ(std::vector<uint8_t>(good_.begin() + 36, good_.end()), records);

    TForgePack pack;
    std::vector<int> seen;
    bool loadingDuring = false;
    pack.LoadTexturePack(Path("good.gl2d"), [&](int i, int n) {
        seen.push_back(i);
        EXPECT_EQ(n, 3);
        loadingDuring = pack.Loading;
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(loadingDuring);
    EXPECT_FALSE(pack.Loading);
    EXPECT_EQ(pack.PackFileName, Path("good.gl2d"));
    EXPECT_FALSE(pack.Modified);
    ASSERT_EQ(pack.ImageCount(), 3);
    EXPECT_EQ(pack.Images[0].bitmap, sample[0].bitmap);
    EXPECT_EQ(pack.Images[1].name, "a name of 25 charact");
    EXPECT_EQ(pack.Images[1].compression, CompressionDXT1);
    EXPECT_EQ(pack.Images[1].data, sample[1].data);
    EXPECT_EQ(pack.Images[2].bitmap, sample[2].bitmap);  // decoded pixels, as they were after the mode change
    EXPECT_TRUE(pack.Images[2].alpha);

    pack.Modified = true;
    pack.SaveTexturePack(Path("copy.gl2d"));
    EXPECT_EQ(ReadBytes(Path("copy.gl2d")), good_);
    EXPECT_EQ(pack.PackFileName, Path("copy.gl2d"));
    EXPECT_FALSE(pack.Modified);
    EXPECT_FALSE(pack.Loading);
}

TEST_F(ForgePackFiles, BlockwrightReadsWhatPixelforgeWrites)
{
    const GL2DParseResult bw = ParseGL2D(good_, GL2DReader::Blockwright);
    const GL2DParseResult pf = ParseGL2D(good_, GL2DReader::Pixelforge);
    ASSERT_TRUE(bw.Complete()) << bw.error;
    ASSERT_TRUE(bw.fileTagOk);
    ASSERT_EQ(bw.images.size(), 3u);
    const GL2DData kinds[] = {GL2DData::Raw32, GL2DData::DXT1, GL2DData::DXT3};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GL2DImageRecord& a = bw.images[i];
        const GL2DImageRecord& b = pf.images[i];
        EXPECT_EQ(a.kind, kinds[i]);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.RawName(), b.RawName());
        EXPECT_EQ(a.header.width, b.header.width);
        EXPECT_EQ(a.header.height, b.header.height);
        EXPECT_EQ(a.header.columns, b.header.columns);
        EXPECT_EQ(a.header.rows, b.header.rows);
        EXPECT_EQ(a.header.maxIndex, b.header.maxIndex);
        EXPECT_EQ(a.HasAlpha(), b.HasAlpha());
        ASSERT_EQ(a.atlas.size(), b.atlas.size());
        for (size_t k = 0; k < a.atlas.size(); ++k) EXPECT_EQ(std::memcmp(&a.atlas[k], &b.atlas[k], 32), 0);
        EXPECT_EQ(a.data.data(), b.data.data());  // the same bytes: the data size is exact
        EXPECT_EQ(a.data.size(), b.data.size());
    }
    EXPECT_EQ(bw.images[1].RawName(), std::string_view("a name of 25 charact"));
}

TEST_F(ForgePackFiles, DamagedPacksAreRefusedAndTheOpenPackStays)
{
    // Offsets in the sample: record 0 (raw 2 x 3, one atlas rectangle), record 1 (DXT1 4 x 4), record 2 (DXT3).
    const size_t r0 = 36, r1 = r0 + 58 + 32 + 2 * 3 * 4, r2 = r1 + 58 + 8;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string says = {};  // the whole reason, where it is pinned
    };
    const std::vector<Case> cases = {
        {"count 2049", [](auto& b) { Put32(b, 4, 2049); }},
        {"count -1", [](auto& b) { Put32(b, 4, 0xFFFFFFFF); }},
        {"count 0 in a full file", [](auto& b) { Put32(b, 4, 0); }},
        {"count 0, header only", [](auto& b) { b.resize(36); Put32(b, 4, 0); }, "the pack has no images"},
        {"count 1 in 40 bytes", [](auto& b) { b.resize(40); Put32(b, 4, 1); },
         "file of 40 bytes ends before the first image's header (94 bytes needed); its header states 1 image"},
        {"count 11 cut at 36 bytes", [](auto& b) { b.resize(36); Put32(b, 4, 11); },
         "file of 36 bytes ends before the first image's header (94 bytes needed); its header states 11 images"},
        {"count 11 cut at 40 bytes", [](auto& b) { b.resize(40); Put32(b, 4, 11); },
         "file of 40 bytes ends before the first image's header (94 bytes needed); its header states 11 images"},
        {"more images than records", [](auto& b) { Put32(b, 4, 4); }},
        {"header cut mid-record", [&](auto& b) { b.resize(r1 + 30); }},
        {"atlas beyond the end", [&](auto& b) { Put16(b, r0 + 40, 9000); }},
        {"raw rows cut short", [](auto& b) { b.resize(36 + 58 + 32 + 20); Put32(b, 4, 1); }},
        {"DXT data size past the end", [&](auto& b) { Put32(b, r1 + 8, 100000); }},
        {"DXT data smaller than the blocks", [&](auto& b) { Put16(b, r1 + 4, 8); }},  // 8 x 4 needs 16 bytes
        {"zero width (last image, DXT3)", [&](auto& b) { Put16(b, r2 + 4, 0); Put32(b, r2 + 8, 0); b.resize(r2 + 58); }},
        {"zero height (only image, raw)", [&](auto& b) { Put32(b, 4, 1); Put16(b, r0 + 6, 0); b.resize(r0 + 58 + 32); }},
        {"not a file at all", [](auto& b) { b.assign({'h', 'e', 'l', 'l', 'o'}); }},
    };

    TForgePack pack = OpenEdited();
    const std::vector<uint8_t> before = WriteTexturePack(pack.Images);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good_;
        c.damage(bytes);
        WriteBytes(Path("bad.gl2d"), bytes);
        try {
            pack.LoadTexturePack(Path("bad.gl2d"));
            ADD_FAILURE() << "accepted";
        } catch (const FileFormatError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.gl2d"), std::string::npos) << e.what();
            if (!c.says.empty()) {
                EXPECT_EQ(e.what(), "Texture pack \"" + Path("bad.gl2d").string() + "\" cannot be read: " + c.says);
            }
        }
        EXPECT_EQ(WriteTexturePack(pack.Images), before);
        EXPECT_EQ(pack.PackFileName, Path("good.gl2d"));
        EXPECT_TRUE(pack.Modified);
        EXPECT_FALSE(pack.Loading);
    }

    EXPECT_THROW(pack.LoadTexturePack(Path("missing.gl2d")), FileIOError);
    EXPECT_EQ(pack.PackFileName, Path("good.gl2d"));
    EXPECT_FALSE(pack.Loading);
}

// A few kilobytes that state a picture beyond 8192 x 8192, and 2 MB that state and inflate to 2^31 - 1
// bytes: the pack is refused whole before any record is decoded, the open pack stays, and nothing large
// is allocated.
TEST_F(ForgePackFiles, HostilePacksAndPicturesAreRefusedBeforeAnythingLargeIsAllocated)
{
    struct Case {
        std::string fileName;
        std::vector<uint8_t> bytes;
        std::string says;
    };
    const std::vector<Case> packs = {
        {"raw.gl2d", HostileGL2D("32BP", 65535, 32768), "picture of 65535 x 32768 pixels is larger than 8192 x 8192"},
        {"dxt1.gl2d", HostileGL2D("DXT1", 16384, 16384), "picture of 16384 x 16384 pixels"},
        {"zlib.gl2d", MakeZlibContainer(HostileGL2D("DXT1", 16384, 16384)), "picture of 16384 x 16384 pixels"},
        {"zeros.gl2d", ZerosContainer(0x7FFFFFFF),
         "zeros.gl2d: the compressed data states 2147483647 bytes, more than the " + std::to_string(MaxPackFileBytes) +
             " a pack may hold"},
    };
    const auto measured = [](const std::function<void()>& load) {
        AllocMeter::Reset();
        std::string message;
        try {
            load();
        } catch (const FileFormatError& e) {
            message = e.what();
        }
        EXPECT_LT(AllocMeter::LargestBlock(), size_t{64} << 20);
        EXPECT_LT(AllocMeter::PeakBytes(), size_t{64} << 20);
        return message;
    };
    TForgePack pack = OpenEdited();
    const std::vector<uint8_t> before = WriteTexturePack(pack.Images);
    for (const Case& c : packs) {
        SCOPED_TRACE(c.fileName);
        WriteBytes(Path(c.fileName), c.bytes);
        const std::string message = measured([&] { pack.LoadTexturePack(Path(c.fileName)); });
        EXPECT_THAT(message, ::testing::HasSubstr(Path(c.fileName).string()));
        EXPECT_THAT(message, ::testing::HasSubstr(c.says));
        EXPECT_EQ(WriteTexturePack(pack.Images), before);
        EXPECT_EQ(pack.PackFileName, Path("good.gl2d"));
    }

    // An imported picture (the Import command and a drop take the same path).
    const std::vector<Case> pictures = {
        {"huge.png", HostilePng(65535, 65535), "picture of 65535 x 65535 pixels is larger than 8192 x 8192"},
        {"huge.tga", HostileTga(65535, 65535), "picture of 65535 x 65535 pixels"},
        {"huge.bmp", HostileBmp(65535, 65535), "picture of 65535 x 65535 pixels"},
    };
    TTeximagepack& image = pack.Images[0];
    for (const Case& c : pictures) {
        SCOPED_TRACE(c.fileName);
        WriteBytes(Path(c.fileName), c.bytes);
        const std::string message = measured([&] { image.ImportFromFile(Path(c.fileName)); });
        EXPECT_THAT(message, ::testing::HasSubstr(c.fileName));
        EXPECT_THAT(message, ::testing::HasSubstr(c.says));
        EXPECT_EQ(WriteTexturePack(pack.Images), before);
    }
}

TEST(ForgePackRead, DxtDataLargerThanTheBlocksKeepsOnlyTheBlocks)
{
    // The DXT1 record (4 x 4: 8 bytes of blocks) states 8 more bytes, which follow its blocks; the
    // reader skips them and the pack writes back as it was before they were added.
    const std::vector<uint8_t> good = WriteTexturePack(SampleImages());
    const size_t r1 = 36 + 58 + 32 + 2 * 3 * 4, r2 = r1 + 58 + 8;
    std::vector<uint8_t> padded = good;
    Put32(padded, r1 + 8, 16);
    padded.insert(padded.begin() + r2, 8, 0xEE);
    const std::vector<TTeximagepack> images = ReadTexturePack(padded, "padded.gl2d");
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[1].data.size(), 8u);
    EXPECT_EQ(WriteTexturePack(images), good);
}

TEST_F(ForgePackFiles, ZlibWrappedPackLoadsLikeThePlainOne)
{
    WriteBytes(Path("wrapped.gl2d"), MakeZlibContainer(good_));
    TForgePack pack;
    pack.LoadTexturePack(Path("wrapped.gl2d"));
    EXPECT_EQ(WriteTexturePack(pack.Images), good_);
}

TEST_F(ForgePackFiles, FailedSaveKeepsTheOldFileAndTheState)
{
    TForgePack pack = OpenEdited();
    // The system refuses: the folder does not exist.
    EXPECT_THROW(pack.SaveTexturePack(Path("no-such-folder") / "x.gl2d"), FileIOError);
    EXPECT_TRUE(pack.Modified);
    EXPECT_EQ(pack.PackFileName, Path("good.gl2d"));
    EXPECT_FALSE(pack.Loading);

    // The pack cannot be written: nothing reaches the existing file.
    pack.Images[1].data.pop_back();
    EXPECT_ANY_THROW(pack.SaveTexturePack(Path("good.gl2d")));
    EXPECT_EQ(ReadBytes(Path("good.gl2d")), good_);
    EXPECT_TRUE(pack.Modified);
    EXPECT_FALSE(pack.Loading);
}

TEST_F(ForgePackFiles, CompressAllWorksInMemoryOnTheOriginalPixels)
{
    // Nothing may appear in the temporary folder: point it at an empty folder of our own.
    const fs::path tmp = Path("tmp");
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);

    TForgePack pack;
    pack.Images = SampleImages();
    pack.Images[0].alpha = true;  // raw, alpha -> DXT3
    pack.Images[2].alpha = false; // was DXT3 -> DXT1
    const std::vector<TTeximagepack> before = pack.Images;
    int calls = 0;
    pack.CompressAllImages([&](int, int) { ++calls; });

    oldTmp ? ::setenv("TMPDIR", savedTmp.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(pack.Modified);
    const uint8_t modes[] = {CompressionDXT3, CompressionDXT1, CompressionDXT1};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TTeximagepack& img = pack.Images[i];
        EXPECT_EQ(img.compression, modes[i]);
        // The blocks are those of the pixels a TGA export and import would have given.
        const TImage32 viaTga = DecodeImage(EncodeImage(before[i].bitmap, TImageFileType::Tga), TImageFileType::Tga, "t");
        EXPECT_EQ(img.data, CompressImageData(modes[i], viaTga));
        // The bitmap keeps its pixels; what is shown is what the pack stores, which lost some of them
        // (not image 1's: DXT1 keeps what DXT1 decoded).
        EXPECT_EQ(img.bitmap, before[i].bitmap);
        EXPECT_EQ(ShownPicture(img), StoredPicture(img));
        EXPECT_EQ(ShownPicture(img) == img.bitmap, i == 1);
    }

    // Decompress all gives the pixels back that the images had before Compress all, and shows them.
    pack.Modified = false;
    pack.DecompressAllImages();
    EXPECT_TRUE(pack.Modified);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pack.Images[i].compression, CompressionNone);
        EXPECT_EQ(pack.Images[i].bitmap, before[i].bitmap);
        EXPECT_EQ(ShownPicture(pack.Images[i]), pack.Images[i].bitmap);
    }
}

// A see-through picture without the Alpha flag is stored as DXT1: right after Compress all the image
// shows the holes and the opaque pixels the pack will hold, while its bitmap keeps the pixels it had.
TEST(CompressAll, TheImageShowsWhatThePackStores)
{
    TForgePack pack;
    TTeximagepack image;
    image.name = "fence";
    image.bitmap = TImage32(8, 4);
    image.bitmap.FillRect(0, 0, 4, 4, 0x20306090);  // alpha 0x20: a hole in DXT1
    image.bitmap.FillRect(4, 0, 4, 4, 0xA0306090);  // alpha 0xA0: opaque in DXT1
    pack.Images = {image};
    pack.CompressAllImages();
    const TTeximagepack& compressed = pack.Images[0];
    ASSERT_EQ(compressed.compression, CompressionDXT1);
    EXPECT_EQ(compressed.bitmap, image.bitmap);
    EXPECT_EQ(ShownPicture(compressed).Pixel(1, 1), 0x00FFFFFFu);  // transparent white, as a reopened pack shows it
    EXPECT_EQ(ShownPicture(compressed).Pixel(6, 1) >> 24, 0xFFu);
    TImage32 view;
    compressed.DrawTo(view, false);
    EXPECT_EQ(view.Pixel(1, 1), 0xFFFFFFFFu);
    // Saved and reopened, nothing changes.
    EXPECT_EQ(ReadTexturePack(WriteTexturePack(pack.Images), "p")[0].bitmap, ShownPicture(compressed));
}

TEST(CompressAll, WarnsOfImagesThatLoseTheirAlpha)
{
    const struct {
        const char* name;
        bool alphaFlag;
        uint32_t pixel;  // one pixel of an otherwise opaque picture
        bool named;
    } cases[] = {
        {"opaque", false, 0xFF102030, false},  {"almost", false, 0xFE102030, true},
        {"hole", false, 0x00102030, true},     {"flagged", true, 0x00102030, false},
        {"flag, opaque", true, 0xFF102030, false},
    };
    std::vector<TTeximagepack> images;
    std::u16string expected;
    for (const auto& c : cases) {
        TTeximagepack image;
        image.name = c.name;
        image.alpha = c.alphaFlag;
        image.bitmap = TImage32(4, 4);
        image.bitmap.Fill(0xFF405060);
        image.bitmap.SetPixel(3, 2, c.pixel);
        if (c.named) expected += u"\r" + UTF8ToUTF16(std::to_string(images.size())) + u" \"" + UTF8ToUTF16(c.name) + u"\"";
        images.push_back(image);
    }
    EXPECT_EQ(CompressAllAlphaWarning(images),
              u"These images have see-through pixels but no Alpha flag. They are stored as DXT1, their see-through "
              u"pixels become holes or opaque:" + expected + u"\r\rCompress all images anyway?");
    images.erase(images.begin() + 1, images.begin() + 3);
    EXPECT_EQ(CompressAllAlphaWarning(images), u"");
}

namespace {

// Twelve pictures of different sizes and contents, some with alpha; one large enough to be compressed in
// several parts.
TForgePack NoisyPack()
{
    TForgePack pack;
    std::mt19937 rng(3);
    for (int i = 0; i < 12; ++i) {
        TTeximagepack image;
        const int w = i == 5 ? 260 : 8 << (i % 4), h = i == 5 ? 300 : 4 << ((i + 1) % 4);
        image.bitmap = TImage32(w, h);
        for (size_t b = 0; b < image.bitmap.ByteSize(); ++b) image.bitmap.Bits()[b] = uint8_t(rng());
        image.alpha = i % 3 == 0;
        pack.Images.push_back(std::move(image));
    }
    return pack;
}

TEST(CompressAllOnWorkers, GivesTheSequentialPackWhateverTheThreadsAndReportsInOrderHere)
{
    TForgePack sequential = NoisyPack();
    sequential.CompressAllImages({}, 1);
    const std::vector<uint8_t> expected = WriteTexturePack(sequential.Images);

    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(threads);
        TForgePack pack = NoisyPack();
        std::vector<int> reported;
        const auto caller = std::this_thread::get_id();
        pack.CompressAllImages(
            [&](int i, int count) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(count, 12);
                reported.push_back(i);
            },
            threads);
        EXPECT_EQ(WriteTexturePack(pack.Images), expected);
        EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_TRUE(pack.Modified);
    }
}

// Pixelforge reads a pack, and a picture to import, within the cap of its kind, also one that never ends.
TEST(ForgePackCaps, EveryFileReadWholeStopsAtTheCapOfItsKind)
{
    TForgePack pack = PackOfThree();
    ExpectEachReaderStopsAtItsCap({
        {".gl2d", PackFileCap, [&](const fs::path& f) { return RefusalOf([&] { pack.LoadTexturePack(f); }); }},
        {".png", PictureFileCap, [&](const fs::path& f) { return RefusalOf([&] { pack.ImportImage(0, f); }); }},
    });
    EXPECT_EQ(Names(pack), Names(PackOfThree()));
}

}  // namespace
