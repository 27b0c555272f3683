// The header: application mark, folder breadcrumb, view switch and the action buttons.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"
#include "common/path_names.h"

namespace tessaron::ui {

namespace {

// Draws the header strip in one pass per frame and turns clicks into calls on the app. The left
// side (mark, name, breadcrumb) is painted straight into the draw list while a running x moves
// right. The right side is a row of ImGui items whose start is worked out from their summed
// widths. The icon buttons share one helper that handles hit test, hover fill, glyph and tooltip.
// No state is kept here between frames: the folder and view mode are read from the app each time.
enum class HeaderGlyph { Ring, Export, CopyMove, OpenFolder, Card };

// Strokes one icon inside a 16-point square centred on c. The caller picks the colour, so hovering
// can brighten an icon without a second shape.
void draw_glyph(ImDrawList* dl, HeaderGlyph g, ImVec2 c, ImU32 col) {
    const float s = 16.0f, h = s / 2, w = 1.4f;
    const ImVec2 tl(c.x - h, c.y - h);
    switch (g) {
        case HeaderGlyph::Ring:
            dl->AddCircle(c, 4.8f, col, 0, 1.2f);
            dl->AddCircleFilled(c, 1.92f, col);
            break;
        case HeaderGlyph::Export:
        case HeaderGlyph::OpenFolder: {
            // A box over the lower half and an arrow out of (export) or into (open) its top edge.
            dl->AddRect(ImVec2(tl.x + 1, c.y), ImVec2(tl.x + s - 1, tl.y + s - 0.5f), col, 1.5f, 0, w);
            const float top = tl.y + 0.5f, mid = c.y + 3.0f;
            dl->AddLine(ImVec2(c.x, top), ImVec2(c.x, mid), col, w);
            if (g == HeaderGlyph::Export) {
                dl->AddLine(ImVec2(c.x - 3, top + 3), ImVec2(c.x, top), col, w);
                dl->AddLine(ImVec2(c.x + 3, top + 3), ImVec2(c.x, top), col, w);
            } else {
                dl->AddLine(ImVec2(c.x - 3, mid - 3), ImVec2(c.x, mid), col, w);
                dl->AddLine(ImVec2(c.x + 3, mid - 3), ImVec2(c.x, mid), col, w);
            }
            break;
        }
        case HeaderGlyph::CopyMove: {
            dl->AddRect(ImVec2(tl.x + 1, tl.y + 1), ImVec2(tl.x + 11, tl.y + 11), col, 1.5f, 0, w);
            // The fill goes between the two outlines: it hides the part of the back sheet that the
            // front one covers. Drawn in another order, the sheets would cross as wireframes.
            dl->AddRectFilled(ImVec2(tl.x + 5, tl.y + 5), ImVec2(tl.x + 15, tl.y + 15), color::PANEL, 1.5f);
            dl->AddRect(ImVec2(tl.x + 5, tl.y + 5), ImVec2(tl.x + 15, tl.y + 15), col, 1.5f, 0, w);
            break;
        }
        case HeaderGlyph::Card: {
            const float x0 = tl.x + 2, y0 = tl.y + 2, side = s - 4, cut = side * 0.30f;
            // Five corners with the top-left one cut off. The side is 12, so the cut takes 3.6
            // points from each edge, and the closing segment of the polyline draws the slanted
            // edge.
            const ImVec2 pts[] = {{x0 + cut, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0 + cut}};
            dl->AddPolyline(pts, 5, col, ImDrawFlags_Closed, w);
            for (float f : {0.42f, 0.60f, 0.78f})
                dl->AddLine(ImVec2(x0 + side * f, y0 + 2), ImVec2(x0 + side * f, y0 + 5), col, w);
            break;
        }
    }
}

// A 28 x 28 header icon button; returns whether it was clicked.
bool header_button(const char* id, HeaderGlyph g, std::string_view tip) {
    // Read before the hit area is submitted, because submitting an item moves the layout cursor.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const Hit hit = hit_area(id, ImVec2(28, 28));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hit.hovered) dl->AddRectFilled(p, ImVec2(p.x + 28, p.y + 28), color::WIDGET_HOVER, 5.0f);
    draw_glyph(dl, g, ImVec2(p.x + 14, p.y + 14), hit.hovered ? color::PRIMARY : color::SECONDARY);
    // An empty tip opens no tooltip at all, instead of an empty box.
    if (hit.hovered && !tip.empty()) {
        ImGui::BeginTooltip();
        text_item(text_size::BUTTON, color::PRIMARY, tip);
        ImGui::EndTooltip();
    }
    return hit.clicked;
}

void draw_mark(ImDrawList* dl, ImVec2 p) {
    dl->AddRectFilled(p, ImVec2(p.x + 22, p.y + 22), color::MARK_FILL, 5.0f);
    const ImVec2 c(p.x + 11, p.y + 11);
    ImVec2 hex[6];
    for (int i = 0; i < 6; ++i) {
        // Steps of 60 degrees from 30, so a corner points straight up and another straight down.
        // With y growing downwards, i = 0 gives about (+5.2, +3) and i = 1 gives (0, +6): the
        // order is clockwise, which ImGui's anti-aliased fill expects.
        const float a = std::numbers::pi_v<float> / 3.0f * static_cast<float>(i) + std::numbers::pi_v<float> / 6.0f;
        hex[i] = ImVec2(c.x + 6.0f * std::cos(a), c.y + 6.0f * std::sin(a));
    }
    dl->AddConvexPolyFilled(hex, 6, color::DARKEST);
}

// The two-segment view switch, 183.5 x 28.
void view_switch(PhotoApp& app) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = 183.5f, h = 28.0f, seg = w / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), color::WIDGET, 6.0f);
    dl->AddRect(p, ImVec2(p.x + w, p.y + h), color::OUTLINE, 6.0f);
    // Grid lights only in grid mode and Loupe only in loupe mode, so a mode that is neither would
    // light neither segment.
    const bool loupe_like = app.nav().mode != ViewMode::Grid;
    struct Seg {
        std::string_view label, hint;
        bool active;
        ViewMode mode;
    } segs[] = {{txt::VIEW_GRID, txt::VIEW_GRID_HINT, !loupe_like, ViewMode::Grid},
                {txt::VIEW_LOUPE, txt::VIEW_LOUPE_HINT, app.nav().mode == ViewMode::Loupe, ViewMode::Loupe}};
    for (int i = 0; i < 2; ++i) {
        // The highlight is inset by 2 points on each side: the first spans 2 to 89.75, the second
        // 93.75 to 181.5. The hit areas below use the full halves, so no dead strip lies between
        // them.
        const ImVec2 a(p.x + seg * static_cast<float>(i) + 2, p.y + 2), b(a.x + seg - 4, p.y + h - 2);
        ImGui::SetCursorScreenPos(ImVec2(p.x + seg * static_cast<float>(i), p.y));
        const Hit hit = hit_area(i == 0 ? "##view_grid" : "##view_loupe", ImVec2(seg, h));
        if (segs[i].active) dl->AddRectFilled(a, b, color::SELECTION, 4.0f);
        else if (hit.hovered) dl->AddRectFilled(a, b, color::WIDGET_HOVER, 4.0f);
        const float label_w = measure_text(text_size::BUTTON, segs[i].label).x;
        const float hint_w = measure_text(text_size::SMALL, segs[i].hint).x;
        // Label, 6-point gap and hint are centred as one group.
        const float x = a.x + (b.x - a.x - label_w - 6 - hint_w) / 2;
        draw_text_vcentered(dl, x, p.y + h / 2, text_size::BUTTON, segs[i].active ? color::PRIMARY : color::SECONDARY,
                            segs[i].label);
        draw_text_vcentered(dl, x + label_w + 6, p.y + h / 2, text_size::SMALL, color::HINT, segs[i].hint);
        if (hit.clicked) {
            // The active flags were taken before the loop, so the highlight follows the new mode
            // on the next frame.
            app.set_view(segs[i].mode);
        }
    }
    // Rewinds and reserves the whole switch as a single item, so that a following SameLine
    // continues from its right edge whatever the segments did to the cursor.
    ImGui::SetCursorScreenPos(p);
    ImGui::Dummy(ImVec2(w, h));
}

// 4 points, a 1 x 22 separator centred on the 28-point row, 4 points.
void spacing_separator() {
    ImGui::SameLine(0, 4);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(p.x, p.y + 3), ImVec2(p.x + 1, p.y + 25), color::OUTLINE);
    // Draw list shapes take no layout room; this item reserves the line's width and the row's
    // height.
    ImGui::Dummy(ImVec2(1, 28));
    ImGui::SameLine(0, 4);
}

}  // namespace

void draw_header(PhotoApp& app, const Rect& r) {
    // Must be paired with end_panel below.
    begin_panel("##header", r, color::PANEL, ImVec2(12, 0));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float cy = (r.min.y + r.max.y) / 2;
    float x = r.min.x + 12;

    draw_mark(dl, ImVec2(x, cy - 11));
    x += 22 + 8;
    draw_text_vcentered(dl, x, cy, text_size::BODY, color::PRIMARY, txt::APP_NAME);
    x += measure_text(text_size::BODY, txt::APP_NAME).x + 8;
    dl->AddRectFilled(ImVec2(x, cy - 11), ImVec2(x + 1, cy + 11), color::OUTLINE);
    x += 1 + 8;

    // Breadcrumb.
    if (!app.folder().path) {
        draw_text_vcentered(dl, x, cy, 12.0f, color::SECONDARY, txt::NO_FOLDER);
    } else {
        const auto parts = path_components(*app.folder().path);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                draw_text_vcentered(dl, x, cy, 12.0f, color::HINT, txt::BREADCRUMB_SEPARATOR);
                x += measure_text(12.0f, txt::BREADCRUMB_SEPARATOR).x + 6;
            }
            // The last component, the open folder itself, gets the brighter colour; its parents
            // stay dimmer.
            const bool last = i + 1 == parts.size();
            draw_text_vcentered(dl, x, cy, 12.0f, last ? color::PRIMARY : color::SECONDARY, parts[i]);
            x += measure_text(12.0f, parts[i]).x + 6;
        }
    }

    // Toolbar, right-aligned: header icon, separator, view switch, separator, four actions.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Must match the widgets submitted below, or the row no longer ends 12 points from the right
    // edge. The fixed parts add up to 341.5; the three style gaps are the plain SameLine calls
    // between the four actions. With a spacing of 8 the total is 365.5.
    const float toolbar_w = 28 + 4 + 1 + 4 + 183.5f + 4 + 1 + 4 + 4 * 28 + 3 * spacing;
    ImGui::SetCursorScreenPos(ImVec2(r.max.x - 12 - toolbar_w, cy - 14));
    header_button("##hdr_ring", HeaderGlyph::Ring, {});
    spacing_separator();
    view_switch(app);
    spacing_separator();
    // A click only raises the flag; clicking again does not lower it.
    if (header_button("##hdr_export", HeaderGlyph::Export, txt::TIP_EXPORT)) app.transfers().settings().show_export = true;
    ImGui::SameLine();
    if (header_button("##hdr_copy", HeaderGlyph::CopyMove, txt::TIP_COPY_MOVE)) app.transfers().settings().show_copy_move = true;
    ImGui::SameLine();
    if (header_button("##hdr_open", HeaderGlyph::OpenFolder, txt::TIP_OPEN_FOLDER)) app.start_folder_picker();
    ImGui::SameLine();
    if (header_button("##hdr_ingest", HeaderGlyph::Card, txt::TIP_INGEST)) app.transfers().settings().show_ingest = true;
    end_panel();
}

}  // namespace tessaron::ui
