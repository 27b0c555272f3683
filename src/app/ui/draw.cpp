/*
 * Draws text, stars, pills and shadows through ImGui draw lists. Text from these helpers goes
 * through draw_text, which also reports it to the shared log when that is enabled. Helpers that
 * occupy layout space read the cursor position first, then submit an item of the same size, which
 * moves the cursor on. Clickable shapes rely on hit_area for their input and paint over the area
 * it reserved.
 */
#include "app/ui/draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/ui/fonts.h"
#include "app/ui/palette.h"

namespace tessaron::ui {

TextLog& text_log() {
    static TextLog log;
    return log;
}

bool TextLog::contains(std::string_view t) const {
    for (const auto& s : texts)
        if (s == t) return true;
    return false;
}

const TextLog::Placement* TextLog::find(std::string_view t) const {
    // Both lengths bound the loop, since the two vectors can differ in length until the next
    // record() call.
    for (size_t i = 0; i < texts.size() && i < placements.size(); ++i)
        if (texts[i] == t) return &placements[i];
    return nullptr;
}

void TextLog::record(std::string_view text, ImU32 color, ImVec2 min, ImVec2 size) {
    if (!enabled) return;
    // Runs before the new text is appended, so both vectors have equal length when each gains one
    // entry. If `texts` was cleared alone, this drops the old placements.
    placements.resize(texts.size());
    texts.emplace_back(text);
    placements.push_back(Placement{color, min, ImVec2(min.x + size.x, min.y + size.y)});
}

ImVec2 measure_text(float size, std::string_view text) {
    ImFont* f = font(size);
    // FLT_MAX and a wrap width of 0 keep the text from being wrapped. The explicit end pointer is
    // needed because a string_view need not be null-terminated.
    return f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void draw_text(ImDrawList* dl, ImVec2 pos, float size, ImU32 col, std::string_view text) {
    // The log is tested here as well as in record(), so that the text isn't measured for nothing
    // on ordinary frames.
    if (text_log().enabled) text_log().record(text, col, pos, measure_text(size, text));
    dl->AddText(font(size), size, pos, col, text.data(), text.data() + text.size());
}

void draw_text_vcentered(ImDrawList* dl, float x, float y, float size, ImU32 col, std::string_view text,
                         bool right_align) {
    const ImVec2 s = measure_text(size, text);
    // Rounding y keeps the text's top on a whole pixel row; x is passed on unrounded.
    draw_text(dl, ImVec2(right_align ? x - s.x : x, std::round(y - s.y * 0.5f)), size, col, text);
}

void text_item(float size, ImU32 col, std::string_view text) {
    const ImVec2 s = measure_text(size, text);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    draw_text(ImGui::GetWindowDrawList(), p, size, col, text);
    ImGui::Dummy(s);
}

Hit hit_area(const char* id, ImVec2 size) {
    Hit h;
    // With both buttons enabled, the result is true on the release of either one, so the lines
    // below have to tell them apart.
    h.clicked = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    h.hovered = ImGui::IsItemHovered();
    h.right_clicked = h.clicked && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    // Makes the two kinds exclusive: a caller that only reads `clicked` doesn't react to a right
    // click.
    if (h.right_clicked) h.clicked = false;
    // ImGui reports this on the second press, while `clicked` comes on release, so a double click
    // also yields ordinary clicks.
    h.double_clicked = h.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    return h;
}

void draw_star(ImDrawList* dl, ImVec2 c, float outer, ImU32 col, bool filled, float thickness) {
    ImVec2 pts[10];
    for (int i = 0; i < 10; ++i) {
        const float r = (i % 2 == 0) ? outer : outer * 0.45f;
        // Screen y grows downwards, so -90 degrees points up. Each step is 36 degrees: even points
        // are tips, odd ones the notches between them.
        const float a = -std::numbers::pi_v<float> / 2.0f + static_cast<float>(i) * std::numbers::pi_v<float> / 5.0f;
        pts[i] = ImVec2(c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
    if (filled) {
        // The star is concave: fill it as five triangles around a pentagon core.
        ImVec2 core[5] = {pts[1], pts[3], pts[5], pts[7], pts[9]};
        dl->AddConvexPolyFilled(core, 5, col);
        // Each tip is joined to the notches on either side; adding 9 modulo 10 steps back one
        // point, so tip 0 uses points 9, 0 and 1.
        for (int i = 0; i < 10; i += 2) dl->AddTriangleFilled(pts[(i + 9) % 10], pts[i], pts[i + 1], col);
    } else {
        dl->AddPolyline(pts, 10, col, ImDrawFlags_Closed, thickness);
    }
}

bool pill(const char* id, std::string_view text, bool active, const ImU32* dot, bool remove_cross) {
    const float text_w = measure_text(12.0f, text).x;
    const float w = text_w + 20.0f + (dot ? 10.0f : 0.0f) + (remove_cross ? 14.0f : 0.0f);
    const float h = 24.0f;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // Comes before the painting because the fill and text colours depend on hovering, and after
    // `p` is read because it moves the cursor.
    const Hit hit = hit_area(id, ImVec2(w, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 fill = active ? rgb(34, 45, 62) : hit.hovered ? rgb(34, 38, 43) : rgb(27, 30, 34);
    const ImU32 outline = active ? color::ACTIVE_PILL_OUTLINE : color::OUTLINE;
    const ImVec2 q(p.x + w, p.y + h);
    // ImGui limits the rounding to what the rectangle allows, so the huge radius gives fully round
    // ends.
    dl->AddRectFilled(p, q, fill, 999.0f);
    dl->AddRect(p, q, outline, 999.0f, 0, 1.0f);
    float tx = p.x + 10.0f;
    if (dot) {
        dl->AddCircleFilled(ImVec2(p.x + 14.0f, p.y + h / 2), 4.0f, *dot);
        // The dot spans 10 to 18 from the left edge, which leaves 2 before the text.
        tx = p.x + 20.0f;
    }
    draw_text_vcentered(dl, tx, p.y + h / 2, 12.0f, active || hit.hovered ? rgb(231, 233, 236) : rgb(163, 169, 178),
                        text);
    // The cross is only painted: a click on it is reported like a click anywhere else on the pill.
    if (remove_cross) {
        const ImVec2 c(q.x - 10.0f, p.y + h / 2);
        dl->AddLine(ImVec2(c.x - 3, c.y - 3), ImVec2(c.x + 3, c.y + 3), color::HINT, 1.0f);
        dl->AddLine(ImVec2(c.x - 3, c.y + 3), ImVec2(c.x + 3, c.y - 3), color::HINT, 1.0f);
    }
    return hit.clicked;
}

void vertical_separator(float width, float height, ImU32 col) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + width, p.y + height), col);
    ImGui::Dummy(ImVec2(width, height));
}

void draw_window_shadow() {
    constexpr float OFFSET = 8.0f, BLUR = 24.0f, ALPHA = 160.0f / 255.0f;
    constexpr int LAYERS = 8;
    const ImVec2 a = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    const ImVec2 b(a.x + size.x, a.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    // Layers stacked from the widest to the narrowest; each lets this much through, so that the
    // middle, where all of them overlap, ends at ALPHA.
    const float layer_alpha = 1.0f - std::pow(1.0f - ALPHA, 1.0f / LAYERS);
    // Solves 1 - (1 - a)^8 = 160/255 for one layer: a is about 0.116, which rounds to alpha 30 of
    // 255.
    const ImU32 colour = IM_COL32(0, 0, 0, static_cast<int>(layer_alpha * 255.0f + 0.5f));
    // The four regions around the window.
    const ImVec4 outside[] = {{0, 0, d.x, a.y}, {0, b.y, d.x, d.y}, {0, a.y, a.x, b.y}, {b.x, a.y, d.x, b.y}};
    // The regions don't overlap, so no part of the shadow is painted twice. One that is empty, as
    // when the window touches a screen edge, is skipped.
    for (const ImVec4& o : outside) {
        if (o.z <= o.x || o.w <= o.y) continue;
        // Passing false replaces the window's own clip rectangle instead of intersecting with it;
        // otherwise nothing outside the window would show.
        dl->PushClipRect(ImVec2(o.x, o.y), ImVec2(o.z, o.w), false);
        for (int i = 0; i < LAYERS; ++i) {
            // Runs from 12 down to -9 in steps of 3, so the outer layers extend beyond the
            // window's shape and the inner ones shrink within it, which makes the soft edge.
            const float grow = BLUR / 2 * (1.0f - 2.0f * static_cast<float>(i) / LAYERS);
            dl->AddRectFilled(ImVec2(a.x - grow, a.y + OFFSET - grow), ImVec2(b.x + grow, b.y + OFFSET + grow), colour,
                              std::max(0.0f, grow) + 4.0f);
        }
        dl->PopClipRect();
    }
}

}  // namespace tessaron::ui
