// PhotoApp's key map: this frame's key presses become actions, at most one per key, in a fixed
// order (navigation, views, then decisions with digits in ascending order).
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/photo_app.h"

namespace tessaron {

namespace {

enum class Action { Navigate, ToggleView, Leave, SetStars, ToggleLabel, ToggleReject, ToggleTag, Rename, Compare, Crop };

struct KeyAction {
    Action kind;
    int arg = 0;
};

}  // namespace

void PhotoApp::handle_keys(const FrameInput& input) {
    if (ImGui::GetIO().WantTextInput) return;  // typing in a text field never culls
    auto pressed = [&](int key) {
        return std::any_of(input.keys.begin(), input.keys.end(), [&](const KeyPress& k) { return k.key == key; });
    };
    auto pressed_shift = [&](int key) {
        // The modifier as it was when the key went down; the first press of the key decides.
        for (const auto& k : input.keys)
            if (k.key == key) return k.shift;
        return false;
    };

    const ViewMode mode = nav_.mode;
    // A row of the grid, as many cards as fit across the reference window width.
    const long k = std::max(1L, static_cast<long>(std::floor(1400.0f / (view.thumb_size + 24.0f))));
    std::vector<KeyAction> actions;
    if (pressed(keys::RIGHT)) actions.push_back({Action::Navigate, 1});
    if (pressed(keys::LEFT)) actions.push_back({Action::Navigate, -1});
    if (mode == ViewMode::Grid && pressed(keys::DOWN)) actions.push_back({Action::Navigate, static_cast<int>(k)});
    if (mode == ViewMode::Grid && pressed(keys::UP)) actions.push_back({Action::Navigate, -static_cast<int>(k)});
    if (pressed(keys::ENTER) || pressed(keys::KEYPAD_ENTER) || pressed(keys::SPACE)) actions.push_back({Action::ToggleView});
    if (mode != ViewMode::Grid && pressed(keys::ESCAPE)) actions.push_back({Action::Leave});
    if (pressed(keys::C)) actions.push_back({Action::Compare});
    if (mode == ViewMode::Loupe && pressed(keys::R)) actions.push_back({Action::Crop});
    for (int d = 0; d <= 5; ++d)
        if (pressed(keys::DIGIT_0 + d))
            actions.push_back({pressed_shift(keys::DIGIT_0 + d) ? Action::ToggleLabel : Action::SetStars, d});
    if (pressed(keys::X)) actions.push_back({Action::ToggleReject});
    if (pressed(keys::T)) actions.push_back({Action::ToggleTag});
    if (pressed(keys::F2)) actions.push_back({Action::Rename});

    for (const KeyAction& a : actions) {
        switch (a.kind) {
            case Action::Navigate: step(a.arg); break;
            case Action::ToggleView:
                if (nav_.crop_mode) commit_crop();
                else if (nav_.mode == ViewMode::Grid) open_loupe();
                else if (nav_.mode == ViewMode::Loupe) leave_loupe();
                else leave_compare();
                break;
            case Action::Leave:
                if (nav_.crop_mode) cancel_crop();
                else if (nav_.mode == ViewMode::Loupe) leave_loupe();
                else if (nav_.mode == ViewMode::Compare) leave_compare();
                break;
            case Action::SetStars: set_stars(static_cast<uint8_t>(a.arg)); break;
            case Action::ToggleLabel: toggle_label(static_cast<uint8_t>(a.arg)); break;
            case Action::ToggleReject: toggle_reject(); break;
            case Action::ToggleTag: toggle_tag(); break;
            case Action::Rename: dialogs.show_rename = true; break;
            case Action::Compare: toggle_compare(); break;
            case Action::Crop:
                if (nav_.crop_mode) commit_crop();
                else enter_crop();
                break;
        }
    }
}

}  // namespace tessaron
