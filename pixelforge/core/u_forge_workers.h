// Independent work on many images spread over worker threads, with the results taken in index order
// on the calling thread: the outcome is the sequential one, whatever the number of threads.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Threads of a pool: the hardware's concurrency, at least 1, never more than the items.
unsigned WorkerThreadCount(unsigned requested, int items);

// Runs work(i) for i in 0..count-1 on `threads` workers (0: the hardware's concurrency) and hands each
// result to take(i, result) on the calling thread, in index order, as soon as it and all before it are
// done. The first item (in index order) whose work throws stops the items not started yet, no later
// result is taken, and its exception is rethrown once every worker has ended. work must touch nothing
// but its own item; take may touch anything.
template <typename Result>
void RunInOrderOnWorkers(int count, unsigned threads, const std::function<Result(int)>& work,
                         const std::function<void(int, Result&)>& take)
{
    if (count <= 0) return;
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Slot> slots(static_cast<size_t>(count));
    std::mutex lock;
    std::condition_variable finished;
    int next = 0;
    bool stop = false;

    auto worker = [&] {
        for (;;) {
            int i;
            {
                std::lock_guard<std::mutex> g(lock);
                if (stop || next >= count) return;
                i = next++;
            }
            Slot local;
            try {
                local.result.emplace(work(i));
            } catch (...) {
                local.error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> g(lock);
                slots[i].result = std::move(local.result);
                slots[i].error = local.error;
                slots[i].done = true;
                if (local.error) stop = true;
            }
            finished.notify_all();
        }
    };

    std::vector<std::jthread> pool;
    const unsigned n = WorkerThreadCount(threads, count);
    pool.reserve(n);
    for (unsigned t = 0; t < n; ++t) pool.emplace_back(worker);

    std::exception_ptr failure;
    try {
        for (int i = 0; i < count; ++i) {
            {
                std::unique_lock<std::mutex> g(lock);
                finished.wait(g, [&] { return slots[i].done; });
                if (slots[i].error) {
                    failure = slots[i].error;
                    stop = true;
                    break;
                }
            }
            take(i, *slots[i].result);
            slots[i].result.reset();  // its memory goes back while the others still work
        }
    } catch (...) {
        failure = std::current_exception();
        std::lock_guard<std::mutex> g(lock);
        stop = true;
    }
    pool.clear();  // joins: no worker outlives the items it reads
    if (failure) std::rethrow_exception(failure);
}
