#pragma once
// Whether the Ollama server answers, and its installed models, kept up to date from the frame
// loop without ever blocking it: the probe (and, when the list is due, the model listing) runs on
// a short-lived thread of its own and reports back by channel. The schedule is that of a blocking
// probe: a frame probes when more than PROBE_INTERVAL has passed since the last probe ended, the
// status changes only when a probe ends, and the model list is fetched by a probe that found the
// server active while the list was not loaded. Time is a parameter, so the rules are tested with
// a fake clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ai/ollama_client.h"
#include "ai/ollama_endpoint.h"
#include "common/channel.h"

namespace tessaron::ai {

using AiClock = std::chrono::steady_clock;

// A probe runs when strictly more than this has passed since the last one (10.000 s does not).
inline constexpr std::chrono::milliseconds PROBE_INTERVAL{10'000};
// At creation and after a refresh, the last probe is set this far in the past: the next frame probes.
inline constexpr std::chrono::seconds PROBE_BACKDATE{60};

struct ProbeReport {
    uint64_t generation = 0;
    bool active = false;
    bool listed = false;  // the models were fetched (asked for, and the server was active)
    std::vector<ModelInfo> models;
};

class ServerWatch {
public:
    // Runs one probe (and the listing when `list_models`) and sends its report. The default
    // starts a detached thread: a request never outlives its time limit, and the program's exit
    // never waits for one.
    using Launcher = std::function<void(const OllamaEndpoint& endpoint, bool list_models, uint64_t generation,
                                        Sender<ProbeReport> reports)>;

    ServerWatch(OllamaEndpoint endpoint, AiClock::time_point now, std::function<void()> wake = {},
                Launcher launcher = {});

    // What one frame's step found.
    struct Step {
        bool probed = false;  // a probe ended in this frame (status and last_probe were just set)
        std::optional<std::vector<ModelInfo>> models;  // the new installed list, when it was fetched
    };
    // The frame step: takes the report of a finished probe, then starts a probe when one is due.
    Step step(AiClock::time_point now);

    // The refresh control: status back to Checking, list to be fetched again, probe next frame. A
    // probe still running is forgotten (its report is ignored).
    void refresh(AiClock::time_point now);

    // A finished pull: the next probe lists the models again.
    void forget_models() { models_loaded_ = false; }

    AiStatus status() const { return status_; }
    AiClock::time_point last_probe() const { return last_probe_; }
    bool models_loaded() const { return models_loaded_; }
    bool probing() const { return in_flight_; }
    const OllamaEndpoint& endpoint() const { return endpoint_; }

private:
    OllamaEndpoint endpoint_;
    std::function<void()> wake_;
    Launcher launcher_;
    AiStatus status_ = AiStatus::Checking;
    AiClock::time_point last_probe_;
    bool models_loaded_ = false;
    bool in_flight_ = false;
    uint64_t generation_ = 0;
    Sender<ProbeReport> report_tx_;
    Receiver<ProbeReport> report_rx_;
};

}  // namespace tessaron::ai
