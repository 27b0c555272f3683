#pragma once
// A GUI toolkit context without a window: the real fonts, a fixed display size and GLFW key
// codes, for the headless tests and the benchmarks that run whole frames of the interface.
#include <imgui.h>

#include <map>
#include <string>
#include <vector>

#include "app/ui/textures.h"
#include "common/result.h"

namespace tessaron {

// Textures are only names and sizes here; the ids are distinct but point at nothing.
class RecordingTextures : public TextureRegistry {
public:
    Texture create(const std::string& name, const RgbaImage& image) override;
    void release(const Texture& texture) override;

    std::map<void*, std::string> live;  // id -> name
    std::vector<std::string> created;
    std::vector<std::string> released;
    size_t next_id = 1000;  // clear of the font atlas, which is texture 1
    // Bytes of the live textures (four a pixel), and the most they ever were.
    size_t live_bytes = 0;
    size_t peak_bytes = 0;
};

namespace ui {

// Creates the context and makes it current; destroying it destroys the context.
class HeadlessContext {
public:
    explicit HeadlessContext(ImVec2 display = ImVec2(1400, 900));
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Whether the interface fonts loaded (the toolkit's default font is used otherwise).
    const Status& fonts() const { return fonts_; }
    ImGuiContext* context() const { return ctx_; }

private:
    ImGuiContext* ctx_ = nullptr;
    Status fonts_;
};

}  // namespace ui
}  // namespace tessaron
