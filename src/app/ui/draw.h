#pragma once
// Drawing helpers shared by the panels: sized text, pills, line-art glyphs, stars.
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessaron::ui {

// Every text drawn through these helpers, recorded while enabled: the headless tests read what
// the window shows from here.
struct TextLog {
    bool enabled = false;
    std::vector<std::string> texts;
    // Colour and screen rectangle of each text, index for index with `texts`. Whoever clears
    // `texts` alone needs not clear these: record() trims them back into step.
    struct Placement {
        ImU32 color = 0;
        ImVec2 min, max;
    };
    std::vector<Placement> placements;
    bool contains(std::string_view t) const;
    // Where and in which colour the first text equal to `t` was drawn; null when it was not.
    const Placement* find(std::string_view t) const;
    void record(std::string_view text, ImU32 color, ImVec2 min, ImVec2 size);
};
TextLog& text_log();

ImVec2 measure_text(float size, std::string_view text);
// Draws text with its top-left corner at `pos`.
void draw_text(ImDrawList* dl, ImVec2 pos, float size, ImU32 col, std::string_view text);
// Draws text vertically centred on `y`, left-aligned at `x` (or right-aligned when `right_align`).
void draw_text_vcentered(ImDrawList* dl, float x, float y, float size, ImU32 col, std::string_view text,
                         bool right_align = false);
// A text item in the current layout.
void text_item(float size, ImU32 col, std::string_view text);

// A click-sensitive invisible area of `size` at the cursor; returns {clicked, hovered}.
struct Hit {
    bool clicked = false;
    bool hovered = false;
    bool double_clicked = false;
    bool right_clicked = false;
};
Hit hit_area(const char* id, ImVec2 size);

// A five-pointed star: ten points alternating between `outer` and 0.45 x `outer`, starting
// straight above the centre.
void draw_star(ImDrawList* dl, ImVec2 centre, float outer, ImU32 col, bool filled, float thickness = 1.2f);

// Toolbar pill: 24 high, text at size 12 plus 20 (+10 with a dot, +14 with a remove cross).
// Returns whether it was clicked.
bool pill(const char* id, std::string_view text, bool active, const ImU32* dot = nullptr, bool remove_cross = false);

// A vertical separator line of the given size at the cursor.
void vertical_separator(float width, float height, ImU32 col);

// The theme's shadow under the current floating window (call right after its Begin): 8 points
// down, blurred over 24 points, black at alpha 160 under its middle. Drawn only outside the
// window, in its own draw list, so that it falls on the panels below and not on its content.
void draw_window_shadow();

}  // namespace tessaron::ui
