#pragma once
// The interface fonts: DejaVu Sans at every text size the theme uses, DejaVu Sans Mono for the
// monospace size, Symbola merged into each for symbols, and the emoji drawn as custom glyphs.
#include <string>

#include "common/result.h"

struct ImFont;
struct ImFontAtlas;

namespace tessaron::ui {

// Loads every font into the atlas and builds it, emoji included. An error when a required font
// family is missing; the atlas then holds ImGui's default font only.
Status load_fonts(ImFontAtlas* atlas);

// The proportional font loaded at the size closest to `size` (sizes in points: 10, 10.5, 11,
// 11.5, 12, 12.5, 13.5). Falls back to the atlas's default font before load_fonts succeeded.
ImFont* font(float size);
ImFont* mono_font();

}  // namespace tessaron::ui
