#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "sys_bytes.h"
#include "sys_file.h"
#include "sys_zlib.h"
#include "temp_folder.h"

namespace {

std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(7));
    return v;
}

// Buffers carved from one block keep their bytes apart; the space of the last one carved comes back at
// once, and the block goes when its last buffer does.
TEST(PageArenaTest, BuffersKeepTheirBytesAndTheMemoryGoesWithTheLast)
{
    const auto arena = std::make_shared<PageArena>();
    const NoClearAllocator<uint8_t> memory(arena);
    std::vector<ByteBuffer> buffers;
    for (size_t n : {1, 100, 4096, 131072 + 3, 5 << 20}) {
        ByteBuffer b(memory);
        ResizeBuffer(b, n);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 64, 0u) << n;
        std::memset(b.data(), int(n % 251), n);
        buffers.push_back(std::move(b));
    }
    for (const ByteBuffer& b : buffers)
        EXPECT_EQ(std::count(b.begin(), b.end(), uint8_t(b.size() % 251)), ptrdiff_t(b.size())) << b.size();

    // Grown in place of itself: the copy keeps the bytes, the old space is given back.
    ByteBuffer grown(memory);
    const std::vector<uint8_t> counting = Counting(300000);
    ResizeBuffer(grown, 1000);
    std::memcpy(grown.data(), counting.data(), 1000);
    ResizeBuffer(grown, counting.size());
    std::memcpy(grown.data() + 1000, counting.data() + 1000, counting.size() - 1000);
    EXPECT_TRUE(std::equal(grown.begin(), grown.end(), counting.begin(), counting.end()));
    uint8_t* const last = grown.data();
    ByteBuffer(memory).swap(grown);
    ByteBuffer again(memory);
    ResizeBuffer(again, 10);
    EXPECT_EQ(again.data(), last);

    EXPECT_GT(arena->HeldBytes(), 0u);
    buffers.clear();
    ByteBuffer(memory).swap(again);
    EXPECT_EQ(arena->HeldBytes(), 0u);
}

bool Mapped(const uint8_t* p)
{
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    return ::mincore(reinterpret_cast<void*>(uintptr_t(p) & ~(page - 1)), 1, &resident) == 0 || errno != ENOMEM;
}

// The blocks of an arena whose buffers were all released are unmapped, whatever the heap keeps for
// itself; filled again, it starts from a small block, not from the size it had grown to.
TEST(PageArenaTest, AnEmptiedArenaGivesItsMemoryBackAndStartsSmallAgain)
{
    const auto arena = std::make_shared<PageArena>();
    const NoClearAllocator<uint8_t> memory(arena);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<ByteBuffer> buffers;
        std::vector<const uint8_t*> places;
        for (int i = 0; i < 120; ++i) {  // 60 MiB in blocks of growing size
            ByteBuffer b(memory);
            ResizeBuffer(b, 512 * 1024);
            std::memset(b.data(), i, b.size());
            places.push_back(b.data());
            buffers.push_back(std::move(b));
        }
        ASSERT_GE(arena->HeldBytes(), size_t(60) << 20);
        for (const uint8_t* p : places) ASSERT_TRUE(Mapped(p));
        buffers.clear();
        EXPECT_EQ(arena->HeldBytes(), 0u);
        int stillMapped = 0;
        for (const uint8_t* p : places) stillMapped += Mapped(p);
        EXPECT_EQ(stillMapped, 0);

        ByteBuffer small(memory);
        ResizeBuffer(small, 4096);
        EXPECT_LE(arena->HeldBytes(), size_t(2) << 20);
    }
}

// A file read into an arena, plain or packed, holds the bytes it would on the heap, and hands them
// over with the arena they live in.
TEST(PageArenaTest, FilesReadIntoAnArenaHoldTheirBytes)
{
    TempFolder dir;
    const std::vector<uint8_t> plain = Counting(200000);
    SaveBytesToFile(dir / "plain.bin", plain);
    SaveBytesToFile(dir / "packed.bin", MakeZlibContainer(plain, 6));
    const auto arena = std::make_shared<PageArena>();
    std::vector<ByteBuffer> kept;
    for (const char* name : {"plain.bin", "packed.bin", "plain.bin"}) {
        SCOPED_TRACE(name);
        Tfile file(arena);
        ASSERT_TRUE(file.LoadFromFile(dir / name, AnyFileCap));
        EXPECT_TRUE(std::ranges::equal(file.Bytes(), plain));
        kept.push_back(file.TakeBytes());
        EXPECT_EQ(kept.back().get_allocator().arena, arena);
        EXPECT_TRUE(std::ranges::equal(kept.back(), plain));
    }
    // The packed file's container gave its space back: three files, no more.
    EXPECT_LE(kept[2].data() - kept[0].data(), ptrdiff_t(2 * 200000 + 128));
    kept.clear();
    EXPECT_EQ(arena->HeldBytes(), 0u);
}

}  // namespace
