#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <filesystem>

#include "pooled_threads.h"

namespace {

int ThreadsOfThisProcess()
{
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace

// The leak check at exit must find no pooled thread left to end on its idle timer while it runs.
TEST(PooledThreads, JoinedThreadsAreGoneNotOnlyIdle)
{
    const int before = ThreadsOfThisProcess();
    QThreadPool& pool = *QThreadPool::globalInstance();
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i) pool.start([&done] { ++done; });
    pool.waitForDone();
    ASSERT_EQ(done.load(), 4);
    // Idle but alive until the pool's expiry timeout: exactly the threads that could end mid-check.
    pool.start([] {});
    ASSERT_GT(ThreadsOfThisProcess(), before);

    JoinPooledThreads();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}
