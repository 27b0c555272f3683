/*
 * Builds a PhotoApp over recorded textures and a hand-moved clock, then feeds it input without a
 * window. The mouse helpers, type() and run_until() all go through frame(), which clears the text
 * log, opens a toolkit frame, updates the app and renders. Mouse state stays in the toolkit's io
 * between frames, while key state lasts for one, and the text log describes the latest frame.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/draw.h"
#include "app/fonts.h"
#include "common/utf8.h"

namespace harness {

Texture RecordingTextures::create(const std::string& name, const RgbaImage& image) {
    Texture t;
    // Ids count up from 1 and are not reused, so a replacement created under the same name is
    // still a separate entry in live.
    t.id = reinterpret_cast<void*>(next_id++);
    t.width = image.width;
    t.height = image.height;
    t.name = name;
    live[t.id] = name;
    created.push_back(name);
    return t;
}

void RecordingTextures::release(const Texture& texture) {
    live.erase(texture.id);
    released.push_back(texture.name);
}

AppServices test_services(FakeClock& clock, bool inline_jobs) {
    AppServices s = AppServices::real();
    // Captured by reference, so the clock must outlive the services; in Harness it does, being
    // declared before app_.
    s.now = [&clock] { return clock.now; };
    s.pick_folder = [] { return std::optional<std::string>(); };
    if (inline_jobs) s.run_in_pool = [](std::function<void()> job) { job(); };
    return s;
}

Harness::Harness(std::function<void(AppServices&)> adjust, bool inline_jobs) {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1400, 900);
    io.DeltaTime = 1.0f / 60.0f;
    auto fonts = ui::load_fonts(io.Fonts);
    EXPECT_TRUE(fonts.ok()) << (fonts.ok() ? "" : fonts.error());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Fetching the pixels builds the atlas, which NewFrame() needs. Nothing is uploaded, so a
    // dummy non-null texture id is enough.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    // The native key indices are GLFW codes, as in the window.
    io.KeyMap[ImGuiKey_Tab] = 258;
    io.KeyMap[ImGuiKey_LeftArrow] = keys::LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = keys::RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = keys::UP;
    io.KeyMap[ImGuiKey_DownArrow] = keys::DOWN;
    io.KeyMap[ImGuiKey_Backspace] = 259;
    io.KeyMap[ImGuiKey_Enter] = keys::ENTER;
    io.KeyMap[ImGuiKey_Escape] = keys::ESCAPE;
    io.KeyMap[ImGuiKey_Space] = keys::SPACE;

    AppServices services = test_services(clock, inline_jobs);
    // Runs after the test defaults are set, so a test's own replacements win.
    if (adjust) adjust(services);
    auto textures = std::make_unique<RecordingTextures>();
    // Taken before ownership moves to PhotoApp; the pointer is good only while app_ lives.
    textures_ = textures.get();
    app_ = std::make_unique<PhotoApp>(std::move(textures), std::move(services));
    ui::text_log().enabled = true;
}

Harness::~Harness() {
    app_.reset();
    ui::text_log().enabled = false;
    ui::text_log().texts.clear();
    ImGui::DestroyContext(ctx_);
}

Repaint Harness::frame(std::vector<KeyPress> keys) {
    ImGuiIO& io = ImGui::GetIO();
    // Key state for the toolkit (text fields), presses for the key map.
    for (const auto& k : keys)
        if (k.key >= 0 && k.key < 512) io.KeysDown[k.key] = true;
    // Must be computed before keys is moved into the input. One shifted press sets Shift for the
    // whole toolkit frame.
    io.KeyShift = std::any_of(keys.begin(), keys.end(), [](const KeyPress& k) { return k.shift; });
    ui::text_log().texts.clear();
    ImGui::NewFrame();
    FrameInput input;
    input.keys = std::move(keys);
    const Repaint r = app_->update(input);
    ImGui::Render();
    for (bool& down : io.KeysDown) down = false;
    io.KeyShift = false;
    return r;
}

void Harness::move_mouse(ImVec2 pos) {
    ImGui::GetIO().MousePos = pos;
    frame();
}

void Harness::click(ImVec2 pos, bool right) {
    ImGuiIO& io = ImGui::GetIO();
    const int button = right ? 1 : 0;
    io.MousePos = pos;
    frame();
    // The toolkit compares button state between frames, so press and release each need a frame of
    // their own.
    io.MouseDown[button] = true;
    frame();
    io.MouseDown[button] = false;
    frame();
}

void Harness::double_click(ImVec2 pos) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pos;
    frame();
    // The second press comes two frames after the first, about 33 ms at 1/60 s each, well inside
    // the toolkit's default double-click time.
    for (int i = 0; i < 2; ++i) {
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }
}

void Harness::type(const std::string& utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    frame();
}

bool Harness::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The timeout runs on real time and the fake clock stands still here. A condition that already
    // holds returns true without running a frame.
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
