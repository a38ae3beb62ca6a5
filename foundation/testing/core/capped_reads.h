// Files that a whole-file read must not follow to their end, for the tests of every program's readers:
// each reader is to be refused with the cap of its own kind, having held little memory.
#pragma once

#include "sys_limits.h"

#include <cstddef>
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
    // Whether the message is the reader's own. One that keeps its refusal to itself gives any text for
    // it; only what it read and held is checked.
    bool says = true;
};

// The message of any exception read leaves, or "" when it leaves none.
std::string RefusalOf(const std::function<void()>& read);

// Gives every reader a file that states most of its cap and grows past it while it is read (sparse,
// so it takes no disk), and /proc/self/pagemap, which states no size and has no end (that case is
// skipped where there is none). Each must say "the file is larger than the N bytes <kind> may hold"
// with its own cap, having read little past the cap and held little more than the bytes the file states.
void ExpectEachReaderStopsAtItsCap(const std::vector<TCappedReader>& readers);

// Every read() of a program that links this passes here (the C library's own calls do not), so that a
// test can act after each read that returned bytes, as another program changing the file between a
// reader's reads would. Returns the hook before.
using TAfterRead = void (*)(int fd, size_t bytes);
TAfterRead SetAfterRead(TAfterRead hook);
