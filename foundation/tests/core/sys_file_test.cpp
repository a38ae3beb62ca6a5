#include "GL2D_format.h"
#include "alloc_meter.h"
#include "capped_reads.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_zlib.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// Every read() of this program passes here, so that a test can change a file between a reader's reads
// as another program would.
namespace {
void (*g_afterRead)() = nullptr;
int g_readsToChange = 0;
size_t g_bytesRead = 0;

void AfterEveryRead(int, size_t bytes)
{
    g_bytesRead += bytes;
    if (g_afterRead && g_readsToChange > 0) {
        --g_readsToChange;
        g_afterRead();
    }
}
const TAfterRead g_readHookBefore = SetAfterRead(&AfterEveryRead);

std::vector<uint8_t> Bytes(const Tfile& f) { return {f.Bytes().begin(), f.Bytes().end()}; }

std::vector<uint8_t> FileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class FileTest : public ::testing::Test {
protected:
    TempFolder temp_;
    const fs::path& dir_ = temp_.path();
};

Tfile FromBytes(const std::vector<uint8_t>& bytes)
{
    Tfile f;
    f.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    f.Seek(0, 0);
    return f;
}

} // namespace

TEST(Tfile, UTF16StringFixtures)
{
    Tfile f;
    f.WriteUTF16String(u"AB");
    EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0x02, 0, 0, 0, 0x41, 0, 0x42, 0}));

    Tfile pair;
    pair.WriteUTF16String(u"\U0001F697");  // counted as its two code units
    EXPECT_EQ(Bytes(pair), (std::vector<uint8_t>{0x02, 0, 0, 0, 0x3D, 0xD8, 0x97, 0xDE}));

    Tfile e;
    e.WriteUTF16String(u"");
    EXPECT_EQ(Bytes(e), (std::vector<uint8_t>{0, 0, 0, 0}));
    e.Seek(0, 0);
    EXPECT_EQ(e.ReadUTF16String(), u"");
    EXPECT_EQ(e.Position(), 4);
}

TEST_F(FileTest, TypedWritesRoundTripThroughAFile)
{
    const std::u16string surrogatePair = u"Z\U0001F697z";  // a non-BMP character: D83D DE97
    const std::u16string unpaired = {u'a', char16_t(0xD800), u'b'};
    const std::u16string longText(300, u'\u00E9');  // longer than the old 128 cap

    Tfile f;
    f.WriteInt8(-2);
    f.WriteUInt8(0xFE);
    f.WriteInt16(-12345);
    f.WriteUInt16(0xBEEF);
    f.WriteInt32(-123456789);
    f.WriteUInt32(0xDEADBEEF);
    f.WriteInt64(-1234567890123456789LL);
    f.WriteUInt64(0xF00DFACECAFEBABEULL);
    f.WriteFloat32(-0.0f);
    f.WriteFloat32(1.5f);
    f.WriteFloat64(3.25);
    f.WriteUTF16String(u"");
    f.WriteUTF16String(u"Ascii");
    f.WriteUTF16String(surrogatePair);
    f.WriteUTF16String(unpaired);
    f.WriteUTF16String(longText);
    EXPECT_EQ(f.Memory()[2], 0xC7);  // little-endian
    EXPECT_EQ(f.Memory()[3], 0xCF);
    EXPECT_EQ(f.Memory()[10], 0xEF);

    // Names arrive as UTF-16 from the dialogs.
    const std::u16string name = (dir_ / u"Stra\u00DFe \u5730\u56FE.cmp").u16string();
    f.SaveToFile(name);
    EXPECT_EQ(FileBytes(name), Bytes(f));

    Tfile g;
    ASSERT_TRUE(g.LoadFromFile(name, AnyFileCap)) << g.LastError();
    EXPECT_EQ(Bytes(g), Bytes(f));
    EXPECT_EQ(g.Position(), 0);
    EXPECT_EQ(g.ReadInt8(), -2);
    EXPECT_EQ(g.ReadUInt8(), 0xFE);
    EXPECT_EQ(g.ReadInt16(), -12345);
    EXPECT_EQ(g.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(g.ReadInt32(), -123456789);
    EXPECT_EQ(g.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(g.ReadInt64(), -1234567890123456789LL);
    EXPECT_EQ(g.ReadUInt64(), 0xF00DFACECAFEBABEULL);
    EXPECT_EQ(std::bit_cast<uint32_t>(g.ReadFloat32()), 0x80000000u);
    EXPECT_EQ(g.ReadFloat32(), 1.5f);
    EXPECT_EQ(g.ReadFloat64(), 3.25);
    EXPECT_EQ(g.ReadUTF16String(), u"");
    EXPECT_EQ(g.ReadUTF16String(), u"Ascii");
    const std::u16string pair = g.ReadUTF16String();
    EXPECT_EQ(pair, surrogatePair);
    EXPECT_EQ(pair.size(), 4u);
    EXPECT_EQ(g.ReadUTF16String(), unpaired);
    EXPECT_EQ(g.ReadUTF16String(), longText);
    EXPECT_EQ(g.Remaining(), 0);
}

TEST(Tfile, WritesZeroFillGapsAndIgnoreEmptyWrites)
{
    Tfile f;
    const uint8_t one = 7;
    EXPECT_EQ(f.Write(&one, 0), 0);
    EXPECT_EQ(f.Size(), 0);
    f.Seek(3, 0);
    f.WriteUInt8(9);
    EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0, 0, 0, 9}));
    // Overwriting in the middle keeps the size.
    f.Seek(1, 0);
    f.WriteUInt16(0x0505);
    EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0, 5, 5, 9}));
    // Shrinking and growing again shows zeros, not the old bytes.
    f.SetSize(1);
    f.SetSize(4);
    EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Tfile, ReadAndSeekTable)
{
    const std::vector<uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t buf[16];

    Tfile f = FromBytes(ten);
    f.Seek(0, 2);
    EXPECT_EQ(f.Read(buf, 4), 0u) << "read at the end";

    f.Seek(6, 0);
    EXPECT_EQ(f.Read(buf, 10), 4u) << "short read";
    EXPECT_EQ(buf[0], 6);
    EXPECT_EQ(f.Position(), 10);

    EXPECT_EQ(f.Seek(4, 2), 6);
    EXPECT_EQ(f.Seek(2, 1), 8);
    EXPECT_EQ(f.Seek(0, 7), 8) << "unknown origin leaves Position";
    EXPECT_THROW(f.Seek(11, 2), RangeError);
    EXPECT_THROW(f.Seek(0x80000000u, 0), RangeError);
    f.Seek(0x7FFFFFF0u, 0);
    EXPECT_THROW(f.Seek(0x100, 1), OverflowError);

    f.Seek(11, 0);
    EXPECT_EQ(f.Remaining(), 0);
    EXPECT_TRUE(f.CurrentSpan().empty());
    EXPECT_THROW(f.Read(buf, 1), RangeError);
    EXPECT_THROW(f.ReadInt32(), RangeError);

    f.Seek(5, 0);
    f.SetSize(0);
    EXPECT_EQ(f.Position(), 0) << "SetSize below Position resets it";
}

TEST(Tfile, BoundedReadsRefuseWhatIsNotThere)
{
    Tfile f = FromBytes({1, 2, 3, 4, 5, 6});
    f.Seek(4, 0);
    EXPECT_THROW(f.ReadInt32(), FileFormatError);
    EXPECT_EQ(f.Position(), 4);
    EXPECT_THROW(f.ReadSpan(3), FileFormatError);
    const auto span = f.CurrentSpan();
    ASSERT_EQ(span.size(), 2u);
    EXPECT_EQ(span[0], 5);
    EXPECT_EQ(f.ReadSpan(2).data(), span.data());
    EXPECT_EQ(f.Position(), 6);

    // Strings whose count lies: too many characters for the bytes left, negative, huge.
    struct Case { std::vector<uint8_t> bytes; const char* what; };
    const Case cases[] = {
        {{3, 0, 0, 0, 'a', 0, 'b', 0, 'c'}, "one byte short"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, "negative"},
        {{0xFF, 0xFF, 0xFF, 0x7F}, "huge"},
        {{1, 0, 0}, "count cut short"},
    };
    for (const Case& c : cases) {
        Tfile s = FromBytes(c.bytes);
        EXPECT_THROW(s.ReadUTF16String(), FileFormatError) << c.what;
        EXPECT_EQ(s.Position(), 0) << c.what;
    }
}

TEST_F(FileTest, UnreadableFileLoadsEmptyWithTheReason)
{
    Tfile f = FromBytes({1, 2, 3});
    EXPECT_FALSE(f.LoadFromFile(dir_ / "missing.cmp", AnyFileCap));
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.LastError(), "No such file or directory");

    EXPECT_FALSE(f.LoadFromFile(dir_, AnyFileCap));
    EXPECT_EQ(f.LastError(), "Is a directory");

    WriteFile(dir_ / "empty.cmp", "");
    EXPECT_TRUE(f.LoadFromFile(dir_ / "empty.cmp", AnyFileCap));
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.LastError(), "");
}

TEST_F(FileTest, LoadBytesFromFileKeepsAContainerAndSaysWhyItFails)
{
    // A ZLIB container comes back as stored, not inflated as a Tfile loads it.
    const std::vector<uint8_t> plain{'p', 'l', 'a', 'i', 'n'};
    const std::vector<uint8_t> wrapped = MakeZlibContainer(plain);
    SaveBytesToFile(dir_ / "wrapped.bin", wrapped);
    EXPECT_EQ(LoadBytesFromFile(dir_ / "wrapped.bin", AnyFileCap), wrapped);

    const fs::path missing = dir_ / "missing.png";
    try {
        LoadBytesFromFile(missing, AnyFileCap);
        ADD_FAILURE() << "accepted";
    } catch (const FileIOError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read \"" + missing.string() + "\": No such file or directory");
    }
    EXPECT_THROW(LoadBytesFromFile(dir_, AnyFileCap), FileIOError);
}

TEST_F(FileTest, OnlyRegularFilesAreRead)
{
    // A named pipe without a writer would block for ever; /dev/zero never ends.
    const fs::path pipe = dir_ / "city.gl2d";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& p : {pipe, fs::path("/dev/zero")}) {
        Tfile f;
        EXPECT_FALSE(f.LoadFromFile(p, AnyFileCap));
        EXPECT_EQ(f.LastError(), "not a regular file");
        try {
            LoadBytesFromFile(p, AnyFileCap);
            ADD_FAILURE() << p;
        } catch (const FileIOError& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + p.string() + "\" is not a regular file");
        }
        EXPECT_EQ(LoadGL2DFile(p, GL2DReader::Blockwright).parsed.error, "not a regular file");
    }
}

TEST_F(FileTest, FailedSaveSaysWhyAndKeepsTheOldFile)
{
    Tfile f = FromBytes({1, 2, 3});
    // Folders the temporary file cannot be made in, whoever runs the test.
    WriteFile(dir_ / "plain", "x");
    const fs::path unwritable[] = {dir_ / "no-such-folder" / "map.cmp", dir_ / "plain" / "map.cmp"};
    for (const fs::path& p : unwritable) {
        try {
            f.SaveToFile(p);
            ADD_FAILURE() << p;
        } catch (const FileIOError& e) {
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        }
    }
    try {
        f.SaveToFile(dir_ / "plain" / "map.cmp");
    } catch (const FileIOError& e) {
        EXPECT_STREQ(e.what(), ("Cannot save \"" + (dir_ / "plain" / "map.cmp").string() +
                                "\": cannot create a temporary file in " + (dir_ / "plain").string() +
                                ": Not a directory")
                                   .c_str());
    }

    // An existing file the user made read-only is kept, also when the test runs as root.
    const fs::path readOnly = dir_ / "kept.cmp";
    WriteFile(readOnly, "old");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    try {
        f.SaveToFile(readOnly);
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const FileIOError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot save \"" + readOnly.string() + "\": \"" + readOnly.string() + "\" is read-only");
    }
    EXPECT_EQ(FileBytes(readOnly), (std::vector<uint8_t>{'o', 'l', 'd'}));
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);

    // The target is a folder: the temporary file is written but cannot replace it.
    const fs::path folderTarget = dir_ / "taken";
    fs::create_directory(folderTarget);
    WriteFile(folderTarget / "inside", "keep");
    EXPECT_THROW(f.SaveToFile(folderTarget), FileIOError);
    EXPECT_EQ(FileBytes(folderTarget / "inside"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    // Nothing is left behind by the failed attempts.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.cmp", "plain", "taken"}));
}

TEST_F(FileTest, SaveWorksForANameNearTheFileSystemLimit)
{
    // The temporary name does not grow with the target's, so a 250-byte name still saves (and replaces).
    const fs::path target = dir_ / (std::string(246, 'm') + ".cmp");
    Tfile f = FromBytes({1, 2, 3});
    f.SaveToFile(target);
    f.SaveToFile(target);
    EXPECT_EQ(FileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(FileTest, SaveReplacesAtomicallyKeepingModeAndLinks)
{
    const fs::path target = dir_ / "map.cmp";
    WriteFile(target, "old contents");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir_ / "link.cmp";
    fs::create_symlink(target, link);

    Tfile f = FromBytes({'n', 'e', 'w'});
    f.SaveToFile(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

namespace {

fs::path g_changing;
int g_changes = 0;
// Writes the file anew in place, one byte shorter each time.
void RewriteInPlace()
{
    ++g_changes;
    std::ofstream(g_changing, std::ios::binary) << std::string(size_t(4000 - g_changes), char('a' + g_changes));
}
// Writes other bytes of the same length in place: only the modification time tells.
void RewriteSameLength()
{
    ++g_changes;
    std::ofstream(g_changing, std::ios::binary) << std::string(size_t(4096), char('a' + g_changes));
}
// Puts another file in its place under the same name.
void ReplaceByRename()
{
    ++g_changes;
    const fs::path other = g_changing.string() + ".new";
    std::ofstream(other, std::ios::binary) << std::string(size_t(100), 'r');
    fs::rename(other, g_changing);
}

}  // namespace

// A file written to, or replaced, while it is read is read again; one that keeps changing is refused with
// a message that names it.
TEST_F(FileTest, AFileThatChangesWhileItIsReadIsReadAgainOrRefused)
{
    g_changing = dir_ / "moving.cmp";
    const struct {
        const char* name;
        void (*change)();
        int changes;
        std::string result;  // "" when refused
    } cases[] = {
        {"written once in place", RewriteInPlace, 1, std::string(3999, 'b')},
        {"written once in place with as many other bytes", RewriteSameLength, 1, std::string(4096, 'b')},
        {"replaced once", ReplaceByRename, 1, std::string(100, 'r')},
        {"written on every read", RewriteInPlace, 1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool whole : {false, true}) {
            g_changes = 0;
            WriteFile(g_changing, std::string(4096, 'o'));
            // Long ago, so that a rewrite's own time differs however coarse the file system's clock.
            const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, g_changing.c_str(), past, 0), 0);
            g_afterRead = c.change;
            g_readsToChange = c.changes;
            Tfile f;
            std::string error;
            bool loaded = true;
            std::vector<uint8_t> bytes;
            try {
                if (whole) bytes = LoadBytesFromFile(g_changing, AnyFileCap);
                else if ((loaded = f.LoadFromFile(g_changing, AnyFileCap))) bytes = Bytes(f);
                else error = f.LastError();
            } catch (const FileIOError& e) {
                loaded = false;
                error = e.what();
            }
            g_afterRead = nullptr;
            g_readsToChange = 0;
            if (c.result.empty()) {
                EXPECT_FALSE(loaded);
                EXPECT_NE(error.find("the file changed while it was read"), std::string::npos) << error;
                if (whole) {
                    EXPECT_NE(error.find(g_changing.string()), std::string::npos) << error;
                }
            } else {
                ASSERT_TRUE(loaded) << error;
                EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.result);
            }
        }
    }
}

// A rewrite of the same length within the same second differs from what was read only in the
// nanoseconds of the file's time: where the file system keeps them, the file is read again.
TEST_F(FileTest, ARewriteWithinTheSameSecondIsReadAgain)
{
    g_changing = dir_ / "moving.cmp";
    WriteFile(g_changing, "x");
    const struct timespec probe[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, g_changing.c_str(), probe, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(g_changing.c_str(), &st), 0);
    if (st.st_mtim.tv_nsec != 123456789) GTEST_SKIP() << "the file system here keeps no nanoseconds";
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "LoadBytesFromFile" : "Tfile::LoadFromFile");
        for (int attempt = 0;; ++attempt) {
            g_changes = 0;
            WriteFile(g_changing, std::string(4096, 'o'));
            struct timespec now {};
            ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
            const struct timespec second[2] = {{now.tv_sec, 0}, {now.tv_sec, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, g_changing.c_str(), second, 0), 0);
            g_afterRead = RewriteSameLength;
            g_readsToChange = 1;
            std::vector<uint8_t> bytes;
            Tfile f;
            if (whole) bytes = LoadBytesFromFile(g_changing, AnyFileCap);
            else if (f.LoadFromFile(g_changing, AnyFileCap)) bytes = Bytes(f);
            g_afterRead = nullptr;
            g_readsToChange = 0;
            ASSERT_EQ(g_changes, 1);
            ASSERT_EQ(::stat(g_changing.c_str(), &st), 0);
            if (st.st_mtim.tv_sec != now.tv_sec || st.st_mtim.tv_nsec == 0) {
                // The second turned over before the rewrite: again.
                ASSERT_LT(attempt, 20);
                continue;
            }
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(4096, 'b'));
            break;
        }
    }
}

namespace {

// Allocates nothing, so that what the reader holds is measured alone.
void Append64KiB()
{
    static char chunk[65536];
    std::memset(chunk, 'g', sizeof chunk);
    const int fd = ::open(g_changing.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, chunk, sizeof chunk), ssize_t(sizeof chunk));
    ::close(fd);
}

}  // namespace

// A whole-file read takes no more than its cap: a file that states more is refused before it is read, and
// one that states less but goes on (procfs states no size; a file that grows as it is read) as soon as the
// bytes read pass the cap, having read little past it and held less.
TEST_F(FileTest, AWholeFileReadStopsAtItsCap)
{
    constexpr FileCap cap{1 << 20, "a test file"};
    const std::string says = "the file is larger than the 1048576 bytes a test file may hold";
    const fs::path exact = dir_ / "exact.bin";
    const fs::path above = dir_ / "above.bin";
    WriteFile(exact, std::string(cap.bytes, 'e'));
    WriteFile(above, std::string(cap.bytes + 1, 'a'));
    g_changing = dir_ / "growing.bin";

    EXPECT_EQ(LoadBytesFromFile(exact, cap).size(), cap.bytes);
    Tfile taken;
    ASSERT_TRUE(taken.LoadFromFile(exact, cap)) << taken.LastError();
    EXPECT_EQ(taken.Size(), int32_t(cap.bytes));

    const struct {
        const char* name;
        fs::path file;
        void (*grow)();
    } cases[] = {
        {"states one byte more than the cap", above, nullptr},
        {"grows by 64 KiB at every read", g_changing, Append64KiB},
        {"states no size and never ends", "/proc/self/pagemap", nullptr},  // last: skipped where there is none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fs::exists(c.file)) GTEST_SKIP() << "no " << c.file << " here to read";
        for (const bool whole : {false, true}) {
            WriteFile(g_changing, std::string(4096, 'g'));
            g_afterRead = c.grow;
            g_readsToChange = c.grow ? 256 : 0;  // 16 MiB more at most, well past the cap
            AllocMeter::Reset();
            const size_t before = AllocMeter::PeakBytes();
            g_bytesRead = 0;
            std::string error;
            if (whole) {
                error = RefusalOf([&] { LoadBytesFromFile(c.file, cap); });
            } else {
                Tfile f;
                EXPECT_FALSE(f.LoadFromFile(c.file, cap));
                EXPECT_EQ(f.Size(), 0);
                error = f.LastError();
            }
            const size_t read = g_bytesRead;
            g_afterRead = nullptr;
            g_readsToChange = 0;
            EXPECT_EQ(error, whole ? "Cannot read \"" + c.file.string() + "\": " + says : says);
            EXPECT_LT(read, cap.bytes + 65536);
            // At most what a file states and a margin: nothing for bytes that were only counted.
            EXPECT_LT(AllocMeter::PeakBytes() - before, 4096 + 65536);
        }
    }
}

// Files of procfs and FUSE state no size: what they hold is read all the same.
TEST_F(FileTest, AFileThatStatesNoSizeIsReadWhole)
{
    const fs::path file = "/proc/self/cmdline";
    if (!fs::exists(file)) GTEST_SKIP() << "no " << file << " here to read";
    ASSERT_EQ(fs::file_size(file), 0u);
    const std::vector<uint8_t> held = FileBytes(file);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(LoadBytesFromFile(file, AnyFileCap), held);
    Tfile f;
    ASSERT_TRUE(f.LoadFromFile(file, AnyFileCap)) << f.LastError();
    EXPECT_EQ(Bytes(f), held);
}

// A Tfile loaded again reads into the block it holds when the file fits.
TEST_F(FileTest, ALoadReadsIntoTheBlockOfTheLoadBefore)
{
    WriteFile(dir_ / "large", std::string(200000, 'L'));
    WriteFile(dir_ / "small", std::string(1000, 's'));
    Tfile f;
    ASSERT_TRUE(f.LoadFromFile(dir_ / "large", AnyFileCap));
    const uint8_t* block = f.Memory();
    ASSERT_TRUE(f.LoadFromFile(dir_ / "small", AnyFileCap));
    EXPECT_EQ(f.Memory(), block);
    EXPECT_EQ(f.Size(), 1000);
    EXPECT_EQ(Bytes(f), std::vector<uint8_t>(1000, 's'));
    EXPECT_EQ(f.Position(), 0);
}
