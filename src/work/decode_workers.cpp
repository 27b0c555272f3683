#include "work/decode_workers.h"

#include <thread>
#include <utility>

#include "platform/thread_priority.h"
#include "work/job_failure.h"

namespace tessaron {

namespace {

void worker_loop(const std::shared_ptr<DecodeQueue>& queue, const Sender<DecodeResult>& results,
                 const DecodeFunction& decode) {
    lower_this_thread_priority(Background::shown);
    while (std::optional<std::string> path = queue->next_request()) {
        try {
            // A refused send means the receiving folder is gone; the result is simply dropped.
            results.send(decode_for_display(*path, decode));
        } catch (...) {
            // Only an allocation failure can get here; the worker must outlive it all the same.
            report_escaped_exception("decode worker", *path);
        }
    }
}

}  // namespace

void spawn_decode_workers(std::shared_ptr<DecodeQueue> queue, Sender<DecodeResult> results,
                          DecodeFunction decode, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::thread([queue, results, decode] { worker_loop(queue, results, decode); }).detach();
    }
}

}  // namespace tessaron
