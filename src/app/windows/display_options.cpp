// The display options window "Affichage": the caption template of the grid's cards, the list
// of the variables a template may use, whether the loupe keeps its zoom from photo to photo, and
// whether a decision typed moves on to the next photo.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/photo_app.h"
#include "app/windows/windows.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

void draw_display_options_window(PhotoApp& app) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    const std::string title(txt::WINDOW_DISPLAY);
    if (ImGui::Begin(title.c_str(), &app.dialogs.show_display_options,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize)) {
        draw_window_shadow();
        text_item(text_size::BODY, color::PRIMARY, txt::CAPTION_LABEL);
        ImGui::SetNextItemWidth(440);
        // Bound to the template itself: the grid reads it on the next frame.
        ImGui::InputText("##caption_template", &app.dialogs.caption_template);
        if (ImGui::CollapsingHeader(std::string(txt::AVAILABLE_VARIABLES).c_str())) {
            const float column = 90;
            for (const auto& v : variable_help()) {
                const float x = ImGui::GetCursorPosX();
                text_item(text_size::MONO, color::ACCENT, v.variable);
                ImGui::SameLine(x + column);
                text_item(text_size::SMALL, color::SECONDARY, v.text);
            }
        }
        ImGui::Checkbox(std::string(txt::KEEP_ZOOM_OPTION).c_str(), &app.loupe.keep_zoom);
        ImGui::Checkbox(std::string(txt::ADVANCE_OPTION).c_str(), &app.view.advance_after_decision);
    }
    ImGui::End();
}

}  // namespace tessaron::ui
