#pragma once
// The AI worker: one thread that runs the jobs one at a time in submission order with one HTTP
// client, and answers through two channels (console lines, results) that the frame loop drains.
// `pending_jobs` counts the jobs submitted and not yet answered; it is the only thing the frame
// loop and the worker share besides the channels.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "ai/ai_types.h"
#include "ai/best_pick.h"
#include "ai/ollama_endpoint.h"
#include "common/channel.h"

namespace tessaron::ai {

class AiWorker {
public:
    struct Options {
        ClientSettings chat;          // its `cancel` is replaced by the worker's own
        std::function<void()> wake;   // called after each message, so an idle frame loop redraws
        PhotoLoader loader = load_for_best_pick;
    };

    // Starts the thread. When its HTTP client cannot be built, the thread ends at once and the
    // jobs submitted later are never answered (pending_jobs keeps counting them).
    static std::unique_ptr<AiWorker> start(Options options);

    // Ends the running request within about a second and drops the queued jobs, without waiting
    // for the thread: closing the window never waits on the model.
    ~AiWorker();
    AiWorker(const AiWorker&) = delete;
    AiWorker& operator=(const AiWorker&) = delete;

    // Counts the job in pending_jobs, then queues it.
    void submit(AiJob job);
    uint32_t pending_jobs() const;

    Receiver<ConsoleMessage>& console() { return console_rx_; }
    Receiver<AiResult>& results() { return results_rx_; }

    // Stops as the destructor does, then waits up to `limit` for the thread to end (tests).
    bool stop_and_wait(std::chrono::milliseconds limit);

    struct Shared;

private:
    AiWorker() = default;
    std::shared_ptr<Shared> shared_;
    Receiver<ConsoleMessage> console_rx_;
    Receiver<AiResult> results_rx_;
};

}  // namespace tessaron::ai
