// PhotoApp: the local AI as the window drives it. The AI library probes, pulls and analyses off
// the GUI thread; here its results become decisions of the open folder, made like every other
// one (set_record, set_adjustments), so the sidecar writer is the only thing that writes them.
#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>

#include "ai/analysis.h"
#include "app/photo_app.h"
#include "platform/platform.h"

namespace tessaron {

namespace {

// Where a download page for Ollama lives; the site picks the installer for the visitor's system.
constexpr const char* OLLAMA_DOWNLOAD_URL = "https://ollama.com/download";

// The longest a frame waits while a request or a pull runs, when no message wakes it first.
constexpr std::chrono::milliseconds AI_PENDING_REPAINT{1000};

// The console as the AI step writes it. A job of a folder left since ends as "dossier fermé":
// its result is dropped (apply_ai_result_here), so the entry must not read as a success.
class ConsoleLog final : public ai::ConsoleSink {
public:
    using InOpenFolder = std::function<bool(const std::string&)>;
    ConsoleLog(std::vector<ConsoleEntry>& log, InOpenFolder in_open_folder)
        : log_(log), in_open_folder_(std::move(in_open_folder)) {}
    void receive(const ai::ConsoleMessage& message) override {
        console_receive(log_, message, !message.pending && left(message.path));
    }
    void close_pending(std::string_view file, bool is_error, const std::string& path) override {
        console_close_pending(log_, file, is_error, left(path));
    }

private:
    bool left(const std::string& path) const { return !path.empty() && !in_open_folder_(path); }
    std::vector<ConsoleEntry>& log_;
    InOpenFolder in_open_folder_;
};

}  // namespace

std::unique_ptr<ai::AiState> PhotoApp::make_ai_state(ai::OllamaEndpoint endpoint) const {
    ai::ServerWatch::Launcher launcher;
    // A launcher that starts nothing: the status stays "checking".
    if (!services_.watch_ai_server) launcher = [](const ai::OllamaEndpoint&, bool, uint64_t, Sender<ai::ProbeReport>) {};
    auto state = std::make_unique<ai::AiState>(std::move(endpoint), services_.now(), services_.wake, std::move(launcher));
    // The best pick decodes the burst's files with the application's own decoders (the loupe
    // preview, else the grid thumbnail), on the worker thread: copies, so they outlive nothing.
    if (services_.load_preview && services_.load_thumbnail) {
        state->best_pick_loader = [preview = services_.load_preview,
                                   thumbnail = services_.load_thumbnail](const std::string& path) {
            auto image = preview(path);
            return image ? std::move(image) : thumbnail(path);
        };
    }
    return state;
}

void PhotoApp::set_ai_endpoint(ai::OllamaEndpoint endpoint) {
    // An endpoint named on purpose is always watched.
    services_.watch_ai_server = true;
    ai_ = make_ai_state(std::move(endpoint));
}

bool PhotoApp::in_open_folder(const std::string& path) const {
    // The folder's photos are kept sorted by path.
    return std::binary_search(folder_.photos.begin(), folder_.photos.end(), path);
}

void PhotoApp::analyse_photo(const std::string& path, ai::AnalysisKind kind) {
    const RgbaImage* held = nullptr;
    if (auto it = caches_.preview_pixels.find(path); it != caches_.preview_pixels.end())
        held = it->second.full ? it->second.full.get() : it->second.small.get();
    const ai::Submission sent = ai::submit_analysis(*ai_, path, kind, held);
    if (sent == ai::Submission::NeedsPreview) {
        // Sent by the frame step once the preview is here.
        ai_awaiting_preview_.emplace_back(path, kind);
        ai_->console_open = true;
        request_preview(path);
    }
}

void PhotoApp::best_pick_of(const std::string& path) { ai::submit_best_pick(*ai_, bursts_.groups.burst_of(path)); }

void PhotoApp::compare_from_menu(const std::string& path) {
    if (!nav_.visible.empty()) {
        const auto it = std::find(nav_.visible.begin(), nav_.visible.end(), path);
        if (it != nav_.visible.end())
            select(static_cast<size_t>(it - nav_.visible.begin()));
        else
            nav_.selection.reset();
    }
    toggle_compare();
}

void PhotoApp::refresh_ai_server() { ai::refresh_server(*ai_, services_.now()); }

void PhotoApp::pull_selected_model() { ai::click_pull(*ai_); }

void PhotoApp::open_ollama_download() {
    if (url_opener_) {
        url_opener_(OLLAMA_DOWNLOAD_URL);
        return;
    }
    // The opener starts a process: never on the GUI thread.
    services_.run_in_pool([] { (void)platform::open_with_default_app(OLLAMA_DOWNLOAD_URL); });
}

ai::AiApplied PhotoApp::apply_ai_result_here(const ai::AiResult& result) {
    // The photos the result may touch, those of the open folder only: a result of a folder left
    // since changes nothing, whatever names the new folder holds.
    std::vector<std::string> photos;
    const auto consider = [&](const std::string& p) {
        if (in_open_folder(p) && std::find(photos.begin(), photos.end(), p) == photos.end()) photos.push_back(p);
    };
    consider(result.path);
    if (const auto* pick = std::get_if<ai::payload::BestPick>(&result.payload)) {
        for (const auto& p : pick->burst) consider(p);
        consider(pick->best);
    }
    if (photos.empty()) return {};
    // The result is applied to copies of these records, then each change is made as a decision.
    MetaMap metas;
    AdjustMap adjusts;
    for (const auto& p : photos) {
        if (auto m = edits_.metas.find(p); m != edits_.metas.end()) metas.emplace(p, m->second);
        if (auto a = edits_.adjustments.find(p); a != edits_.adjustments.end()) adjusts.emplace(p, a->second);
    }
    ai::AiCatalog catalog{photos, metas, adjusts, nullptr};
    ai::AiApplied applied = ai::apply_ai_result(result, catalog);
    for (const auto& p : photos) {
        const auto changed = metas.find(p);
        if (changed == metas.end()) continue;
        const auto old = edits_.metas.find(p);
        if (old == edits_.metas.end() || !(old->second == changed->second)) set_record(p, changed->second);
    }
    for (const auto& p : applied.develop_changed) {
        if (auto a = adjusts.find(p); a != adjusts.end()) set_adjustments(p, a->second);
    }
    return applied;
}

void PhotoApp::ai_frame_step() {
    // Analyses that waited for their photo's pixels.
    if (!ai_awaiting_preview_.empty()) {
        std::vector<std::pair<std::string, ai::AnalysisKind>> still;
        for (auto& [path, kind] : ai_awaiting_preview_) {
            const auto it = caches_.preview_pixels.find(path);
            const bool held = it != caches_.preview_pixels.end() && (it->second.full || it->second.small);
            const bool failed = caches_.preview_failures.count(path) && !caches_.preview_pending.count(path);
            if (held)
                analyse_photo(path, kind);
            else if (!failed && in_open_folder(path))
                still.emplace_back(path, kind);
        }
        ai_awaiting_preview_ = std::move(still);
    }

    ConsoleLog console(console_log, [this](const std::string& p) { return in_open_folder(p); });
    const ai::AiFrame frame = ai::ai_frame_step(
        *ai_, [this](const ai::AiResult& r) { return apply_ai_result_here(r); }, console, services_.now());
    for (const auto& d : frame.applied.descriptions) ai_descriptions_.push_back(d);
    wake_for_next_probe();

    // Descriptions go to the XMP sidecars through the writer, once it holds this folder.
    if (!ai_descriptions_.empty() && !folder_.sidecars_loading && !transfers_->status().renaming) {
        SidecarChanges c;
        if (folder_.path && !folder_.in_memory)
            for (auto& d : ai_descriptions_)
                if (in_open_folder(d.first)) c.xmp_descriptions.push_back(std::move(d));
        ai_descriptions_.clear();
        if (!c.empty()) saver_->submit(std::move(c));
    }
}

void PhotoApp::ai_repaint(Repaint& r) const {
    const auto want_within = [&r](std::chrono::milliseconds d) {
        if (r.kind == Repaint::Kind::Now) return;
        d = std::max(d, std::chrono::milliseconds(1));
        if (r.kind == Repaint::Kind::Idle || d < r.within) {
            r.kind = Repaint::Kind::Within;
            r.within = d;
        }
    };
    // Worker and pull messages wake the loop themselves (every answer, every streamed update, every
    // change of a pull's progress): a pending request, which may wait minutes for the model, needs
    // no frames of its own. One frame a second at most bounds what a lost wake-up could cost.
    const bool busy = (ai_->worker && ai_->worker->pending_jobs() > 0) || ai_->pull.pull_model_name;
    if (busy) want_within(AI_PENDING_REPAINT);
}

void PhotoApp::wake_for_next_probe() {
    // An idle window draws no frame, and the probe runs in a frame: once a probe has ended, a
    // timer wakes the loop when the next one is due, so that a server that stops or starts shows
    // within the interval without any input. The timer is PhotoApp's and stops with it.
    if (ai_->server.last_probe() == ai_last_probe_seen_) return;
    ai_last_probe_seen_ = ai_->server.last_probe();
    if (!services_.wake) return;
    const auto due = ai_->server.last_probe() + ai::PROBE_INTERVAL + std::chrono::milliseconds(20) - services_.now();
    try {
        if (!probe_timer_) probe_timer_ = std::make_unique<WakeTimer>(services_.wake);
        probe_timer_->wake_after(due);
    } catch (const std::system_error&) {
        // Without a thread the next probe waits for the next input.
    }
}

void PhotoApp::stop_ai() {
    // The running request ends within a second on its own; nobody waits for it.
    ai_->worker.reset();
    ai_awaiting_preview_.clear();
}

}  // namespace tessaron
