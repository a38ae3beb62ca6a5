#include "sys_bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PXB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PXB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define PXB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PXB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef PXB_POISON
#define PXB_POISON(p, n) ((void)(p), (void)(n))
#define PXB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t FirstBlock = HugePage;
constexpr size_t LargestBlock = size_t(64) << 20;
// Buffers start on a cache line, as the heap's large blocks do.
constexpr size_t BufferAlign = 64;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

constinit std::atomic<PageArenaObserver> g_observer{nullptr};

void Observe(std::ptrdiff_t bytes) noexcept
{
    if (const PageArenaObserver observer = g_observer.load(std::memory_order_relaxed)) observer(bytes);
}

// size bytes (a multiple of HugePage) starting on a huge-page boundary, the only place where the kernel
// can map a huge page: a larger range is mapped and what lies outside is given back at once.
uint8_t* MapBlock(size_t size)
{
    void* const p = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = RoundUp(start, HugePage);
    if (base > start) ::munmap(p, base - start);
    if (start + HugePage > base) ::munmap(reinterpret_cast<void*>(base + size), start + HugePage - base);
#ifdef MADV_HUGEPAGE
    // A kernel without huge pages maps 4 KiB pages as before.
    ::madvise(reinterpret_cast<void*>(base), size, MADV_HUGEPAGE);
#endif
    Observe(static_cast<std::ptrdiff_t>(size));
    return reinterpret_cast<uint8_t*>(base);
}

}  // namespace

bool KeepFreedMemoryMapped() noexcept
{
#ifdef __GLIBC__
    // Setting either value turns glibc's own adjustment of both off, so both are set.
    return ::mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && ::mallopt(M_TRIM_THRESHOLD, 128 << 20) == 1;
#else
    return false;
#endif
}

void SetPageArenaObserver(PageArenaObserver observer) noexcept
{
    g_observer.store(observer, std::memory_order_relaxed);
}

PageArena::~PageArena()
{
    for (Block& b : blocks_) Free(b);
}

void PageArena::Free(Block& b) noexcept
{
    // Unpoisoned first: the kernel may hand the range to the next mapping.
    PXB_UNPOISON(b.base, b.size);
    ::munmap(b.base, b.size);
    Observe(-static_cast<std::ptrdiff_t>(b.size));
    b.base = nullptr;
}

uint8_t* PageArena::Allocate(size_t n)
{
    if (n > SIZE_MAX / 2) throw std::bad_alloc();
    const size_t span = RoundUp(std::max<size_t>(n, 1), BufferAlign);
    const std::lock_guard lock(mutex_);
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < span) {
        const size_t size = std::max(RoundUp(span, HugePage), std::max(FirstBlock, nextBlock_));
        nextBlock_ = std::min(LargestBlock, size * 2);
        blocks_.reserve(blocks_.size() + 1);
        Block b;
        b.base = MapBlock(size);
        b.size = size;
        // The sanitizer then reports a buffer used after its release, as it would on the heap.
        PXB_POISON(b.base, size);
        blocks_.push_back(b);
    }
    Block& b = blocks_.back();
    uint8_t* p = b.base + b.used;
    b.used += span;
    ++b.live;
    PXB_UNPOISON(p, n);
    return p;
}

PageArena::Block* PageArena::Find(const uint8_t* p) noexcept
{
    for (Block& b : blocks_)
        if (p >= b.base && p < b.base + b.size) return &b;
    return nullptr;
}

void PageArena::Release(uint8_t* p, size_t n) noexcept
{
    if (!p) return;
    const std::lock_guard lock(mutex_);
    Block* b = Find(p);
    if (!b) return;
    PXB_POISON(p, n);
    // The last buffer carved gives its space back at once: a buffer that grows, or a file read only to
    // be inflated, leaves no hole.
    if (p + RoundUp(std::max<size_t>(n, 1), BufferAlign) == b->base + b->used) b->used = size_t(p - b->base);
    if (--b->live == 0) {
        Free(*b);
        blocks_.erase(blocks_.begin() + (b - blocks_.data()));
        if (blocks_.empty()) nextBlock_ = 0;
    }
}

size_t PageArena::HeldBytes() const
{
    const std::lock_guard lock(mutex_);
    size_t held = 0;
    for (const Block& b : blocks_) held += b.size;
    return held;
}
