#pragma once
// A key cap: a key's name inside a small outlined box, so that a run of hints reads as keys and
// words ("recadrer [R] comparer [C]") rather than one grey line. The status bar's hints and the
// shortcut sheet draw keys this way.
#include <imgui.h>

#include <string_view>

namespace tessaron::ui {

// The cap's outline: lighter than the widgets' outline, so that the box shows on the status
// bar's darkest fill.
inline constexpr ImU32 KEY_CAP_OUTLINE = IM_COL32(66, 71, 80, 255);
// Between the key's text and the sides of its box.
inline constexpr float KEY_CAP_PADDING = 4.0f;

// The width a key cap of this text takes at this text size.
float key_cap_width(float size, std::string_view key);
// Draws the cap vertically centred on `y`, starting at `x` (ending there with `right_align`);
// returns its width.
float draw_key_cap(ImDrawList* dl, float x, float y, float size, ImU32 text_colour, std::string_view key,
                   bool right_align = false);

}  // namespace tessaron::ui
