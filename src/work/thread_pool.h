#pragma once
// The process-wide pool for short background jobs (loupe previews, on-demand EXIF reads, develop
// renders). Jobs report back through channels; the pool itself returns nothing to the caller.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaron {

class ThreadPool {
public:
    // `threads` worker threads (at least one).
    explicit ThreadPool(size_t threads);
    // Runs every job submitted so far, then joins the threads.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The pool shared by the whole process: one thread per logical processor. It is never
    // destroyed, so leaving the program never waits for a job (a preview stuck on a slow disk,
    // say): the threads end with the process, like the decode workers, which are not joined
    // either.
    static ThreadPool& global();

    // One thread per logical processor, or one when the count is unknown.
    static size_t default_size();

    // Queues `job` to run on one of the threads. A job that throws is reported as an internal
    // failure (see job_failure.h) and the thread goes on with the next job.
    void submit(std::function<void()> job);

    size_t size() const { return threads_.size(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tessaron
