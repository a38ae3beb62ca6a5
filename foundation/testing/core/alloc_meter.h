// Measures what the code under test allocates through operator new: the largest single block, the peak
// of the bytes held at once and the bytes held now, so that a test can show a hostile file is refused
// before anything large is allocated; and refuses blocks of chosen sizes. Linking this file replaces the
// global operator new and delete of the test program.
#pragma once

#include <cstddef>

namespace AllocMeter {
// Starts a measurement: the largest block and the peak count from now on (the peak from what is held now).
void Reset() noexcept;
size_t LargestBlock() noexcept;
size_t PeakBytes() noexcept;
// The bytes held now.
size_t HeldBytes() noexcept;

// While it lives, every allocation of from to `to` bytes throws std::bad_alloc, as when memory has run
// out, so that a test can fail one buffer and not the others.
class TRefuseBlocks {
public:
    TRefuseBlocks(size_t from, size_t to) noexcept;
    ~TRefuseBlocks();
    TRefuseBlocks(const TRefuseBlocks&) = delete;
    TRefuseBlocks& operator=(const TRefuseBlocks&) = delete;
};
}  // namespace AllocMeter
