/*
 * Runs work on one process-wide pool that is built on first use. ShareWithWorkers queues a Job
 * that lives on the caller's stack, and each pool thread takes one helper start from the job at
 * the queue's front. After its own work, the caller withdraws the starts still unused and waits
 * until the started helpers have ended. ForEachOnWorkers hands out indices to every thread of such
 * a call through an atomic counter.
 */
#include "sys_workers.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

namespace {

// Set on each pool thread, so work handed out from a worker runs inline rather than waiting on the
// pool that the worker occupies.
thread_local bool tOnWorker = false;

// A call's share for the pool: how many helpers may still start, how many run now.
struct Job {
    const std::function<void()>* work;
    unsigned toStart;
    unsigned running = 0;
};

class Pool {
public:
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void Share(unsigned helpers, const std::function<void()>& helperWork, const std::function<void()>& callerWork)
    {
        Job job{&helperWork, helpers};
        {
            std::lock_guard<std::mutex> g(lock_);
            // Enough threads for the largest call so far; more calls at once take turns.
            while (threads_.size() < std::min<size_t>(helpers, MaxThreads)) threads_.emplace_back([this] { Serve(); });
            queue_.push_back(&job);
        }
        for (unsigned i = 0; i < helpers; ++i) wake_.notify_one();

        std::exception_ptr failure;
        try {
            callerWork();
        } catch (...) {
            failure = std::current_exception();
        }
        std::unique_lock<std::mutex> g(lock_);
        // The job is a local of this call, so it must leave the queue before returning; erasing it
        // while starts remain keeps a late helper from picking it up after the frame is gone.
        if (job.toStart) queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
        left_.wait(g, [&] { return job.running == 0; });
        g.unlock();
        if (failure) std::rethrow_exception(failure);
    }

private:
    static constexpr size_t MaxThreads = 256;

    void Serve()
    {
        tOnWorker = true;
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            wake_.wait(g, [&] { return closing_ || !queue_.empty(); });
            if (closing_) return;
            Job* job = queue_.front();
            // Each wake takes one start of the front job, and the last start removes it: a job
            // asking for 3 helpers is served by three threads in turn.
            if (--job->toStart == 0) queue_.pop_front();
            ++job->running;
            g.unlock();
            (*job->work)();
            g.lock();
            if (--job->running == 0) left_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, left_;
    std::deque<Job*> queue_;
    std::vector<std::thread> threads_;
    bool closing_ = false;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

unsigned WorkerThreadCount(unsigned requested, int items)
{
    unsigned n = requested ? requested : std::thread::hardware_concurrency();
    n = std::max(1u, n);
    // Example: requested 0 on 8 hardware threads with 3 items gives min(8, 3) = 3; items of 0 or
    // less still give 1.
    return std::min<unsigned>(n, static_cast<unsigned>(std::max(1, items)));
}

bool OnWorkerThread()
{
    return tOnWorker;
}

void ShareWithWorkers(unsigned helpers, const std::function<void()>& helperWork, const std::function<void()>& callerWork)
{
    if (helpers == 0 || tOnWorker) callerWork();
    else ThePool().Share(helpers, helperWork, callerWork);
}

void ForEachOnWorkers(int count, unsigned threads, const std::function<void(int)>& work)
{
    if (count <= 0) return;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::exception_ptr failure;
    auto run = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) return;
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> g(lock);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        }
    };
    // One fewer helper because the calling thread runs the same loop.
    ShareWithWorkers(WorkerThreadCount(threads, count) - 1, run, run);
    if (failure) std::rethrow_exception(failure);
}
