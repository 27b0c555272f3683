// The inspector's "ÉVALUATION" section: stars, colour label, tag and reject of the current photo,
// each through the culling action the keys use.
#include <string>

#include "app/panels/details_sections.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

// Draws one photo's rating controls from a copy of its record and notes clicks in local variables
// while doing so. Only when every control has been drawn are the clicks turned into calls on app.
// Those calls take no path, so the photo passed in must be the one app itself treats as current,
// as draw_inspector arranges.
constexpr float STAR_BOX = 28.0f;
constexpr float SWATCH_HEIGHT = 26.0f;
constexpr float TOGGLE_HEIGHT = 26.0f;

// A toggle button with its shortcut hint at the right; returns whether it was clicked.
bool toggle_button(const char* id, std::string_view text, std::string_view hint, bool on, float width) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const Hit hit = hit_area(id, ImVec2(width, TOGGLE_HEIGHT));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + width, p.y + TOGGLE_HEIGHT);
    // The on state wins over hover, so a lit button does not change under the pointer.
    dl->AddRectFilled(p, q, on ? color::SELECTION : hit.hovered ? color::WIDGET_HOVER : color::WIDGET, 4.0f);
    dl->AddRect(p, q, on ? color::ACTIVE_PILL_OUTLINE : color::OUTLINE, 4.0f, 0, 1.0f);
    draw_text_vcentered(dl, p.x + 10, p.y + TOGGLE_HEIGHT / 2, text_size::BUTTON, on ? color::PRIMARY : color::SECONDARY,
                        text);
    draw_text_vcentered(dl, q.x - 10, p.y + TOGGLE_HEIGHT / 2, text_size::SMALL, color::HINT, hint, /*right=*/true);
    return hit.clicked;
}

}  // namespace

void draw_rating_section(PhotoApp& app, const std::optional<std::string>& photo) {
    if (!photo) return missing_body();
    // A photo without a record shows as unrated, using the default values; drawing never adds a
    // record. Being a copy, it also stays fixed for the comparison with the clicked star at the
    // end.
    ImageMeta meta;
    if (auto it = app.edits().metas.find(*photo); it != app.edits().metas.end()) meta = it->second;
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // Stars: clicking the photo's own rating takes it back to 0.
    std::optional<uint8_t> star_clicked;
    for (uint8_t n = 1; n <= 5; ++n) {
        if (n > 1) ImGui::SameLine(0, 2);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        // The five stars share one id string, so the number tells them apart.
        ImGui::PushID(n);
        const Hit hit = hit_area("##star", ImVec2(STAR_BOX, STAR_BOX));
        ImGui::PopID();
        if (hit.clicked) star_clicked = n;
        const bool filled = n <= meta.stars;
        draw_star(dl, ImVec2(p.x + STAR_BOX / 2, p.y + STAR_BOX / 2), 9.0f,
                  filled ? color::STAR_GOLD : hit.hovered ? color::SECONDARY : color::HINT, filled);
    }

    ImGui::Dummy(ImVec2(0, 4));
    text_item(text_size::SMALL, color::HINT, txt::SUB_COLOUR_LABEL);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Five swatches and four gaps of 7.5 fill the row: with 330 available, (330 - 30) / 5 = 60
    // each. The floor of 8 keeps them clickable in a narrow panel.
    const float swatch_w = std::max(8.0f, (avail - 30.0f) / 5.0f);
    std::optional<uint8_t> label_clicked;
    // 0 stands for no colour and matches none of the swatches 1 to 5, so nothing is outlined.
    const uint8_t label = meta.color ? label_number(*meta.color) : 0;
    for (uint8_t n = 1; n <= 5; ++n) {
        if (n > 1) ImGui::SameLine(0, 7.5f);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        // The offset gives the swatches 11 to 15, clear of the 1 to 5 pushed for the stars.
        ImGui::PushID(10 + n);
        const Hit hit = hit_area("##swatch", ImVec2(swatch_w, SWATCH_HEIGHT));
        ImGui::PopID();
        if (hit.clicked) label_clicked = n;
        const ImVec2 q(p.x + swatch_w, p.y + SWATCH_HEIGHT);
        dl->AddRectFilled(p, q, color::LABELS[n - 1], 4.0f);
        // Drawn 2 points outside the swatch, so the mark for the current label does not cover its
        // colour.
        if (label == n) dl->AddRect(ImVec2(p.x - 2, p.y - 2), ImVec2(q.x + 2, q.y + 2), color::PRIMARY, 5.0f, 0, 2.0f);
    }

    ImGui::Dummy(ImVec2(0, 4));
    // Two equal buttons around the 8-point gap: 330 available gives 161 each.
    const float half = (avail - 8.0f) / 2.0f;
    const bool tag = toggle_button("##tag", txt::TAG_BUTTON, txt::TAG_HINT, meta.tagged, half);
    ImGui::SameLine(0, 8);
    const bool reject = toggle_button("##reject", txt::REJECT_BUTTON, txt::REJECT_HINT, meta.reject, half);
    ImGui::Dummy(ImVec2(0, 4));

    // Acted on after drawing, so the whole section showed one state.
    if (star_clicked) app.set_stars(*star_clicked == meta.stars ? 0 : *star_clicked);
    if (label_clicked) app.toggle_label(*label_clicked);
    if (tag) app.toggle_tag();
    if (reject) app.toggle_reject();
}

}  // namespace tessaron::ui
