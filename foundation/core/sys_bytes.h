// ByteBuffer: a byte vector whose growth leaves the new bytes as they are, for memory that a read or an
// inflate fills right after (clearing it first would touch every byte twice). Its memory comes from the
// heap, or from a PageArena that a caller hands it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The heap policy of a program whose every frame has the GL driver free and allocate a few megabytes of
// vertex memory (seen in llvmpipe's own buffers): the heap keeps up to 128 MiB of freed memory mapped, and
// blocks below 32 MiB come from it. By default glibc hands that memory back after each frame and the next
// pays for every page again (the map editor's town frame: 16.6 ms against 11.5 ms with it). It changes the
// heap of the whole process, so only the map editor and its frame benchmark set it. False where the C
// library has no such setting (anything but glibc) or refused it; the heap then keeps its own policy.
bool KeepFreedMemoryMapped() noexcept;

// Memory for many file-sized buffers that are mostly freed together (a sprite table's files), carved
// from big blocks mapped straight from the kernel, which may back them with huge pages: where mapping a
// fresh page is dear, 300 sprite files then cost a few dozen mappings instead of ten thousand. A freed
// buffer's space is reused only when it was the last one carved; a block goes back to the kernel with its
// last buffer, whatever the heap's policy, and an arena left empty starts again from a small block.
class PageArena {
public:
    PageArena() = default;
    ~PageArena();
    PageArena(const PageArena&) = delete;
    PageArena& operator=(const PageArena&) = delete;

    uint8_t* Allocate(size_t n);
    void Release(uint8_t* p, size_t n) noexcept;
    // Bytes in blocks the arena holds now.
    size_t HeldBytes() const;

private:
    struct Block {
        uint8_t* base = nullptr;
        size_t size = 0;
        size_t used = 0;  // carved from the start
        size_t live = 0;  // buffers not yet released
    };
    Block* Find(const uint8_t* p) noexcept;
    static void Free(Block& b) noexcept;

    mutable std::mutex mutex_;
    std::vector<Block> blocks_;  // the last one is carved from
    size_t nextBlock_ = 0;
};

// Told of every block any PageArena maps (bytes > 0) and unmaps (bytes < 0), so that a meter of the heap
// can count the arenas' memory with it. None by default; set it before any arena maps a block.
using PageArenaObserver = void (*)(std::ptrdiff_t bytes) noexcept;
void SetPageArenaObserver(PageArenaObserver observer) noexcept;

template <class T>
struct NoClearAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoClearAllocator<U>;
    };
    // The arena follows the bytes wherever the buffer goes.
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    NoClearAllocator() = default;
    explicit NoClearAllocator(std::shared_ptr<PageArena> arena) noexcept : arena(std::move(arena)) {}
    template <class U>
    NoClearAllocator(const NoClearAllocator<U>& other) noexcept : arena(other.arena)
    {
    }

    T* allocate(size_t n)
    {
        if (!arena) return std::allocator<T>::allocate(n);
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return reinterpret_cast<T*>(arena->Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (!arena) return std::allocator<T>::deallocate(p, n);
        arena->Release(reinterpret_cast<uint8_t*>(p), n * sizeof(T));
    }

    // Value-initialisation (what resize asks for) becomes default-initialisation: nothing for bytes.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        std::construct_at(p, std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const NoClearAllocator<U>& other) const noexcept
    {
        return arena == other.arena;
    }

    std::shared_ptr<PageArena> arena;  // none: the heap
};

using ByteBuffer = std::vector<uint8_t, NoClearAllocator<uint8_t>>;

// Grows (or shrinks) to size bytes. A vector with its own allocator moves its bytes one at a time when
// it reallocates, so ByteBuffer's growth copies them here in one memcpy; a plain byte vector's own
// growth already does.
inline void ResizeBuffer(ByteBuffer& bytes, size_t size)
{
    if (size <= bytes.capacity()) {
        bytes.resize(size);
        return;
    }
    ByteBuffer grown(bytes.get_allocator());
    grown.reserve(size);  // exactly: resize alone may double the capacity
    grown.resize(size);
    if (!bytes.empty()) std::memcpy(grown.data(), bytes.data(), bytes.size());
    bytes.swap(grown);
}
inline void ResizeBuffer(std::vector<uint8_t>& bytes, size_t size)
{
    if (size > bytes.capacity()) bytes.reserve(size);
    bytes.resize(size);
}
