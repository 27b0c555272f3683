// The key map: this frame's key presses become actions, at most one per key, in a fixed order.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/photo_app.h"

namespace tessaron {

namespace {

enum class Action { Navigate, ToggleView, Leave, SetStars, ToggleLabel, ToggleReject, ToggleTag, Rename, Compare, Crop };

// The meaning of `arg` depends on `kind`: a signed step in photos for Navigate, the digit 0 to 5
// for SetStars and ToggleLabel. The other kinds ignore it.
struct KeyAction {
    Action kind;
    int arg = 0;
};

// C++ keeps the sign of the dividend in `%`, hence the second pass: index 0, step -1, len 5 gives
// -1, then 4. `len` must not be 0, so callers test for an empty list first.
size_t wrap(size_t index, long step, size_t len) {
    const long l = static_cast<long>(len);
    return static_cast<size_t>(((static_cast<long>(index) + step) % l + l) % l);
}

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

    // Up and Down move by this many photos: a thumb_size of 176 gives 1400 / 200 = 7. The floor of
    // 1 keeps the keys moving when thumbnails are very large.
    const long k = std::max(1L, static_cast<long>(std::floor(1400.0f / (thumb_size + 24.0f))));
    // The list is filled before anything runs, so the view tests below see the view as it was at
    // the start of the frame. Push order is run order: a step is taken before a mark pressed in
    // the same frame.
    std::vector<KeyAction> actions;
    if (pressed(keys::RIGHT)) actions.push_back({Action::Navigate, 1});
    if (pressed(keys::LEFT)) actions.push_back({Action::Navigate, -1});
    if (view == ViewMode::Grid && pressed(keys::DOWN)) actions.push_back({Action::Navigate, static_cast<int>(k)});
    if (view == ViewMode::Grid && pressed(keys::UP)) actions.push_back({Action::Navigate, -static_cast<int>(k)});
    // One action for all three keys, since two toggles in one frame would cancel out.
    if (pressed(keys::ENTER) || pressed(keys::KEYPAD_ENTER) || pressed(keys::SPACE)) actions.push_back({Action::ToggleView});
    if (view != ViewMode::Grid && pressed(keys::ESCAPE)) actions.push_back({Action::Leave});
    if (pressed(keys::C)) actions.push_back({Action::Compare});
    if (view == ViewMode::Loupe && pressed(keys::R)) actions.push_back({Action::Crop});
    // Relies on the codes of the digits 0 to 5 being consecutive.
    for (int d = 0; d <= 5; ++d)
        if (pressed(keys::DIGIT_0 + d))
            actions.push_back({pressed_shift(keys::DIGIT_0 + d) ? Action::ToggleLabel : Action::SetStars, d});
    if (pressed(keys::X)) actions.push_back({Action::ToggleReject});
    if (pressed(keys::T)) actions.push_back({Action::ToggleTag});
    if (pressed(keys::F2)) actions.push_back({Action::Rename});

    for (const KeyAction& a : actions) {
        switch (a.kind) {
            case Action::Navigate:
                if (view == ViewMode::Compare) {
                    if (compare_list.empty()) break;
                    compare_index = wrap(compare_index, a.arg, compare_list.size());
                    const size_t shown = std::max<size_t>(1, std::min(compare_columns, compare_list.size()));
                    // Scrolls just enough to keep the current photo in the shown range: with 3
                    // shown from 0, moving to index 3 sets the first to 1.
                    if (compare_index < compare_first) compare_first = compare_index;
                    else if (compare_index >= compare_first + shown) compare_first = compare_index - shown + 1;
                } else if (open_burst) {
                    if (open_burst->empty()) break;
                    // The position is clamped in case it lies past the burst's end; the empty test
                    // above keeps `size() - 1` from underflowing.
                    burst_pos = wrap(std::min(burst_pos, open_burst->size() - 1), a.arg, open_burst->size());
                    const std::string& p = (*open_burst)[burst_pos];
                    auto it = std::find(visible.begin(), visible.end(), p);
                    // The selection follows the burst photo only if it is in `visible`; otherwise
                    // it stays put while burst_pos moves on.
                    if (it != visible.end()) selection = static_cast<size_t>(it - visible.begin());
                } else {
                    if (visible.empty()) break;
                    selection = wrap(selection.value_or(0), a.arg, visible.size());
                }
                break;
            case Action::ToggleView:
                // Crop mode comes first: the key commits the crop and leaves the view alone.
                if (crop_mode) commit_crop();
                else if (view == ViewMode::Grid) view = ViewMode::Loupe;
                else if (view == ViewMode::Loupe) {
                    view = ViewMode::Grid;
                    // While a burst is open, Navigate walks it instead of `visible`, so it must be
                    // closed on the way back to the grid.
                    open_burst.reset();
                    burst_pos = 0;
                } else {
                    leave_compare();
                }
                break;
            case Action::Leave:
                // Unlike ToggleView, this ends crop mode without calling commit_crop.
                if (crop_mode) crop_mode = false;
                else if (view == ViewMode::Loupe) {
                    view = ViewMode::Grid;
                    open_burst.reset();
                    burst_pos = 0;
                } else if (view == ViewMode::Compare) {
                    leave_compare();
                }
                break;
            case Action::SetStars: set_stars(static_cast<uint8_t>(a.arg)); break;
            case Action::ToggleLabel: toggle_label(static_cast<uint8_t>(a.arg)); break;
            case Action::ToggleReject: toggle_reject(); break;
            case Action::ToggleTag: toggle_tag(); break;
            case Action::Rename: show_rename = true; break;
            case Action::Compare: toggle_compare(); break;
            case Action::Crop:
                if (crop_mode) commit_crop();
                else enter_crop();
                break;
        }
    }
}

}  // namespace tessaron
