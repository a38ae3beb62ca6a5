#include "pooled_threads.h"

#include <QThreadPool>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

bool AnyPooledThreadLeft()
{
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)") return true;
    }
    return false;
}

}  // namespace

void JoinPooledThreads()
{
    // waitForDone ends the idle threads too, but returns once each has said it finished, before the
    // system thread is gone: wait for that as well, since the leak check must not meet a thread ending.
    QThreadPool::globalInstance()->waitForDone();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (AnyPooledThreadLeft() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void JoinPooledThreadsAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(JoinPooledThreads); });
}
