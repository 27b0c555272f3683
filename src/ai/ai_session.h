#pragma once
// The local AI as the application holds it: server status and models, the pull, the worker, the
// resolution and the console switch, with the operations the panel and the photo menu call and
// the frame step. The application only draws from these fields and calls these functions; the
// console log itself (its entries and their drawing) is the application's, reached through
// ConsoleSink.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_types.h"
#include "ai/apply_result.h"
#include "ai/best_pick.h"
#include "ai/model_pull.h"
#include "ai/server_watch.h"
#include "ai/worker.h"
#include "common/image.h"

namespace tessaron::ai {

inline constexpr uint32_t DEFAULT_AI_RESOLUTION = 768;

struct AiState {
    // `launcher` runs the server probes (default: a thread each); see ServerWatch.
    AiState(OllamaEndpoint endpoint, AiClock::time_point now, std::function<void()> wake = {},
            ServerWatch::Launcher launcher = {});

    ServerWatch server;                // AiStatus, last_probe, models_loaded
    std::vector<ModelInfo> models;     // installed models, server order
    std::string selected_model;        // empty: none
    PullState pull;
    std::unique_ptr<AiWorker> worker;  // started by the first probe that finds the server
    uint32_t ai_resolution = DEFAULT_AI_RESOLUTION;
    bool console_open = false;
    std::function<void()> wake;
    PhotoLoader best_pick_loader = load_for_best_pick;
};

// The application's console log.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    // One worker message, in arrival order (console_receive).
    virtual void receive(const ConsoleMessage& message) = 0;
    // A result arrived: the newest still-pending entry of `file` stops pending, marked as an
    // error when the result is one. `path` is the result's photo (see ConsoleMessage::path).
    virtual void close_pending(std::string_view file, bool is_error, const std::string& path) = 0;
};

// Starts the worker against the state's server (a no-op when it exists).
void start_worker(AiState& ai);

enum class Submission {
    Sent,
    Dropped,       // no worker or no selected model
    NeedsPreview,  // no pixels held: the caller requests the preview, the user tries again
};

// Queues an analysis of the photo at `path`. `held` is its decoded image (the full preview, else
// the reduced one), null when none is held; it is encoded here, on the calling thread.
Submission submit_analysis(AiState& ai, const std::string& path, AnalysisKind kind, const RgbaImage* held);

// Queues a best pick of a burst (its paths in burst order; null when the photo is in no burst).
bool submit_best_pick(AiState& ai, const std::vector<std::string>* burst_paths);

// "↺": probe and list again from the next frame.
void refresh_server(AiState& ai, AiClock::time_point now);

// "⬇ Pull" on the selected model.
bool click_pull(AiState& ai);

struct AiFrame {
    bool wants_frame = false;  // jobs pending, messages arrived or a pull running: draw again
    AiApplied applied;         // merged over the results of this frame
};

// How the caller applies one result to its catalog (apply_ai_result on its records, for one).
using ResultApplier = std::function<AiApplied(const AiResult& result)>;
// The local-AI step of the frame loop: probe schedule (and worker start, model list, default
// model), pull progress, console messages, then each result handed to `apply` before its console
// entry is closed. Never blocks.
AiFrame ai_frame_step(AiState& ai, const ResultApplier& apply, ConsoleSink& console, AiClock::time_point now);

}  // namespace tessaron::ai
