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
#include <optional>
#include <span>
#include <vector>

namespace {

// The " - wrong read" box of a chunk read short or long: answered with its default (Ignore), silently.
class QuietDialogs final : public Dialogs {
public:
    DialogButton Message(DialogKind, const std::u16string&, const std::u16string&, const std::vector<DialogButton>&,
                         DialogButton defaultButton) override
    {
        return defaultButton;
    }
    std::optional<std::u16string> OpenFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        return std::nullopt;
    }
    std::optional<std::u16string> SaveFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        return std::nullopt;
    }
    std::optional<uint32_t> PickColor(uint32_t) override { return std::nullopt; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QuietDialogs dialogs;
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
            map.LoadFromMemory(ReadZlibContainer(input, "fuzz.cmp"), u"fuzz.cmp", view);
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
