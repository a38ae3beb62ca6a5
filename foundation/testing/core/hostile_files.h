// Small files that state a huge size in their header, built in the tests: each is a few kilobytes, so a
// reader that allocates from the header before checking it shows up at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// A PNG (8-bit RGBA), a run-length TGA (32-bit) and a BMP (32-bit) that state width x height and carry
// a few kilobytes of pixel data.
std::vector<uint8_t> HostilePng(uint32_t width, uint32_t height);
std::vector<uint8_t> HostileTga(uint16_t width, uint16_t height);
std::vector<uint8_t> HostileBmp(int32_t width, int32_t height);

// Appends a PNG chunk: its length, type, data and CRC.
void PngChunk(std::vector<uint8_t>& png, const char* type, std::span<const uint8_t> data);

// A GL2D pack of one record with this tag and size, whose data size is what the tag implies and whose
// data are the few kilobytes that follow (so the record is short of what it states).
std::vector<uint8_t> HostileGL2D(std::string_view tag, uint16_t width, uint16_t height);

// A ZLIB container that states `size` bytes and really inflates to them: zeros, deflated a megabyte at
// a time, so that 2^31 - 1 bytes take about 2 MB and never the whole size in memory.
std::vector<uint8_t> ZerosContainer(uint32_t size);

// A ZLIB container that states `stated` bytes, whose stream really ends after head and `noise` random
// bytes: a few hundred kilobytes that a reader trusting the header would meet with the whole size.
std::vector<uint8_t> NoisyContainer(std::span<const uint8_t> head, uint32_t stated, size_t noise);
