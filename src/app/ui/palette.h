#pragma once
// The dark theme's colours and text sizes, shared by every panel.
#include <imgui.h>

#include <cstdint>

namespace tessaron::ui {

constexpr ImU32 rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return IM_COL32(r, g, b, a); }

namespace color {
inline constexpr ImU32 PANEL = rgb(21, 23, 26);
inline constexpr ImU32 DARKEST = rgb(14, 15, 17);
inline constexpr ImU32 WIDGET = rgb(27, 30, 34);
inline constexpr ImU32 WIDGET_HOVER = rgb(34, 38, 43);
inline constexpr ImU32 OUTLINE = rgb(42, 46, 52);
inline constexpr ImU32 SECONDARY = rgb(163, 169, 178);
inline constexpr ImU32 PRIMARY = rgb(231, 233, 236);
inline constexpr ImU32 ACCENT = rgb(110, 168, 255);
inline constexpr ImU32 SELECTION = rgb(34, 45, 62);
inline constexpr ImU32 SHADOW = rgb(0, 0, 0, 160);
inline constexpr ImU32 HINT = rgb(107, 114, 128);
inline constexpr ImU32 MARK_FILL = rgb(145, 154, 239);
inline constexpr ImU32 HEADER_RULE = rgb(31, 35, 39);
inline constexpr ImU32 ACTIVE_PILL_OUTLINE = rgb(59, 84, 126);
inline constexpr ImU32 STAR_GOLD = rgb(241, 194, 75);
inline constexpr ImU32 FAILED_CARD = rgb(40, 24, 24);
inline constexpr ImU32 LABELS[5] = {rgb(226, 109, 109), rgb(228, 193, 88), rgb(111, 195, 135), rgb(106, 167, 232),
                                    rgb(180, 140, 224)};
}  // namespace color

namespace text_size {
inline constexpr float SMALL = 11.0f;
inline constexpr float BODY = 12.5f;
inline constexpr float BUTTON = 12.0f;
inline constexpr float HEADING = 13.5f;
inline constexpr float MONO = 12.0f;
}  // namespace text_size

// Applies the theme to the current context: colours, rounding, spacing, default font.
void apply_theme();

// Clear colour of the window: unmultiplied RGBA (12, 12, 12, 180) as gamma-space floats.
ImVec4 clear_color();

}  // namespace tessaron::ui
