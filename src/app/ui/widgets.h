#pragma once
// Widgets more than one panel or window draws: the panel button, the folding section header and
// outside text wrapped at the available width. A widget one file alone draws stays in that file.
#include <imgui.h>

#include <map>
#include <string>
#include <string_view>

namespace tessaron::ui {

// A button of the panel at the cursor, its text centred, dimmed and inert when not `enabled`;
// returns whether it was clicked.
bool panel_button(const char* id, std::string_view text, bool enabled, float width, float height);

// The folded sections of the sidebar and the inspector: section key → folded; a key not in the
// map counts as unfolded and enters it at its first click. The keys of both are distinct.
using FoldedSections = std::map<std::string, bool>;

// How a section header looks where it is drawn.
enum class SectionLook {
    sidebar,    // filled only under the mouse, a rule along its bottom
    inspector,  // always filled, 2 points of space below it while unfolded
};
inline constexpr float SECTION_HEADER_HEIGHT = 38.0f;
// A section header at the cursor: a SECTION_HEADER_HEIGHT strip with the title and a disclosure
// chevron; a click flips the section's folded flag in `folded`. Returns whether the section is
// unfolded.
bool section_header(FoldedSections& folded, const char* key, std::string_view title, SectionLook look);

// Outside text (a model's answer, an error) wrapped at the available width, drawn as data. Only
// its lines inside the window's clip rectangle are drawn.
void draw_wrapped_text(float size, ImU32 col, std::string_view text);

}  // namespace tessaron::ui
