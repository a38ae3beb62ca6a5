// Every benchmark runs under the programs' heap policy, set before main as the programs set it first.
#include "sys_bytes.h"

namespace {
const bool policySet = (KeepFreedMemoryMapped(), true);
}  // namespace
