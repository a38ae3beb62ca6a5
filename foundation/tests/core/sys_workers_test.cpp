#include "sys_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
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

// A failure stops the items not started yet. On one thread that leaves exactly the items up to the
// failure. On eight, the first eight items are held until item 7 has failed, and then fail too, so that
// every thread has a failure of its own before it could take another item; item 0, the one whose
// failure ends the call, waits for a later item to start (which must never happen) a quarter second at
// most.
TEST(RunInOrderOnWorkers, NoItemStartsAfterAFailure)
{
    std::atomic<int> runs{0};
    auto take = [](int, int&) {};
    EXPECT_THROW(RunInOrderOnWorkers<int>(
                     100, 1,
                     [&](int i) {
                         ++runs;
                         if (i == 5) throw std::runtime_error("item 5");
                         return i;
                     },
                     take),
                 std::runtime_error);
    EXPECT_EQ(runs.load(), 6);

    runs = 0;
    std::latch failed(1);
    std::promise<void> laterItem;
    const std::future<void> laterItemStarted = laterItem.get_future();
    std::once_flag laterOnce;
    try {
        RunInOrderOnWorkers<int>(
            100, 8,
            [&](int i) -> int {
                ++runs;
                if (i >= 8) std::call_once(laterOnce, [&] { laterItem.set_value(); });
                else if (i == 7) failed.count_down();
                else failed.wait();
                if (i == 0) laterItemStarted.wait_for(std::chrono::milliseconds(250));
                throw std::runtime_error("item " + std::to_string(i));
            },
            take);
        ADD_FAILURE() << "no failure came through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 0");
    }
    EXPECT_EQ(runs.load(), 8);
}

// Work handed out from inside a worker runs there and finishes, however many workers are idle. Two outer
// items on eight threads leave six workers idle; the worker holds its first inner item until the
// caller's inner call has had all six at once, so they are free all that time to take the worker's
// items, should its call offer them any.
TEST(ForEachOnWorkers, NestedCallsFinishOnTheirOwnThreadAndEveryItemRunsOnce)
{
    constexpr int Inner = 50;
    ForEachOnWorkers(8, 8, [](int) {});  // the pool has its seven threads
    std::vector<std::atomic<int>> runs(2 * Inner);
    std::atomic<int> innerOnOtherThread{0};
    std::atomic<int> outerOnWorker{0};
    std::latch bothOuterStarted(2), workerInnerStarted(1), callerInnerDone(1), allSevenAtOnce(7);
    ForEachOnWorkers(2, 8, [&](int o) {
        bothOuterStarted.arrive_and_wait();
        if (OnWorkerThread()) {
            ++outerOnWorker;
            const auto self = std::this_thread::get_id();
            std::atomic<bool> held{false};
            ForEachOnWorkers(Inner, 8, [&](int i) {
                if (std::this_thread::get_id() != self) {
                    ++innerOnOtherThread;
                } else if (!held.exchange(true)) {
                    workerInnerStarted.count_down();
                    callerInnerDone.wait();
                }
                ++runs[size_t(o) * Inner + i];
            });
            if (!held.exchange(true)) workerInnerStarted.count_down();  // other threads ran every item
        } else {
            workerInnerStarted.wait();
            ForEachOnWorkers(Inner, 8, [&](int i) {
                if (i < 7) allSevenAtOnce.arrive_and_wait();
                ++runs[size_t(o) * Inner + i];
            });
            callerInnerDone.count_down();
        }
    });
    EXPECT_EQ(outerOnWorker.load(), 1);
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
