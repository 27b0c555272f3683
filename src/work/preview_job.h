#pragma once
// The loupe's preview decodes: one short job per requested photo on a thread pool.
#include <string>

#include "work/channel.h"
#include "work/decode_result.h"
#include "work/thread_pool.h"

namespace tessaron {

// Queues on `pool` a job that loads `path` with `load` (the app passes load_preview), converts it
// with decode_for_display and sends the result through `results`, ignoring a refused send.
void submit_preview_job(ThreadPool& pool, std::string path, Sender<DecodeResult> results,
                        DecodeFunction load);

}  // namespace tessaron
