/*
 * Runs queued jobs on a fixed set of threads. Submitting appends to a deque under the mutex and
 * wakes one thread; the threads take jobs from the front, so they start in submission order. The
 * destructor raises the stop flag, and the threads leave once the deque is empty.
 */
#include "work/thread_pool.h"

#include <algorithm>
#include <utility>

#include "platform/thread_priority.h"
#include "work/job_failure.h"

namespace tessaron {

ThreadPool::ThreadPool(size_t threads) {
    threads = std::max<size_t>(threads, 1);
    threads_.reserve(threads);
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

ThreadPool::~ThreadPool() {
    {
        // Set under the mutex, so that a thread between testing its condition and falling asleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

ThreadPool& ThreadPool::global() {
    // Deliberately leaked: see the header.
    static ThreadPool* const pool = new ThreadPool(default_size());
    return *pool;
}

size_t ThreadPool::default_size() { return std::max(1u, std::thread::hardware_concurrency()); }

void ThreadPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThreadPool::run() {
    // Its jobs (previews, sidecar lists) are the window's background work.
    lower_this_thread_priority(Background::shown);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping only once the queue is empty: every submitted job runs.
            if (jobs_.empty()) return;
            // Taken under the lock but run after its release: jobs run side by side, and a job may
            // itself call submit.
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            if (job) job();
        } catch (...) {
            report_escaped_exception("thread pool job");
        }
    }
}

}  // namespace tessaron
