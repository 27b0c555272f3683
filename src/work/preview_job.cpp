#include "work/preview_job.h"

#include <utility>

namespace tessaron {

void submit_preview_job(ThreadPool& pool, std::string path, Sender<DecodeResult> results,
                        DecodeFunction load) {
    pool.submit([path = std::move(path), results = std::move(results), load = std::move(load)] {
        results.send(decode_for_display(path, load));
    });
}

}  // namespace tessaron
