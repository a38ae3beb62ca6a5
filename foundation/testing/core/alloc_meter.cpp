/*
 * Counts every block that the replaced global operator new and delete hand out, and the kernel
 * blocks a PageArena reports, in three shared atomics: the bytes held now, the peak of held, and
 * the largest single request. Each allocation first passes the refusal range that TRefuseBlocks
 * sets, then mallocs and raises the counters; each release subtracts the usable size of its block.
 * AllocMeter reads the counters, and Reset restarts largest and peak.
 */
#include "alloc_meter.h"

#include "sys_bytes.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};
std::atomic<size_t> g_largest{0};
// Refused sizes from..to; none while to is 0.
std::atomic<size_t> g_refuseFrom{0};
std::atomic<size_t> g_refuseTo{0};

// The range is inclusive at both ends: from 100 to 200 refuses 100 and 200 and passes 99 and 201.
void RefuseOrPass(size_t n)
{
    const size_t to = g_refuseTo.load();
    if (to != 0 && n <= to && n >= g_refuseFrom.load()) throw std::bad_alloc();
}

// Raises value to n unless another thread has already raised it higher; a failed exchange reloads
// seen, and the loop ends once seen is at least n.
void RaiseTo(std::atomic<size_t>& value, size_t n) noexcept
{
    size_t seen = value.load();
    while (n > seen && !value.compare_exchange_weak(seen, n)) {
    }
}

void* Allocate(size_t n)
{
    RefuseOrPass(n);
    // A zero-byte new still asks malloc for one byte, so that it gets a block of its own.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    RaiseTo(g_largest, n);
    // Held grows by the block's usable size, which Release subtracts again, so the two balance
    // even when malloc rounds the request up; largest keeps the size that was asked for.
    RaiseTo(g_peak, g_held += ::malloc_usable_size(p));
    return p;
}

// A PageArena's blocks come straight from the kernel; they count as heap blocks would.
void CountArenaBlock(std::ptrdiff_t bytes) noexcept
{
    if (bytes > 0) {
        RaiseTo(g_largest, size_t(bytes));
        RaiseTo(g_peak, g_held += size_t(bytes));
    } else {
        g_held -= size_t(-bytes);
    }
}

// Registers the observer during static initialisation; the bool exists only to run the call.
const bool arenasCounted = (SetPageArenaObserver(&CountArenaBlock), true);

void* AllocateAligned(size_t n, std::align_val_t align)
{
    RefuseOrPass(n);
    const size_t a = static_cast<size_t>(align);
    // aligned_alloc takes a size that is a multiple of the alignment, so n is rounded up: n 10
    // with alignment 64 asks for 64, and n 0 also asks for 64.
    void* p = std::aligned_alloc(a, (std::max<size_t>(n, 1) + a - 1) / a * a);
    if (!p) throw std::bad_alloc();
    RaiseTo(g_largest, n);
    RaiseTo(g_peak, g_held += ::malloc_usable_size(p));
    return p;
}

void Release(void* p) noexcept
{
    if (!p) return;
    g_held -= ::malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void* operator new(size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }
// The nothrow forms too (Qt uses them): a block from one family is always released by the same one.
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(n, a);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new(n, a, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

namespace AllocMeter {

void Reset() noexcept
{
    g_largest = 0;
    // Peak starts from what is held now, so after Reset, PeakBytes minus the held bytes at that
    // moment is what the measured code added on top.
    g_peak = g_held.load();
}

size_t LargestBlock() noexcept { return g_largest; }
size_t PeakBytes() noexcept { return g_peak; }
size_t HeldBytes() noexcept { return g_held; }

TRefuseBlocks::TRefuseBlocks(size_t from, size_t to) noexcept
{
    // From is stored before to, because a nonzero to is what switches refusal on.
    g_refuseFrom = from;
    g_refuseTo = to;
}

TRefuseBlocks::~TRefuseBlocks()
{
    // To is cleared first, which switches refusal off before the range changes.
    g_refuseTo = 0;
    g_refuseFrom = 0;
}

}  // namespace AllocMeter
