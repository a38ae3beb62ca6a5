#include "sys_file.h"

#include "sys_code_report.h"
#include "sys_errors.h"
#include "sys_zlib.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

namespace {

// Closes on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // The close result matters for a save: a delayed write error may show up only here.
    int Close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Not errno values: ReadWholeFile's answers for anything but a regular file, for a file that kept
// changing while it was read, and for one larger than the cap of its kind.
constexpr int NotRegularFile = -1;
constexpr int ChangedWhileRead = -2;
constexpr int AboveCap = -3;

std::string SystemReason(int err)
{
    if (err == NotRegularFile) return "not a regular file";
    if (err == ChangedWhileRead) return "the file changed while it was read";
    return std::generic_category().message(err);
}

std::string ReadRefusal(int err, const FileCap& cap)
{
    if (err == AboveCap)
        return "the file is larger than the " + std::to_string(cap.bytes) + " bytes " + cap.kind + " may hold";
    return SystemReason(err);
}

// Whether the file read through fd was written to, or its name given to another file, since `before`.
bool ChangedSince(const struct stat& before, int fd, const std::filesystem::path& name)
{
    struct stat now {}, named {};
    if (::fstat(fd, &now) != 0 || ::stat(name.c_str(), &named) != 0) return true;
    return now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != before.st_mtim.tv_nsec || named.st_ino != before.st_ino ||
           named.st_dev != before.st_dev;
}

// Maps the whole pages of a fresh block in one call: the read would otherwise take one page fault per
// page, each far dearer than the copy into it (in a virtual machine above all). Memory already mapped
// passes through quickly; a kernel without the call changes nothing, and where the C library's headers
// do not name it (glibc before 2.35, others) the read takes its page faults as before.
void PrefaultForWriting([[maybe_unused]] uint8_t* data, [[maybe_unused]] size_t size)
{
#ifdef MADV_POPULATE_WRITE
    constexpr size_t Worthwhile = 64 * 1024;
    if (size < Worthwhile) return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

// Reads up to count bytes into `to`, from the file position (at < 0) or from offset at; stops early only
// at the end of the file. Adds what it read to got; returns 0 or the errno value.
int ReadUpTo(int fd, uint8_t* to, size_t count, off_t at, size_t& got)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = at < 0 ? ::read(fd, to + done, count - done)
                                 : ::pread(fd, to + done, count - done, at + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    got += done;
    return 0;
}

// Whole file into bytes; on failure returns the errno value (or NotRegularFile, AboveCap). With a
// ByteBuffer the read is the only pass over the memory. Sets changed when the file changed while it was
// read.
template <class Buffer>
int ReadWholeFileOnce(const std::filesystem::path& name, Buffer& bytes, uint64_t limit, bool& changed)
{
    // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused right after.
    FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    // A named pipe would block for ever and a device may never end; neither is a document.
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return NotRegularFile;
    if (static_cast<uint64_t>(st.st_size) > limit) return AboveCap;
    const size_t stated = static_cast<size_t>(st.st_size);
    // A block read into before is mapped already; asking the kernel again costs as much as the read.
    const bool fresh = bytes.capacity() < stated;
    ResizeBuffer(bytes, stated);
    if (fresh) PrefaultForWriting(bytes.data(), bytes.size());
    size_t have = 0;
    if (const int err = ReadUpTo(fd.get(), bytes.data(), stated, -1, have); err != 0) return err;
    if (have == stated) {
        // A file whose size is not known (procfs and FUSE state 0) or that grows holds more than it
        // states. The rest is counted before any of it is kept, so that a file without end is refused at
        // the cap having taken no memory, and only then read.
        uint64_t more = 0;
        for (;;) {
            uint8_t scratch[16384];
            size_t got = 0;
            if (const int err = ReadUpTo(fd.get(), scratch, sizeof scratch, -1, got); err != 0) return err;
            if (got == 0) break;
            more += got;
            if (have + more > limit) return AboveCap;
        }
        if (more != 0) {
            // A file that grew is read again from its start.
            changed = ChangedSince(st, fd.get(), name);
            if (changed) return 0;
            ResizeBuffer(bytes, have + more);
            const off_t at = static_cast<off_t>(have);
            if (const int err = ReadUpTo(fd.get(), bytes.data() + have, more, at, have); err != 0) return err;
            uint8_t beyond = 0;
            size_t extra = 0;
            if (const int err = ReadUpTo(fd.get(), &beyond, 1, static_cast<off_t>(have), extra); err != 0) return err;
            // Another length than counted: its contents moved between the two reads.
            if (have != bytes.size() || extra != 0) {
                changed = true;
                return 0;
            }
        }
    }
    bytes.resize(have);
    changed = ChangedSince(st, fd.get(), name);
    return 0;
}

// The whole file as it was at one moment: a file written to while it is read is read again, a few times.
// Refused (AboveCap) as soon as the size it states or the bytes read pass the cap.
template <class Buffer>
int ReadWholeFile(const std::filesystem::path& name, Buffer& bytes, const FileCap& cap)
{
    const uint64_t limit = std::min<uint64_t>(cap.bytes, Tfile::MaxSize);
    constexpr int Attempts = 3;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        bool changed = false;
        if (const int err = ReadWholeFileOnce(name, bytes, limit, changed); err != 0 || !changed) return err;
    }
    bytes.clear();
    return ChangedWhileRead;
}

} // namespace

int64_t Tfile::Remaining() const noexcept
{
    return position_ < Size() ? Size() - position_ : 0;
}

std::span<const uint8_t> Tfile::CurrentSpan() const noexcept
{
    return {data_.data() + (size_ - Remaining()), static_cast<size_t>(Remaining())};
}

void Tfile::SetSize(int64_t n)
{
    if (n < 0 || n > MaxSize) throw RangeError("Tfile.SetSize: size " + std::to_string(n) + " out of range");
    const size_t want = static_cast<size_t>(n);
    if (want > data_.size()) {
        const size_t had = data_.size();
        ResizeBuffer(data_, std::max(want, std::min(2 * data_.size(), static_cast<size_t>(MaxSize))));
        std::memset(data_.data() + had, 0, data_.size() - had);
    } else if (n < size_) {
        std::memset(data_.data() + n, 0, static_cast<size_t>(size_ - n));
    }
    size_ = static_cast<int32_t>(n);
    if (position_ > n) position_ = 0;
}

void Tfile::Clear() noexcept
{
    ByteBuffer(data_.get_allocator()).swap(data_);
    size_ = 0;
    position_ = 0;
}

ByteBuffer Tfile::TakeBytes() noexcept
{
    data_.resize(static_cast<size_t>(size_));  // only shrinks: no allocation, the bytes stay where they are
    const NoClearAllocator<uint8_t> memory = data_.get_allocator();
    ByteBuffer bytes = std::move(data_);
    data_ = ByteBuffer(memory);
    Clear();
    return bytes;
}

int64_t Tfile::Write(const void* buffer, int64_t count)
{
    if (count < 0) throw RangeError("Tfile.Write: negative count " + std::to_string(count));
    if (count == 0) return 0;
    const int64_t end = int64_t{position_} + count;
    if (end > MaxSize)
        throw RangeError("Tfile.Write: " + std::to_string(count) + " bytes at " + std::to_string(position_) +
                         " pass the largest size");
    if (end > Size()) SetSize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int32_t>(end);
    return count;
}

void Tfile::WriteUTF16String(const std::u16string& s)
{
    if (s.size() > static_cast<size_t>(MaxSize / 2))
        throw RangeError("Tfile.WriteUTF16String: " + std::to_string(s.size()) + " characters");
    WriteInt32(static_cast<int32_t>(s.size()));
    Write(s.data(), static_cast<int64_t>(s.size()) * 2);
}

uint32_t Tfile::Read(void* buffer, uint32_t count)
{
    if (position_ > Size())
        throw RangeError("Tfile.Read at " + std::to_string(position_) + " beyond the size " + std::to_string(Size()));
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, Remaining()));
    if (n == 0) return 0;
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<int32_t>(n);
    return n;
}

void Tfile::ThrowShort(size_t needed, const char* what) const
{
    const std::string file = fileName_.empty() ? std::string("buffer") : "File \"" + fileName_.string() + "\"";
    throw FileFormatError(file + ": " + what + " at offset " + std::to_string(position_) + " needs " +
                          std::to_string(needed) + " bytes, " + std::to_string(Remaining()) + " left");
}

std::span<const uint8_t> Tfile::ReadSpan(size_t count)
{
    if (position_ > Size())
        throw RangeError("Tfile read at " + std::to_string(position_) + " beyond the size " + std::to_string(Size()));
    if (count > static_cast<uint64_t>(Remaining())) ThrowShort(count, "read");
    const std::span<const uint8_t> bytes(data_.data() + position_, count);
    position_ += static_cast<int32_t>(count);
    return bytes;
}

void Tfile::ReadExact(void* buffer, size_t count)
{
    const std::span<const uint8_t> bytes = ReadSpan(count);
    if (count != 0) std::memcpy(buffer, bytes.data(), count);
}

std::u16string Tfile::ReadUTF16String()
{
    const int32_t start = position_;
    const int32_t n = ReadInt32();
    if (n < 0 || int64_t{n} * 2 > Remaining()) {
        position_ = start;
        const std::string file = fileName_.empty() ? std::string("buffer") : "File \"" + fileName_.string() + "\"";
        throw FileFormatError(file + ": string at offset " + std::to_string(start) + " states " + std::to_string(n) +
                              " characters, " + std::to_string(Remaining() - 4) + " bytes left");
    }
    std::u16string s(static_cast<size_t>(n), u'\0');
    if (n != 0) std::memcpy(s.data(), data_.data() + position_, static_cast<size_t>(n) * 2);
    position_ += n * 2;
    return s;
}

int32_t Tfile::Seek(uint32_t offset, int origin)
{
    switch (origin) {
    case 0:
        if (offset > MaxSize) throw RangeError("Tfile.Seek to " + std::to_string(offset));
        position_ = static_cast<int32_t>(offset);
        break;
    case 1:
        if (int64_t{position_} + offset > MaxSize)
            throw OverflowError("Tfile.Seek by " + std::to_string(offset) + " from " + std::to_string(position_));
        position_ += static_cast<int32_t>(offset);
        break;
    case 2:
        if (offset > static_cast<uint32_t>(Size()))
            throw RangeError("Tfile.Seek " + std::to_string(offset) + " before the end of " + std::to_string(Size()));
        position_ = Size() - static_cast<int32_t>(offset);
        break;
    default:
        break;
    }
    return position_;
}

std::vector<uint8_t> LoadBytesFromFile(const std::filesystem::path& name, const FileCap& cap)
{
    std::vector<uint8_t> bytes;
    if (const int err = ReadWholeFile(name, bytes, cap); err == NotRegularFile)
        throw FileIOError("\"" + name.string() + "\" is not a regular file");
    else if (err != 0)
        throw FileIOError("Cannot read \"" + name.string() + "\": " + ReadRefusal(err, cap));
    return bytes;
}

bool Tfile::LoadFromFile(const std::filesystem::path& name, const FileCap& cap)
{
    // The block of a Tfile that is loaded again is read into again: where mapping fresh pages is dear,
    // a caller that keeps its Tfile between loads then pays for them once.
    ByteBuffer bytes(data_.get_allocator());
    bytes.swap(data_);
    Clear();
    bytes.clear();
    fileName_ = name;
    lastError_.clear();
    if (const int err = ReadWholeFile(name, bytes, cap); err != 0) {
        lastError_ = ReadRefusal(err, cap);
        return false;
    }
    if (IsZlibContainer(bytes)) {
        DebugLog(u"Decompressing Zlib stream.");
        ByteBuffer inflated = ReadZlibContainer<ByteBuffer>(bytes, name.string(), cap);
        if (!data_.get_allocator().arena) {
            data_ = std::move(inflated);
        } else {
            // Grown on the heap, where a buffer that grows leaves no holes; the container's bytes, carved
            // last, give their space back to the arena before the copy takes it.
            ByteBuffer(bytes.get_allocator()).swap(bytes);
            ResizeBuffer(data_, inflated.size());
            if (!inflated.empty()) std::memcpy(data_.data(), inflated.data(), inflated.size());
        }
    } else {
        data_ = std::move(bytes);
    }
    size_ = static_cast<int32_t>(data_.size());
    return true;
}

void Tfile::SaveToFile(const std::filesystem::path& name) const
{
    SaveBytesToFile(name, Bytes());
}

bool IsReadOnlyFile(const std::filesystem::path& name)
{
    // The mode bits count on their own, since root passes every access() check.
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.c_str(), W_OK) != 0);
}

void SaveBytesToFile(const std::filesystem::path& name, std::span<const uint8_t> bytes)
{
    const auto fail = [&](int err) -> FileIOError {
        return FileIOError("Cannot save \"" + name.string() + "\": " + SystemReason(err));
    };
    std::filesystem::path target = name;
    std::error_code ec;
    if (std::filesystem::is_symlink(name, ec)) {
        std::filesystem::path resolved = std::filesystem::canonical(name, ec);
        if (!ec) target = resolved;
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";

    struct stat old {};
    const bool regular = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (IsReadOnlyFile(target))
        throw FileIOError("Cannot save \"" + name.string() + "\": \"" + target.string() + "\" is read-only");

    // A fresh name in the target's folder, so the rename cannot cross file systems. It does not grow with
    // the target's name, so a name near the file system's limit can still be saved.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = folder / (".pxb-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            throw FileIOError("Cannot save \"" + name.string() + "\": cannot create a temporary file in " +
                              folder.string() + ": " + SystemReason(errno));
    }
    FileDescriptor file(fd);
    const auto abandon = [&](int err) -> FileIOError {
        ::unlink(temp.c_str());
        return fail(err);
    };

    if (regular) ::fchmod(file.get(), old.st_mode & 07777);

    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw abandon(errno);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(file.get()) != 0) throw abandon(errno);
    if (file.Close() != 0) throw abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw abandon(errno);

    // Make the rename itself durable; the data is already safe, so a failure here is not reported.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}
