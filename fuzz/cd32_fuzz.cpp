// The cd32 reader on arbitrary bytes, as both programs use it: whatever it accepts must also pass the
// sprite table's checks or fail them cleanly, and must write back to a file that reads back to the
// same bytes again.
#include "Game_DeltaStorage.h"
#include "cd32_format.h"
#include "sys_code_report.h"
#include "sys_errors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

Tfile FileOf(const uint8_t* data, size_t size)
{
    Tfile f;
    f.Write(data, static_cast<int64_t>(size));
    f.Seek(0, 0);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDebugLogSink({});  // wrong tags are logged; nobody reads it here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Tfile in = FileOf(data, size);
    Cd32File file;
    try {
        file = ReadCd32(in);
    } catch (const FileFormatError&) {
        return 0;
    }

    try {
        // The table keeps the blocks where they lie in the file's bytes: the same pixels as the copies.
        const Tdeltainfo info = MakeDeltaInfo(FileOf(data, size), u"fuzz");
        for (size_t slot = 0; slot < info.Slots.size(); ++slot) {
            const Cd32SlotView& kept = info.Slots[slot];
            const Cd32Slot& copied = file.Sprite.Slots[slot];
            if (kept.Used != copied.Used || kept.Pixels.size() != copied.Pixels.size() ||
                (!kept.Pixels.empty() && std::memcmp(kept.Pixels.data(), copied.Pixels.data(), kept.Pixels.size()) != 0))
                std::abort();
        }
    } catch (const AssertionFailure&) {
        // A first block that is not a power of two: refused by the loader only.
    }

    // An accepted sprite always writes, and what is written is stable.
    const Tfile written = WriteCd32(file.Sprite);
    Tfile reread = FileOf(written.Memory(), size_t(written.Size()));
    const Tfile rewritten = WriteCd32(ReadCd32(reread).Sprite);
    if (written.Size() != rewritten.Size() ||
        std::memcmp(written.Memory(), rewritten.Memory(), size_t(written.Size())) != 0)
        std::abort();
    return 0;
}
