/*
 * Turns one photo load into a job whose only output is the message it sends; the pool overload
 * wraps the pool as a runner.
 */
#include "work/preview_job.h"

#include <utility>

namespace tessaron {

void submit_preview_job(const JobRunner& run, std::string path, Sender<DecodeResult> results, DecodeFunction load) {
    run([path = std::move(path), results = std::move(results), load = std::move(load)] {
        results.send(decode_for_display(path, load));
    });
}

void submit_preview_job(ThreadPool& pool, std::string path, Sender<DecodeResult> results, DecodeFunction load) {
    // The runner is called before this returns, so the job never holds the pool reference.
    submit_preview_job([&pool](std::function<void()> job) { pool.submit(std::move(job)); }, std::move(path),
                       std::move(results), std::move(load));
}

}  // namespace tessaron
