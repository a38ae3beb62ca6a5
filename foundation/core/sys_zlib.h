// One-shot zlib compression of memory blocks, and the ZLIB container.
//
// ZLIB container (little-endian): "ZLIB" | int32 uncompressed size U | one zlib stream (RFC 1950).
// A file counts as a container only when it is at least 13 bytes long and starts with the tag; any
// file read through Tfile may carry one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sys_bytes.h"
#include "sys_limits.h"

class FileFormatError;

// One zlib stream of input at level 0..9; empty input gives empty output (no stream). Throws
// std::runtime_error when zlib fails, so no partial stream is ever handed out.
std::vector<uint8_t> CompressBuffer(std::span<const uint8_t> input, int level);

// Inflates one zlib stream from input straight into output and returns the number of bytes produced.
// The stream must end within output: FileFormatError when it is damaged (bad data, bad Adler-32),
// cut short, or holds more than output.size() bytes. Empty input produces 0 bytes.
size_t DecompressBuffer(std::span<const uint8_t> input, std::span<uint8_t> output);

inline constexpr size_t ZlibContainerHeaderSize = 8;
inline constexpr size_t ZlibContainerMinSize = 13;

bool IsZlibContainer(std::span<const uint8_t> file) noexcept;

// Reader: the wrapped bytes of a container (IsZlibContainer must hold). The cap is that of the caller's
// kind of file: zeros deflate a thousand to one, so without it a file of a few megabytes could ask for
// 2 GiB. A stated size above cap.bytes is refused before anything is inflated ("<file>: the compressed
// data states N bytes, more than the M a map may hold"). The stated size must also be 0..2^31-1 and
// plausible for the stream (at most 1032 times the compressed bytes + 64, checked before anything is
// allocated); the stream must end and produce exactly that many bytes, so inflation stops at the cap
// whatever the stream holds. Otherwise FileFormatError naming fileName and the bad value. Buffer is
// std::vector<uint8_t> or ByteBuffer (what Tfile keeps).
template <class Buffer = std::vector<uint8_t>>
Buffer ReadZlibContainer(std::span<const uint8_t> file, const std::string& fileName, const FileCap& cap);

// Writer: the container of plain at the given level (a real stream even for empty plain, so it reads
// back as empty). Throws std::runtime_error when zlib fails and RangeError when plain exceeds 2^31-1
// bytes. Save the result with SaveBytesToFile (sys_file.h).
std::vector<uint8_t> MakeZlibContainer(std::span<const uint8_t> plain, int level = 9);
