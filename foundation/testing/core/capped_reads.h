// Files that a whole-file read must not follow to their end, for the tests of every program's readers:
// each reader is to be refused with the cap of its own kind, having held little memory.
#pragma once

#include "sys_limits.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct TCappedReader {
    std::string extension;  // of the file it is given (".png"), which some readers go by
    FileCap cap;            // the reader's own
    // Reads the file; the message of the refusal, or "" when the file was taken.
    std::function<std::string(const std::filesystem::path&)> refusal;
    bool namesFile = true;  // whether that message names the file (a pack parser leaves it to its caller)
};

// The message of any exception read leaves, or "" when it leaves none.
std::string RefusalOf(const std::function<void()>& read);

// Gives every reader /proc/self/pagemap, which states no size and has no end (that case is skipped where
// there is none), and a file that a thread keeps appending to, past 2 GiB (sparse, so it takes no disk).
// Each must say "the file is larger than the N bytes <kind> may hold" with its own cap, at a peak of
// memory under that cap plus 1 MiB.
void ExpectEachReaderStopsAtItsCap(const std::vector<TCappedReader>& readers);
