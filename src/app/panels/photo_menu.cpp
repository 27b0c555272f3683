// The photo menu of a grid card (its secondary-click popup): the file actions, which open their
// windows on what those windows act on, then the local-AI half.
#include <imgui.h>

#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

constexpr float MENU_WIDTH = 200.0f;

void menu_heading(std::string_view text) { text_item(text_size::SMALL, color::ACCENT, text); }

void menu_separator() {
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 2));
}

// One entry, the menu's width; a click closes the menu.
bool menu_entry(const char* id, std::string_view label) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = 22.0f;
    const Hit hit = hit_area(id, ImVec2(MENU_WIDTH, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hit.hovered) dl->AddRectFilled(p, ImVec2(p.x + MENU_WIDTH, p.y + h), color::WIDGET_HOVER, 4.0f);
    draw_text_vcentered(dl, p.x + 6, p.y + h / 2, text_size::BODY, color::PRIMARY, label);
    if (hit.clicked) ImGui::CloseCurrentPopup();
    return hit.clicked;
}

}  // namespace

void photo_menu(PhotoApp& app, const std::string& path) {
    menu_heading(txt::MENU_FILE);
    menu_separator();
    if (menu_entry("##menu_copy_move", txt::MENU_COPY_MOVE)) app.transfers().settings().show_copy_move = true;
    if (menu_entry("##menu_export", txt::MENU_EXPORT)) app.transfers().settings().show_export = true;
    if (menu_entry("##menu_rename", txt::MENU_RENAME)) app.transfers().settings().show_rename = true;
    // The local-AI half draws its own separator and heading.
    photo_menu_ai_half(app, path);
}

}  // namespace tessaron::ui
