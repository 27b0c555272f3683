#pragma once
// LocalAi: the local AI as the window holds it. The AI library (src/ai) probes the server, lists
// and pulls models and runs the analyses off the GUI thread; this object owns its state
// (ai::AiState), the "Console IA" log and its open flag, the analyses waiting for their photo's
// pixels and the AI descriptions waiting for the sidecar writer, and runs the local AI's step of
// the frame. Panels read it through the queries below and change it only through the
// operations; results that change a photo go back through PhotoApp's named operations
// (set_record, set_adjustments), so the sidecar writer is the only thing that writes them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ai/ai_session.h"
#include "app/local_ai/console_log.h"
#include "app/state/frame_input.h"
#include "store/sidecar_saver.h"
#include "work/wake_timer.h"

namespace tessaron {

class PhotoApp;

class LocalAi {
public:
    // Reads the application's services (clock, wake-up, decoders, pool) through `app`, which
    // outlives it. The server is the default one unless set_endpoint names another.
    explicit LocalAi(PhotoApp& app);
    ~LocalAi();
    LocalAi(const LocalAi&) = delete;
    LocalAi& operator=(const LocalAi&) = delete;

    // ---- Frame ----
    // The local AI's step: analyses that waited for their photo's pixels are sent, then server
    // probe reports, pull progress, console messages and results (made into decisions of the
    // open folder). Returns the AI descriptions for the XMP sidecars of the open folder once
    // `writer_ready` (the writer holds this folder and no batch rename runs); until then they
    // wait here. The caller hands what it gets to the writer. Never blocks.
    SidecarChanges drain(bool writer_ready);
    // A frame a second at most while a request or a pull runs (their messages wake the loop).
    void repaint(Repaint& r) const;
    // The window is closing: the running request is abandoned (never waited for), the waiting
    // analyses are dropped.
    void stop();
    // A batch rename moved photos (old path → new path): the descriptions still waiting for the
    // writer follow them.
    void follow_renames(const std::unordered_map<std::string, std::string>& renamed);

    // ---- Server and models ("IA LOCALE") ----
    // Points the local AI at another server or time limits (tests, benchmarks, the program's port
    // override): the status starts over, always watched, and the next frame probes.
    void set_endpoint(ai::OllamaEndpoint endpoint);
    ai::AiStatus status() const { return state_->server.status(); }
    // Installed models, in server order.
    const std::vector<ai::ModelInfo>& models() const { return state_->models; }
    // Empty: none.
    const std::string& selected_model() const { return state_->selected_model; }
    void choose_model(const std::string& name) { state_->selected_model = name; }
    // The longest side of the images sent.
    uint32_t resolution() const { return state_->ai_resolution; }
    void set_resolution(uint32_t longest_side) { state_->ai_resolution = longest_side; }
    const ai::PullState& pull() const { return state_->pull; }
    // The worker starts once a probe finds the server; jobs submitted and not yet answered.
    bool worker_started() const { return static_cast<bool>(state_->worker); }
    uint32_t pending_jobs() const { return state_->worker ? state_->worker->pending_jobs() : 0; }
    // "↺": probe and list again from the next frame.
    void refresh_server();
    // "⬇ Pull" on the selected model; one pull at a time.
    void pull_selected_model();
    // "Télécharger Ollama": the download page, through the opener.
    void open_ollama_download();
    // How the download page is opened; the default runs the desktop's opener off the GUI thread.
    void set_url_opener(std::function<void(const std::string&)> opener) { url_opener_ = std::move(opener); }

    // ---- Analyses (the photo menu) ----
    // One analysis of one photo. Without its pixels held yet, its preview is asked for and the
    // analysis is sent once it arrives.
    void analyse_photo(const std::string& path, ai::AnalysisKind kind);
    // Best pick of the burst holding `path`; nothing when it is in no burst.
    void best_pick_of(const std::string& path);

    // ---- "Console IA" ----
    // The window's one open flag: a submitted job opens it, its close button and the panel's
    // switch set it.
    bool console_open() const { return state_->console_open; }
    void set_console_open(bool open) { state_->console_open = open; }
    // The log, oldest first; the window draws it (filling each entry's layout cache).
    const std::vector<ConsoleEntry>& console_log() const { return console_log_; }
    // "Effacer".
    void clear_console() { console_log_.clear(); }

private:
    friend struct LocalAiTestAccess;  // tests and benchmarks fill the console directly

    std::unique_ptr<ai::AiState> make_state(ai::OllamaEndpoint endpoint) const;
    bool in_open_folder(const std::string& path) const;
    // Applies one result to copies of the records of the open folder's photos it names, then
    // makes each change a decision; a result of a folder left since changes nothing.
    ai::AiApplied apply_result(const ai::AiResult& result);
    void send_awaiting_analyses();
    // Wakes an idle loop when the next server probe is due.
    void wake_for_next_probe();

    PhotoApp& app_;
    // Whether the server is probed: the services' choice until an endpoint is named on purpose.
    bool watch_server_;
    ai::AiClock::time_point last_probe_seen_{};
    // Wakes an idle loop when the next server probe is due; stopped with this object.
    std::unique_ptr<WakeTimer> probe_timer_;
    std::unique_ptr<ai::AiState> state_;
    std::function<void(const std::string&)> url_opener_;
    std::vector<ConsoleEntry> console_log_;
    // Analyses asked for before their photo's pixels were held.
    std::vector<std::pair<std::string, ai::AnalysisKind>> awaiting_preview_;
    // AI descriptions for the XMP sidecars, handed to the writer once the folder's sidecars are read.
    std::vector<std::pair<std::string, std::string>> descriptions_;
};

}  // namespace tessaron
