// The photo menu's local-AI half: the analyses of the photo, the burst comparison and the best
// pick, offered while the server answers and a model is chosen; else one grey line saying why.
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

// A menu line drawn as text (the labels hold symbols the toolkit's own text may not carry).
bool menu_line(const char* id, std::string_view text) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 s = measure_text(text_size::BODY, text);
    const bool clicked = ImGui::Selectable(id, false, 0, ImVec2(std::max(s.x, ImGui::GetContentRegionAvail().x), s.y));
    draw_text(ImGui::GetWindowDrawList(), p, text_size::BODY, color::PRIMARY, text);
    return clicked;
}

}  // namespace

void photo_menu_ai_half(PhotoApp& app, const std::string& path) {
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 6));
    text_item(text_size::SMALL, color::ACCENT, txt::MENU_AI_HEADING);
    LocalAi& ai = app.ai();
    if (ai.selected_model().empty()) {
        text_item(text_size::BODY, color::HINT, txt::MENU_NO_MODEL);
        return;
    }
    if (ai.status() != ai::AiStatus::Active) {
        text_item(text_size::BODY, color::HINT, txt::MENU_AI_UNAVAILABLE);
        return;
    }
    // Selectables close the menu on their click.
    if (menu_line("##ai_describe", txt::MENU_DESCRIBE)) ai.analyse_photo(path, ai::AnalysisKind::Describe);
    if (menu_line("##ai_rate", txt::MENU_RATE)) ai.analyse_photo(path, ai::AnalysisKind::Rate);
    if (menu_line("##ai_corrections", txt::MENU_CORRECTIONS)) ai.analyse_photo(path, ai::AnalysisKind::Corrections);
    if (menu_line("##ai_all", txt::MENU_ALL)) ai.analyse_photo(path, ai::AnalysisKind::All);
    if (menu_line("##ai_compare", txt::MENU_COMPARE)) app.compare_from_menu(path);
    if (menu_line("##ai_best_pick", txt::MENU_BEST_PICK)) ai.best_pick_of(path);
}

}  // namespace tessaron::ui
