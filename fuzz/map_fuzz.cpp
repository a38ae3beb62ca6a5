// The map reader on arbitrary bytes, as the editor's open command feeds it (a ZLIB container is
// unwrapped first): a refused file is fine; an accepted one must save, and what is saved must load
// again and save to the same bytes.
#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "sys_code_report.h"
#include "sys_dialogs.h"
#include "sys_errors.h"
#include "sys_zlib.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The " - wrong read" box of a chunk read short or long: answered with its default (Ignore), silently.
    static DefaultAnswerDialogs dialogs(false);
    SetDialogs(&dialogs);
    SetDebugLogSink({});  // unknown chunks are logged; nobody reads it here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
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
