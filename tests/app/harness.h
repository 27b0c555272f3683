#pragma once
// Headless GUI harness: a toolkit context without a window, with the real fonts and a texture
// registry that records names. Tests drive PhotoApp frame by frame with keys and clicks.
#include <imgui.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/photo_app.h"

namespace harness {

using namespace tessaron;

// Textures are only names and sizes here.
class RecordingTextures : public TextureRegistry {
public:
    Texture create(const std::string& name, const RgbaImage& image) override;
    void release(const Texture& texture) override;

    std::map<void*, std::string> live;  // id -> name
    std::vector<std::string> created;
    std::vector<std::string> released;
    size_t next_id = 1;
};

// A clock the test moves by hand.
struct FakeClock {
    Clock::time_point now = Clock::time_point(std::chrono::hours(1000));
    void advance(std::chrono::milliseconds d) { now += d; }
};

// Services for tests: the real decoders and EXIF reader, the fake clock, jobs run on the real
// pool unless `inline_jobs` runs them at once on the calling thread.
AppServices test_services(FakeClock& clock, bool inline_jobs = false);

class Harness {
public:
    explicit Harness(std::function<void(AppServices&)> adjust = {}, bool inline_jobs = false);
    ~Harness();

    PhotoApp& app() { return *app_; }
    RecordingTextures& textures() { return *textures_; }
    FakeClock clock;

    // Runs one frame with these key presses; returns the frame's repaint request.
    Repaint frame(std::vector<KeyPress> keys = {});
    Repaint press(int key, bool shift = false) { return frame({KeyPress{key, shift}}); }
    // Moves the pointer there, presses and releases the left button (three frames).
    void click(ImVec2 pos, bool right = false);
    void double_click(ImVec2 pos);
    void move_mouse(ImVec2 pos);
    void type(const std::string& utf8);
    // Runs frames (with real time passing) until `done` or the timeout; returns `done()`.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Texts drawn during the last frame.
    const std::vector<std::string>& texts() const;
    bool drew(const std::string& text) const;

private:
    ImGuiContext* ctx_ = nullptr;
    RecordingTextures* textures_ = nullptr;
    std::unique_ptr<PhotoApp> app_;
};

}  // namespace harness
