#pragma once
// Headless GUI harness: a toolkit context without a window (app/headless_context.h), with the
// real fonts and a texture registry that records names. Tests drive PhotoApp frame by frame with
// keys and clicks.
#include <imgui.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "headless_context.h"
#include "app/photo_app.h"

namespace harness {

using namespace tessaron;

// A clock the test moves by hand.
struct FakeClock {
    Clock::time_point now = Clock::time_point(std::chrono::hours(1000));
    void advance(std::chrono::milliseconds d) { now += d; }
};

// Services for tests: the real decoders and EXIF reader, the fake clock, a folder picker that is
// cancelled at once, no recent folders list, jobs run on the real pool unless `inline_jobs` runs them at once on the
// calling thread.
AppServices test_services(FakeClock& clock, bool inline_jobs = false);

// A folder picker that answers with `pick()` when first polled.
std::function<FolderPickPoll()> picker_answering(std::function<std::optional<std::string>()> pick);

class Harness {
public:
    explicit Harness(std::function<void(AppServices&)> adjust = {}, bool inline_jobs = false);
    ~Harness();

    PhotoApp& app() { return *app_; }
    // An in-memory folder: these file names under `folder`, in path order, without files on
    // disk, decode workers or EXIF reader, and no open folder to save into; the visible list is
    // refreshed. Returns the paths.
    std::vector<std::string> set_photos(const std::vector<std::string>& names, const std::string& folder = "/photos");
    RecordingTextures& textures() { return *textures_; }
    // Delivers decode results through the application's thumbnail channel, as the workers would,
    // and runs a frame (which takes at most 32 of them).
    void deliver_thumbnails(std::vector<DecodeResult> results);
    // Changes one photo's record (created when it has none) through PhotoApp::set_record.
    void edit_record(const std::string& path, const std::function<void(ImageMeta&)>& edit);
    FakeClock clock;

    // These key presses arrive together between two frames, as the window would report them
    // (each press followed by its release, inside the presses and releases of its modifiers); runs frames until the key queue has handed all of them
    // out, one frame when nothing waits. Returns the last frame's repaint request.
    Repaint frame(std::vector<KeyPress> keys = {});
    // The same with any keyboard events (characters, modifiers, releases). Returns how many
    // frames it took.
    size_t send(const std::vector<KeyEvent>& events);
    Repaint press(int key, bool shift = false) { return frame({KeyPress{key, shift}}); }
    // Moves the pointer there, presses and releases the left button (three frames).
    void click(ImVec2 pos, bool right = false);
    // Two clicks there; the second press stays down for `held_frames` more frames before its
    // release (0: released at the next frame, as a click).
    void double_click(ImVec2 pos, int held_frames = 0);
    void move_mouse(ImVec2 pos);
    // Mouse button events arriving together between two frames, each with its own time, as the
    // window reports them; runs frames until the mouse queue has handed all of them out. Returns
    // how many frames it took.
    size_t send_mouse(const std::vector<MouseEvent>& events);
    void type(const std::string& utf8);
    // Turns the mouse wheel over `pos` (negative scrolls down) for one frame.
    void wheel(ImVec2 pos, float amount);
    // Runs frames (with real time passing) until `done` or the timeout; returns `done()`.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Texts drawn during the last frame.
    const std::vector<std::string>& texts() const;
    bool drew(const std::string& text) const;
    // Vertices of exactly this colour in the last frame's drawing of the named window: shapes
    // that no text records (stars, label dots) are counted this way.
    size_t vertices_of_colour(const char* window, ImU32 colour) const;

private:
    std::unique_ptr<ui::HeadlessContext> context_;
    RecordingTextures* textures_ = nullptr;
    std::unique_ptr<PhotoApp> app_;
    Sender<DecodeResult> thumbs_;
    KeyQueue keys_;
    MouseQueue mouse_;
    Repaint run_frame();
};

// A plain opaque picture of this size.
RgbaImage picture(uint32_t width, uint32_t height);

}  // namespace harness
