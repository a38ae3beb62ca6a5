#include "capped_reads.h"

#include "alloc_meter.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A file that a thread makes longer every millisecond, by a byte after a hole of 64 MiB, until it is
// destroyed.
class TGrowingFile {
public:
    explicit TGrowingFile(fs::path file)
        : file_(std::move(file)), fd_(::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))
    {
        if (fd_ < 0) throw std::runtime_error("cannot create " + file_.string());
        thread_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                struct stat st {};
                const char byte = 'g';
                if (::fstat(fd_, &st) == 0) (void)::pwrite(fd_, &byte, 1, st.st_size + (off_t{64} << 20));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~TGrowingFile()
    {
        thread_.request_stop();
        thread_.join();
        ::close(fd_);
    }
    TGrowingFile(const TGrowingFile&) = delete;
    TGrowingFile& operator=(const TGrowingFile&) = delete;

    void WaitPast(uint64_t bytes) const
    {
        std::error_code ec;
        while (fs::file_size(file_, ec) <= bytes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    fs::path file_;
    int fd_;
    std::jthread thread_;
};

// Each reader is given its own name (with its extension) for the same file.
void ExpectEachStops(const std::vector<TCappedReader>& readers, const fs::path& target, const fs::path& folder,
                     const std::string& stem)
{
    for (const TCappedReader& r : readers) {
        const fs::path file = folder / (stem + r.extension);
        fs::create_symlink(target, file);
        const std::string says =
            "the file is larger than the " + std::to_string(r.cap.bytes) + " bytes " + r.cap.kind + " may hold";
        SCOPED_TRACE(file.string() + ": " + says);
        AllocMeter::Reset();
        const size_t before = AllocMeter::PeakBytes();
        const std::string message = r.refusal(file);
        EXPECT_LT(AllocMeter::PeakBytes() - before, r.cap.bytes + (size_t{1} << 20));
        EXPECT_NE(message.find(says), std::string::npos) << message;
        if (r.namesFile) EXPECT_NE(message.find(file.string()), std::string::npos) << message;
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
    {
        SCOPED_TRACE("a file that a thread keeps appending to");
        TGrowingFile growing(dir / "growing");
        // Past what any read takes, so that a reader with a cap too large is refused as quickly.
        growing.WaitPast(AnyFileCap.bytes);
        ExpectEachStops(readers, dir / "growing", dir.path(), "growing");
    }
    const fs::path endless = "/proc/self/pagemap";
    if (!fs::exists(endless)) GTEST_SKIP() << "no " << endless << " here to read";
    SCOPED_TRACE("a file without end that states no size");
    ExpectEachStops(readers, endless, dir.path(), "endless");
}
