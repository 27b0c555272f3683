/*
 * Measures and draws a key's name in a rounded box. Both functions derive the width from the same
 * measured text and padding, so a caller can reserve room with one and draw with the other.
 */
#include "app/ui/key_caps.h"

#include "app/ui/draw.h"
#include "app/ui/palette.h"

namespace tessaron::ui {

namespace {

constexpr float PAD_X = KEY_CAP_PADDING;
constexpr float PAD_Y = 2.0f;   // above and below the text
constexpr float ROUNDING = 3.0f;

}  // namespace

float key_cap_width(float size, std::string_view key) { return measure_text(size, key).x + 2 * PAD_X; }

float draw_key_cap(ImDrawList* dl, float x, float y, float size, ImU32 text_colour, std::string_view key,
                   bool right_align) {
    const ImVec2 text = measure_text(size, key);
    const float w = text.x + 2 * PAD_X;
    // With `right_align`, text 7 wide gives w = 15, so x = 100 puts the left edge at 85.
    const float x0 = right_align ? x - w : x;
    const float half = text.y / 2 + PAD_Y;
    dl->AddRectFilled(ImVec2(x0, y - half), ImVec2(x0 + w, y + half), color::WIDGET, ROUNDING);
    dl->AddRect(ImVec2(x0, y - half), ImVec2(x0 + w, y + half), KEY_CAP_OUTLINE, ROUNDING, 0, 1.0f);
    draw_text_vcentered(dl, x0 + PAD_X, y, size, text_colour, key);
    return w;
}

}  // namespace tessaron::ui
