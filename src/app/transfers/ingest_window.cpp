// The window "Ingest": a card's (or any folder's) photos copied into an archive under folders and
// names made from templates, optionally backed up, and the new folder opened afterwards.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/photo_app.h"
#include "app/transfers/transfer_widgets.h"
#include "app/transfers/transfer_windows.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/ui/widgets.h"
#include "common/utf8.h"

namespace tessaron::ui {

// Draws the ingest window, from source to start button. A source is chosen through the desk, by a
// card's row or the folder picker, and the files found come back in its status, which is read
// again on each draw. Templates, destinations and options are edited in place in the settings. The
// start button depends on both: the scan's outcome and the folders chosen.
void draw_ingest_window(PhotoApp& app) {
    TransferDesk& desk = app.transfers();
    TransferSettings& s = desk.settings();
    if (begin_transfer_window(txt::WINDOW_INGEST, &s.show_ingest)) {
        const TransferStatus& t = desk.status();
        const bool running = t.running.has_value();
        ImGui::BeginDisabled(running);
        heading(txt::INGEST_SOURCE);
        if (t.cards.empty()) text_item(text_size::BODY, color::HINT, txt::NO_CARD);
        for (size_t i = 0; i < t.cards.size(); ++i) {
            const CardEntry& card = t.cards[i];
            const std::string dcim = card.path.string();
            const bool selected = s.ingest_source && *s.ingest_source == dcim;
            // The rows share the id "##card", so the pushed index is what lets ImGui tell one card
            // from another.
            ImGui::PushID(static_cast<int>(i));
            // radio_choice comes first in the test because it also draws the row: with !selected
            // first, the chosen card would not be drawn. A click on the card already chosen does
            // not select it again.
            if (radio_choice("##card", utf8_lossy(card.label), selected) && !selected) desk.select_ingest_source(dcim);
            ImGui::PopID();
        }
        if (panel_button("##ingest_other_source", txt::OTHER_SOURCE, !desk.picker_open() && !running, 180,
                         ACTION_HEIGHT - 2))
            desk.pick_folder(TransferFolder::IngestSource);
        // The count waits for the scan to end. After that a source with no photos shows 0, and no
        // source shows nothing.
        if (t.ingest_scanning)
            text_item(text_size::BODY, color::SECONDARY, txt::SCANNING_SOURCE);
        else if (s.ingest_source)
            text_item(text_size::BODY, color::SECONDARY, counted("", t.ingest_files.size(), txt::FOUND_END));

        heading(txt::INGEST_DESTINATION);
        destination_row(desk, "##ingest_destination", s.ingest_destination, TransferFolder::IngestDestination);
        text_item(text_size::BODY, color::SECONDARY, txt::INGEST_SUBFOLDER);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##ingest_subfolder", &s.ingest_folder_template);
        ImGui::SameLine(0, 12);
        text_item(text_size::BODY, color::SECONDARY, txt::INGEST_NAME);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##ingest_name", &s.ingest_name_template);
        text_item(text_size::BODY, color::SECONDARY, txt::SEQ_START);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        // DragScalar reads the bounds through pointers as the U32 named in the call, so their type
        // must match it. AlwaysClamp covers typed values too: 0 becomes 1.
        const uint32_t lo = 1, hi = 999999;
        ImGui::DragScalar("##ingest_start", ImGuiDataType_U32, &s.ingest_start, 0.25f, &lo, &hi, "%u",
                          ImGuiSliderFlags_AlwaysClamp);
        draw_variables_help();
        check_box("##ingest_backup", txt::INGEST_BACKUP, s.ingest_backup);
        if (s.ingest_backup)
            destination_row(desk, "##ingest_backup_destination", s.ingest_backup_destination, TransferFolder::IngestBackup);
        check_box("##ingest_open_after", txt::INGEST_OPEN_AFTER, s.ingest_open_after);
        ImGui::EndDisabled();

        if (!running) {
            const std::optional<std::string> blocked = desk.ingest_blocked();
            // A backup folder counts only when the box is ticked: unticked, a missing one does not
            // hold the button back; ticked, it does.
            const bool enabled = !t.ingest_files.empty() && !t.ingest_scanning && s.ingest_destination &&
                                 (!s.ingest_backup || s.ingest_backup_destination) && !blocked;
            ImGui::Dummy(ImVec2(0, 4));
            if (panel_button("##ingest_start_button", counted(txt::ACTION_INGEST, t.ingest_files.size(), txt::PHOTOS_END),
                             enabled, ACTION_WIDTH, ACTION_HEIGHT))
                desk.start_ingest();
            if (blocked) text_item(text_size::BODY, color::HINT, *blocked);
        }
        transfer_progress_panel(desk);
    }
    ImGui::End();
}

}  // namespace tessaron::ui
