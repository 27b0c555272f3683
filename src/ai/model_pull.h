#pragma once
// The model pull as the panel sees it: at most one pull at a time, started by "⬇ Pull" on its own
// thread, its progress texts drained by the frame loop. A pull ends on "Terminé ✓", on a text
// beginning "Fin:" or on an error text beginning "[ERREUR]"; then "⬇ Pull" works again. A pull
// that did not end on "Terminé ✓" keeps its last text on show (in red) until the next pull.
#include <functional>
#include <optional>
#include <string>

#include "ai/ollama_endpoint.h"
#include "common/channel.h"

namespace tessaron::ai {

inline constexpr const char* PULL_STARTING = "Démarrage…";

struct PullState {
    std::optional<std::string> pull_model_name;  // the model being pulled; absent when idle
    std::string pull_status;                     // the last progress text
    std::optional<Receiver<std::string>> pull_progress;
    // The last pull ended on something other than "Terminé ✓": its model and final text stay on
    // show, as an error, until the next pull starts.
    std::optional<std::string> failed_pull_name;
};

// "⬇ Pull": starts pulling `selected_model` on a thread of its own unless the selection is empty
// or a pull is running. True when a pull was started.
bool start_pull(PullState& pull, const std::string& selected_model, const ClientSettings& settings,
                const std::function<void()>& wake = {});

struct PullDrain {
    bool models_changed = false;  // the pull ended: the model list is to be fetched again
    bool running = false;         // a pull is still running: the frame loop keeps drawing
};

// Takes every waiting progress text without blocking; each replaces pull_status.
PullDrain drain_pull_progress(PullState& pull);

}  // namespace tessaron::ai
