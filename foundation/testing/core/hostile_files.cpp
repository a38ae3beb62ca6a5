/*
 * Builds small image and container files in memory whose headers state far more pixels or bytes
 * than follow, for the readers' tests. Little-endian and big-endian helpers append integers byte
 * by byte; each builder writes a header that is well formed in its format and then a few kilobytes
 * of data, or, for the ZLIB containers, a deflate stream whose real length is chosen apart from
 * the stated one.
 */
#include "hostile_files.h"

#include "DXT_decode.h"
#include "GL2D_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// Most significant byte first, as PNG stores its integers.
void Be32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int k = 3; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
}
void Le16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Le32(std::vector<uint8_t>& b, uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

constexpr size_t FewKilobytes = 4096;

}  // namespace

void PngChunk(std::vector<uint8_t>& png, const char* type, std::span<const uint8_t> data)
{
    Be32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length, which is why start is taken after the
    // length was written.
    Be32(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

std::vector<uint8_t> HostilePng(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace methods, all 0.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PngChunk(png, "IHDR", ihdr);
    // 64 KiB of zeros deflate to a few hundred bytes, while the header may state for example 65536
    // x 65536 pixels, 16 GiB of RGBA.
    uLongf n = compressBound(FewKilobytes * 16);
    std::vector<uint8_t> idat(n);
    const std::vector<uint8_t> zeros(FewKilobytes * 16, 0);
    compress2(idat.data(), &n, zeros.data(), uLong(zeros.size()), 9);
    idat.resize(n);
    PngChunk(png, "IDAT", idat);
    PngChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> HostileTga(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // run-length true-colour
    Le16(tga, width);
    Le16(tga, height);
    // 32 bits per pixel, and an image descriptor stating 8 alpha bits.
    tga.push_back(32);
    tga.push_back(0x08);
    // Runs of 128 pixels each.
    for (size_t i = 0; i < FewKilobytes / 5; ++i) tga.insert(tga.end(), {0xFF, 1, 2, 3, 4});
    // 819 packets of 5 bytes: 0xFF marks a run of 128 pixels followed by one 4-byte pixel value,
    // so about 105 thousand pixels in all.
    return tga;
}

std::vector<uint8_t> HostileBmp(int32_t width, int32_t height)
{
    std::vector<uint8_t> bmp = {'B', 'M'};
    // The file size counts the 54 header bytes (14 of file header, 40 of info header) and the
    // pixel bytes appended at the end.
    Le32(bmp, uint32_t(54 + FewKilobytes));
    Le32(bmp, 0);
    Le32(bmp, 54);
    Le32(bmp, 40);
    Le32(bmp, uint32_t(width));
    Le32(bmp, uint32_t(height));
    Le16(bmp, 1);
    Le16(bmp, 32);
    // Compression, image size, both resolutions, colours used and colours important, all zero.
    for (int i = 0; i < 6; ++i) Le32(bmp, 0);
    bmp.resize(bmp.size() + FewKilobytes, 0x55);
    return bmp;
}

std::vector<uint8_t> HostileGL2D(std::string_view tag, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> pack;
    WriteGL2DFileHeader(pack, 1);
    GL2DImageHeader h;
    // Copies four bytes, so tag must have at least four characters.
    std::memcpy(h.tag.data(), tag.data(), 4);
    h.width = width;
    h.height = height;
    const uint64_t need = tag == "32BP" ? uint64_t(width) * height * 4
                                        : DXTDataSize(width, height, tag == "DXT1" ? DXTKind1 : DXTKind3);
    // The data size field is 32 bits: 65535 x 65535 at 4 bytes is about 17.2 billion and is
    // clamped to UINT32_MAX.
    h.dataSize = uint32_t(std::min<uint64_t>(need, UINT32_MAX));
    std::memcpy(h.name.data(), "huge", 4);
    const size_t at = pack.size();
    pack.resize(at + GL2DImageHeaderSize);
    EncodeGL2DImageHeader(h, pack.data() + at);
    pack.resize(pack.size() + FewKilobytes, 0x11);
    return pack;
}

std::vector<uint8_t> ZerosContainer(uint32_t size)
{
    std::vector<uint8_t> file = {'Z', 'L', 'I', 'B'};
    Le32(file, size);
    z_stream zs{};
    // Run-length matching finds the same longest matches as level 9 in half the time.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2 failed");
    const std::vector<uint8_t> zeros(size_t{1} << 20, 0);
    uint8_t out[1 << 16];
    uint32_t left = size;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // Input is refilled from the one zero megabyte only once deflate has taken all of it, so 3
        // MiB is three passes over the same buffer.
        if (zs.avail_in == 0 && left > 0) {
            zs.next_in = const_cast<Bytef*>(zeros.data());
            zs.avail_in = uInt(std::min<size_t>(left, zeros.size()));
            left -= zs.avail_in;
        }
        zs.next_out = out;
        zs.avail_out = sizeof out;
        // Z_FINISH is passed only once the last input has been handed over, and then on every pass
        // until the stream end is written.
        rc = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible this pass; any other code stops the
        // loop, and the check below throws.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
        file.insert(file.end(), out, out + (sizeof out - zs.avail_out));
    }
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return file;
}

std::vector<uint8_t> NoisyContainer(std::span<const uint8_t> head, uint32_t stated, size_t noise)
{
    std::vector<uint8_t> plain(head.begin(), head.end());
    // A fixed seed gives the same noise on every run; each draw keeps only its low byte.
    std::mt19937 random(5);
    for (size_t i = 0; i < noise; ++i) plain.push_back(uint8_t(random()));
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> file = {'Z', 'L', 'I', 'B'};
    Le32(file, stated);
    // Room for the worst case; shrunk afterwards to what compress2 actually wrote.
    file.resize(8 + size);
    if (compress2(file.data() + 8, &size, plain.data(), uLong(plain.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    file.resize(8 + size);
    return file;
}
