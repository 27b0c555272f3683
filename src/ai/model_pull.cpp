/*
 * Runs a model pull on a detached thread and mirrors its progress into PullState. start_pull opens
 * a channel and hands the sending end to pull_model; drain_pull_progress empties the receiving
 * end. pull_model_name doubles as the busy flag: only draining a final text clears it, so a new
 * pull cannot start until the old one has been drained.
 */
#include "ai/model_pull.h"

#include <thread>
#include <utility>

#include "ai/ollama_client.h"

namespace tessaron::ai {

bool start_pull(PullState& pull, const std::string& selected_model, const ClientSettings& settings,
                const std::function<void()>& wake) {
    if (selected_model.empty() || pull.pull_model_name) return false;
    pull.pull_model_name = selected_model;
    pull.pull_status = PULL_STARTING;
    pull.failed_pull_name.reset();
    auto [tx, rx] = make_channel<std::string>();
    pull.pull_progress = std::move(rx);
    // Captures are copies because the detached thread can outlive the caller's arguments.
    std::thread([settings, selected_model, tx = std::move(tx), wake] { pull_model(settings, selected_model, tx, wake); })
        .detach();
    return true;
}

PullDrain drain_pull_progress(PullState& pull) {
    PullDrain drain;
    if (!pull.pull_progress) return drain;
    for (auto r = pull.pull_progress->try_recv(); r.status == RecvStatus::Value; r = pull.pull_progress->try_recv()) {
        pull.pull_status = std::move(*r.value);
        if (!pull.pull_model_name) continue;
        const std::string& text = pull.pull_status;
        const bool done = text == PULL_DONE;
        const bool ended = text.starts_with(PULL_END_PREFIX);
        const bool failed = text.starts_with(PULL_ERROR_PREFIX);
        if (done || ended || failed) {
            // An ended pull counts as failed here, yet still asks for a fresh model list below.
            if (!done) pull.failed_pull_name = *pull.pull_model_name;
            pull.pull_model_name.reset();
            if (done || ended) drain.models_changed = true;
        }
    }
    drain.running = pull.pull_model_name.has_value();
    return drain;
}

}  // namespace tessaron::ai
