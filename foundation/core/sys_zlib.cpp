#include "sys_zlib.h"

#include "sys_errors.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little, "the stated size is stored little-endian");

namespace {

constexpr char ZlibTag[4] = {'Z', 'L', 'I', 'B'};
// Deflate cannot do better than about 1032:1, so a larger stated size is a lie about the stream.
constexpr uint64_t MaxInflateRatio = 1032;
constexpr uint64_t InflateSlack = 64;

// One zlib stream of input, placed after `headroom` bytes left for the caller.
std::vector<uint8_t> Deflate(std::span<const uint8_t> input, int level, size_t headroom)
{
    static const uint8_t nothing = 0;
    const uLong bound = compressBound(static_cast<uLong>(input.size()));
    std::vector<uint8_t> out(headroom + bound);
    uLongf produced = bound;
    const int rc = compress2(out.data() + headroom, &produced, input.empty() ? &nothing : input.data(),
                             static_cast<uLong>(input.size()), level);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw std::runtime_error(std::string("zlib compression failed: ") + zError(rc));
    out.resize(headroom + produced);
    return out;
}

class InflateStream {
public:
    InflateStream()
    {
        const int rc = inflateInit(&zs_);
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc != Z_OK) throw std::runtime_error(std::string("zlib cannot start inflating: ") + zError(rc));
    }
    ~InflateStream() { inflateEnd(&zs_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    z_stream* operator->() { return &zs_; }
    z_stream* get() { return &zs_; }

private:
    z_stream zs_{};
};

// zlib counts in 32 bits; larger blocks go in slices.
uInt Slice(size_t left) { return static_cast<uInt>(std::min<size_t>(left, std::numeric_limits<uInt>::max())); }

// Throws for every inflate result but progress (Z_OK, Z_BUF_ERROR) and the stream's end.
void CheckInflate(int rc, const z_stream& zs)
{
    switch (rc) {
    case Z_OK:
    case Z_BUF_ERROR:
    case Z_STREAM_END:
        return;
    case Z_NEED_DICT:
        throw FileFormatError("the zlib stream needs a preset dictionary");
    case Z_DATA_ERROR:
        throw FileFormatError(std::string("the zlib stream is damaged (") + (zs.msg ? zs.msg : "invalid data") + ")");
    case Z_MEM_ERROR:
        throw std::bad_alloc();
    default:
        throw std::runtime_error(std::string("zlib inflate failed: ") + zError(rc));
    }
}

} // namespace

std::vector<uint8_t> CompressBuffer(std::span<const uint8_t> input, int level)
{
    if (input.empty()) return {};
    return Deflate(input, level, 0);
}

size_t DecompressBuffer(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    if (input.empty()) return 0;
    InflateStream zs;
    size_t inFed = 0, outGiven = 0;
    // Once output is full, one spare byte tells a stream that is about to end from one that holds more.
    uint8_t spare = 0;
    bool onSpare = false;
    for (;;) {
        if (zs->avail_in == 0 && inFed < input.size()) {
            zs->next_in = const_cast<Bytef*>(input.data() + inFed);
            zs->avail_in = Slice(input.size() - inFed);
            inFed += zs->avail_in;
        }
        if (zs->avail_out == 0) {
            if (outGiven < output.size()) {
                zs->next_out = output.data() + outGiven;
                zs->avail_out = Slice(output.size() - outGiven);
                outGiven += zs->avail_out;
            } else {
                zs->next_out = &spare;
                zs->avail_out = 1;
                onSpare = true;
            }
        }
        const int rc = inflate(zs.get(), Z_NO_FLUSH);
        if (onSpare && zs->avail_out == 0)
            throw FileFormatError("the zlib stream holds more than " + std::to_string(output.size()) + " bytes");
        CheckInflate(rc, *zs.get());
        if (rc == Z_STREAM_END) return static_cast<size_t>(zs->total_out);
        if (zs->avail_in == 0 && inFed == input.size())
            throw FileFormatError("the zlib stream is cut short after " + std::to_string(zs->total_out) + " bytes");
    }
}

bool IsZlibContainer(std::span<const uint8_t> file) noexcept
{
    return file.size() >= ZlibContainerMinSize && std::memcmp(file.data(), ZlibTag, sizeof ZlibTag) == 0;
}

// The container read in steps, so that its output can grow with what the stream really yields.
// The constructor checks the header; Read inflates exactly count more bytes (at most what is left of
// StatedSize()); Finish requires the stream to end there. Each throws FileFormatError naming the file;
// file must outlive the reader.
class ZlibContainerReader {
public:
    ZlibContainerReader(std::span<const uint8_t> file, const std::string& fileName, const FileCap& cap);
    ZlibContainerReader(const ZlibContainerReader&) = delete;
    ZlibContainerReader& operator=(const ZlibContainerReader&) = delete;

    size_t StatedSize() const noexcept { return stated_; }
    void Read(uint8_t* to, size_t count);
    void Finish();

private:
    FileFormatError Fail(const std::string& what) const;
    // One inflate call into [to, to + count): the bytes it made. With spare, any byte made is one too many.
    size_t Inflate(uint8_t* to, size_t count, bool spare);

    InflateStream zs_;
    bool ended_ = false;
    std::string fileName_;
    size_t stated_ = 0;
    size_t produced_ = 0;
};

ZlibContainerReader::ZlibContainerReader(std::span<const uint8_t> file, const std::string& fileName,
                                         const FileCap& cap)
    : fileName_(fileName)
{
    if (!IsZlibContainer(file)) throw Fail("no container tag");
    int32_t stated;
    std::memcpy(&stated, file.data() + 4, sizeof stated);
    const std::span<const uint8_t> stream = file.subspan(ZlibContainerHeaderSize);
    if (stated < 0) throw Fail("negative uncompressed size " + std::to_string(stated));
    if (static_cast<uint64_t>(stated) > cap.bytes)
        throw FileFormatError(fileName + ": the compressed data states " + std::to_string(stated) +
                              " bytes, more than the " + std::to_string(cap.bytes) + " " + cap.kind + " may hold");
    if (static_cast<uint64_t>(stated) > MaxInflateRatio * stream.size() + InflateSlack)
        throw Fail("uncompressed size " + std::to_string(stated) + " is implausible for a stream of " +
                   std::to_string(stream.size()) + " bytes");
    stated_ = static_cast<size_t>(stated);
    zs_->next_in = const_cast<Bytef*>(stream.data());
    zs_->avail_in = Slice(stream.size());
}

FileFormatError ZlibContainerReader::Fail(const std::string& what) const
{
    return FileFormatError("File \"" + fileName_ + "\", ZLIB container: " + what);
}

size_t ZlibContainerReader::Inflate(uint8_t* to, size_t count, bool spare)
{
    z_stream& zs = *zs_.get();
    zs.next_out = to;
    zs.avail_out = Slice(count);
    const uInt before = zs.avail_out;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t made = before - zs.avail_out;
    if (spare && made != 0) throw Fail("the zlib stream holds more than " + std::to_string(stated_) + " bytes");
    try {
        CheckInflate(rc, zs);
    } catch (const FileFormatError& e) {
        throw Fail(e.what());
    }
    if (rc == Z_STREAM_END)
        ended_ = true;
    else if (zs.avail_in == 0 && zs.avail_out != 0)
        throw Fail("the zlib stream is cut short after " + std::to_string(zs.total_out) + " bytes");
    return made;
}

void ZlibContainerReader::Read(uint8_t* to, size_t count)
{
    if (count > stated_ - produced_) throw std::logic_error("ZlibContainerReader::Read beyond the stated size");
    while (count > 0) {
        if (ended_)
            throw Fail("the zlib stream holds " + std::to_string(produced_) + " bytes, the header states " +
                       std::to_string(stated_));
        const size_t made = Inflate(to, count, false);
        produced_ += made;
        to += made;
        count -= made;
    }
}

void ZlibContainerReader::Finish()
{
    if (produced_ != stated_)
        throw Fail("the zlib stream holds " + std::to_string(produced_) + " bytes, the header states " +
                   std::to_string(stated_));
    // One spare byte tells a stream that ends from one that holds more.
    uint8_t spare = 0;
    while (!ended_) Inflate(&spare, 1, true);
}

template <class Buffer>
Buffer ReadZlibContainer(std::span<const uint8_t> file, const std::string& fileName, const FileCap& cap)
{
    ZlibContainerReader reader(file, fileName, cap);
    const size_t want = reader.StatedSize();
    const size_t streamBytes = file.size() - ZlibContainerHeaderSize;
    // The stated size is only a claim: the output grows as the stream produces it, so a damaged stream
    // that states 2 GiB fails after the little it really holds. The first step, twice the stream, holds
    // a typical map's cells at once and stays in proportion to the bytes read.
    Buffer out;
    while (out.size() < want) {
        const size_t had = out.size();
        ResizeBuffer(out, std::min(want, std::max(had * 2, std::max<size_t>(2 * streamBytes, 65536))));
        reader.Read(out.data() + had, out.size() - had);
    }
    reader.Finish();
    return out;
}

template std::vector<uint8_t> ReadZlibContainer(std::span<const uint8_t>, const std::string&, const FileCap&);
template ByteBuffer ReadZlibContainer(std::span<const uint8_t>, const std::string&, const FileCap&);

std::vector<uint8_t> MakeZlibContainer(std::span<const uint8_t> plain, int level)
{
    if (plain.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw RangeError("ZLIB container: " + std::to_string(plain.size()) + " bytes exceed 2^31-1");
    std::vector<uint8_t> out = Deflate(plain, level, ZlibContainerHeaderSize);
    const int32_t size = static_cast<int32_t>(plain.size());
    std::memcpy(out.data(), ZlibTag, sizeof ZlibTag);
    std::memcpy(out.data() + 4, &size, sizeof size);
    return out;
}
