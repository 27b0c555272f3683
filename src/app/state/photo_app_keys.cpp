// PhotoApp's key map: each key press of the frame, in the order the keys went down, becomes its
// action at once, so that "3" then "→" rates the photo the 3 was typed on and then moves.
#include <algorithm>

#include "app/develop/settings_clipboard.h"
#include "app/photo_app.h"
#include "app/ui/layout.h"

namespace tessaron {

namespace {

// The keypad's digits act like the digit row's.
int digit_of(int key) {
    if (key >= keys::DIGIT_0 && key <= keys::DIGIT_0 + 9) return key - keys::DIGIT_0;
    if (key >= keys::KEYPAD_0 && key <= keys::KEYPAD_9) return key - keys::KEYPAD_0;
    return -1;
}

}  // namespace

void PhotoApp::handle_keys(const FrameInput& input) {
    // Typing in a text field never culls. The test is the key queue's own, made on the same
    // state, so that a press it handed over for the key map is never dropped here (the toolkit's
    // WantTextInput lags a frame behind a field that Enter just left).
    const bool typing = KeyQueue::text_field_active();
    // The before view lasts while its key is held (a tap shorter than a frame shows it for one).
    bool before = !typing && std::find(input.held.begin(), input.held.end(), keys::BACKSLASH) != input.held.end();
    for (const KeyPress& k : input.keys) before = before || (!typing && k.key == keys::BACKSLASH);
    develop_->show_before(before);
    if (typing) return;
    if (input.keys.empty()) return;
    // The grid as this frame draws it: Up and Down move by its columns, PageUp and PageDown by
    // the rows it shows.
    const ui::GridGeometry grid = ui::grid_geometry(ui::panel_layout(*this).central, view.thumb_size);
    for (const KeyPress& k : input.keys) handle_key(k, grid.columns, grid.page_rows);
}

void PhotoApp::handle_key(const KeyPress& k, size_t columns, size_t page_rows) {
    const ViewMode mode = nav_.mode;
    const long row = static_cast<long>(columns);
    const long page = static_cast<long>(columns * page_rows);
    // Ctrl+Shift+C and Ctrl+Shift+V: the develop settings copied from the current photo and pasted
    // onto it; neither compares nor does anything else.
    if (k.ctrl && k.shift && (k.key == keys::C || k.key == keys::V)) {
        if (k.key == keys::C)
            copy_settings(*this);
        else if (const std::optional<std::string> photo = current_photo())
            paste_settings(*this, {*photo});
        return;
    }
    // Ctrl with plus or minus (the digit row's = and -, or the keypad's): the grid's thumbnails
    // grow or shrink; the columns follow on the next frame.
    if (k.ctrl && mode == ViewMode::Grid &&
        (k.key == keys::EQUAL || k.key == keys::KEYPAD_ADD || k.key == keys::MINUS || k.key == keys::KEYPAD_SUBTRACT)) {
        const bool bigger = k.key == keys::EQUAL || k.key == keys::KEYPAD_ADD;
        view.thumb_size = ui::resized_thumb(view.thumb_size, bigger ? 1.0f : -1.0f);
        view.reveal_selection = true;
        return;
    }
    bool acted = true;
    switch (k.key) {
        case keys::RIGHT: step(1); break;
        case keys::LEFT: step(-1); break;
        case keys::DOWN:
            if (mode == ViewMode::Grid) step(row);
            else acted = false;
            break;
        case keys::UP:
            if (mode == ViewMode::Grid) step(-row);
            else acted = false;
            break;
        case keys::PAGE_DOWN:
            if (mode == ViewMode::Grid) step_within(page);
            else acted = false;
            break;
        case keys::PAGE_UP:
            if (mode == ViewMode::Grid) step_within(-page);
            else acted = false;
            break;
        case keys::HOME: step_to_end(/*last=*/false); break;
        case keys::END: step_to_end(/*last=*/true); break;
        case keys::ENTER:
        case keys::KEYPAD_ENTER:
        case keys::SPACE:
            if (loupe.crop.open) commit_crop();
            else if (mode == ViewMode::Grid) open_loupe();
            else if (mode == ViewMode::Loupe) leave_loupe();
            else leave_compare();
            break;
        case keys::ESCAPE:
            if (loupe.crop.open) cancel_crop();
            else if (mode == ViewMode::Loupe) leave_loupe();
            else if (mode == ViewMode::Compare) leave_compare();
            else acted = false;
            break;
        case keys::C: toggle_compare(); break;
        case keys::B: open_current_burst(); break;
        case keys::K:
            if (mode == ViewMode::Grid) {
                acted = false;
                break;
            }
            // A loupe opened without its burst (Enter) keeps within the photo's burst all the same.
            if (mode == ViewMode::Loupe && !nav_.open_burst) open_current_burst();
            keep_current_photo();
            break;
        case keys::P:
            if (mode == ViewMode::Compare) toggle_compare_pin();
            else acted = false;
            break;
        case keys::R:
            if (mode != ViewMode::Loupe) acted = false;
            else if (loupe.crop.open) commit_crop();
            else enter_crop();
            break;
        case keys::Z:
            // Fit <-> 1:1; the loupe resolves it as it draws, with the picture's geometry.
            if (mode == ViewMode::Loupe && !loupe.crop.open) loupe.toggle_real_size = true;
            else acted = false;
            break;
        case keys::X: toggle_reject(); break;
        case keys::T: toggle_tag(); break;
        case keys::F2: transfers_->settings().show_rename = true; break;
        case keys::S: jump_to_sharpest(); break;
        case keys::TAB:
            view.side_panels_hidden = !view.side_panels_hidden;
            break;
        case keys::F:
        case keys::F11:
            view.fullscreen = !view.fullscreen;
            break;
        default: {
            const int d = digit_of(k.key);
            if (d < 0 || d > 5) {
                acted = false;
            } else if (k.shift) {
                toggle_label(static_cast<uint8_t>(d));
            } else {
                set_stars(static_cast<uint8_t>(d));
            }
            break;
        }
    }
    // The photo a key acted on is brought into view, even when the user had scrolled it away.
    if (acted) view.reveal_selection = true;
}

}  // namespace tessaron
