// The details column on the right of the window (draw_inspector): six sections in a fixed order,
// each under a header that folds it.
#include <algorithm>
#include <string>

#include "app/panels/details_sections.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

// The header row: the title and a disclosure arrow; a click flips the section's folded flag.
// Returns whether the section is unfolded.
bool section_header(PhotoApp& app, const char* id, std::string_view title) {
    auto& collapsed_sections = app.inspector.collapsed_sections;
    const auto it = collapsed_sections.find(id);
    bool folded = it != collapsed_sections.end() && it->second;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const std::string hit_id = std::string("##inspector_") + id;
    const Hit hit = hit_area(hit_id.c_str(), ImVec2(w, SECTION_HEADER_HEIGHT));
    if (hit.clicked) {
        folded = !folded;
        collapsed_sections[id] = folded;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + w, p.y + SECTION_HEADER_HEIGHT);
    dl->AddRectFilled(p, q, hit.hovered ? color::WIDGET_HOVER : color::WIDGET);
    const float cy = p.y + SECTION_HEADER_HEIGHT / 2;
    draw_text_vcentered(dl, p.x + 10, cy, text_size::SMALL, color::PRIMARY, title);
    const ImVec2 c(q.x - 14, cy);
    if (folded) {
        const ImVec2 pts[] = {{c.x - 1.2f, c.y - 4}, {c.x + 2, c.y}, {c.x - 1.2f, c.y + 4}};
        dl->AddPolyline(pts, 3, color::HINT, 0, 1.4f);
    } else {
        const ImVec2 pts[] = {{c.x - 4, c.y - 1.2f}, {c.x, c.y + 2}, {c.x + 4, c.y - 1.2f}};
        dl->AddPolyline(pts, 3, color::HINT, 0, 1.4f);
    }
    if (!folded) ImGui::Dummy(ImVec2(0, 2));
    return !folded;
}

}  // namespace

void missing_body() { text_item(text_size::BODY, color::HINT, txt::MISSING); }

bool panel_button(const char* id, std::string_view text, bool enabled, float width, float height) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    width = std::max(1.0f, width);
    const Hit hit = hit_area(id, ImVec2(width, height));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + width, p.y + height);
    dl->AddRectFilled(p, q, enabled && hit.hovered ? color::WIDGET_HOVER : color::WIDGET, 4.0f);
    dl->AddRect(p, q, color::OUTLINE, 4.0f, 0, 1.0f);
    const float tw = measure_text(text_size::BUTTON, text).x;
    draw_text_vcentered(dl, p.x + (width - tw) / 2, p.y + height / 2, text_size::BUTTON,
                        enabled ? color::PRIMARY : color::HINT, text);
    return enabled && hit.clicked;
}

void draw_inspector(PhotoApp& app, const Rect& r) {
    begin_panel("##inspector", r, color::PANEL, ImVec2(8, 8), /*scroll=*/true);
    // The photo every section works on: the loupe's choice, read once for the whole panel.
    const std::optional<std::string> photo = app.current_photo();
    if (section_header(app, SECTION_ID_HISTOGRAM, txt::SECTION_HISTOGRAM)) draw_histogram_section(app, photo);
    if (section_header(app, SECTION_ID_AI, txt::SECTION_AI)) draw_ai_section(app);
    if (section_header(app, SECTION_ID_ADJUSTMENTS, txt::SECTION_ADJUSTMENTS)) draw_adjustments_section(app, photo);
    if (section_header(app, SECTION_ID_RATING, txt::SECTION_RATING)) draw_rating_section(app, photo);
    if (section_header(app, SECTION_ID_IPTC, txt::SECTION_IPTC)) draw_iptc_section(app);
    if (section_header(app, SECTION_ID_METADATA, txt::SECTION_METADATA)) draw_metadata_section(app, photo);
    end_panel();
}

}  // namespace tessaron::ui
