#pragma once
// A key cap: a key's name inside a small outlined box, so that a run of hints reads as keys and
// words ("recadrer [R] comparer [C]") rather than one grey line. The status bar's hints and the
// shortcut sheet draw keys this way.
#include <imgui.h>

#include <string_view>

namespace tessaron::ui {

// The width a key cap of this text takes at this text size.
float key_cap_width(float size, std::string_view key);
// Draws the cap vertically centred on `y`, starting at `x` (ending there with `right_align`);
// returns its width.
float draw_key_cap(ImDrawList* dl, float x, float y, float size, ImU32 text_colour, std::string_view key,
                   bool right_align = false);

}  // namespace tessaron::ui
