#pragma once
// Splitting a pass over image rows between the calling thread and a few helper jobs, without
// linking any particular thread pool: the caller says how to start a helper (the app passes a
// thread-pool submit). The calling thread works too and never waits for a part nobody has
// started, so it is safe to call from a job already running on the same pool, even when every
// other pool thread is busy.
#include <cstddef>
#include <functional>

namespace tessaron {

// Starts `job` on some other thread, now or later.
using SpawnHelper = std::function<void(std::function<void()> job)>;

struct Parallelism {
    SpawnHelper spawn;     // empty: everything runs on the calling thread
    size_t helpers = 0;    // how many helper jobs to start at most
};

// Calls work(begin, end) for consecutive ranges covering [0, count), each at most `grain` long
// (at least 1), and returns once all of them have run. Ranges are taken in order by whichever
// thread is free; a helper that starts after all ranges are taken returns at once without
// touching `work`. When a part throws, the others still run and the first exception is thrown
// here once all have finished.
void parallel_ranges(size_t count, size_t grain, const Parallelism& parallelism,
                     const std::function<void(size_t begin, size_t end)>& work);

}  // namespace tessaron
