#include "sys_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(RunInOrderOnWorkers, TheFirstFailureInOrderStopsTheRestAndIsRethrownOnce)
{
    for (unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        std::vector<int> taken;
        try {
            RunInOrderOnWorkers<int>(
                100, threads,
                [](int i) {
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
        EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

// Work handed out from inside a worker runs there and finishes, however busy the pool is: every worker of
// an outer call starts an inner call of its own.
TEST(ForEachOnWorkers, NestedCallsFinishOnTheirOwnThreadAndEveryItemRunsOnce)
{
    constexpr int Outer = 16, Inner = 50;
    std::vector<std::atomic<int>> runs(Outer * Inner);
    std::atomic<int> innerOnOtherThread{0};
    ForEachOnWorkers(Outer, 8, [&](int o) {
        const bool worker = OnWorkerThread();
        const auto self = std::this_thread::get_id();
        ForEachOnWorkers(Inner, 8, [&](int i) {
            if (worker && std::this_thread::get_id() != self) ++innerOnOtherThread;
            ++runs[size_t(o) * Inner + i];
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // time for idle workers to join in
        });
    });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(innerOnOtherThread.load(), 0);
}

TEST(ForEachOnWorkers, AFailureStopsTheRestAndIsRethrown)
{
    std::atomic<int> runs{0};
    EXPECT_THROW(ForEachOnWorkers(100000, 4,
                                  [&](int i) {
                                      ++runs;
                                      if (i == 10) throw std::runtime_error("item 10");
                                  }),
                 std::runtime_error);
    EXPECT_LT(runs.load(), 100000);
}

}  // namespace
