/*
 * Checks that compressing a pack on several worker threads writes byte for byte the pack that one
 * thread writes. Progress must be reported in image order on the calling thread. It also checks
 * that RunInOrderOnWorkers hands results to its consumer by index and stops at the first failing
 * index. NoisyPack's generator has a fixed seed, so every call builds the same pack.
 */
#include "u_forge_workers.h"

#include "u_forge_pack.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <thread>

namespace {

// Twelve pictures of different sizes and contents, some with alpha; one large enough to be compressed in
// several parts.
TForgePack NoisyPack()
{
    TForgePack pack;
    std::mt19937 rng(3);
    for (int i = 0; i < 12; ++i) {
        TTeximagepack image;
        // Image 5 is 260 x 300. The others cycle widths 8, 16, 32, 64 against heights 8, 16, 32,
        // 4, so some images are wider than tall.
        const int w = i == 5 ? 260 : 8 << (i % 4), h = i == 5 ? 300 : 4 << ((i + 1) % 4);
        image.bitmap = TImage32(w, h);
        for (size_t b = 0; b < image.bitmap.ByteSize(); ++b) image.bitmap.Bits()[b] = uint8_t(rng());
        // Alpha is on for images 0, 3, 6 and 9.
        image.alpha = i % 3 == 0;
        pack.Images.push_back(std::move(image));
    }
    return pack;
}

TEST(CompressAllOnWorkers, GivesTheSequentialPackWhateverTheThreadsAndReportsInOrderHere)
{
    TForgePack sequential = NoisyPack();
    sequential.CompressAllImages({}, 1);
    const std::vector<uint8_t> expected = WriteTexturePack(sequential.Images);

    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(threads);
        TForgePack pack = NoisyPack();
        std::vector<int> reported;
        const auto caller = std::this_thread::get_id();
        pack.CompressAllImages(
            [&](int i, int count) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(count, 12);
                reported.push_back(i);
            },
            threads);
        EXPECT_EQ(WriteTexturePack(pack.Images), expected);
        // The progress callback must fire once per image, counting 0 to 11, however many threads
        // finish out of order.
        EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_TRUE(pack.Modified);
    }
}

TEST(RunInOrderOnWorkers, TheFirstFailureInOrderStopsTheRestAndIsRethrownOnce)
{
    for (unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        std::vector<int> taken;
        try {
            RunInOrderOnWorkers<int>(
                100, threads,
                [](int i) {
                    // Items 5 and 7 both throw, but only item 5's message may surface, because it
                    // comes first by index.
                    if (i == 5 || i == 7) throw std::runtime_error("item " + std::to_string(i));
                    return i * 10;
                },
                [&](int i, int& r) {
                    EXPECT_EQ(r, i * 10);
                    taken.push_back(i);
                });
            ADD_FAILURE() << "no failure came through";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 5");
        }
        // The consumer sees only the results before item 5, each equal to i * 10.
        EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

}  // namespace
