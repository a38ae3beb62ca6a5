// Tfile: the in-memory file buffer through which maps, packs and templates are read and written.
//
// A file is loaded whole, parsed with typed reads at a moving Position, or assembled with typed writes
// and saved in one piece. All multi-byte values are little-endian. Size is limited to 0..2^31-1.
//
// Two kinds of reads:
//   - Read() copies what is there; a short read is not an error (callers compare the count).
//   - The typed reads, ReadExact(), ReadSpan() and ReadUTF16String() are bounded: when fewer bytes
//     remain than they need they throw FileFormatError (naming the loaded file and the offset) and
//     leave Position where it was.
// Reading with Position beyond Size throws RangeError (Seek does not check, so Seek then Read is where
// that shows up).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "sys_bytes.h"
#include "sys_limits.h"

static_assert(std::endian::native == std::endian::little, "file formats are read and written as little-endian");

class Tfile {
public:
    static constexpr int64_t MaxSize = 0x7FFFFFFF;

    Tfile() = default;
    // Memory for the bytes from the arena (see PageArena) instead of the heap.
    explicit Tfile(std::shared_ptr<PageArena> memory) : data_(NoClearAllocator<uint8_t>(std::move(memory))) {}

    uint8_t* Memory() noexcept { return data_.data(); }
    const uint8_t* Memory() const noexcept { return data_.data(); }
    int32_t Size() const noexcept { return size_; }
    // Bytes of the block held, which a later load reads into again.
    size_t Capacity() const noexcept { return data_.capacity(); }
    int32_t Position() const noexcept { return position_; }
    // Bytes between Position and Size; 0 when Position lies beyond Size.
    int64_t Remaining() const noexcept;
    // All Size bytes, e.g. to hand to MakeZlibContainer.
    std::span<const uint8_t> Bytes() const noexcept { return {data_.data(), static_cast<size_t>(size_)}; }
    // The bytes from Position to Size (empty when Position lies beyond Size): what a decoder may read.
    std::span<const uint8_t> CurrentSpan() const noexcept;

    // New bytes read as zero. Position becomes 0 when it lies beyond the new Size.
    // RangeError when n is negative or above MaxSize.
    void SetSize(int64_t n);
    // Empties the buffer and releases its memory; Position 0.
    void Clear() noexcept;
    // Hands over the Size bytes without copying them (views into Bytes() stay valid in the result) and
    // leaves the file empty, Position 0.
    ByteBuffer TakeBytes() noexcept;

    // Copies count bytes to Position (zero-filling any gap when Position lies beyond Size), grows Size
    // as needed and advances Position. A count of 0 does nothing. Returns count.
    // RangeError when the end would pass MaxSize.
    int64_t Write(const void* buffer, int64_t count);
    void WriteInt8(int8_t v) { Put(v); }
    void WriteUInt8(uint8_t v) { Put(v); }
    void WriteInt16(int16_t v) { Put(v); }
    void WriteUInt16(uint16_t v) { Put(v); }
    void WriteInt32(int32_t v) { Put(v); }
    void WriteUInt32(uint32_t v) { Put(v); }
    void WriteInt64(int64_t v) { Put(v); }
    void WriteUInt64(uint64_t v) { Put(v); }
    void WriteFloat32(float v) { Put(std::bit_cast<uint32_t>(v)); }
    void WriteFloat64(double v) { Put(std::bit_cast<uint64_t>(v)); }
    // int32 character count, then the UTF-16LE code units as they are (unpaired surrogates kept).
    void WriteUTF16String(const std::u16string& s);

    // Copies up to count bytes from Position and advances it; returns how many were copied.
    uint32_t Read(void* buffer, uint32_t count);
    // Copies exactly count bytes or throws FileFormatError (nothing copied, Position unchanged).
    void ReadExact(void* buffer, size_t count);
    // The next count bytes without copying, Position advanced past them; FileFormatError when fewer remain.
    std::span<const uint8_t> ReadSpan(size_t count);
    int8_t ReadInt8() { return Get<int8_t>(); }
    uint8_t ReadUInt8() { return Get<uint8_t>(); }
    int16_t ReadInt16() { return Get<int16_t>(); }
    uint16_t ReadUInt16() { return Get<uint16_t>(); }
    int32_t ReadInt32() { return Get<int32_t>(); }
    uint32_t ReadUInt32() { return Get<uint32_t>(); }
    int64_t ReadInt64() { return Get<int64_t>(); }
    uint64_t ReadUInt64() { return Get<uint64_t>(); }
    float ReadFloat32() { return std::bit_cast<float>(Get<uint32_t>()); }
    double ReadFloat64() { return std::bit_cast<double>(Get<uint64_t>()); }
    // Reads what WriteUTF16String wrote. A negative count, or one whose characters do not fit in the
    // bytes that remain, throws FileFormatError and leaves Position before the count. No length cap.
    std::u16string ReadUTF16String();
    void ReadUTF16String(std::u16string& s) { s = ReadUTF16String(); }

    // origin 0: Position := offset; 1: Position += offset (forward only; OverflowError past 2^31-1);
    // 2: Position := Size - offset (RangeError when offset > Size); any other origin: no change.
    // Returns Position.
    int32_t Seek(uint32_t offset, int origin);

    // Replaces the contents with the file's bytes and sets Position 0, in the block the Tfile holds
    // when it is large enough; a ZLIB container (see sys_zlib.h) is inflated. The cap is the caller's
    // kind of file: it bounds both the bytes read and what a container inflates to. When the system
    // refuses to open or read the file, or the file holds more than the cap, the buffer is left empty,
    // false is returned and LastError() says why ("the file is larger than the N bytes a map may hold").
    // A damaged container, or one stating more than the cap, throws FileFormatError (buffer empty).
    bool LoadFromFile(const std::filesystem::path& name, const FileCap& cap);
    // Writes the Size bytes, uncompressed, atomically (see SaveBytesToFile). FileIOError on failure.
    void SaveToFile(const std::filesystem::path& name) const;
    // The system's reason for the last failed LoadFromFile ("No such file or directory"); empty after
    // a successful one.
    const std::string& LastError() const noexcept { return lastError_; }
    // The file last given to LoadFromFile, used in error messages.
    const std::filesystem::path& FileName() const noexcept { return fileName_; }

private:
    template <class T>
    void Put(T v)
    {
        // Appending is by far the common case (files assembled field by field).
        if (position_ == size_ && static_cast<size_t>(size_) + sizeof(T) <= data_.size()) {
            std::memcpy(data_.data() + position_, &v, sizeof(T));
            position_ += static_cast<int32_t>(sizeof(T));
            size_ = position_;
        } else {
            Write(&v, sizeof(T));
        }
    }

    template <class T>
    T Get()
    {
        T v;
        if (int64_t{position_} + static_cast<int64_t>(sizeof(T)) <= size_) {
            std::memcpy(&v, data_.data() + position_, sizeof(T));
            position_ += static_cast<int32_t>(sizeof(T));
        } else {
            ReadExact(&v, sizeof(T));
        }
        return v;
    }

    [[noreturn]] void ThrowShort(size_t needed, const char* what) const;

    // The allocated block; bytes from size_ on are kept zero, so growing within it needs no clearing.
    // Growing the block clears nothing by itself (a load fills it whole); SetSize clears what it adds.
    ByteBuffer data_;
    int32_t position_ = 0;
    std::string lastError_;
    // Not next to position_: an append sets both to one value, and the compiler would merge the two
    // stores into one wide store that every following read of position_ must wait for.
    int32_t size_ = 0;
    std::filesystem::path fileName_;
};

// The file's bytes as they are stored (a ZLIB container is not inflated), for files that are not read
// through a Tfile. FileIOError ("Cannot read \"name\": reason", the reason as LastError() gives it)
// when the system refuses, or as soon as the size the file states or the bytes read pass cap.bytes.
std::vector<uint8_t> LoadBytesFromFile(const std::filesystem::path& name, const FileCap& cap);

// Whether name is a regular file that the user made read-only (no write permission bit, or none for us),
// which a save keeps as it is.
bool IsReadOnlyFile(const std::filesystem::path& name);

// Replaces (or creates) the file with these bytes atomically: a temporary file in the same folder is
// written, flushed to disk and renamed over the target, so a failed save leaves the old file intact.
// An existing file keeps its permission bits; a symbolic link is written through. Throws FileIOError
// ("Cannot save \"name\": reason") when the system refuses.
void SaveBytesToFile(const std::filesystem::path& name, std::span<const uint8_t> bytes);
