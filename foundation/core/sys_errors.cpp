/*
 * Returns the part of a source path after its last "/" ("src/a.cpp" gives "a.cpp").
 */
#include "sys_errors.h"

#include <cstring>

const char* PxbModuleName(const char* path) noexcept
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
