#pragma once
// The loupe's preview decodes: one short job per requested photo, run off the GUI thread.
#include <functional>
#include <string>

#include "common/channel.h"
#include "work/decode_result.h"
#include "work/thread_pool.h"

namespace tessaron {

// Runs a job somewhere else: the process-wide pool in the program, the calling thread in tests.
using JobRunner = std::function<void(std::function<void()>)>;

// Queues with `run` a job that loads `path` with `load` (the app passes load_preview), converts it
// with decode_for_display and sends the result through `results`, ignoring a refused send.
void submit_preview_job(const JobRunner& run, std::string path, Sender<DecodeResult> results, DecodeFunction load);

// The same on a thread pool.
void submit_preview_job(ThreadPool& pool, std::string path, Sender<DecodeResult> results, DecodeFunction load);

}  // namespace tessaron
