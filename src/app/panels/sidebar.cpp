// The sidebar: the open folder, the filter controls and the quick-collection counters, in three
// collapsible sections. The controls only write the filter settings; the visible list follows at
// the end of the same frame.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/draw.h"
#include "app/ui/fonts.h"
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"
#include "app/ui/widgets.h"
#include "common/path_names.h"
#include "common/utf8.h"

namespace tessaron::ui {

namespace {

constexpr float WIDTH_MARGIN = 8.0f;  // space on each side of a row
constexpr float ROW_HEIGHT = 26.0f;
constexpr float FOLDER_ROW_HEIGHT = 28.0f;
constexpr float INDENT = 14.0f;

enum class Icon { Grid, Prohibition, Check, Star, Stack };

// Vertical space; the sidebar lays its items out with no spacing of the toolkit's own, so every
// gap is one of these.
void space(float h) { ImGui::Dummy(ImVec2(0.0f, h)); }

// Lays out the click-sensitive area of a sidebar row or of the folder row: `height` high,
// `WIDTH_MARGIN` points in from the panel's left and as much short of its right.
struct RowArea {
    ImVec2 min, max;
    Hit hit;
};
RowArea row_area(const char* id, float height) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - 2 * WIDTH_MARGIN);
    ImGui::SetCursorScreenPos(ImVec2(start.x + WIDTH_MARGIN, start.y));
    RowArea a;
    a.min = ImGui::GetCursorScreenPos();
    a.hit = hit_area(id, ImVec2(width, height));
    a.max = ImVec2(a.min.x + width, a.min.y + height);
    return a;
}

// The icons, drawn inside the 14 x 14 box whose top-left corner is `o`.
void draw_icon(ImDrawList* dl, Icon icon, ImVec2 o, ImU32 col) {
    constexpr float box = 14.0f;
    const ImVec2 in(o.x + 2, o.y + 2);  // the inner 10 x 10 box
    constexpr float inner = box - 4;
    const ImVec2 c(o.x + box / 2, o.y + box / 2);
    switch (icon) {
        case Icon::Grid: {
            const float half = inner / 2;
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 2; ++column) {
                    const ImVec2 a(in.x + half * static_cast<float>(column) + 0.5f, in.y + half * static_cast<float>(row) + 0.5f);
                    dl->AddRect(a, ImVec2(a.x + half - 1, a.y + half - 1), col, 1.0f, 0, 1.2f);
                }
            break;
        }
        case Icon::Prohibition: {
            const float d = 0.315f * inner;
            dl->AddCircle(c, 0.45f * inner, col, 0, 1.2f);
            dl->AddLine(ImVec2(c.x - d, c.y - d), ImVec2(c.x + d, c.y + d), col, 1.2f);
            break;
        }
        case Icon::Check: {
            const ImVec2 pts[] = {{o.x + 0.08f * box, o.y + 0.55f * box},
                                  {o.x + 0.38f * box, o.y + 0.85f * box},
                                  {o.x + 0.92f * box, o.y + 0.18f * box}};
            dl->AddPolyline(pts, 3, col, 0, 1.6f);
            break;
        }
        case Icon::Star: draw_star(dl, c, 0.38f * box, col, /*filled=*/true); break;
        case Icon::Stack: {
            const float side = 0.62f * inner;
            for (int i = 0; i < 3; ++i) {
                const ImVec2 a(in.x + 2.5f * static_cast<float>(i), in.y + 2.5f * static_cast<float>(i));
                dl->AddRect(a, ImVec2(a.x + side, a.y + side), col, 1.5f, 0, 1.2f);
            }
            break;
        }
    }
}

// A sidebar row: background, icon, label and, for the collections, a count. Returns whether it
// was clicked.
bool sidebar_row(const char* id, std::string_view label, bool selected, Icon icon,
                 std::optional<size_t> count = std::nullopt) {
    const RowArea a = row_area(id, ROW_HEIGHT);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (selected) dl->AddRectFilled(a.min, a.max, color::SELECTION, 4.0f);
    else if (a.hit.hovered) dl->AddRectFilled(a.min, a.max, color::WIDGET, 4.0f);
    const float cy = (a.min.y + a.max.y) / 2;
    draw_icon(dl, icon, ImVec2(a.min.x + 18 - 7, cy - 7), selected ? color::ACCENT : color::HINT);
    draw_text_vcentered(dl, a.min.x + 33, cy, 12.0f, selected ? color::PRIMARY : color::SECONDARY, label);
    if (count)
        draw_text_vcentered(dl, a.max.x - 10, cy, text_size::SMALL, color::HINT, std::to_string(*count),
                            /*right_align=*/true);
    return a.hit.clicked;
}

// A sub-heading of the filters: small capitals spread by 0.7 points between letters. The toolkit
// has no letter spacing, so the glyphs are placed one by one; the text log gets the whole word.
void sub_heading(std::string_view text) {
    constexpr float size = 10.5f, extra = 0.7f;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 pos(start.x + INDENT, start.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* f = font(size);
    float x = pos.x, height = measure_text(size, text).y;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end) {
        // One character: its lead byte tells how many bytes it takes.
        const auto lead = static_cast<unsigned char>(*p);
        const long len = std::min<long>(end - p, lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
        dl->AddText(f, size, ImVec2(x, pos.y), color::HINT, p, p + len);
        x += measure_text(size, std::string_view(p, static_cast<size_t>(len))).x + extra;
        p += len;
    }
    const float width = std::max(0.0f, x - pos.x - extra);  // no spacing after the last letter
    text_log().record(text, color::HINT, pos, ImVec2(width, height));
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(INDENT + width, height));
    space(2.0f);
}

void folder_glyph(ImDrawList* dl, ImVec2 c, ImU32 col) {
    const ImVec2 o(c.x - 5, c.y - 5);
    constexpr float side = 10.0f, w = 1.3f;
    dl->AddRect(ImVec2(o.x, o.y + 1.5f), ImVec2(o.x + side, o.y + side), col, 2.0f, 0, w);
    const ImVec2 tab[] = {{o.x, o.y + 1.5f}, {o.x, o.y}, {o.x + 0.55f * side, o.y}, {o.x + 0.55f * side, o.y + 1.5f}};
    dl->AddPolyline(tab, 4, col, 0, w);
}

// The recent folders under the open one: a click opens one; a folder that no longer exists is
// greyed, cannot be opened, and has a cross that removes it from the list.
void recent_folder_rows(PhotoApp& app) {
    const RecentFolders& recent = app.recent_folders();
    std::optional<std::string> open_now, remove;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    int n = 0;
    for (const std::string& path : recent.paths) {
        if (app.folder().path && *app.folder().path == path) continue;
        const bool vanished = recent.vanished.count(path) != 0;
        const std::string id = "##recent_" + std::to_string(n++);
        const RowArea a = row_area(id.c_str(), ROW_HEIGHT);
        const float cy = (a.min.y + a.max.y) / 2;
        const ImVec2 cross(a.max.x - 16, cy);
        const bool on_cross = vanished && a.hit.hovered && ImGui::GetIO().MousePos.x >= cross.x - 10;
        if (a.hit.hovered && !vanished) dl->AddRectFilled(a.min, a.max, color::WIDGET, 4.0f);
        folder_glyph(dl, ImVec2(a.min.x + 18, cy), color::HINT);
        const std::optional<std::string> name = folder_display_name(path);
        dl->PushClipRect(a.min, ImVec2(a.max.x - (vanished ? 28 : 8), a.max.y), true);
        draw_text_vcentered(dl, a.min.x + 33, cy, 12.0f, vanished ? color::HINT : color::SECONDARY,
                            name ? *name : utf8_lossy(path));
        dl->PopClipRect();
        if (vanished)
            draw_text_vcentered(dl, cross.x, cy, text_size::SMALL, on_cross ? color::PRIMARY : color::HINT,
                                txt::REMOVE_RECENT);
        if (a.hit.hovered) {
            ImGui::BeginTooltip();
            text_item(text_size::SMALL, color::PRIMARY, utf8_lossy(path));
            if (vanished) text_item(text_size::SMALL, color::HINT, on_cross ? txt::REMOVE_RECENT_TIP : txt::RECENT_VANISHED_TIP);
            ImGui::EndTooltip();
        }
        if (a.hit.clicked) {
            if (!vanished) open_now = path;
            else if (on_cross) remove = path;
        }
    }
    // Acted on after the loop: opening or removing changes the list being drawn.
    if (remove) app.remove_recent_folder(*remove);
    if (open_now) app.open_folder(*open_now);
}

void folders_section(PhotoApp& app) {
    const RowArea a = row_area("##folder_row", FOLDER_ROW_HEIGHT);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool open = app.folder().path.has_value();
    if (open) dl->AddRectFilled(a.min, a.max, color::SELECTION, 4.0f);
    else if (a.hit.hovered) dl->AddRectFilled(a.min, a.max, color::WIDGET, 4.0f);
    const float cy = (a.min.y + a.max.y) / 2;
    folder_glyph(dl, ImVec2(a.min.x + 18, cy), open ? color::ACCENT : color::HINT);
    std::optional<std::string> name;
    if (open) name = folder_display_name(*app.folder().path);
    if (name) draw_text_vcentered(dl, a.min.x + 33, cy, 12.0f, color::PRIMARY, *name);
    else draw_text_vcentered(dl, a.min.x + 33, cy, 12.0f, open ? color::PRIMARY : color::SECONDARY, txt::OPEN_FOLDER_ROW);
    // Every photo of the folder, whatever the filters show.
    if (!app.folder().photos.empty())
        draw_text_vcentered(dl, a.max.x - 10, cy, text_size::SMALL, color::HINT, std::to_string(app.folder().photos.size()),
                            /*right_align=*/true);
    if (a.hit.clicked) app.start_folder_picker();
    recent_folder_rows(app);
}

void star_filter_row(PhotoApp& app) {
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x + INDENT, ImGui::GetCursorScreenPos().y));
    const int m = app.filters.min_rating_on ? app.filters.min_rating : 0;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int n = 1; n <= 5; ++n) {
        if (n > 1) ImGui::SameLine(0, 0);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const std::string id = "##min_star_" + std::to_string(n);
        const Hit hit = hit_area(id.c_str(), ImVec2(20, 20));
        const ImVec2 c(p.x + 10, p.y + 10);
        if (n <= m) draw_star(dl, c, 8.0f, color::STAR_GOLD, /*filled=*/true);
        else draw_star(dl, c, 8.0f, color::HINT, /*filled=*/false);
        if (hit.clicked) {
            if (m == n) {
                app.filters.min_rating_on = false;
            } else {
                app.filters.min_rating = static_cast<uint8_t>(n);
                app.filters.min_rating_on = true;
            }
        }
    }
}

void label_filter_row(PhotoApp& app) {
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x + INDENT, ImGui::GetCursorScreenPos().y));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int n = 1; n <= 6; ++n) {
        if (n > 1) ImGui::SameLine(0, 2);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const ImVec2 q(p.x + 22, p.y + 22);
        const std::string id = "##label_box_" + std::to_string(n);
        const Hit hit = hit_area(id.c_str(), ImVec2(22, 22));
        if (n <= 5) {
            dl->AddRectFilled(p, q, color::LABELS[n - 1], 4.0f);
            if (app.filters.label_filter_on && app.filters.label_filter == n)
                dl->AddRect(ImVec2(p.x - 3, p.y - 3), ImVec2(q.x + 3, q.y + 3), rgb(255, 255, 255), 6.0f, 0, 1.5f);
            if (hit.clicked) {
                if (app.filters.label_filter_on && app.filters.label_filter == n) {
                    app.filters.label_filter_on = false;
                } else {
                    app.filters.label_filter = static_cast<uint8_t>(n);
                    app.filters.label_filter_on = true;
                }
            }
        } else {
            // The off control.
            dl->AddRect(p, q, color::HINT, 4.0f, 0, 1.0f);
            const ImVec2 c(p.x + 11, p.y + 11);
            dl->AddLine(ImVec2(c.x - 5, c.y - 5), ImVec2(c.x + 5, c.y + 5), color::HINT, 1.0f);
            dl->AddLine(ImVec2(c.x - 5, c.y + 5), ImVec2(c.x + 5, c.y - 5), color::HINT, 1.0f);
            if (hit.clicked) app.filters.label_filter_on = false;
        }
    }
}

void filters_section(PhotoApp& app) {
    space(4.0f);
    sub_heading(txt::SUB_RATING);
    star_filter_row(app);
    space(8.0f);
    sub_heading(txt::SUB_LABEL);
    label_filter_row(app);
    space(10.0f);
    sub_heading(txt::SUB_REJECTS);
    struct Choice {
        const char* id;
        std::string_view label;
        RejectMode mode;
        Icon icon;
    };
    static constexpr Choice choices[] = {{"##reject_0", txt::SHOW_ALL, RejectMode::All, Icon::Grid},
                                         {"##reject_1", txt::HIDE_REJECTS, RejectMode::HideRejected, Icon::Prohibition},
                                         {"##reject_2", txt::ONLY_REJECTS, RejectMode::OnlyRejected, Icon::Prohibition}};
    for (const Choice& c : choices)
        if (sidebar_row(c.id, c.label, app.filters.reject_mode == c.mode, c.icon)) app.filters.reject_mode = c.mode;
    space(10.0f);
    sub_heading(txt::SUB_TAG);
    if (sidebar_row("##tagged_only", txt::ONLY_TAGGED, app.filters.tagged_only, Icon::Check)) app.filters.tagged_only = !app.filters.tagged_only;
    space(4.0f);
}

void collections_section(const PhotoApp& app) {
    const CollectionCounts& c = app.collection_counts();
    // Counters only: a click on a row changes nothing.
    sidebar_row("##coll_kept", txt::COLLECTION_KEPT, false, Icon::Star, c.kept);
    sidebar_row("##coll_tagged", txt::COLLECTION_TAGGED, false, Icon::Check, c.tagged);
    sidebar_row("##coll_rejects", txt::COLLECTION_REJECTS, false, Icon::Prohibition, c.rejected);
    sidebar_row("##coll_bursts", txt::COLLECTION_BURSTS, false, Icon::Stack, c.bursts);
    sidebar_row("##coll_unrated", txt::COLLECTION_UNRATED, false, Icon::Grid, c.unrated);
}

// A section: its header and, while open, 4 points, the content and 8 points.
template <typename Content>
void section(PhotoApp& app, const char* key, std::string_view title, Content&& content) {
    if (!section_header(app.view.collapsed_sections, key, title, SectionLook::sidebar)) return;
    space(4.0f);
    content();
    space(8.0f);
}

}  // namespace

void draw_sidebar(PhotoApp& app, const Rect& r) {
    begin_panel("##sidebar", r, color::PANEL, ImVec2(0, 0), /*scroll=*/true);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    section(app, "dossiers", txt::SECTION_FOLDERS, [&] { folders_section(app); });
    section(app, "filtres", txt::SECTION_FILTERS, [&] { filters_section(app); });
    section(app, "collections", txt::SECTION_COLLECTIONS, [&] { collections_section(app); });
    ImGui::PopStyleVar();
    // The border on the panel's right edge, centred half a point inside it, outside the scroll
    // area's clipping so that it stays put while the content scrolls.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(r.min, r.max, false);
    dl->AddRectFilled(ImVec2(r.max.x - 1, r.min.y), r.max, color::OUTLINE);
    dl->PopClipRect();
    end_panel();
}

}  // namespace tessaron::ui
