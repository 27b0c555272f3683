/*
 * Draws buttons, folding section headers and long wrapped text straight into the current window's
 * draw list. Each function takes the cursor position as its top left corner before it places an
 * item, since placing one moves the cursor. Nothing is kept here between frames: the fold state
 * lives in the caller's map, and clicks are reported through return values.
 */
#include "app/ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "app/ui/draw.h"
#include "app/ui/palette.h"

namespace tessaron::ui {

bool panel_button(const char* id, std::string_view text, bool enabled, float width, float height) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    width = std::max(1.0f, width);
    const Hit hit = hit_area(id, ImVec2(width, height));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + width, p.y + height);
    // A disabled button still has a hit area but shows no hover, and its clicks are dropped at the
    // return.
    dl->AddRectFilled(p, q, enabled && hit.hovered ? color::WIDGET_HOVER : color::WIDGET, 4.0f);
    dl->AddRect(p, q, color::OUTLINE, 4.0f, 0, 1.0f);
    const float tw = measure_text(text_size::BUTTON, text).x;
    draw_text_vcentered(dl, p.x + (width - tw) / 2, p.y + height / 2, text_size::BUTTON,
                        enabled ? color::PRIMARY : color::HINT, text);
    return enabled && hit.clicked;
}

bool section_header(FoldedSections& folded_sections, const char* key, std::string_view title, SectionLook look) {
    const bool inspector = look == SectionLook::inspector;
    const auto it = folded_sections.find(key);
    // A key not in the map counts as open; an entry is written only on a click.
    bool folded = it != folded_sections.end() && it->second;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    // The prefix keeps the ids apart when both looks use the same key.
    const std::string id = std::string(inspector ? "##inspector_" : "##section_") + key;
    const Hit hit = hit_area(id.c_str(), ImVec2(w, SECTION_HEADER_HEIGHT));
    // Toggled before drawing, so the arrow and the return value show the new state in the same
    // frame.
    if (hit.clicked) {
        folded = !folded;
        folded_sections[key] = folded;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + w, p.y + SECTION_HEADER_HEIGHT);
    if (inspector)
        dl->AddRectFilled(p, q, hit.hovered ? color::WIDGET_HOVER : color::WIDGET);
    else if (hit.hovered)
        dl->AddRectFilled(p, q, color::WIDGET);
    const float cy = p.y + SECTION_HEADER_HEIGHT / 2;
    draw_text_vcentered(dl, p.x + (inspector ? 10 : 14), cy, text_size::SMALL, color::PRIMARY, title);
    const ImVec2 c(q.x - 14, cy);
    // The arrow points right when folded and down when open.
    if (folded) {
        const ImVec2 pts[] = {{c.x - 1.2f, c.y - 4}, {c.x + 2, c.y}, {c.x - 1.2f, c.y + 4}};
        dl->AddPolyline(pts, 3, color::HINT, 0, 1.4f);
    } else {
        const ImVec2 pts[] = {{c.x - 4, c.y - 1.2f}, {c.x, c.y + 2}, {c.x + 4, c.y - 1.2f}};
        dl->AddPolyline(pts, 3, color::HINT, 0, 1.4f);
    }
    // Drawn after the hover fill, which would otherwise cover this one pixel rule.
    if (!inspector) dl->AddRectFilled(ImVec2(p.x, q.y - 1), q, color::HEADER_RULE);
    if (inspector && !folded) ImGui::Dummy(ImVec2(0, 2));
    return !folded;
}

// The toolkit draws wrapped text without skipping the lines out of sight: an answer of a quarter
// of a megabyte would pass its limit of vertices per window if it were drawn whole.
void draw_wrapped_text(float size, ImU32 col, std::string_view text) {
    ImFont* font = ImGui::GetFont();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float line_h = size;  // one line of text at this size
    // Wrapping is measured in the font's own size: text of 26 in a font of 13 gives a scale of 2.
    const float scale = size / font->FontSize;
    const ImVec4 clip = ImGui::GetWindowDrawList()->_ClipRectStack.back();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const char* s = text.data();
    const char* end = text.data() + text.size();
    float y = p.y;
    float widest = 0;
    size_t lines = 0;
    // The second test lets an empty text in for one pass, which counts one line of height.
    while (s < end || lines == 0) {
        const char* line_end = s < end ? font->CalcWordWrapPositionA(scale, s, end, width) : end;
        // Without this step a width too narrow for a character could leave s in place and the loop
        // would not end.
        if (line_end == s && s < end) line_end = s + 1;  // at least one character per line
        // The wrap position can lie beyond a newline, so the line is cut at the first one:
        // "ab\ncd" draws "ab" and goes on from "cd".
        const char* lf = static_cast<const char*>(memchr(s, '\n', static_cast<size_t>(line_end - s)));
        const char* stop = lf ? lf : line_end;
        // Lines outside the clip rectangle are skipped but still advance y, so the total height
        // stays right.
        if (y + line_h >= clip.y && y <= clip.w) dl->AddText(font, size, ImVec2(p.x, y), col, s, stop);
        // Only the first four lines are measured, to save time on long texts; this width goes to
        // the log alone, not to the layout.
        if (lines < 4) widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0, s, stop).x);
        // After a newline the next line keeps its leading spaces; only a wrapped line drops them.
        s = lf ? lf + 1 : line_end;
        while (!lf && s < end && *s == ' ') ++s;  // the space a line was wrapped at
        y += line_h;
        ++lines;
        if (s >= end) break;
    }
    const ImVec2 sz(std::min(widest, width), y - p.y);
    text_log().record(text, col, p, sz);
    // Claims the height of the skipped lines too, so that the scroll range covers the whole text.
    ImGui::Dummy(ImVec2(width, std::max(sz.y, size)));
}

}  // namespace tessaron::ui
