// The toolbar: search field, one chip per active filter, and the view options.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

std::string_view sort_name(SortOrder s) {
    switch (s) {
        case SortOrder::Rating: return txt::SORT_BY_RATING;
        case SortOrder::Date: return txt::SORT_BY_DATE;
        case SortOrder::Name: break;
    }
    return txt::SORT_BY_NAME;
}

// The sort pill's menu: one line per order, the current one marked. The lines are drawn as text
// (the rating's arrow is not in the toolkit's own font).
void sort_menu(FilterSettings& f) {
    for (SortOrder s : {SortOrder::Name, SortOrder::Rating, SortOrder::Date}) {
        const std::string_view text = sort_name(s);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const ImVec2 size = measure_text(text_size::BODY, text);
        ImGui::PushID(static_cast<int>(s));
        if (ImGui::Selectable("##sort_order", f.sort == s, 0, ImVec2(std::max(size.x, 110.0f), size.y))) f.sort = s;
        if (s == SortOrder::Date && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(txt::SORT_BY_DATE_HINT).c_str());
        ImGui::PopID();
        draw_text(ImGui::GetWindowDrawList(), p, text_size::BODY, f.sort == s ? color::ACCENT : color::PRIMARY, text);
    }
}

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

// A filter chip: its text, optional colour dot, and what removing it does.
struct Chip {
    const char* id;
    std::string text;
    const ImU32* dot;
    void (*remove)(FilterSettings&);
};

std::vector<Chip> active_chips(const FilterSettings& f) {
    std::vector<Chip> chips;
    if (f.min_rating_on)
        chips.push_back({"##chip_rating", rating_chip_text(f.min_rating), nullptr, [](FilterSettings& s) { s.min_rating_on = false; }});
    if (f.label_filter_on) {
        const uint8_t v = f.label_filter;
        const bool named = v >= 1 && v <= 5;
        chips.push_back({"##chip_label",
                         std::string(txt::CHIP_LABEL) + (named ? std::string(txt::LABEL_NAMES_FR[v - 1]) : std::to_string(v)),
                         named ? &color::LABELS[v - 1] : nullptr, [](FilterSettings& s) { s.label_filter_on = false; }});
    }
    if (f.reject_mode == RejectMode::HideRejected)
        chips.push_back({"##chip_hide_rejects", std::string(txt::CHIP_HIDE_REJECTS), nullptr,
                         [](FilterSettings& s) { s.reject_mode = RejectMode::All; }});
    if (f.reject_mode == RejectMode::OnlyRejected)
        chips.push_back({"##chip_only_rejects", std::string(txt::CHIP_ONLY_REJECTS), nullptr,
                         [](FilterSettings& s) { s.reject_mode = RejectMode::All; }});
    if (f.tagged_only)
        chips.push_back({"##chip_tagged", std::string(txt::CHIP_TAGGED), nullptr, [](FilterSettings& s) { s.tagged_only = false; }});
    return chips;
}

// Where the toolbar's blocks go: the search field (with its clear pill), the separator, each chip,
// then the view options, left to right; a block that does not fit in what is left of a line starts
// the next one. The view options keep to the right end of their line.
struct Flow {
    struct Spot {
        int line;
        float x;  // from the toolbar's left edge
    };
    Spot search, separator, options;
    std::vector<Spot> chips;
    int lines = 1;
};

Flow flow(const FilterSettings& f, const std::vector<Chip>& chips, float width) {
    Flow out;
    const float right = width - MARGIN;
    float x = MARGIN;
    int line = 0;
    auto place_block = [&](float w, float gap) {
        if (x > MARGIN && x + w > right) {
            ++line;
            x = MARGIN;
        }
        const Flow::Spot spot{line, x};
        x += w + gap;
        return spot;
    };
    const float search_w = SEARCH_WIDTH + (f.search.empty() ? 0.0f : GAP + pill_width(txt::CLEAR_SEARCH));
    out.search = place_block(search_w, 0.0f);
    out.separator = place_block(GROUP_GAP + 1 + GROUP_GAP, 0.0f);
    for (const Chip& c : chips)
        out.chips.push_back(place_block(pill_width(c.text) + (c.dot ? 10.0f : 0.0f) + 14.0f, GAP));
    const std::string_view sort_text = sort_name(f.sort);
    const float options_w = 26 + GAP + pill_width(sort_text) + GAP + pill_width(txt::GROUP_BURSTS);
    out.options = place_block(options_w, 0.0f);
    out.options.x = std::max(out.options.x, right - options_w);
    out.lines = line + 1;
    return out;
}

constexpr float FIRST_LINE = 40.0f;
constexpr float MORE_LINE = 32.0f;

}  // namespace

float toolbar_height(const PhotoApp& app, float width) {
    const Flow f = flow(app.filters, active_chips(app.filters), width);
    return FIRST_LINE + MORE_LINE * static_cast<float>(f.lines - 1);
}

void draw_toolbar(PhotoApp& app, const Rect& r) {
    begin_panel("##toolbar", r, color::DARKEST, ImVec2(MARGIN, 8));
    const std::vector<Chip> chips = active_chips(app.filters);
    const Flow f = flow(app.filters, chips, r.width());
    auto mid = [&](const Flow::Spot& s) { return r.min.y + FIRST_LINE / 2 + MORE_LINE * static_cast<float>(s.line); };
    auto at = [&](const Flow::Spot& s) { return r.min.x + s.x; };

    // Search: every edit reaches the grid in the same frame.
    const float field_h = ImGui::GetFrameHeight();
    place(at(f.search), mid(f.search), field_h);
    ImGui::SetNextItemWidth(SEARCH_WIDTH);
    ImGui::InputTextWithHint("##search", std::string(txt::SEARCH_HINT).c_str(), &app.filters.search);
    if (!app.filters.search.empty()) {
        place(after_last_item() + GAP, mid(f.search), PILL_HEIGHT);
        if (pill("##clear_search", txt::CLEAR_SEARCH, /*active=*/true)) app.filters.search.clear();
    }

    // Separator.
    place(at(f.separator) + GROUP_GAP, mid(f.separator), 18);
    vertical_separator(1, 18, color::OUTLINE);

    // A chip per active filter; a click removes that filter.
    for (size_t i = 0; i < chips.size(); ++i) {
        place(at(f.chips[i]), mid(f.chips[i]), PILL_HEIGHT);
        if (pill(chips[i].id, chips[i].text, /*active=*/true, chips[i].dot, /*remove_cross=*/true)) chips[i].remove(app.filters);
    }

    // View options.
    const std::string_view sort_text = sort_name(app.filters.sort);
    place(at(f.options), mid(f.options), 26);
    if (display_options_button()) app.dialogs.show_display_options = true;
    place(after_last_item() + GAP, mid(f.options), PILL_HEIGHT);
    if (pill("##sort", sort_text, /*active=*/false)) ImGui::OpenPopup("##sort_menu");
    if (ImGui::BeginPopup("##sort_menu")) {
        sort_menu(app.filters);
        ImGui::EndPopup();
    }
    place(after_last_item() + GAP, mid(f.options), PILL_HEIGHT);
    if (pill("##group_bursts", txt::GROUP_BURSTS, /*active=*/app.filters.group_bursts))
        app.filters.group_bursts = !app.filters.group_bursts;
    end_panel();
}

}  // namespace tessaron::ui
