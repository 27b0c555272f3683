#include "app/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "app/photo_app.h"

namespace tessaron::ui {

PanelLayout compute_layout(ImVec2 d, float toolbar_h, bool side_panels) {
    PanelLayout l;
    float top = 0, bottom = d.y, left = 0, right = d.x;
    auto take_top = [&](float h) { Rect r{{left, top}, {right, std::min(bottom, top + h)}}; top = r.max.y; return r; };
    auto take_bottom = [&](float h) { Rect r{{left, std::max(top, bottom - h)}, {right, bottom}}; bottom = r.min.y; return r; };
    auto take_left = [&](float w) { Rect r{{left, top}, {std::min(right, left + w), bottom}}; left = r.max.x; return r; };
    auto take_right = [&](float w) { Rect r{{std::max(left, right - w), top}, {right, bottom}}; right = r.min.x; return r; };
    l.header = take_top(44);
    l.status = take_bottom(28);
    l.filmstrip = take_bottom(124);
    l.sidebar = take_left(side_panels ? 260.0f : 0.0f);
    l.inspector = take_right(side_panels ? 320.0f : 0.0f);
    l.toolbar = take_top(toolbar_h);
    l.central = Rect{{left, top}, {right, bottom}};
    return l;
}

PanelLayout panel_layout(const PhotoApp& app) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const bool side_panels = !app.view.side_panels_hidden;
    const PanelLayout first = compute_layout(d, 40.0f, side_panels);
    return compute_layout(d, toolbar_height(app, first.toolbar.width()), side_panels);
}

GridGeometry grid_geometry(const Rect& central, float size) {
    const ImGuiStyle& style = ImGui::GetStyle();
    GridGeometry g;
    // The vertical scrollbar is always shown, so the columns do not change when the list grows
    // past one screen.
    const float avail = std::max(0.0f, central.width() - 2 * GRID_MARGIN - style.ScrollbarSize);
    // n cards and the n - 1 gaps between them fit when n * (size + gap) <= avail + gap.
    g.columns = std::max<size_t>(1, static_cast<size_t>(std::floor((avail + CELL_GAP) / (size + CELL_GAP))));
    const float n = static_cast<float>(g.columns);
    g.view_height = std::max(0.0f, central.height() - 2 * GRID_MARGIN);
    // Whole points, so that the cards' edges stay sharp. A card grows no taller than the view (a
    // single wide column would otherwise show less than one card), and a window narrower than one
    // card keeps the size chosen.
    const float fill = std::floor((avail + CELL_GAP) / n - CELL_GAP);
    g.cell = std::max(size, std::min(fill, std::floor(g.view_height - CAPTION_STRIP)));
    g.row_height = g.cell + ROW_EXTRA + style.ItemSpacing.y;
    g.card_height = g.cell + CAPTION_STRIP;
    if (g.view_height >= g.card_height)
        g.page_rows = 1 + static_cast<size_t>(std::floor((g.view_height - g.card_height) / g.row_height));
    return g;
}

float resized_thumb(float size, float steps) {
    if (!std::isfinite(size) || !std::isfinite(steps)) return ViewState::DEFAULT_THUMB_SIZE;
    return std::clamp(std::round(size + steps * THUMB_STEP), MIN_THUMB_SIZE, MAX_THUMB_SIZE);
}

float grid_content_height(const GridGeometry& g, size_t rows) {
    return rows ? static_cast<float>(rows - 1) * g.row_height + g.row_height - ImGui::GetStyle().ItemSpacing.y : 0.0f;
}

float scroll_to_show_row(const GridGeometry& g, size_t row, size_t rows, float scroll) {
    const float top = static_cast<float>(row) * g.row_height;
    float s = std::max(scroll, top + g.card_height - g.view_height);
    s = std::min(s, top);
    const float max_scroll = std::max(0.0f, grid_content_height(g, rows) - g.view_height);
    return std::clamp(s, 0.0f, max_scroll);
}

void begin_panel(const char* id, const Rect& r, ImU32 fill, ImVec2 margin, bool scroll, bool always_scrollbar,
                 bool wheel_scrolls) {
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
    if (!wheel_scrolls) flags |= ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin(id, nullptr, flags);
}

void end_panel() {
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

}  // namespace tessaron::ui
