#pragma once
// The thumbnail workers of one open folder.
#include <cstddef>
#include <memory>

#include "common/channel.h"
#include "work/decode_queue.h"
#include "work/decode_result.h"

namespace tessaron {

// Worker threads per open folder.
inline constexpr size_t DECODE_WORKERS = 8;

// Starts `count` detached threads. Each takes photos from `queue` (next_request), decodes them
// with `decode` (the app passes load_thumbnail), converts them with decode_for_display and sends
// the result through its own clone of `results`; a failed send (the folder was closed) drops the
// result. A thread ends once the queue is stopped: it finishes the decode it has started and
// then finds the stop flag. Nobody waits for the threads.
void spawn_decode_workers(std::shared_ptr<DecodeQueue> queue, Sender<DecodeResult> results,
                          DecodeFunction decode, size_t count = DECODE_WORKERS);

}  // namespace tessaron
