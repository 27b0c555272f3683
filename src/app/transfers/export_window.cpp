// The window "Exporter en JPEG": the target photos decoded whole, reduced to a longer side and
// written as plain JPEG files into a chosen folder.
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

void draw_export_window(PhotoApp& app) {
    TransferDesk& desk = app.transfers();
    TransferSettings& s = desk.settings();
    if (begin_transfer_window(txt::WINDOW_EXPORT, &s.show_export)) {
        const bool running = desk.status().running.has_value();
        ImGui::BeginDisabled(running);
        target_scope_row("##export_target", s.export_target, app.target_counts());
        destination_row(desk, "##export_destination", s.export_destination, TransferFolder::ExportDestination);
        text_item(text_size::BODY, color::SECONDARY, txt::LONG_SIDE);
        const struct {
            const char* id;
            std::string_view label;
            uint32_t value;
        } sides[] = {{"##side_0", txt::LONG_SIDE_ORIGINAL, 0},
                     {"##side_2048", txt::LONG_SIDES[0], 2048},
                     {"##side_1024", txt::LONG_SIDES[1], 1024},
                     {"##side_512", txt::LONG_SIDES[2], 512}};
        bool first = true;
        for (const auto& side : sides) {
            if (!first) ImGui::SameLine(0, 12);
            first = false;
            if (radio_choice(side.id, side.label, s.export_long_side == side.value)) s.export_long_side = side.value;
        }
        text_item(text_size::BODY, color::SECONDARY, txt::QUALITY);
        ImGui::SetNextItemWidth(220);
        ImGui::SliderInt("##export_quality", &s.export_quality, 50, 100, "%d", ImGuiSliderFlags_AlwaysClamp);
        text_item(text_size::SMALL, color::HINT, txt::EXPORT_NOTE);
        ImGui::EndDisabled();

        if (!running) {
            const size_t n = app.target_photos(s.export_target).size();
            ImGui::Dummy(ImVec2(0, 4));
            if (panel_button("##export_start", counted(txt::ACTION_EXPORT, n, txt::PHOTOS_END),
                             s.export_destination && n > 0, ACTION_WIDTH, ACTION_HEIGHT))
                desk.start_export();
        }
        transfer_progress_panel(desk);
    }
    ImGui::End();
}

}  // namespace tessaron::ui
