// Files that state a huge size in a few kilobytes: each is refused with a message naming the file and
// the size, before anything large is allocated.
#include "GL2D_format.h"
#include "Game_DeltaStorage.h"
#include "alloc_meter.h"
#include "capped_reads.h"
#include "cd32_format.h"
#include "hostile_files.h"
#include "img_codecs.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_zlib.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

constexpr size_t MiB = size_t{1} << 20;

// The message of the refusal, or "" when the file was taken.
std::string ImageRefusal(const fs::path& file)
{
    try {
        LoadImageFile(file);
        return "";
    } catch (const FileFormatError& e) {
        return e.what();
    }
}

std::string PackRefusal(const fs::path& file, GL2DReader reader)
{
    const GL2DPackFile pack = LoadGL2DFile(file, reader);
    return pack.parsed.error;
}

std::string TfileRefusal(const fs::path& file)
{
    try {
        Tfile f;
        f.LoadFromFile(file, AnyFileCap);
        return "";
    } catch (const FileFormatError& e) {
        return e.what();
    }
}

// A zlib stream header over junk that states the largest size a container can: refused after little work.
std::vector<uint8_t> JunkContainer(size_t junk)
{
    std::vector<uint8_t> b = {'Z', 'L', 'I', 'B', 0xFF, 0xFF, 0xFF, 0x7F, 0x78, 0x9C};
    std::mt19937 random(17);
    for (size_t i = 0; i < junk; ++i) b.push_back(uint8_t(random()));
    return b;
}

}  // namespace

TEST(HostileFiles, AreRefusedBeforeAnythingLargeIsAllocated)
{
    TempFolder dir;
    const std::string huge = "picture of 65535 x 65535 pixels is larger than 8192 x 8192";
    struct Case {
        std::string fileName;
        std::vector<uint8_t> bytes;
        std::function<std::string(const fs::path&)> load;
        std::string says;  // besides the file name, where the reader names it
    };
    const auto blockwright = [](const fs::path& f) { return PackRefusal(f, GL2DReader::Blockwright); };
    const auto pixelforge = [](const fs::path& f) { return PackRefusal(f, GL2DReader::Pixelforge); };
    const std::vector<Case> cases = {
        {"huge.png", HostilePng(65535, 65535), ImageRefusal, huge},
        {"huge.tga", HostileTga(65535, 65535), ImageRefusal, huge},
        {"huge.bmp", HostileBmp(65535, 65535), ImageRefusal, huge},
        {"raw.gl2d", HostileGL2D("32BP", 16384, 16384), blockwright,
         "image 0 \"huge\": picture of 16384 x 16384 pixels is larger than 8192 x 8192"},
        {"raw.gl2d", HostileGL2D("32BP", 65535, 32768), pixelforge, "picture of 65535 x 32768 pixels"},
        {"dxt1.gl2d", HostileGL2D("DXT1", 16384, 16384), blockwright, "picture of 16384 x 16384 pixels"},
        {"dxt1.gl2d", HostileGL2D("DXT1", 65535, 32768), pixelforge, "picture of 65535 x 32768 pixels"},
        {"zlib.gl2d", MakeZlibContainer(HostileGL2D("DXT1", 16384, 16384)), blockwright,
         "picture of 16384 x 16384 pixels"},
        {"zlib.gl2d", MakeZlibContainer(HostileGL2D("DXT1", 65535, 32768)), pixelforge,
         "picture of 65535 x 32768 pixels"},
        {"junk.cmp", JunkContainer(4096), TfileRefusal, "uncompressed size 2147483647 is implausible"},
        // Long enough for the stated size to pass as plausible: the output grows only with what inflates.
        {"junk.cmp", JunkContainer(2200000), TfileRefusal, "the zlib stream is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + ": " + c.says);
        const fs::path file = dir / c.fileName;
        SaveBytesToFile(file, c.bytes);
        AllocMeter::Reset();
        const std::string message = c.load(file);
        EXPECT_LT(AllocMeter::LargestBlock(), 128 * MiB);
        EXPECT_LT(AllocMeter::PeakBytes(), 512 * MiB);
        EXPECT_THAT(message, HasSubstr(c.says));
        // The pack parser leaves the file name to its callers (LoadGL2D, the pack window).
        if (!c.fileName.ends_with(".gl2d")) EXPECT_THAT(message, HasSubstr(c.fileName));
    }
}

// A container that states 2^31 - 1 bytes and really inflates to them, in about 2 MB: the pack readers and
// LoadDelta refuse it by the cap of their kind before inflating, naming the file, and keep what they held.
TEST(HostileFiles, A2GiBContainerIsRefusedByTheCapOfItsKind)
{
    TempFolder dir;
    const std::vector<uint8_t> zeros = ZerosContainer(0x7FFFFFFF);
    const std::string states = "the compressed data states 2147483647 bytes, more than the ";
    const fs::path pack = dir / "zeros.gl2d";
    const fs::path sprite = dir / "zeros.cd32";
    SaveBytesToFile(pack, zeros);
    SaveBytesToFile(sprite, zeros);

    for (const GL2DReader reader : {GL2DReader::Blockwright, GL2DReader::Pixelforge}) {
        AllocMeter::Reset();
        const GL2DPackFile read = LoadGL2DFile(pack, reader);
        EXPECT_LT(AllocMeter::PeakBytes(), 64 * MiB);
        EXPECT_EQ(read.parsed.error, pack.string() + ": " + states + std::to_string(MaxPackFileBytes) + " a pack may hold");
        EXPECT_TRUE(read.parsed.images.empty());
    }

    Cd32Sprite taxi;
    taxi.Slots[0] = {true, {0, 0, 4, 4}, std::vector<uint8_t>(4 * 4 * 4, 0x40)};
    SaveBytesToFile(dir / "taxi.cd32", WriteCd32(taxi).Bytes());
    TDeltaStorage storage;
    ASSERT_EQ(storage.LoadDelta(dir / "taxi.cd32", false), 0);
    AllocMeter::Reset();
    EXPECT_THAT([&] { storage.LoadDelta(sprite, false); },
                ::testing::ThrowsMessage<FileFormatError>(
                    sprite.string() + ": " + states + std::to_string(MaxSpriteFileBytes) + " a sprite may hold"));
    EXPECT_LT(AllocMeter::PeakBytes(), 64 * MiB);
    EXPECT_EQ(storage.Count(), 1);
}

// 220 KB that state 200 MiB, within the cap of packs and sprites and plausible for the stream: refused
// with the container's message once the stream ends, having held about what it inflated to.
TEST(HostileFiles, ANoisyContainerIsRefusedHavingTakenOnlyWhatItInflated)
{
    TempFolder dir;
    constexpr uint32_t stated = 200 * MiB;
    const std::string says = "the header states " + std::to_string(stated);
    const fs::path pack = dir / "noise.gl2d";
    const fs::path sprite = dir / "noise.cd32";
    SaveBytesToFile(pack, NoisyContainer(HostileGL2D("32BP", 8192, 8192), stated, 220000));
    Cd32Sprite taxi;
    taxi.Slots[0] = {true, {0, 0, 4, 4}, std::vector<uint8_t>(4 * 4 * 4, 0x40)};
    SaveBytesToFile(sprite, NoisyContainer(WriteCd32(taxi).Bytes(), stated, 220000));

    for (const GL2DReader reader : {GL2DReader::Blockwright, GL2DReader::Pixelforge}) {
        AllocMeter::Reset();
        const GL2DPackFile read = LoadGL2DFile(pack, reader);
        EXPECT_LT(AllocMeter::LargestBlock(), 64 * MiB);
        EXPECT_LT(AllocMeter::PeakBytes(), 64 * MiB);
        EXPECT_THAT(read.parsed.error, HasSubstr(pack.string() + "\", ZLIB container: "));
        EXPECT_THAT(read.parsed.error, HasSubstr(says));
    }

    TDeltaStorage storage;
    AllocMeter::Reset();
    try {
        storage.LoadDelta(sprite, false);
        ADD_FAILURE() << "loaded";
    } catch (const FileFormatError& e) {
        EXPECT_THAT(e.what(), HasSubstr(sprite.string() + "\", ZLIB container: "));
        EXPECT_THAT(e.what(), HasSubstr(says));
    }
    EXPECT_LT(AllocMeter::LargestBlock(), 64 * MiB);
    EXPECT_LT(AllocMeter::PeakBytes(), 64 * MiB);
    EXPECT_EQ(storage.Count(), 0);
}

// The foundation's readers of packs, sprites and pictures read within the cap of their kind, also a file
// that never ends.
TEST(HostileFiles, EveryFileReadWholeStopsAtTheCapOfItsKind)
{
    TDeltaStorage storage;
    ExpectEachReaderStopsAtItsCap({
        {".gl2d", PackFileCap, [](const fs::path& f) { return PackRefusal(f, GL2DReader::Blockwright); }, false},
        {".cd32", SpriteFileCap,
         [&](const fs::path& f) { return RefusalOf([&] { storage.LoadDelta(f, false); }); }},
        {".png", PictureFileCap, [](const fs::path& f) { return RefusalOf([&] { LoadImageFile(f); }); }},
    });
    EXPECT_EQ(storage.Count(), 0);
}

TEST(HostileFiles, ASpriteOf4096By4096FitsTheBudget)
{
    // 64 MiB of pixels in a few hundred kilobytes: within the budget, so the reader takes it, holding
    // the inflated file and one copy of the pixels.
    Cd32Sprite sprite;
    sprite.Slots[0] = {true, {0, 0, 4096, 4096}, std::vector<uint8_t>(size_t(4096) * 4096 * 4, 0x40)};
    TempFolder dir;
    const fs::path file = dir / "big.cd32";
    SaveBytesToFile(file, MakeZlibContainer(WriteCd32(sprite).Bytes()));
    sprite = {};

    AllocMeter::Reset();
    Tfile in;
    ASSERT_TRUE(in.LoadFromFile(file, SpriteFileCap));
    const Cd32File read = ReadCd32(in);
    EXPECT_EQ(read.Sprite.Slots[0].Pixels.size(), size_t(4096) * 4096 * 4);
    EXPECT_LT(AllocMeter::LargestBlock(), 128 * MiB);
    EXPECT_LT(AllocMeter::PeakBytes(), 512 * MiB);
}
