// PhotoApp's key map: each key press of the frame, in the order the keys went down, becomes its
// action at once, so that "3" then "→" rates the photo the 3 was typed on and then moves.
#include <algorithm>
#include <functional>

#include "app/develop/settings_clipboard.h"
#include "app/photo_app.h"
#include "app/state/key_table.h"
#include "app/ui/layout.h"

namespace tessaron {

void PhotoApp::handle_keys(const FrameInput& input) {
    // Typing in a text field never culls. The test is the key queue's own, made on the same
    // state, so that a press it handed over for the key map is never dropped here (the toolkit's
    // WantTextInput lags a frame behind a field that Enter just left).
    const bool typing = KeyQueue::text_field_active();
    // The before view lasts while its key is held (a tap shorter than a frame shows it for one).
    const int before_key = key_of(KeyAction::before);
    bool before = !typing && std::find(input.held.begin(), input.held.end(), before_key) != input.held.end();
    for (const KeyPress& k : input.keys) before = before || (!typing && k.key == before_key);
    develop_->show_before(before);
    if (typing) return;
    if (input.keys.empty()) return;
    // The grid as this frame draws it: Up and Down move by its columns, PageUp and PageDown by
    // the rows it shows.
    const ui::GridGeometry grid = ui::grid_geometry(ui::panel_layout(*this).central, view.thumb_size);
    for (const KeyPress& k : input.keys) handle_key(k, grid.columns, grid.page_rows);
}

namespace {

uint8_t view_bit(ViewMode mode) {
    switch (mode) {
        case ViewMode::Grid: return IN_GRID;
        case ViewMode::Loupe: return IN_LOUPE;
        case ViewMode::Compare: return IN_COMPARE;
    }
    return 0;
}

}  // namespace

void PhotoApp::handle_key(const KeyPress& k, size_t columns, size_t page_rows) {
    // Every key that acts is a row of the key table (key_table.cpp), which the shortcut sheet
    // lists: a key outside it does nothing, and so does a key in a view its row does not name.
    const std::optional<KeyMatch> match = find_key_binding(k);
    if (!match) return;
    const KeyBinding& binding = *match->binding;
    if (binding.dispatch != Dispatch::press || !(binding.views & view_bit(nav_.mode))) return;
    const ViewMode mode = nav_.mode;
    const long row = static_cast<long>(columns);
    const long page = static_cast<long>(columns * page_rows);
    // A rating, a label, a reject or a tag, then, with "Avancer après une décision", the next photo.
    auto decide = [this](const std::function<void()>& decision) {
        const DecisionPlace place = decision_place();
        decision();
        if (view.advance_after_decision) advance_after_decision(place);
    };
    bool acted = true;
    switch (binding.action) {
        case KeyAction::next: step(1); break;
        case KeyAction::previous: step(-1); break;
        case KeyAction::row_down: step(row); break;
        case KeyAction::row_up: step(-row); break;
        case KeyAction::page_down: step_within(page); break;
        case KeyAction::page_up: step_within(-page); break;
        case KeyAction::first: step_to_end(/*last=*/false); break;
        case KeyAction::last: step_to_end(/*last=*/true); break;
        case KeyAction::sharpest: jump_to_sharpest(); break;
        case KeyAction::grid: set_view(ViewMode::Grid); break;
        case KeyAction::loupe: set_view(ViewMode::Loupe); break;
        case KeyAction::toggle_view:
            if (loupe.crop.open) commit_crop();
            else if (mode == ViewMode::Grid) open_loupe();
            else if (mode == ViewMode::Loupe) leave_loupe();
            else leave_compare();
            break;
        case KeyAction::leave:
            // The shortcut sheet goes first: Escape closes it and leaves the view as it is.
            if (dialogs.show_shortcuts) dialogs.show_shortcuts = false;
            else if (loupe.crop.open) cancel_crop();
            else if (mode == ViewMode::Loupe) leave_loupe();
            else if (mode == ViewMode::Compare) leave_compare();
            else acted = false;
            break;
        case KeyAction::compare: toggle_compare(); break;
        case KeyAction::burst: open_current_burst(); break;
        case KeyAction::pin: toggle_compare_pin(); break;
        case KeyAction::real_size:
            // Fit <-> 1:1; the loupe resolves it as it draws, with the picture's geometry.
            if (!loupe.crop.open) loupe.toggle_real_size = true;
            else acted = false;
            break;
        case KeyAction::side_panels: view.side_panels_hidden = !view.side_panels_hidden; break;
        case KeyAction::fullscreen: view.fullscreen = !view.fullscreen; break;
        case KeyAction::stars:
            decide([&] { set_stars(static_cast<uint8_t>(match->argument)); });
            break;
        case KeyAction::label:
            decide([&] { toggle_label(static_cast<uint8_t>(match->argument)); });
            break;
        case KeyAction::reject: decide([this] { toggle_reject(); }); break;
        case KeyAction::tag: decide([this] { toggle_tag(); }); break;
        case KeyAction::keep:
            // A loupe opened without its burst (Enter) keeps within the photo's burst all the same.
            if (mode == ViewMode::Loupe && !nav_.open_burst) open_current_burst();
            keep_current_photo();
            break;
        case KeyAction::crop:
            if (loupe.crop.open) commit_crop();
            else enter_crop();
            break;
        case KeyAction::rename: transfers_->settings().show_rename = true; break;
        // The develop settings copied from the current photo and pasted onto it; neither brings
        // the selection into view.
        case KeyAction::copy_settings:
            copy_settings(*this);
            acted = false;
            break;
        case KeyAction::paste_settings:
            if (const std::optional<std::string> photo = current_photo()) paste_settings(*this, {*photo});
            acted = false;
            break;
        case KeyAction::shortcuts: dialogs.show_shortcuts = !dialogs.show_shortcuts; break;
        case KeyAction::quit: quit_requested_ = true; break;
        // Not pressed keys (the before view is read from the keys held, above; Ctrl+wheel is the
        // grid's): the dispatch test at the top already left these out.
        case KeyAction::before:
        // The grid's thumbnails grow or shrink a step; the columns follow on the next frame.
        case KeyAction::thumbs_larger: view.thumb_size = ui::resized_thumb(view.thumb_size, 1.0f); break;
        case KeyAction::thumbs_smaller: view.thumb_size = ui::resized_thumb(view.thumb_size, -1.0f); break;
        case KeyAction::thumbs_wheel: acted = false; break;
        case KeyAction::undo: undo(); break;
        case KeyAction::redo: redo(); break;
    }
    // The photo a key acted on is brought into view, even when the user had scrolled it away.
    if (acted) view.reveal_selection = true;
}

}  // namespace tessaron
