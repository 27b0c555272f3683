/*
 * Drives a PhotoApp with queued keys, mouse events and direct pointer changes, one toolkit frame
 * at a time. Input helpers push events or set the toolkit's IO state, then run frames through
 * run_frame, which feeds the app and collects its repaint request. The toolkit context and the
 * text log are shared global state, so the constructor sets them up and the destructor puts them
 * back. Checks on texts and colours read what the latest frame left behind.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <thread>

#include "app/ui/draw.h"
#include "common/utf8.h"
#include "photo_app_test_access.h"

namespace harness {

AppServices test_services(FakeClock& clock, bool inline_jobs) {
    AppServices s = AppServices::real();
    // The clock is captured by reference, so it must outlive the services and the app that
    // receives them.
    s.now = [&clock] { return clock.now; };
    s.start_folder_picker = picker_answering([] { return std::optional<std::string>(); });
    s.recent_folders_file.reset();  // tests that want the list give it a file of their own
    s.display_settings_file.reset();  // likewise the display settings
    s.session_file.reset();           // and the session
    s.watch_ai_server = false;      // the local-AI tests point it at their fake server
    if (inline_jobs) s.run_in_pool = [](std::function<void()> job) { job(); };
    return s;
}

std::function<FolderPickPoll()> picker_answering(std::function<std::optional<std::string>()> pick) {
    return [pick = std::move(pick)]() -> FolderPickPoll {
        // An empty pick still fills the outer optional: the poll reads as answered without a
        // folder, not as still waiting.
        return [pick]() -> std::optional<std::optional<std::string>> { return pick(); };
    };
}

Harness::Harness(std::function<void(AppServices&)> adjust, bool inline_jobs) {
    context_ = std::make_unique<ui::HeadlessContext>();
    EXPECT_TRUE(context_->fonts().ok()) << (context_->fonts().ok() ? "" : context_->fonts().error());

    AppServices services = test_services(clock, inline_jobs);
    // Runs after the test defaults, so a test can replace any of them.
    if (adjust) adjust(services);
    auto textures = std::make_unique<RecordingTextures>();
    // The raw pointer is taken before ownership moves into the app; it is valid while the app
    // keeps the registry.
    textures_ = textures.get();
    app_ = std::make_unique<PhotoApp>(std::move(textures), std::move(services));
    ui::text_log().enabled = true;
}

Harness::~Harness() {
    // The context is reset in this body, before members are destroyed, so the app has to go
    // explicitly first or it would outlive its context.
    app_.reset();
    ui::text_log().enabled = false;
    ui::text_log().texts.clear();
    context_.reset();
}

std::vector<std::string> Harness::set_photos(const std::vector<std::string>& names, const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& n : names) paths.push_back(folder + "/" + n);
    // Callers index the returned paths in this order, not in the order they listed the names.
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return path_less(a, b); });
    PhotoAppTestAccess::show_photos(*app_, paths);
    return paths;
}

RgbaImage picture(uint32_t width, uint32_t height) {
    RgbaImage img;
    img.width = width;
    img.height = height;
    img.pixels.assign(static_cast<size_t>(width) * height * 4, 200);
    return img;
}

void Harness::deliver_thumbnails(std::vector<DecodeResult> results) {
    // The first delivery attaches a channel without a decode queue; later ones reuse its sender.
    if (!thumbs_.valid()) {
        auto [tx, rx] = make_channel<DecodeResult>();
        thumbs_ = std::move(tx);
        PhotoAppTestAccess::attach_decode_queue(*app_, nullptr, std::move(rx));
    }
    for (auto& r : results) thumbs_.send(std::move(r));
    frame();
}

void Harness::edit_record(const std::string& path, const std::function<void(ImageMeta&)>& edit) {
    auto it = app_->edits().metas.find(path);
    // The edit works on a copy, so the stored record changes through set_record alone.
    ImageMeta record = it == app_->edits().metas.end() ? ImageMeta{} : it->second;
    edit(record);
    app_->set_record(path, std::move(record));
}

Repaint Harness::frame(std::vector<KeyPress> keys) {
    std::vector<KeyEvent> events;
    for (const KeyPress& k : keys) {
        Modifiers m;
        m.shift = k.shift;
        m.ctrl = k.ctrl;
        if (k.ctrl) events.push_back(KeyEvent::press(keys::LEFT_CONTROL));
        // The modifiers sent with an event are those around it: Shift's own press carries Ctrl but
        // not yet Shift. Ctrl+Shift+Z gives six events: Ctrl, Shift and Z down, then Z, Shift and
        // Ctrl up.
        if (k.shift) events.push_back(KeyEvent::press(keys::LEFT_SHIFT, Modifiers{false, k.ctrl}));
        events.push_back(KeyEvent::press(k.key, m));
        events.push_back(KeyEvent::release(k.key, m));
        if (k.shift) events.push_back(KeyEvent::release(keys::LEFT_SHIFT, m));
        if (k.ctrl) events.push_back(KeyEvent::release(keys::LEFT_CONTROL, Modifiers{false, true}));
    }
    for (const KeyEvent& e : events) keys_.push(e);
    Repaint r = run_frame();
    while (!keys_.empty() || !mouse_.empty()) r = run_frame();
    return r;
}

size_t Harness::send(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& e : events) keys_.push(e);
    size_t frames = 0;
    // An empty list still runs one frame and returns 1.
    do {
        run_frame();
        ++frames;
    } while (!keys_.empty());
    return frames;
}

Repaint Harness::run_frame() {
    ImGuiIO& io = ImGui::GetIO();
    FrameInput input;
    input.keys = keys_.begin_frame(io);
    input.held = keys_.held_keys();
    mouse_.begin_frame(io);
    // Cleared before the update, so the log holds one frame's texts and not a mixture.
    ui::text_log().texts.clear();
    ImGui::NewFrame();
    mouse_.after_new_frame(io);
    const Repaint r = app_->update(input);
    ImGui::Render();
    return r;
}

size_t Harness::send_mouse(const std::vector<MouseEvent>& events) {
    for (const MouseEvent& e : events) mouse_.push(e);
    size_t frames = 0;
    do {
        run_frame();
        ++frames;
    } while (!mouse_.empty());
    return frames;
}

void Harness::move_mouse(ImVec2 pos) {
    ImGui::GetIO().MousePos = pos;
    frame();
}

void Harness::click(ImVec2 pos, bool right) {
    ImGuiIO& io = ImGui::GetIO();
    const int button = right ? 1 : 0;
    // The pointer gets a frame of its own so that the toolkit knows what it hovers before the
    // press. Press and release need separate frames too, because the toolkit detects them by
    // comparing button states between frames.
    io.MousePos = pos;
    frame();
    io.MouseDown[button] = true;
    frame();
    io.MouseDown[button] = false;
    frame();
}

void Harness::double_click(ImVec2 pos, int held_frames) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pos;
    frame();
    // The presses are two frames apart, about 33 ms at the context's 1/60 s step, well inside the
    // toolkit's default double-click time. With held_frames at 3 the whole gesture takes 8 frames.
    for (int i = 0; i < 2; ++i) {
        io.MouseDown[0] = true;
        frame();
        if (i == 1)
            for (int k = 0; k < held_frames; ++k) frame();
        io.MouseDown[0] = false;
        frame();
    }
}

void Harness::type(const std::string& utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    frame();
}

void Harness::wheel(ImVec2 pos, float amount) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pos;
    frame();
    io.MouseWheel = amount;
    frame();
    io.MouseWheel = 0;
    frame();
}

size_t Harness::vertices_of_colour(const char* window, ImU32 colour) const {
    const ImGuiWindow* w = ImGui::FindWindowByName(window);
    if (!w || !w->DrawList) return 0;
    size_t n = 0;
    // The packed colour must match exactly, alpha included, so the transparent outer vertices of
    // antialiased edges don't count.
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == colour;
    return n;
}

bool Harness::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // The timeout follows real time, since the fake clock stands still unless the condition
    // advances it. A condition that already holds runs no frame.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

const std::vector<std::string>& Harness::texts() const { return ui::text_log().texts; }

bool Harness::drew(const std::string& text) const { return ui::text_log().contains(text); }

}  // namespace harness
