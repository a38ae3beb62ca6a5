#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "pooled_threads.h"

namespace {

int ThreadsOfThisProcess()
{
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace

// Ends its thread's life a little after the thread has told its pool it is done, as cleanup at a
// thread's exit does; a check that counts threads right after the pool's own wait would still see it.
struct LingeringExit {
    ~LingeringExit() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
};

// The leak check at exit must find no pooled thread left to end on its idle timer while it runs.
TEST(PooledThreads, JoinedThreadsAreGoneNotOnlyIdle)
{
    const int before = ThreadsOfThisProcess();
    QThreadPool& pool = *QThreadPool::globalInstance();
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i)
        pool.start([&done] {
            thread_local LingeringExit lingering;
            ++done;
        });
    // Idle but alive until the pool's expiry timeout: exactly the threads that could end mid-check.
    ASSERT_GT(ThreadsOfThisProcess(), before);

    JoinPooledThreads();
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}
