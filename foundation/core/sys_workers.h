// Independent pieces of work spread over one pool of worker threads that the whole process shares (started
// when first needed, so a program that never asks starts none). The calling thread always works too: a call
// finishes even when every worker is busy elsewhere, and work handed out from inside a worker runs on that
// worker alone (the pool is already busy with the work around it, and a worker never waits on its own pool).
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Threads of a call, the calling thread included: the hardware's concurrency when requested is 0, at least 1,
// never more than the items.
unsigned WorkerThreadCount(unsigned requested, int items);

// True on a thread of the pool.
bool OnWorkerThread();

// Runs callerWork on the calling thread while up to `helpers` threads of the pool run helperWork, and returns
// when callerWork has returned (or thrown) and every helper that started has ended; a helper not started by
// then never starts, so callerWork alone must be able to finish the work. helperWork must not throw. From a
// thread of the pool only callerWork runs.
void ShareWithWorkers(unsigned helpers, const std::function<void()>& helperWork,
                      const std::function<void()>& callerWork);

// Runs work(i) for i in 0..count-1 on `threads` threads (0: the hardware's concurrency), the calling thread
// being one of them, and returns when all are done. The first exception thrown stops the items not started
// yet and is rethrown here.
void ForEachOnWorkers(int count, unsigned threads, const std::function<void(int)>& work);

// Runs work(i) for i in 0..count-1 on `threads` threads like ForEachOnWorkers and hands each result to
// take(i, result) on the calling thread, in index order, as soon as it and all before it are done (the
// calling thread works on an item of its own while the next result is not ready): the outcome is the
// sequential one, whatever the number of threads. The first item (in index order) whose work throws stops
// the items not started yet, no later result is taken, and its exception is rethrown once no thread runs
// the work any more. work must touch nothing but its own item; take may touch anything.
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
    std::exception_ptr failure;

    // Works on item i, claimed under the lock, and files its result (the lock held again on return).
    auto runItem = [&](std::unique_lock<std::mutex>& g, int i) {
        g.unlock();
        Slot local;
        try {
            local.result.emplace(work(i));
        } catch (...) {
            local.error = std::current_exception();
        }
        g.lock();
        slots[i].result = std::move(local.result);
        slots[i].error = local.error;
        slots[i].done = true;
        if (local.error) stop = true;
        finished.notify_all();
    };
    auto helper = [&] {
        std::unique_lock<std::mutex> g(lock);
        while (!stop && next < count) runItem(g, next++);
    };
    auto caller = [&] {
        try {
            for (int i = 0; i < count; ++i) {
                {
                    std::unique_lock<std::mutex> g(lock);
                    while (!slots[i].done) {
                        if (!stop && next < count) runItem(g, next++);
                        else finished.wait(g);
                    }
                    if (slots[i].error) {
                        failure = slots[i].error;
                        break;
                    }
                }
                take(i, *slots[i].result);
                slots[i].result.reset();  // its memory goes back while the others still work
            }
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> g(lock);
        stop = true;
    };

    ShareWithWorkers(WorkerThreadCount(threads, count) - 1, helper, caller);
    if (failure) std::rethrow_exception(failure);
}
