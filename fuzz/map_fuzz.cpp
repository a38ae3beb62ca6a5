// The map reader on arbitrary bytes, as the editor's open command feeds it (a ZLIB container is
// unwrapped first): a refused file is fine; an accepted one must save, and what is saved must load
// again and save to the same bytes. Plain bytes are also loaded as a file, which reads the cells apart:
// the same refusal or the same saved bytes.
#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "sys_code_report.h"
#include "sys_dialogs.h"
#include "sys_errors.h"
#include "sys_zlib.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The " - wrong read" box of a chunk read short or long: answered with its default (Ignore), silently.
    static DefaultAnswerDialogs dialogs(false);
    SetDialogs(&dialogs);
    SetDebugLogSink({});  // unknown chunks are logged; nobody reads it here
    return 0;
}

namespace {

// The saved bytes of what loaded, or the refusal's message.
struct TOutcome {
    std::string refusal;
    std::vector<uint8_t> saved;
    bool operator==(const TOutcome&) const = default;
};

template <class Load>
TOutcome Outcome(Load load)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    try {
        load(map, view);
    } catch (const FileFormatError& e) {
        return {e.what(), {}};
    }
    return {{}, map.SaveToBytes(view)};
}

// The input as a file on disk would be, in memory.
const std::u16string& InputFile(std::span<const uint8_t> input)
{
    static const int fd = memfd_create("fuzz.cmp", 0);
    static const std::u16string name = [] {
        const std::string digits = std::to_string(fd);
        return u"/proc/self/fd/" + std::u16string(digits.begin(), digits.end());
    }();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, input.data(), input.size(), 0) != ssize_t(input.size())) std::abort();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
    // A file on disk, plain or packed, loads as its (inflated) bytes in memory.
    const auto sameFromFile = [](std::span<const uint8_t> fileBytes, std::span<const uint8_t> plain) {
        const std::u16string& file = InputFile(fileBytes);
        const TOutcome fromFile = Outcome([&](TPlexburyCubeMap& m, TMapViewState& v) { m.LoadFromFile(file, v); });
        if (fromFile != Outcome([&](TPlexburyCubeMap& m, TMapViewState& v) { m.LoadFromMemory(plain, file, v); }))
            std::abort();
    };
    if (!IsZlibContainer(input)) {
        sameFromFile(input, input);
        sameFromFile(MakeZlibContainer(input, 1), input);
    } else {
        const std::u16string& file = InputFile(input);
        std::vector<uint8_t> inflated;
        TOutcome expected;
        try {
            inflated = ReadZlibContainer(input, std::string(file.begin(), file.end()), MapFileCap);
        } catch (const FileFormatError& e) {
            expected = {e.what(), {}};
        }
        if (expected.refusal.empty()) sameFromFile(input, inflated);
        else if (Outcome([&](TPlexburyCubeMap& m, TMapViewState& v) { m.LoadFromFile(file, v); }) != expected)
            std::abort();
    }

    TPlexburyCubeMap map;
    TMapViewState view;
    try {
        if (IsZlibContainer(input))
            map.LoadFromMemory(ReadZlibContainer(input, "fuzz.cmp", MapFileCap), u"fuzz.cmp", view);
        else
            map.LoadFromMemory(input, u"fuzz.cmp", view);
    } catch (const FileFormatError&) {
        return 0;
    }

    // Anything else thrown from here on escapes and is reported as a crash.
    const std::vector<uint8_t> written = map.SaveToBytes(view);
    TPlexburyCubeMap again;
    TMapViewState againView;
    again.LoadFromMemory(written, u"fuzz.cmp", againView);
    if (again.SaveToBytes(againView) != written) std::abort();
    return 0;
}
