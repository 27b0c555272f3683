// The window "Renommer par lot": the target photos renamed in place from a template, with a
// preview of the new names and the conflicts that keep the button disabled.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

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

namespace tessaron::ui {

namespace {

// Previews a batch rename and starts it, and lends its list of template variables to the other
// windows. The desk supplies the plan, whose entries pair an old path with a new one, and its
// conflict count decides with the desk's status whether the button works. The preview is capped at
// this many rows, while the plan and its conflict count cover the rest too.
constexpr size_t PREVIEW_ROWS = 6;

void variables_help() {
    if (!ImGui::CollapsingHeader(std::string(txt::AVAILABLE_VARIABLES).c_str())) return;
    for (const auto& v : variable_help()) {
        const float x = ImGui::GetCursorPosX();
        text_item(text_size::MONO, color::ACCENT, v.variable);
        // x was read before the variable was drawn, so the explanations line up 90 units from the
        // row's start whatever the variable's width.
        ImGui::SameLine(x + 90);
        text_item(text_size::SMALL, color::SECONDARY, v.text);
    }
}

}  // namespace

// Gives the file-local helper a name that the export and ingest windows can call.
void draw_variables_help() { variables_help(); }

// The fields stay editable while a job runs; only the start button is held back. The plan is
// fetched after the fields are drawn, so it is asked for once this frame's edits are in the
// settings.
void draw_rename_window(PhotoApp& app) {
    TransferDesk& desk = app.transfers();
    TransferSettings& s = desk.settings();
    if (begin_transfer_window(txt::WINDOW_RENAME, &s.show_rename)) {
        target_scope_row("##rename_target", s.rename_target, app.target_counts());
        text_item(text_size::BODY, color::SECONDARY, txt::RENAME_TEMPLATE);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(220);
        ImGui::InputText("##rename_template", &s.rename_template);
        ImGui::SameLine(0, 12);
        text_item(text_size::BODY, color::SECONDARY, txt::SEQ_START);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        const uint32_t lo = 1, hi = 999999;
        ImGui::DragScalar("##rename_start", ImGuiDataType_U32, &s.rename_start, 0.25f, &lo, &hi, "%u",
                          ImGuiSliderFlags_AlwaysClamp);
        variables_help();

        const RenamePlan& plan = desk.rename_plan();
        const size_t shown = std::min(PREVIEW_ROWS, plan.entries.size());
        for (size_t i = 0; i < shown; ++i) {
            const RenameEntry& e = plan.entries[i];
            text_item(text_size::BODY, color::HINT, utf8_lossy(file_name_of(e.old_path.string())));
            ImGui::SameLine(0, 8);
            text_item(text_size::BODY, color::SECONDARY, txt::RENAME_ARROW);
            ImGui::SameLine(0, 8);
            // An entry without a name has no new file name to show, so a message takes its place.
            if (e.name.empty())
                text_item(text_size::BODY, color::LABELS[0], txt::EMPTY_NAME);
            else
                text_item(text_size::BODY, color::PRIMARY, utf8_lossy(file_name_of(e.new_path.string())));
        }
        // With 9 entries, 6 are listed and this line counts the other 3; with exactly 6 it is not
        // drawn.
        if (plan.entries.size() > PREVIEW_ROWS)
            text_item(text_size::BODY, color::HINT, counted(txt::AND_MORE, plan.entries.size() - PREVIEW_ROWS, txt::AND_MORE_END));
        const size_t unread = desk.rename_unread_summaries();
        // Unread summaries are only announced: they are not part of the test that enables the
        // button.
        if (unread > 0) text_item(text_size::BODY, color::LABELS[1], counted(txt::EXIF_PENDING, unread, txt::EXIF_PENDING_END));
        if (plan.conflicts > 0) text_item(text_size::BODY, color::LABELS[0], counted("", plan.conflicts, txt::CONFLICTS_END));

        const bool loading = app.folder().sidecars_loading;
        // A single conflict disables the whole batch, not just its own entry. A running transfer,
        // a rename under way or sidecars still loading do so too.
        const bool enabled = !plan.entries.empty() && plan.conflicts == 0 && !desk.status().running &&
                             !desk.status().renaming && !loading;
        ImGui::Dummy(ImVec2(0, 4));
        if (panel_button("##rename_start_button", counted(txt::ACTION_RENAME, plan.entries.size(), txt::PHOTOS_END), enabled,
                         ACTION_WIDTH, ACTION_HEIGHT))
            desk.run_batch_rename();
        if (loading) text_item(text_size::BODY, color::HINT, txt::DECISIONS_LOADING);
        const auto& errors = desk.status().rename_errors;
        if (!errors.empty()) {
            text_item(text_size::BODY, color::LABELS[0], counted("", errors.size(), txt::ERRORS_END));
            // Unlike the preview, the errors are listed in full.
            for (const auto& e : errors) text_item(text_size::SMALL, color::HINT, utf8_lossy(e));
        }
    }
    ImGui::End();
}

}  // namespace tessaron::ui
