/*
 * Connects the frame loop to the background AI work. The submit functions check that a worker and
 * a model exist, then queue a job and open the console. Once per frame, ai_frame_step advances the
 * server probe, starts the worker when the server answers, takes in pull progress, and drains the
 * worker's console and result channels. All of it works on the one AiState passed in, and results
 * reach the catalog only through the caller's apply function.
 */
#include "ai/ai_session.h"

#include <utility>

#include "ai/analysis.h"
#include "ai/encode_for_ai.h"
#include "ai/http_client.h"
#include "ai/vision_models.h"

namespace tessaron::ai {

// The server gets wake_fn before the initializer of wake moves it away. This relies on server
// being declared before wake in AiState, since members are initialised in declaration order.
AiState::AiState(OllamaEndpoint endpoint, AiClock::time_point now, std::function<void()> wake_fn,
                 ServerWatch::Launcher launcher)
    : server(std::move(endpoint), now, wake_fn, std::move(launcher)), wake(std::move(wake_fn)) {
    // Before the first probe thread can start.
    prepare_http();
}

void start_worker(AiState& ai) {
    if (ai.worker) return;
    ai.worker = AiWorker::start({ai.server.endpoint().chat(), ai.wake, ai.best_pick_loader});
}

Submission submit_analysis(AiState& ai, const std::string& path, AnalysisKind kind, const RgbaImage* held) {
    if (!ai.worker || ai.selected_model.empty()) return Submission::Dropped;
    if (!held) return Submission::NeedsPreview;
    ai.worker->submit(AnalyzeJob{path, encode_for_ai(*held, ai.ai_resolution), kind, ai.selected_model});
    ai.console_open = true;
    return Submission::Sent;
}

bool submit_best_pick(AiState& ai, const std::vector<std::string>* burst_paths) {
    if (!burst_paths || !ai.worker || ai.selected_model.empty()) return false;
    ai.worker->submit(BestPickJob{*burst_paths, ai.selected_model, ai.ai_resolution});
    ai.console_open = true;
    return true;
}

void refresh_server(AiState& ai, AiClock::time_point now) { ai.server.refresh(now); }

bool click_pull(AiState& ai) { return start_pull(ai.pull, ai.selected_model, ai.server.endpoint().pull(), ai.wake); }

namespace {

// Appends without removing duplicates: two results for one photo in the same frame leave two
// entries, in arrival order.
void merge(AiApplied& into, AiApplied from) {
    for (auto& p : from.develop_changed) into.develop_changed.push_back(std::move(p));
    for (auto& d : from.descriptions) into.descriptions.push_back(std::move(d));
}

}  // namespace

AiFrame ai_frame_step(AiState& ai, const ResultApplier& apply, ConsoleSink& console, AiClock::time_point now) {
    AiFrame frame;
    const ServerWatch::Step probe = ai.server.step(now);
    // Reached again on later successful probes; start_worker returns at once when the worker
    // exists.
    if (probe.probed && ai.server.status() == AiStatus::Active) start_worker(ai);
    if (probe.models) {
        ai.models = *probe.models;
        choose_default_model(ai.selected_model, ai.models);
    }

    const PullDrain pull = drain_pull_progress(ai.pull);
    // The probe step of this frame has already run, so a list changed by a pull can be fetched
    // again from the next frame at the earliest.
    if (pull.models_changed) ai.server.forget_models();
    frame.wants_frame = pull.running;

    if (!ai.worker) return frame;
    bool messages = false;
    // Messages are drained before results, so an entry opened by a message received here is
    // already in the console when close_pending looks for it.
    for (auto r = ai.worker->console().try_recv(); r.status == RecvStatus::Value; r = ai.worker->console().try_recv()) {
        console.receive(*r.value);
        messages = true;
    }
    if (messages || ai.worker->pending_jobs() > 0) frame.wants_frame = true;
    for (auto r = ai.worker->results().try_recv(); r.status == RecvStatus::Value; r = ai.worker->results().try_recv()) {
        const AiResult& result = *r.value;
        merge(frame.applied, apply(result));
        console.close_pending(console_file_name(result.path), std::holds_alternative<payload::Error>(result.payload),
                              result.path);
    }
    return frame;
}

}  // namespace tessaron::ai
