// LocalAi: the local AI's step of the frame and the operations the panels call. Results become
// decisions of the open folder, made like every other one (PhotoApp::set_record,
// set_adjustments), so the sidecar writer is the only thing that writes them.
#include "app/local_ai/local_ai.h"

#include <algorithm>
#include <system_error>

#include "ai/analysis.h"
#include "app/ui/texts.h"
#include "app/photo_app.h"
#include "platform/platform.h"

namespace tessaron {

namespace {

// Where a download page for Ollama lives; the site picks the installer for the visitor's system.
constexpr const char* OLLAMA_DOWNLOAD_URL = "https://ollama.com/download";

// The longest a frame waits while a request or a pull runs, when no message wakes it first.
constexpr std::chrono::milliseconds AI_PENDING_REPAINT{1000};

// The console as the AI step writes it. A job of a folder left since ends as "dossier fermé":
// its result is dropped (LocalAi::apply_result), so the entry must not read as a success.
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

LocalAi::LocalAi(PhotoApp& app)
    : app_(app), watch_server_(app.services().watch_ai_server), state_(make_state(ai::OllamaEndpoint{})) {}

LocalAi::~LocalAi() = default;

std::unique_ptr<ai::AiState> LocalAi::make_state(ai::OllamaEndpoint endpoint) const {
    const AppServices& services = app_.services();
    ai::ServerWatch::Launcher launcher;
    // A launcher that starts nothing: the status stays "checking".
    if (!watch_server_) launcher = [](const ai::OllamaEndpoint&, bool, uint64_t, Sender<ai::ProbeReport>) {};
    auto state = std::make_unique<ai::AiState>(std::move(endpoint), services.now(), services.wake, std::move(launcher));
    // The best pick decodes the burst's files with the application's own decoders (the loupe
    // preview, else the grid thumbnail), on the worker thread: copies, so they outlive nothing.
    if (services.load_preview && services.load_thumbnail) {
        state->best_pick_loader = [preview = services.load_preview,
                                   thumbnail = services.load_thumbnail](const std::string& path) {
            auto image = preview(path);
            return image ? std::move(image) : thumbnail(path);
        };
    }
    return state;
}

void LocalAi::set_endpoint(ai::OllamaEndpoint endpoint) {
    // An endpoint named on purpose is always watched.
    watch_server_ = true;
    state_ = make_state(std::move(endpoint));
}

bool LocalAi::in_open_folder(const std::string& path) const {
    // The folder's photos are kept sorted by path.
    const auto& photos = app_.folder().photos;
    return std::binary_search(photos.begin(), photos.end(), path);
}

void LocalAi::analyse_photo(const std::string& path, ai::AnalysisKind kind) {
    const RgbaImage* held = nullptr;
    const auto& pixels = app_.images().caches().preview_pixels;
    if (auto it = pixels.find(path); it != pixels.end())
        held = it->second.full ? it->second.full.get() : it->second.small.get();
    const ai::Submission sent = ai::submit_analysis(*state_, path, kind, held);
    if (sent == ai::Submission::NeedsPreview) {
        // Sent by the frame step once the preview is here.
        awaiting_preview_.emplace_back(path, kind);
        state_->console_open = true;
        app_.images().request_preview(path);
    }
}

void LocalAi::best_pick_of(const std::string& path) {
    ai::submit_best_pick(*state_, app_.bursts().groups.burst_of(path));
}

void LocalAi::refresh_server() { ai::refresh_server(*state_, app_.services().now()); }

void LocalAi::pull_selected_model() { ai::click_pull(*state_); }

void LocalAi::open_ollama_download() {
    if (url_opener_) {
        url_opener_(OLLAMA_DOWNLOAD_URL);
        return;
    }
    // The opener starts a process: never on the GUI thread.
    app_.services().run_in_pool([] { (void)platform::open_with_default_app(OLLAMA_DOWNLOAD_URL); });
}

ai::AiApplied LocalAi::apply_result(const ai::AiResult& result) {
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
    const CatalogEdits& edits = app_.edits();
    MetaMap metas;
    AdjustMap adjusts;
    for (const auto& p : photos) {
        if (auto m = edits.metas.find(p); m != edits.metas.end()) metas.emplace(p, m->second);
        if (auto a = edits.adjustments.find(p); a != edits.adjustments.end()) adjusts.emplace(p, a->second);
    }
    ai::AiCatalog catalog{photos, metas, adjusts};
    ai::AiApplied applied = ai::apply_ai_result(result, catalog);
    // One result is one step, records and develop values together.
    const PhotoApp::OneStep step(app_, txt::STEP_AI);
    for (const auto& p : photos) {
        const auto changed = metas.find(p);
        if (changed == metas.end()) continue;
        const auto old = edits.metas.find(p);
        if (old == edits.metas.end() || !(old->second == changed->second)) app_.set_record(p, changed->second);
    }
    for (const auto& p : applied.develop_changed) {
        if (auto a = adjusts.find(p); a != adjusts.end()) app_.set_adjustments(p, a->second);
    }
    return applied;
}

void LocalAi::send_awaiting_analyses() {
    if (awaiting_preview_.empty()) return;
    const ImageCaches& caches = app_.images().caches();
    std::vector<std::pair<std::string, ai::AnalysisKind>> still;
    for (auto& [path, kind] : std::exchange(awaiting_preview_, {})) {
        const auto it = caches.preview_pixels.find(path);
        const bool held = it != caches.preview_pixels.end() && (it->second.full || it->second.small);
        const bool failed = caches.preview_failures.count(path) && !caches.preview_pending.count(path);
        if (held)
            analyse_photo(path, kind);
        else if (!failed && in_open_folder(path))
            still.emplace_back(path, kind);
    }
    awaiting_preview_ = std::move(still);
}

SidecarChanges LocalAi::drain(bool writer_ready) {
    send_awaiting_analyses();
    ConsoleLog console(console_log_, [this](const std::string& p) { return in_open_folder(p); });
    const ai::AiFrame frame = ai::ai_frame_step(
        *state_, [this](const ai::AiResult& r) { return apply_result(r); }, console, app_.services().now());
    for (const auto& d : frame.applied.descriptions) descriptions_.push_back(d);
    wake_for_next_probe();

    // Descriptions go to the XMP sidecars through the writer, once it holds this folder.
    SidecarChanges c;
    if (descriptions_.empty() || !writer_ready) return c;
    const FolderState& folder = app_.folder();
    if (folder.path && !folder.in_memory)
        for (auto& d : descriptions_)
            if (in_open_folder(d.first)) c.xmp_descriptions.push_back(std::move(d));
    descriptions_.clear();
    return c;
}

void LocalAi::follow_renames(const std::unordered_map<std::string, std::string>& renamed) {
    for (auto& d : descriptions_)
        if (auto it = renamed.find(d.first); it != renamed.end()) d.first = it->second;
}

void LocalAi::repaint(Repaint& r) const {
    // Worker and pull messages wake the loop themselves (every answer, every streamed update, every
    // change of a pull's progress): a pending request, which may wait minutes for the model, needs
    // no frames of its own. One frame a second at most bounds what a lost wake-up could cost.
    const bool busy = pending_jobs() > 0 || state_->pull.pull_model_name;
    if (!busy || r.kind == Repaint::Kind::Now) return;
    const auto d = std::max(AI_PENDING_REPAINT, std::chrono::milliseconds(1));
    if (r.kind == Repaint::Kind::Idle || d < r.within) {
        r.kind = Repaint::Kind::Within;
        r.within = d;
    }
}

void LocalAi::wake_for_next_probe() {
    // An idle window draws no frame, and the probe runs in a frame: once a probe has ended, a
    // timer wakes the loop when the next one is due, so that a server that stops or starts shows
    // within the interval without any input. The timer is this object's and stops with it.
    if (state_->server.last_probe() == last_probe_seen_) return;
    last_probe_seen_ = state_->server.last_probe();
    const AppServices& services = app_.services();
    if (!services.wake) return;
    const auto due = last_probe_seen_ + ai::PROBE_INTERVAL + std::chrono::milliseconds(20) - services.now();
    try {
        if (!probe_timer_) probe_timer_ = std::make_unique<WakeTimer>(services.wake);
        probe_timer_->wake_after(due);
    } catch (const std::system_error&) {
        // Without a thread the next probe waits for the next input.
    }
}

void LocalAi::stop() {
    // The running request ends within a second on its own; nobody waits for it.
    state_->worker.reset();
    awaiting_preview_.clear();
}

}  // namespace tessaron
