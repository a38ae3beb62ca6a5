#include "capped_reads.h"

#include "alloc_meter.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Constant-initialised: read() runs before main.
std::atomic<TAfterRead> g_afterRead{nullptr};

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    const ssize_t n = ::syscall(SYS_read, fd, buffer, count);
    if (n > 0)
        if (const TAfterRead hook = g_afterRead.load(std::memory_order_relaxed)) hook(fd, size_t(n));
    return n;
}

TAfterRead SetAfterRead(TAfterRead hook)
{
    return g_afterRead.exchange(hook);
}

namespace {

// Counts the bytes read() takes from one file while it lives. With grow it also lengthens the file
// (sparse) to a MiB past wherever such a read ends, so that the reader always finds more.
class TWatchedFile {
public:
    TWatchedFile(const fs::path& file, bool grow) : fd_(::open(file.c_str(), (grow ? O_RDWR : O_RDONLY) | O_CLOEXEC))
    {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) throw std::runtime_error("cannot open " + file.string());
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        grow_ = grow;
        active_ = this;
        previous_ = SetAfterRead(&AfterRead);
    }
    ~TWatchedFile()
    {
        SetAfterRead(previous_);
        active_ = nullptr;
        ::close(fd_);
    }
    TWatchedFile(const TWatchedFile&) = delete;
    TWatchedFile& operator=(const TWatchedFile&) = delete;

    uint64_t BytesRead() const { return read_; }

private:
    static void AfterRead(int fd, size_t n)
    {
        TWatchedFile* self = active_;
        if (self->previous_ != nullptr) self->previous_(fd, n);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != self->dev_ || st.st_ino != self->ino_) return;
        self->read_ += n;
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        constexpr off_t Ahead = off_t{1} << 20;
        if (self->grow_ && at >= 0 && at + Ahead > st.st_size) (void)::ftruncate(self->fd_, at + Ahead);
    }

    static inline TWatchedFile* active_ = nullptr;
    int fd_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool grow_ = false;
    uint64_t read_ = 0;
    TAfterRead previous_ = nullptr;
};

// What a reader may hold beyond the bytes a file states when it refuses it: the message, a name, no
// buffer for bytes it only counted.
constexpr size_t HeldMargin = 64 * 1024;

// More than one read of a count takes.
constexpr uint64_t CountingRead = 64 * 1024;

// file, a name of the reader's own kind, is target or a link to it.
void ExpectStops(const TCappedReader& r, const fs::path& file, const fs::path& target, uint64_t stated, bool grows)
{
    const std::string says =
        "the file is larger than the " + std::to_string(r.cap.bytes) + " bytes " + r.cap.kind + " may hold";
    SCOPED_TRACE(file.string() + ": " + says);
    TWatchedFile watched(target, grows);
    AllocMeter::Reset();
    const size_t before = AllocMeter::PeakBytes();
    const std::string message = r.refusal(file);
    EXPECT_LE(AllocMeter::PeakBytes() - before, stated + HeldMargin);
    // Counting stops within one read past the cap; a count of only the bytes past the stated size
    // would go on for all of them.
    EXPECT_LE(watched.BytesRead(), r.cap.bytes + (stated != 0 ? stated / 2 : CountingRead));
    if (!r.says) {
        EXPECT_FALSE(message.empty()) << "taken";
        return;
    }
    EXPECT_NE(message.find(says), std::string::npos) << message;
    if (r.namesFile) {
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
}

}  // namespace

std::string RefusalOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

void ExpectEachReaderStopsAtItsCap(const std::vector<TCappedReader>& readers)
{
    TempFolder dir;
    for (const TCappedReader& r : readers) {
        SCOPED_TRACE("a file that states less than the cap and grows past it while it is read");
        // Enough that a count of only the bytes past it would read well past the cap; few enough to hold.
        const uint64_t stated = std::min<uint64_t>(r.cap.bytes / 4 * 3, 4 << 20);
        const fs::path file = dir / ("growing" + r.extension);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(stated)), 0);  // sparse: no disk
        ::close(fd);
        ExpectStops(r, file, file, stated, true);
        fs::remove(file);
    }
    const fs::path endless = "/proc/self/pagemap";
    if (!fs::exists(endless)) GTEST_SKIP() << "no " << endless << " here to read";
    for (const TCappedReader& r : readers) {
        SCOPED_TRACE("a file without end that states no size");
        const fs::path file = dir / ("endless" + r.extension);
        fs::create_symlink(endless, file);
        ExpectStops(r, file, endless, 0, false);
    }
}
