/*
 * Draws the pill that marks a burst's sharpest frame and the button that switches the comparison's
 * order. The pill is output only, while the button reads its state from the app and hands a click
 * back to it. Both size their box from the measured text.
 */
#include "app/ui/sharpness_badge.h"

#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

constexpr ImU32 BADGE_FILL = rgb(111, 195, 135, 235);
constexpr ImU32 BADGE_TEXT = rgb(14, 15, 17);
constexpr float TOGGLE_TEXT = 11.5f;

}  // namespace

bool draw_sharpest_badge(ImDrawList* dl, const PhotoApp& app, const std::string& path, ImVec2 corner, float text_size) {
    if (!app.images().sharpness().is_sharpest(path, app.bursts().groups)) return false;
    const ImVec2 s = measure_text(text_size, txt::SHARPEST_BADGE);
    // Text 50 by 10 with the corner at (200, 100) starts the box at (140, 86), which leaves 5 at
    // each side and 2 above and below.
    const ImVec2 a(corner.x - s.x - 10, corner.y - s.y - 4);
    // The toolkit limits the radius to what the box allows, so an oversized one gives round ends.
    dl->AddRectFilled(a, corner, BADGE_FILL, 999.0f);
    draw_text(dl, ImVec2(a.x + 5, a.y + 2), text_size, BADGE_TEXT, txt::SHARPEST_BADGE);
    return true;
}

void sharpness_order_toggle(PhotoApp& app, const Rect& area) {
    const bool on = app.nav().compare_by_sharpness;
    const ImVec2 s = measure_text(TOGGLE_TEXT, txt::ORDER_BY_SHARPNESS);
    const ImVec2 size(s.x + 24, 22);
    const ImVec2 a(area.max.x - size.x - 12, area.min.y + 10);
    ImGui::SetCursorScreenPos(a);
    const bool clicked = ImGui::InvisibleButton("##order_by_sharpness", size);
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 b(a.x + size.x, a.y + size.y);
    dl->AddRectFilled(a, b, on ? color::SELECTION : (hovered ? color::WIDGET_HOVER : color::WIDGET), 5.0f);
    dl->AddRect(a, b, on ? color::ACCENT : color::OUTLINE, 5.0f, 0, 1.0f);
    draw_text(dl, ImVec2(a.x + 12, a.y + (size.y - s.y) / 2), TOGGLE_TEXT, on ? color::PRIMARY : color::SECONDARY,
              txt::ORDER_BY_SHARPNESS);
    // Applied after drawing, so this frame still shows the order it began with.
    if (clicked) app.order_compare_by_sharpness(!on);
}

}  // namespace tessaron::ui
