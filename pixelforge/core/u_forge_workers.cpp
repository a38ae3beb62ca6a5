/*
 * Picks a worker count: the request, or the hardware's, clamped between 1 and the items.
 */
#include "u_forge_workers.h"

#include <algorithm>

unsigned WorkerThreadCount(unsigned requested, int items)
{
    unsigned n = requested ? requested : std::thread::hardware_concurrency();
    n = std::max(1u, n);
    return std::min<unsigned>(n, static_cast<unsigned>(std::max(1, items)));
}
