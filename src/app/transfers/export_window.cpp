// The window "Exporter en JPEG": the target photos decoded, cropped and adjusted unless asked
// not to, reduced to a longer side and written as JPEG files, named from a template and carrying
// their metadata, into a chosen folder.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/photo_app.h"
#include "app/transfers/transfer_widgets.h"
#include "app/transfers/transfer_windows.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/target_scope.h"
#include "app/ui/texts.h"
#include "app/ui/widgets.h"
#include "common/path_names.h"
#include "common/utf8.h"
#include "transfer/export.h"

namespace tessaron::ui {

namespace {

// The name the first target photo will get, as the job computes it; its EXIF summary is asked
// for when the template needs it and it has not been read yet.
void name_preview(PhotoApp& app, const std::vector<std::string>& targets, const std::string& name_template) {
    if (targets.empty()) return;
    const std::string& first = targets.front();
    std::optional<ExifSummary> summary;
    if (auto it = app.exif().summaries.find(first); it != app.exif().summaries.end())
        summary = it->second;
    else if (name_template != "{filename}")
        app.request_exif(first);
    const auto meta = app.edits().metas.find(first);
    const uint8_t stars = meta == app.edits().metas.end() ? 0 : meta->second.stars;
    text_item(text_size::BODY, color::HINT, utf8_lossy(file_name_of(first)));
    ImGui::SameLine(0, 8);
    text_item(text_size::BODY, color::SECONDARY, txt::RENAME_ARROW);
    ImGui::SameLine(0, 8);
    text_item(text_size::BODY, color::PRIMARY, export_file_name(first, name_template, 0, summary, stars));
}

}  // namespace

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
        check_box("##export_apply_edits", txt::EXPORT_APPLY_EDITS, s.export_apply_edits);
        // Only the original pixels are exported without the box: the note says so then.
        if (!s.export_apply_edits) text_item(text_size::SMALL, color::HINT, txt::EXPORT_NOTE);
        check_box("##export_include_gps", txt::EXPORT_INCLUDE_GPS, s.export_include_gps);
        text_item(text_size::BODY, color::SECONDARY, txt::EXPORT_NAME);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(220);
        ImGui::InputText("##export_name", &s.export_name_template);
        const std::vector<std::string> targets = app.target_photos(s.export_target);
        name_preview(app, targets, s.export_name_template);
        draw_variables_help();
        ImGui::EndDisabled();

        if (!running) {
            const size_t n = targets.size();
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
