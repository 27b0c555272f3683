// The window "Copier / Déplacer": the target photos copied or moved into a chosen folder, with
// their XMP sidecars and their records.
#include <imgui.h>

#include "app/photo_app.h"
#include "app/transfers/transfer_widgets.h"
#include "app/transfers/transfer_windows.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/target_scope.h"
#include "app/ui/texts.h"
#include "app/ui/widgets.h"

namespace tessaron::ui {

// Draws the copy or move window and starts the job. The controls write straight into the desk's
// settings, and start_copy_move takes no arguments, so what is on screen is kept there. While a
// job runs the choices are greyed and the start button is not drawn, but the progress panel still
// is.
void draw_copy_move_window(PhotoApp& app) {
    TransferDesk& desk = app.transfers();
    TransferSettings& s = desk.settings();
    if (begin_transfer_window(txt::WINDOW_COPY_MOVE, &s.show_copy_move)) {
        const bool running = desk.status().running.has_value();
        ImGui::BeginDisabled(running);
        if (radio_choice("##mode_copy", txt::MODE_COPY, !s.move)) s.move = false;
        ImGui::SameLine(0, 16);
        if (radio_choice("##mode_move", txt::MODE_MOVE, s.move)) s.move = true;
        target_scope_row("##copy_target", s.target, app.target_counts());
        destination_row(desk, "##copy_destination", s.destination, TransferFolder::Destination);
        check_box("##include_xmp", txt::INCLUDE_XMP, s.include_xmp);
        ImGui::EndDisabled();

        if (!running) {
            const size_t n = app.target_photos(s.target).size();
            const std::optional<std::string> blocked = desk.copy_move_blocked();
            // Only a move waits for the sidecars: with s.move false this is false even while they
            // load.
            const bool loading = s.move && app.folder().sidecars_loading;
            const bool enabled = s.destination && n > 0 && !blocked && !loading;
            ImGui::Dummy(ImVec2(0, 4));
            if (panel_button("##copy_move_start", counted(s.move ? txt::ACTION_MOVE : txt::ACTION_COPY, n, txt::PHOTOS_END),
                             enabled, ACTION_WIDTH, ACTION_HEIGHT))
                desk.start_copy_move();
            // The desk's reason comes before the loading note. No text explains a button greyed
            // for want of a destination or photos.
            if (blocked) text_item(text_size::BODY, color::HINT, *blocked);
            else if (loading) text_item(text_size::BODY, color::HINT, txt::DECISIONS_LOADING);
        }
        transfer_progress_panel(desk);
    }
    ImGui::End();
}

}  // namespace tessaron::ui
