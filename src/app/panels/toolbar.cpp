// The toolbar: search field, one chip per active filter, and the view options.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

constexpr float MARGIN = 14.0f;
constexpr float SEARCH_WIDTH = 150.0f;
constexpr float PILL_HEIGHT = 24.0f;
constexpr float GAP = 6.0f;          // between pills, and around the view options
constexpr float GROUP_GAP = 8.0f;    // around the separator

// Puts the next item of height `h` at `x`, vertically centred on the toolbar's middle line.
void place(float x, float mid_y, float h) { ImGui::SetCursorScreenPos(ImVec2(x, std::round(mid_y - h / 2))); }

// The right edge of the item just submitted.
float after_last_item() { return ImGui::GetItemRectMax().x; }

float pill_width(std::string_view text) { return measure_text(text_size::BUTTON, text).x + 20.0f; }

std::string rating_chip_text(uint8_t n) {
    // At five stars "at least" means "exactly", and the chip says so.
    return std::string(n >= 5 ? txt::CHIP_EXACT_RATING : txt::CHIP_MIN_RATING) + std::to_string(n) +
           std::string(txt::STAR);
}

// The 26 x 26 display options button: a ring with a centre disc; returns whether it was clicked.
bool display_options_button() {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const Hit hit = hit_area("##display_options", ImVec2(26, 26));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hit.hovered) dl->AddRectFilled(p, ImVec2(p.x + 26, p.y + 26), color::WIDGET_HOVER, 5.0f);
    const ImU32 col = hit.hovered ? color::PRIMARY : color::SECONDARY;
    const ImVec2 c(p.x + 13, p.y + 13);
    dl->AddCircle(c, 4.2f, col, 0, 1.2f);
    dl->AddCircleFilled(c, 1.68f, col);
    if (hit.hovered) {
        ImGui::BeginTooltip();
        text_item(text_size::BUTTON, color::PRIMARY, txt::TIP_DISPLAY_OPTIONS);
        ImGui::EndTooltip();
    }
    return hit.clicked;
}

}  // namespace

void draw_toolbar(PhotoApp& app, const Rect& r) {
    begin_panel("##toolbar", r, color::DARKEST, ImVec2(MARGIN, 8));
    const float mid = (r.min.y + r.max.y) / 2;
    float x = r.min.x + MARGIN;

    // Search: every edit reaches the grid in the same frame.
    const float field_h = ImGui::GetFrameHeight();
    place(x, mid, field_h);
    ImGui::SetNextItemWidth(SEARCH_WIDTH);
    ImGui::InputTextWithHint("##search", std::string(txt::SEARCH_HINT).c_str(), &app.filters.search);
    x = after_last_item();
    if (!app.filters.search.empty()) {
        place(x + GAP, mid, PILL_HEIGHT);
        if (pill("##clear_search", txt::CLEAR_SEARCH, /*active=*/true)) app.filters.search.clear();
        x = after_last_item();
    }

    // Separator.
    place(x + GROUP_GAP, mid, 18);
    vertical_separator(1, 18, color::OUTLINE);
    x = after_last_item() + GROUP_GAP;

    // A chip per active filter; a click removes that filter.
    auto chip = [&](const char* id, std::string_view text, const ImU32* dot) {
        place(x, mid, PILL_HEIGHT);
        const bool clicked = pill(id, text, /*active=*/true, dot, /*remove_cross=*/true);
        x = after_last_item() + GAP;
        return clicked;
    };
    if (app.filters.min_rating_on && chip("##chip_rating", rating_chip_text(app.filters.min_rating), nullptr)) app.filters.min_rating_on = false;
    if (app.filters.label_filter_on) {
        const uint8_t v = app.filters.label_filter;
        const bool named = v >= 1 && v <= 5;
        const std::string text =
            std::string(txt::CHIP_LABEL) + (named ? std::string(txt::LABEL_NAMES_FR[v - 1]) : std::to_string(v));
        if (chip("##chip_label", text, named ? &color::LABELS[v - 1] : nullptr)) app.filters.label_filter_on = false;
    }
    if (app.filters.reject_mode == RejectMode::HideRejected && chip("##chip_hide_rejects", txt::CHIP_HIDE_REJECTS, nullptr))
        app.filters.reject_mode = RejectMode::All;
    if (app.filters.reject_mode == RejectMode::OnlyRejected && chip("##chip_only_rejects", txt::CHIP_ONLY_REJECTS, nullptr))
        app.filters.reject_mode = RejectMode::All;
    if (app.filters.tagged_only && chip("##chip_tagged", txt::CHIP_TAGGED, nullptr)) app.filters.tagged_only = false;

    // View options, at the right end unless the chips need the room.
    const std::string_view sort_text = app.filters.sort_by_rating ? txt::SORT_BY_RATING : txt::SORT_BY_NAME;
    const float options_w = 26 + GAP + pill_width(sort_text) + GAP + pill_width(txt::GROUP_BURSTS);
    x = std::max(x, r.max.x - MARGIN - options_w);
    place(x, mid, 26);
    if (display_options_button()) app.dialogs.show_display_options = true;
    place(after_last_item() + GAP, mid, PILL_HEIGHT);
    if (pill("##sort", sort_text, /*active=*/false)) app.filters.sort_by_rating = !app.filters.sort_by_rating;
    place(after_last_item() + GAP, mid, PILL_HEIGHT);
    if (pill("##group_bursts", txt::GROUP_BURSTS, /*active=*/app.filters.group_bursts))
        app.filters.group_bursts = !app.filters.group_bursts;
    end_panel();
}

}  // namespace tessaron::ui
