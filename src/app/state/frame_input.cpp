#include "app/state/frame_input.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

namespace tessaron {

namespace {

bool is_modifier(int key) { return key >= keys::LEFT_SHIFT && key <= keys::RIGHT_SUPER; }

// Whether a focused text field does something with this press. Letters only matter as shortcuts
// (Ctrl+A, Ctrl+C...): typed, they arrive as characters. The space bar too arrives as a character.
bool text_field_acts_on(const ImGuiIO& io, const KeyEvent& e) {
    for (int i = 0; i < ImGuiKey_COUNT; ++i) {
        if (io.KeyMap[i] != e.key) continue;
        switch (i) {
            case ImGuiKey_Space: return false;
            case ImGuiKey_A:
            case ImGuiKey_C:
            case ImGuiKey_V:
            case ImGuiKey_X:
            case ImGuiKey_Y:
            case ImGuiKey_Z: return e.mods.ctrl || e.mods.super;
            default: return true;
        }
    }
    return false;
}

void set_modifiers(ImGuiIO& io, const Modifiers& m) {
    io.KeyShift = m.shift;
    io.KeyCtrl = m.ctrl;
    io.KeyAlt = m.alt;
    io.KeySuper = m.super;
}

}  // namespace

void KeyQueue::window_unfocused() {
    held_ = {};
    held_keys_.clear();
}

void KeyQueue::note_held(const KeyEvent& e) {
    if (is_modifier(e.key)) return;
    const auto it = std::find(held_keys_.begin(), held_keys_.end(), e.key);
    if (e.kind == KeyEvent::Kind::Release) {
        if (it != held_keys_.end()) held_keys_.erase(it);
    } else if (e.kind == KeyEvent::Kind::Press && it == held_keys_.end()) {
        held_keys_.push_back(e.key);
    }
}

bool KeyQueue::text_field_active() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    return g && g->ActiveId != 0 && g->ActiveId == g->InputTextState.ID;
}

std::vector<KeyPress> KeyQueue::begin_frame(ImGuiIO& io) {
    for (int key : pressed_) io.KeysDown[key] = false;
    pressed_.clear();
    if (text_field_active()) {
        take_for_text_field(io);
        return {};
    }
    return take_for_key_map(io);
}

void KeyQueue::press_for_one_frame(ImGuiIO& io, int key) {
    if (key < 0 || key >= static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) return;
    // Marked as up before this frame, so that NewFrame sees a fresh press even when the same key
    // was pressed in the frame before.
    io.KeysDown[key] = true;
    io.KeysDownDuration[key] = -1.0f;
    pressed_.push_back(key);
}

void KeyQueue::note_modifier(const KeyEvent& e) {
    const bool down = e.kind == KeyEvent::Kind::Press;
    // Any other key says which modifiers are down: a modifier released while another window had
    // the keyboard does not stay down here.
    if (!is_modifier(e.key)) {
        held_ = e.mods;
        return;
    }
    switch (e.key) {
        case keys::LEFT_SHIFT:
        case keys::RIGHT_SHIFT: held_.shift = down; break;
        case keys::LEFT_CONTROL:
        case keys::RIGHT_CONTROL: held_.ctrl = down; break;
        case keys::LEFT_ALT:
        case keys::RIGHT_ALT: held_.alt = down; break;
        case keys::LEFT_SUPER:
        case keys::RIGHT_SUPER: held_.super = down; break;
        default: break;
    }
}

void KeyQueue::take_for_text_field(ImGuiIO& io) {
    bool has_chars = false, has_key = false;
    // The modifiers as they were when the frame's characters were typed, or with its key.
    Modifiers frame_mods = held_;
    while (!events_.empty()) {
        const KeyEvent& e = events_.front();
        // The field takes a frame's characters before its keys, and its key may move the focus
        // (Enter, Tab, Escape): whatever was typed after the key waits for the next frame.
        if (has_key && e.kind != KeyEvent::Kind::Release) break;
        if (e.kind == KeyEvent::Kind::Char) {
            io.AddInputCharacter(e.codepoint);
            frame_mods = held_;
            has_chars = true;
        } else if (e.kind == KeyEvent::Kind::Release || is_modifier(e.key) || !text_field_acts_on(io, e)) {
            // Any other press does nothing in a text field, and no key culls while one has focus.
            if (e.kind == KeyEvent::Kind::Release) note_held(e);
            note_modifier(e);
        } else {
            // The field drops characters while Ctrl is down: a shortcut gets a frame of its own.
            if (has_chars && e.mods.ctrl) break;
            note_modifier(e);
            press_for_one_frame(io, e.key);
            frame_mods = e.mods;
            has_key = true;
        }
        events_.pop_front();
    }
    set_modifiers(io, has_chars || has_key ? frame_mods : held_);
}

std::vector<KeyPress> KeyQueue::take_for_key_map(ImGuiIO& io) {
    std::vector<KeyPress> presses;
    while (!events_.empty()) {
        const KeyEvent e = events_.front();
        events_.pop_front();
        if (e.kind == KeyEvent::Kind::Char) {
            io.AddInputCharacter(e.codepoint);
            // "?" is a key of the key map wherever the layout puts it (Shift+/ here, Shift+, there).
            if (e.codepoint == '?') presses.push_back(KeyPress{keys::QUESTION_MARK, held_.shift, held_.ctrl});
        } else if (e.kind == KeyEvent::Kind::Release || is_modifier(e.key)) {
            note_held(e);
            note_modifier(e);
        } else {
            note_held(e);
            note_modifier(e);
            presses.push_back(KeyPress{e.key, e.mods.shift, e.mods.ctrl});
            press_for_one_frame(io, e.key);
        }
    }
    set_modifiers(io, held_);
    return presses;
}

void MouseQueue::begin_frame(ImGuiIO& io) {
    bool touched[BUTTONS] = {}, released[BUTTONS] = {};
    for (int& c : clicks_now_) c = 0;
    while (!events_.empty()) {
        const MouseEvent e = events_.front();
        if (e.button < 0 || e.button >= BUTTONS) {
            events_.pop_front();
            continue;
        }
        const int b = e.button;
        if (e.kind == MouseEvent::Kind::Press) {
            // The toolkit sees a press as the button going down between two frames: it must have
            // been up for a frame, and a second press waits for the next frame. Later events wait
            // with it, so that they keep their order.
            if (clicks_now_[b] || released[b]) break;
            const std::optional<MouseEvent>& before = last_press_[b];
            const float dx = e.x - (before ? before->x : 0.0f), dy = e.y - (before ? before->y : 0.0f);
            const bool follows = before && e.time - before->time < static_cast<double>(io.MouseDoubleClickTime) &&
                                 dx * dx + dy * dy < io.MouseDoubleClickMaxDist * io.MouseDoubleClickMaxDist;
            clicks_now_[b] = follows ? last_count_[b] + 1 : 1;
            last_press_[b] = e;
            last_count_[b] = clicks_now_[b];
            down_[b] = true;
            io.MousePos = ImVec2(e.x, e.y);
        } else {
            // The press holds for one frame before its release.
            if (clicks_now_[b]) break;
            down_[b] = false;
            released[b] = true;
        }
        touched[b] = true;
        events_.pop_front();
    }
    for (int b = 0; b < BUTTONS; ++b)
        if (touched[b]) io.MouseDown[b] = down_[b];
}

void MouseQueue::after_new_frame(ImGuiIO& io) const {
    for (int b = 0; b < BUTTONS; ++b) {
        if (!clicks_now_[b]) continue;
        const auto count = static_cast<ImU16>(clicks_now_[b]);
        io.MouseClickedCount[b] = count;
        io.MouseClickedLastCount[b] = count;
        io.MouseDoubleClicked[b] = count == 2;
    }
}

}  // namespace tessaron
