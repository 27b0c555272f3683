#include "app/panels/panels.h"

#include <algorithm>

#include "app/ui/palette.h"
#include "app/photo_app.h"

namespace tessaron::ui {

PanelLayout compute_layout(ImVec2 d, float toolbar_h) {
    PanelLayout l;
    float top = 0, bottom = d.y, left = 0, right = d.x;
    auto take_top = [&](float h) { Rect r{{left, top}, {right, std::min(bottom, top + h)}}; top = r.max.y; return r; };
    auto take_bottom = [&](float h) { Rect r{{left, std::max(top, bottom - h)}, {right, bottom}}; bottom = r.min.y; return r; };
    auto take_left = [&](float w) { Rect r{{left, top}, {std::min(right, left + w), bottom}}; left = r.max.x; return r; };
    auto take_right = [&](float w) { Rect r{{std::max(left, right - w), top}, {right, bottom}}; right = r.min.x; return r; };
    l.header = take_top(44);
    l.status = take_bottom(28);
    l.filmstrip = take_bottom(124);
    l.sidebar = take_left(260);
    l.inspector = take_right(320);
    l.toolbar = take_top(toolbar_h);
    l.central = Rect{{left, top}, {right, bottom}};
    return l;
}

PanelLayout panel_layout(const PhotoApp& app) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const PanelLayout first = compute_layout(d);
    return compute_layout(d, toolbar_height(app, first.toolbar.width()));
}

void begin_panel(const char* id, const Rect& r, ImU32 fill, ImVec2 margin, bool scroll, bool always_scrollbar) {
    ImGui::SetNextWindowPos(r.min);
    ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                             ImGuiWindowFlags_NoFocusOnAppearing;
    // A scrolling panel shows its scrollbar when its content is taller than the panel (always, if
    // asked, so that its width does not change with its content).
    if (scroll) flags &= ~ImGuiWindowFlags_NoScrollbar;
    else flags |= ImGuiWindowFlags_NoScrollWithMouse;
    if (scroll && always_scrollbar) flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar;
    ImGui::Begin(id, nullptr, flags);
}

void end_panel() {
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

}  // namespace tessaron::ui

namespace tessaron {

void PhotoApp::draw_panels() {
    const ui::PanelLayout l = ui::panel_layout(*this);
    ui::draw_header(*this, l.header);
    ui::draw_status_bar(*this, l.status);
    ui::draw_filmstrip(*this, l.filmstrip);
    ui::draw_sidebar(*this, l.sidebar);
    ui::draw_inspector(*this, l.inspector);
    ui::draw_toolbar(*this, l.toolbar);
    ui::draw_central(*this, l.central);
}

}  // namespace tessaron
