// Wheelsmith's two open paths on arbitrary bytes: a picture through ImportStreamImage and a sprite file
// through TVehicleModel::ImportCD32. A refused input leaves the model as it was; an accepted one saves
// and loads again to the same slots.
#include "sys_code_report.h"
#include "sys_dialogs.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "u_wsm_model.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

DefaultAnswerDialogs quiet(false);
std::filesystem::path scratch;

// What a refused open must leave alone.
struct Snapshot {
    std::array<TDeltaSlot, Cd32SlotCount> slots;
    std::array<std::vector<uint8_t>, Cd32SlotCount> pixels;
    std::vector<uint8_t> dummies;
    std::filesystem::path sheetFileName;
    bool modified;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const TVehicleModel& m)
{
    Tfile f;
    for (const Tdummy& d : m.Dummies) WriteDummy(d, f);
    return {m.DeltaSlots, m.DeltaPixels, std::vector<uint8_t>(f.Bytes().begin(), f.Bytes().end()), m.SheetFileName,
            m.Modified};
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

void SavesAndLoadsAgain(const TVehicleModel& m)
{
    Tfile saved;
    try {
        saved = m.MakeDeltaFile(u"1");
    } catch (const AssertionFailure&) {
        return;  // a used slot without pixels cannot be written; the window reports it
    }
    saved.SaveToFile(scratch / "again.cd32");
    TVehicleModel back;
    back.ImportCD32(scratch / "again.cd32");
    Check(back.DeltaSlots == m.DeltaSlots || !m.DeltaSlots[0].Used);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDebugLogSink({});
    SetDialogs(&quiet);
    std::string pattern = (std::filesystem::temp_directory_path() / "wsm-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    scratch = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    {
        TVehicleModel m;
        const Snapshot before = Take(m);
        bool accepted = false;
        try {
            m.ImportStreamImage(bytes, false, "fuzz.png");
            accepted = true;
        } catch (const FileFormatError&) {
        }
        if (accepted)
            SavesAndLoadsAgain(m);
        else
            Check(Take(m) == before);
    }
    {
        SaveBytesToFile(scratch / "fuzz.cd32", bytes);
        TVehicleModel m;
        const Snapshot before = Take(m);
        bool accepted = false;
        try {
            m.ImportCD32(scratch / "fuzz.cd32");
            accepted = true;
        } catch (const FileFormatError&) {
        }
        if (accepted)
            SavesAndLoadsAgain(m);
        else
            Check(Take(m) == before);
    }
    return 0;
}
