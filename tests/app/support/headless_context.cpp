/*
 * Replaces the window and its renderer for headless runs. The texture registry keeps names and
 * byte totals instead of pixels, and the context's constructor sets up all that the toolkit needs
 * before its first frame.
 */
#include "headless_context.h"

#include <algorithm>
#include <cstdint>

#include "app/ui/fonts.h"
#include "app/photo_app.h"

namespace tessaron {

Texture RecordingTextures::create(const std::string& name, const RgbaImage& image) {
    Texture t;
    // The counter only grows, so a released id is not handed out again.
    t.id = reinterpret_cast<void*>(next_id++);
    t.width = image.width;
    t.height = image.height;
    t.name = name;
    live[t.id] = name;
    created.push_back(name);
    // Four bytes a pixel: 200 x 100 adds 80,000. Widening first keeps the product out of 32-bit
    // arithmetic.
    live_bytes += static_cast<size_t>(t.width) * t.height * 4;
    peak_bytes = std::max(peak_bytes, live_bytes);
    return t;
}

void RecordingTextures::release(const Texture& texture) {
    // Releasing an id that is no longer live leaves the total alone, which keeps the unsigned
    // count from wrapping; the name is recorded either way.
    if (live.erase(texture.id)) live_bytes -= static_cast<size_t>(texture.width) * texture.height * 4;
    released.push_back(texture.name);
}

namespace ui {

HeadlessContext::HeadlessContext(ImVec2 display) : fonts_(ok_status()) {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without these the toolkit would load and save window layouts on disk, and one run could
    // affect the next.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display;
    // Toolkit time moves by this fixed step whatever the real speed: 60 frames make one second.
    io.DeltaTime = 1.0f / 60.0f;
    // As the window's renderer does: a draw list may pass 65,536 vertices (the loupe's clipping
    // overlay at fit can).
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    fonts_ = load_fonts(io.Fonts);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // This call builds the atlas, which the toolkit requires before a new frame; the pixels
    // themselves go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    // The native key indices are GLFW codes, as in the window.
    io.KeyMap[ImGuiKey_Tab] = keys::TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = keys::LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = keys::RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = keys::UP;
    io.KeyMap[ImGuiKey_DownArrow] = keys::DOWN;
    io.KeyMap[ImGuiKey_Backspace] = keys::BACKSPACE;
    io.KeyMap[ImGuiKey_Enter] = keys::ENTER;
    io.KeyMap[ImGuiKey_Escape] = keys::ESCAPE;
    io.KeyMap[ImGuiKey_Space] = keys::SPACE;
    io.KeyMap[ImGuiKey_PageUp] = keys::PAGE_UP;
    io.KeyMap[ImGuiKey_PageDown] = keys::PAGE_DOWN;
    io.KeyMap[ImGuiKey_Home] = keys::HOME;
    io.KeyMap[ImGuiKey_End] = keys::END;
    io.KeyMap[ImGuiKey_Insert] = keys::INSERT;
    io.KeyMap[ImGuiKey_Delete] = keys::DELETE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = keys::KEYPAD_ENTER;
    // Text fields use these letters for select all, copy, paste, cut, redo and undo.
    io.KeyMap[ImGuiKey_A] = keys::A;
    io.KeyMap[ImGuiKey_C] = keys::C;
    io.KeyMap[ImGuiKey_V] = keys::V;
    io.KeyMap[ImGuiKey_X] = keys::X;
    io.KeyMap[ImGuiKey_Y] = keys::Y;
    io.KeyMap[ImGuiKey_Z] = keys::Z;
}

HeadlessContext::~HeadlessContext() { ImGui::DestroyContext(ctx_); }

}  // namespace ui
}  // namespace tessaron
