/*
 * Tests how ZLIB containers are loaded through Tfile::LoadFromFile and written by
 * MakeZlibContainer, and tests the buffer helpers CompressBuffer and DecompressBuffer. Containers
 * are built here by hand from the tag ZLIB, a four-byte stated size and a stream made by zlib's
 * own compress2, so the header and the stream can each be damaged separately. Each load is wrapped
 * by AllocMeter::Reset and a check of AllocMeter::LargestBlock. This ties every refusal to small
 * allocations, so a lying header never makes the loader reserve the size it states.
 */
#include "alloc_meter.h"
#include "sys_code_report.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_zlib.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <new>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Compressible but not trivial: the kind of repetition a map grid has.
Bytes SamplePlain()
{
    // Values stay in 0..31, because (i * 7) % 13 is at most 12 and i / 256 reaches 19 at i = 4999.
    // For example, i = 300 gives 2100 % 13 = 7, plus 1, so 8.
    Bytes b(5000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 7) % 13 + (i / 256));
    return b;
}

Bytes ZlibStream(const Bytes& plain)
{
    // compressBound gives the worst-case size, so compress2 cannot run out of room, and n is then
    // cut to the bytes written. EXPECT_EQ records a failure without leaving the helper.
    uLongf n = compressBound(plain.size());
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, plain.data(), plain.size(), 9), Z_OK);
    out.resize(n);
    return out;
}

Bytes Container(int32_t stated, const Bytes& stream)
{
    Bytes b = {'Z', 'L', 'I', 'B'};
    // The size is stored as its unsigned bit pattern, lowest byte first. So 5000 (0x1388) becomes
    // 88 13 00 00, and -5000 becomes 78 EC FF FF.
    const auto u = static_cast<uint32_t>(stated);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

class ZlibContainerTest : public ::testing::Test {
protected:
    fs::path Put(const std::string& name, const Bytes& bytes)
    {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // dir_ binds to temp_'s path, which works only because temp_ is declared first and so is built
    // before it.
    TempFolder temp_;
    const fs::path& dir_ = temp_.path();
};

} // namespace

TEST_F(ZlibContainerTest, LoadTable)
{
    const Bytes plain = SamplePlain();
    const Bytes stream = ZlibStream(plain);
    const auto size = static_cast<int32_t>(plain.size());
    // truncated keeps the first half, so inflation runs out of input before the stream ends.
    Bytes truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    Bytes badCheck = stream;
    // Flipping the low bit of the last byte damages the Adler-32 trailer that ends a zlib stream,
    // while the deflate data itself still inflates.
    badCheck.back() ^= 0x01;
    // The expected bytes equal the file, so a twelve-byte file beginning with the tag is returned
    // as it is rather than inflated.
    const Bytes twelve = {'Z', 'L', 'I', 'B', 1, 0, 0, 0, 0x78, 0xDA, 0x03, 0x00};

    struct Case {
        const char* name;
        Bytes file;
        Bytes expected;         // when loaded
        const char* error;      // part of the FileFormatError message when refused
    };
    const Case cases[] = {
        {"valid", Container(size, stream), plain, nullptr},
        {"twelve bytes starting with the tag", twelve, twelve, nullptr},
        {"truncated stream", Container(size, truncated), {}, "cut short"},
        {"corrupt Adler-32", Container(size, badCheck), {}, "incorrect data check"},
        {"stated size too large", Container(size + 1, stream), {}, "holds 5000 bytes, the header states 5001"},
        {"stated size too small", Container(size - 1, stream), {}, "holds more than 4999 bytes"},
        {"stated size 2^31-1 on a tiny stream", Container(0x7FFFFFFF, stream), {}, "implausible"},
        {"negative stated size", Container(-5000, stream), {}, "negative uncompressed size -5000"},
        {"stated size 0", Container(0, ZlibStream({})), {}, nullptr},
        {"stated size 0 on a non-empty stream", Container(0, stream), {}, "holds more than 0 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = Put("case.cmp", c.file);
        Tfile f;
        // Reset for each case, so LargestBlock reflects only this load.
        AllocMeter::Reset();
        if (c.error == nullptr) {
            ASSERT_TRUE(f.LoadFromFile(p, AnyFileCap));
            EXPECT_EQ(Bytes(f.Bytes().begin(), f.Bytes().end()), c.expected);
            EXPECT_EQ(f.Position(), 0);
            EXPECT_GE(AllocMeter::LargestBlock(), c.expected.size());  // the counter sees the loads
            continue;
        }
        try {
            f.LoadFromFile(p, AnyFileCap);
            ADD_FAILURE() << "loaded";
        } catch (const FileFormatError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.error), std::string::npos) << what;
            EXPECT_NE(what.find(p.string()), std::string::npos) << what;
        }
        // A refused load leaves the Tfile empty, and no block reaches 1 MiB (1048576 bytes), even
        // when the header states 2147483647.
        EXPECT_EQ(f.Size(), 0);
        EXPECT_LT(AllocMeter::LargestBlock(), 1u << 20);
    }
}

TEST_F(ZlibContainerTest, InflatesNoFurtherThanTheCallersCap)
{
    const Bytes plain = SamplePlain();
    const Bytes stream = ZlibStream(plain);
    Bytes junk = stream;
    // junk keeps the first two bytes, the zlib header, and overwrites the rest with i * 31 cut to
    // a byte.
    for (size_t i = 2; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 31);
    const auto size = static_cast<int32_t>(plain.size());
    struct Case {
        const char* name;
        uint64_t cap;
        Bytes file;
        std::string error;  // "" when it loads; else the message after the file name
    };
    // The cap is inclusive: a stated 5000 loads under a cap of 5000 and is refused under 4999.
    const Case cases[] = {
        {"stated size at the cap", 5000, Container(size, stream), ""},
        {"stated size beyond the cap", 4999, Container(size, stream),
         ": the compressed data states 5000 bytes, more than the 4999 a test file may hold"},
        // Refused on the stated size alone: the damaged stream is never looked at.
        {"beyond the cap over junk", 4999, Container(size, junk),
         ": the compressed data states 5000 bytes, more than the 4999 a test file may hold"},
        {"beyond the cap by the most the format states", 4999, Container(0x7FFFFFFF, junk),
         ": the compressed data states 2147483647 bytes, more than the 4999 a test file may hold"},
        // Within the cap the stated size binds: a stream that holds more stops there.
        {"a stream holding more than its stated size within the cap", 4999, Container(1000, stream),
         "\", ZLIB container: the zlib stream holds more than 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = Put("capped.cmp", c.file);
        Tfile f;
        AllocMeter::Reset();
        if (c.error.empty()) {
            ASSERT_TRUE(f.LoadFromFile(p, {c.cap, "a test file"}));
            EXPECT_EQ(Bytes(f.Bytes().begin(), f.Bytes().end()), plain);
            continue;
        }
        try {
            f.LoadFromFile(p, {c.cap, "a test file"});
            ADD_FAILURE() << "loaded";
        } catch (const FileFormatError& e) {
            // Joining the path and the expected text pins the text right after the path. The
            // leading quote in the last case shows that the path is quoted there.
            EXPECT_NE(std::string(e.what()).find(p.string() + c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(f.Size(), 0);
        // 65536 bytes is far below the stated sizes, so a refused size is never reserved.
        EXPECT_LT(AllocMeter::LargestBlock(), 1u << 16);
    }
}

TEST_F(ZlibContainerTest, WriterRoundTripsAndLogsTheInflation)
{
    std::vector<std::u16string> log;
    // Debug lines are captured, and the previous sink is kept to be put back. Clearing the history
    // stops an earlier identical line from suppressing this one.
    const DebugLogSink previous = SetDebugLogSink([&](const std::u16string& line) { log.push_back(line); });
    ResetDebugLogHistory();

    const Bytes plain = SamplePlain();
    for (const Bytes& content : {plain, Bytes{}}) {
        const Bytes container = MakeZlibContainer(content);
        ASSERT_GE(container.size(), ZlibContainerMinSize);
        // The first eight bytes must be the tag and the content size, the same as a hand-built
        // header with no stream.
        EXPECT_EQ(Bytes(container.begin(), container.begin() + 8),
                  Bytes(Container(static_cast<int32_t>(content.size()), {})));
        const fs::path p = dir_ / "saved.cmp";
        SaveBytesToFile(p, container);
        Tfile f;
        ASSERT_TRUE(f.LoadFromFile(p, AnyFileCap));
        EXPECT_EQ(Bytes(f.Bytes().begin(), f.Bytes().end()), content);
    }
    SetDebugLogSink(previous);
    EXPECT_EQ(log, std::vector<std::u16string>{u"Decompressing Zlib stream."});  // repeats are dropped
}

TEST(ZlibBuffers, CompressChecksStatusAndDecompressBoundsItsOutput)
{
    // An empty input gives an empty result, not the short stream compress2 would still emit.
    EXPECT_TRUE(CompressBuffer({}, 9).empty());
    const Bytes plain = SamplePlain();
    // 42 is outside zlib's compression levels, so the status is not OK and surfaces as a
    // runtime_error.
    EXPECT_THROW(CompressBuffer(plain, 42), std::runtime_error);

    const Bytes packed = CompressBuffer(plain, 9);
    EXPECT_LT(packed.size(), plain.size());
    // The buffer is ten bytes longer than needed and filled with 0xAA. The untouched last byte
    // shows that only the 5000 inflated bytes are written, and that count is returned.
    Bytes out(plain.size() + 10, 0xAA);
    EXPECT_EQ(DecompressBuffer(packed, out), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_EQ(out.back(), 0xAA);

    Bytes small(100);
    // 100 bytes cannot hold 5000, and this is refused instead of written past. An empty input
    // returns 0.
    EXPECT_THROW(DecompressBuffer(packed, small), FileFormatError);
    EXPECT_EQ(DecompressBuffer({}, small), 0u);
}
