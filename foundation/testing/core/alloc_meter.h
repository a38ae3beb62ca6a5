// Measures what the code under test allocates through operator new: the largest single block and the
// peak of the bytes held at once, so that a test can show a hostile file is refused before anything
// large is allocated. Linking this file replaces the global operator new and delete of the test program.
#pragma once

#include <cstddef>

namespace AllocMeter {
// Starts a measurement: the largest block and the peak count from now on (the peak from what is held now).
void Reset() noexcept;
size_t LargestBlock() noexcept;
size_t PeakBytes() noexcept;
}  // namespace AllocMeter
