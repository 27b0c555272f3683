// The window "Copier / Déplacer": the target photos copied or moved into a chosen folder, with
// their XMP sidecars and their records.
#include <imgui.h>

#include "app/ui/widgets.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/windows/transfer_widgets.h"
#include "app/windows/windows.h"

namespace tessaron::ui {

void draw_copy_move_window(PhotoApp& app) {
    if (begin_transfer_window(txt::WINDOW_COPY_MOVE, &app.dialogs.show_copy_move)) {
        TransferSettings& s = app.transfers;
        const bool running = app.transfer().running.has_value();
        // Read once at the top, so the whole frame agrees on it; while a transfer runs the
        // settings stay visible but greyed out.
        ImGui::BeginDisabled(running);
        // Both radios share the one flag `s.move`, so exactly one of them is selected.
        if (radio_choice("##mode_copy", txt::MODE_COPY, !s.move)) s.move = false;
        ImGui::SameLine(0, 16);
        if (radio_choice("##mode_move", txt::MODE_MOVE, s.move)) s.move = true;
        target_scope_row(app, "##copy_target", s.target);
        destination_row(app, "##copy_destination", s.destination, TransferFolder::Destination);
        check_box("##include_xmp", txt::INCLUDE_XMP, s.include_xmp);
        ImGui::EndDisabled();

        if (!running) {
            // Resolved again on each frame drawn without a transfer running, so the button's count
            // follows the chosen scope.
            const size_t n = target_photos(app, s.target).size();
            const std::optional<std::string> blocked = app.copy_move_blocked();
            // Only a move waits for the sidecars to load; a copy may start before.
            const bool loading = s.move && app.folder().sidecars_loading;
            const bool enabled = s.destination && n > 0 && !blocked && !loading;
            ImGui::Dummy(ImVec2(0, 4));
            if (panel_button("##copy_move_start", counted(s.move ? txt::ACTION_MOVE : txt::ACTION_COPY, n, txt::PHOTOS_END),
                             enabled, ACTION_WIDTH, ACTION_HEIGHT))
                app.start_copy_move();
            // A blocking reason hides the loading hint. A missing destination or zero photos dims
            // the button without a message here.
            if (blocked) text_item(text_size::BODY, color::HINT, *blocked);
            else if (loading) text_item(text_size::BODY, color::HINT, txt::DECISIONS_LOADING);
        }
        transfer_progress_panel(app);
    }
    // Outside the `if`: ImGui needs an End for each Begin, even one that returned false.
    ImGui::End();
}

}  // namespace tessaron::ui
