// The ZLIB container on arbitrary bytes: a container is refused with FileFormatError or inflates to
// exactly the size it states; either way it never allocates much beyond what the stream really holds
// (the runs' -malloc_limit_mb makes an allocation ahead of the stream a finding). What inflates must
// wrap and read back to the same bytes, and never more than the caller's cap.
#include "sys_errors.h"
#include "sys_zlib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {
constexpr FileCap Cap{uint64_t{1} << 24, "a fuzzed file"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    if (!IsZlibContainer(file)) return 0;
    std::vector<uint8_t> plain;
    try {
        plain = ReadZlibContainer(file, "fuzz.cmp", Cap);
    } catch (const FileFormatError&) {
        return 0;
    }
    int32_t stated;
    std::memcpy(&stated, data + 4, sizeof stated);
    if (plain.size() != size_t(stated) || plain.size() > Cap.bytes) std::abort();
    const std::vector<uint8_t> again = ReadZlibContainer(MakeZlibContainer(plain, 1), "again.cmp", Cap);
    if (again != plain) std::abort();
    return 0;
}
