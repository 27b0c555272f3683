#include "develop/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace tessaron {

namespace {

// Shared with the helpers, which may outlive the call (a helper that starts late finds nothing
// left to do), hence held by shared pointers rather than living on the caller's stack.
struct Ranges {
    size_t count = 0;
    size_t grain = 1;
    size_t parts = 0;
    const std::function<void(size_t, size_t)>* work = nullptr;  // valid while parts remain
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;
    std::exception_ptr failure;  // the first part that threw, handed to the caller

    // Runs parts until none is left to take. A part that throws still counts as done, or the
    // caller would wait for it for ever.
    void take_parts() {
        for (;;) {
            const size_t part = next.fetch_add(1);
            if (part >= parts) return;
            const size_t begin = part * grain;
            std::exception_ptr thrown;
            try {
                (*work)(begin, std::min(count, begin + grain));
            } catch (...) {
                thrown = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (thrown && !failure) failure = thrown;
            if (++done == parts) finished.notify_all();
        }
    }
};

}  // namespace

void parallel_ranges(size_t count, size_t grain, const Parallelism& parallelism,
                     const std::function<void(size_t begin, size_t end)>& work) {
    if (count == 0) return;
    grain = std::max<size_t>(grain, 1);
    const size_t parts = (count + grain - 1) / grain;
    if (!parallelism.spawn || parallelism.helpers == 0 || parts == 1) {
        work(0, count);
        return;
    }
    auto ranges = std::make_shared<Ranges>();
    ranges->count = count;
    ranges->grain = grain;
    ranges->parts = parts;
    ranges->work = &work;
    const size_t helpers = std::min(parallelism.helpers, parts - 1);
    for (size_t i = 0; i < helpers; ++i) parallelism.spawn([ranges] { ranges->take_parts(); });
    ranges->take_parts();
    // Every part has been taken; wait only for the ones still running on helpers.
    std::unique_lock lock(ranges->mutex);
    ranges->finished.wait(lock, [&] { return ranges->done == ranges->parts; });
    if (ranges->failure) std::rethrow_exception(ranges->failure);
}

}  // namespace tessaron
