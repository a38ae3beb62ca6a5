// ByteBuffer: a byte vector whose growth leaves the new bytes as they are, for memory that a read or an
// inflate fills right after (clearing it first would touch every byte twice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
struct NoClearAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoClearAllocator<U>;
    };
    NoClearAllocator() = default;
    template <class U>
    NoClearAllocator(const NoClearAllocator<U>&) noexcept {}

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
    ByteBuffer grown;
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
