// The thumbnail grid: one card per visible photo, only the rows on screen laid out.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/sharpness_badge.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"
#include "catalog/burst_cover.h"
#include "common/utf8.h"
#include "vars/template.h"

namespace tessaron::ui {

namespace {

constexpr float CARD_ROUNDING = 5.0f;
constexpr ImU32 STACK_BACK = rgb(27, 30, 34);
constexpr ImU32 STACK_MIDDLE = rgb(34, 38, 43);
constexpr ImU32 CARD_OUTLINE = rgb(31, 35, 39);
constexpr ImU32 REJECT_RED = rgb(226, 109, 109);
constexpr ImU32 HATCH = rgb(255, 255, 255, 22);
constexpr ImU32 LABEL_RIM = rgb(14, 15, 17);
constexpr ImU32 BADGE_FILL = rgb(0, 0, 0, 160);
constexpr ImU32 WHITE = rgb(255, 255, 255);
constexpr float CAPTION_SIZE = 11.5f;
constexpr float STAR_RADIUS = 5.0f;
constexpr float STAR_PITCH = 11.0f;

// The caption under a card: the file name itself for the default template, else the template
// expanded with the photo's variables, its position in the grid counting as the sequence number.
std::string caption_for(const PhotoApp& app, const std::string& path, size_t index) {
    const std::string& templ = app.dialogs.caption_template;
    if (templ == "{filename}") return utf8_lossy(file_name_of(path));
    TemplateContext context;
    context.path = path;
    if (auto it = app.exif().summaries.find(path); it != app.exif().summaries.end()) context.summary = it->second;
    context.seq = sequence_number(1, index);
    if (auto it = app.edits().metas.find(path); it != app.edits().metas.end()) context.stars = it->second.stars;
    return utf8_lossy(expand_template(templ, context));
}

// Which region of the thumbnail to show: the photo's crop when it has a usable one, else all of it.
void crop_uv(const PhotoApp& app, const std::string& path, ImVec2& uv0, ImVec2& uv1) {
    uv0 = ImVec2(0, 0);
    uv1 = ImVec2(1, 1);
    auto it = app.edits().crops.find(path);
    if (it == app.edits().crops.end() || it->second.is_full_frame()) return;
    const CropRect& c = it->second;
    auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float l = clamp01(c.left), t = clamp01(c.top), r = clamp01(c.right), b = clamp01(c.bottom);
    // A degenerate rectangle would divide by zero below; the whole picture is shown instead.
    if (r - l < 0.001f || b - t < 0.001f) return;
    uv0 = ImVec2(l, t);
    uv1 = ImVec2(r, b);
}

void draw_picture(ImDrawList* dl, const PhotoApp& app, const std::string& path, const Texture& tex, ImVec2 p, float size) {
    if (!tex.width || !tex.height) return;
    ImVec2 uv0, uv1;
    crop_uv(app, path, uv0, uv1);
    const float iw = static_cast<float>(tex.width) * (uv1.x - uv0.x);
    const float ih = static_cast<float>(tex.height) * (uv1.y - uv0.y);
    const float s = std::min(size / iw, size / ih);
    const float w = iw * s, h = ih * s;
    const ImVec2 a(p.x + (size - w) / 2, p.y + (size - h) / 2);
    dl->AddImage(tex.id, a, ImVec2(a.x + w, a.y + h), uv0, uv1);
}

void draw_reject(ImDrawList* dl, ImVec2 p, ImVec2 q) {
    dl->AddRectFilled(p, q, rgb(0, 0, 0, 128), CARD_ROUNDING);
    // Diagonal hatching 3 points apart, kept inside the card.
    dl->PushClipRect(p, q, true);
    const float w = q.x - p.x, h = q.y - p.y;
    for (float d = 0; d < w + h; d += 3.0f) dl->AddLine(ImVec2(p.x + d, p.y), ImVec2(p.x + d - h, q.y), HATCH, 1.0f);
    dl->PopClipRect();
    dl->AddRect(ImVec2(p.x + 1, p.y + 1), ImVec2(q.x - 1, q.y - 1), REJECT_RED, 4.0f, 0, 2.0f);
}

// Black rounded badge with a small stack symbol and the number of photos of the burst; returns
// its right edge.
float draw_burst_badge(ImDrawList* dl, ImVec2 corner, size_t count) {
    const std::string n = std::to_string(count);
    const float text_w = measure_text(10.5f, n).x;
    const float h = 18.0f, w = 6 + 10 + 4 + text_w + 7;
    const ImVec2 a(corner.x, corner.y - h), b(corner.x + w, corner.y);
    dl->AddRectFilled(a, b, BADGE_FILL, 10.0f);
    const float sx = a.x + 6, sy = a.y + 4;
    dl->AddRect(ImVec2(sx + 3, sy), ImVec2(sx + 10, sy + 7), WHITE, 1.0f, 0, 1.0f);
    dl->AddRectFilled(ImVec2(sx, sy + 3), ImVec2(sx + 7, sy + 10), BADGE_FILL, 1.0f);
    dl->AddRect(ImVec2(sx, sy + 3), ImVec2(sx + 7, sy + 10), WHITE, 1.0f, 0, 1.0f);
    draw_text_vcentered(dl, sx + 14, a.y + h / 2, 10.5f, WHITE, n);
    return b.x;
}

// "2/5 rejetées" beside the burst badge: how many frames of the burst are already rejected.
void draw_rejected_count(ImDrawList* dl, ImVec2 corner, const BurstCover& cover, float right_limit) {
    const std::string text = std::to_string(cover.rejected) + std::string(txt::BURST_REJECTED_OF) +
                             std::to_string(cover.frames) + std::string(txt::BURST_REJECTED_END);
    const float h = 18.0f, w = measure_text(10.5f, text).x + 14;
    if (corner.x + w > right_limit) return;
    dl->AddRectFilled(ImVec2(corner.x, corner.y - h), ImVec2(corner.x + w, corner.y), BADGE_FILL, 10.0f);
    draw_text_vcentered(dl, corner.x + 7, corner.y - h / 2, 10.5f, REJECT_RED, text);
}

void draw_tag_mark(ImDrawList* dl, ImVec2 p) {
    const float s = 16.0f;
    dl->AddRectFilled(p, ImVec2(p.x + s, p.y + s), color::ACCENT, 4.0f);
    const ImVec2 pts[] = {{p.x + s * 0.24f, p.y + s * 0.52f}, {p.x + s * 0.42f, p.y + s * 0.70f}, {p.x + s * 0.76f, p.y + s * 0.30f}};
    dl->AddPolyline(pts, 3, WHITE, ImDrawFlags_None, 1.6f);
}

struct CellResult {
    bool clicked = false;
    bool double_clicked = false;
};

CellResult draw_cell(PhotoApp& app, size_t index, ImVec2 p, float size) {
    const std::string& path = app.nav().visible[index];
    ImGui::SetCursorScreenPos(p);
    ImGui::PushID(static_cast<int>(index));
    const Hit hit = hit_area("##cell", ImVec2(size, size + CAPTION_STRIP));
    // The photo menu: a secondary click on the card opens it.
    if (hit.right_clicked) ImGui::OpenPopup("##photo_menu");
    if (ImGui::BeginPopup("##photo_menu")) {
        photo_menu(app, path);
        ImGui::EndPopup();
    }
    ImGui::PopID();

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + size, p.y + size);
    const ImageMeta* meta = nullptr;
    if (auto it = app.edits().metas.find(path); it != app.edits().metas.end()) meta = &it->second;
    const std::vector<std::string>* burst = app.bursts().groups.burst_of(path);
    const bool pile = app.filters.group_bursts && burst;
    // A grouped burst's card shows the best decision of its frames, not its first frame's.
    std::optional<BurstCover> cover;
    ImageMeta cover_marks;
    if (pile) {
        cover = burst_cover(*burst, app.edits().metas);
        cover_marks.stars = cover->stars;
        cover_marks.color = cover->color;
        cover_marks.tagged = cover->tagged;
        cover_marks.reject = cover->all_rejected();
        meta = &cover_marks;
    }

    // The pile behind a grouped burst.
    if (pile) {
        for (auto [shift, fill] : {std::pair{8.0f, STACK_BACK}, std::pair{4.0f, STACK_MIDDLE}}) {
            const ImVec2 a(p.x + shift, p.y + shift), b(q.x + shift, q.y + shift);
            dl->AddRectFilled(a, b, fill, 3.0f);
            dl->AddRect(a, b, color::OUTLINE, 3.0f, 0, 1.0f);
        }
    }
    // The card and its picture; a failed decode shows a dark red card, a pending one an empty card.
    auto tex = app.images().caches().thumb_textures.find(path);
    const bool has_picture = tex != app.images().caches().thumb_textures.end() && tex->second;
    const bool failed = !has_picture && app.images().caches().thumb_errors.count(path);
    dl->AddRectFilled(p, q, failed ? color::FAILED_CARD : color::PANEL, CARD_ROUNDING);
    if (has_picture) {
        // An adjusted photo shows adjusted once its render is there; the plain thumbnail until then.
        const Texture* adjusted = app.develop().adjusted_thumbnail(path);
        draw_picture(dl, app, path, adjusted && *adjusted ? *adjusted : tex->second, p, size);
    }
    // Rejected.
    if (meta && meta->reject) draw_reject(dl, p, q);
    // Outline, and the selected card's second outline just outside it.
    const bool selected = app.nav().selection && *app.nav().selection == index;
    if (selected) {
        dl->AddRect(p, q, color::ACCENT, CARD_ROUNDING, 0, 1.5f);
        dl->AddRect(ImVec2(p.x - 2, p.y - 2), ImVec2(q.x + 2, q.y + 2), rgb(110, 168, 255, 110), 6.0f, 0, 1.0f);
    } else {
        dl->AddRect(p, q, hit.hovered ? color::OUTLINE : CARD_OUTLINE, CARD_ROUNDING, 0, 1.0f);
    }
    // Burst badge, bottom-left of the picture.
    if (pile) {
        const float right = draw_burst_badge(dl, ImVec2(p.x + 6, q.y - 6), burst->size());
        if (cover->rejected) draw_rejected_count(dl, ImVec2(right + 4, q.y - 6), *cover, q.x - 4);
    }
    draw_sharpest_badge(dl, app, path, ImVec2(q.x - 6, q.y - 6));
    // Colour label, 10 points in from the picture's top-right corner.
    if (meta && meta->color) {
        const ImVec2 c(q.x - 10, p.y + 10);
        dl->AddCircleFilled(c, 6.0f, LABEL_RIM);
        const uint8_t v = label_number(*meta->color);
        if (v >= 1 && v <= 5) dl->AddCircleFilled(c, 5.0f, color::LABELS[v - 1]);
    }
    // Tag mark, top-left.
    if (meta && meta->tagged) draw_tag_mark(dl, ImVec2(p.x + 6, p.y + 6));
    // Stars, right-aligned in the caption strip; 9. the caption takes the room left of them.
    const float strip_mid = q.y + CAPTION_STRIP / 2;
    const int stars = meta ? std::min<int>(meta->stars, 5) : 0;
    float caption_right = q.x;
    for (int s = 0; s < stars; ++s) {
        const float cx = q.x - STAR_RADIUS - static_cast<float>(stars - 1 - s) * STAR_PITCH;
        draw_star(dl, ImVec2(cx, strip_mid), STAR_RADIUS, color::STAR_GOLD, /*filled=*/true);
    }
    if (stars) caption_right = q.x - static_cast<float>(stars) * STAR_PITCH - 4;
    dl->PushClipRect(ImVec2(p.x, q.y), ImVec2(caption_right, q.y + CAPTION_STRIP), true);
    draw_text_vcentered(dl, p.x + 2, strip_mid, CAPTION_SIZE, color::PRIMARY, caption_for(app, path, index));
    dl->PopClipRect();
    // Why a dark red card has no picture.
    if (failed && hit.hovered) {
        ImGui::BeginTooltip();
        text_item(text_size::SMALL, color::PRIMARY, utf8_lossy(app.images().caches().thumb_errors.at(path)));
        ImGui::EndTooltip();
    }

    return CellResult{hit.clicked, hit.double_clicked};
}

}  // namespace

void draw_grid(PhotoApp& app, const Rect& r) {
    // Ctrl+wheel over the grid resizes the thumbnails instead of scrolling (the grid's window
    // takes no wheel while Ctrl is held, see below); the selected card stays in view.
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl && io.MouseWheel != 0.0f && ImGui::IsMouseHoveringRect(r.min, r.max, /*clip=*/false) &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
        app.view.thumb_size = resized_thumb(app.view.thumb_size, io.MouseWheel > 0 ? 1.0f : -1.0f);
        app.view.reveal_selection = true;
    }
    const GridGeometry g = grid_geometry(r, app.view.thumb_size);
    const float size = g.cell;
    const size_t columns = g.columns;
    const size_t count = app.nav().visible.size();
    const size_t rows = (count + columns - 1) / columns;
    const float row_w = static_cast<float>(columns) * (size + CELL_GAP) - CELL_GAP;

    // The selected card comes into view, with the least movement, when something other than the
    // mouse wheel may have moved it away (see ViewState::reveal_selection). The scroll range is
    // given too, so that a list that just grew can be scrolled to at once.
    const std::optional<size_t> sel = app.nav().selection;
    ViewState::GridShown shown{sel, sel && *sel < count ? app.nav().visible[*sel] : std::string(), count, columns};
    if (app.view.reveal_selection || shown != app.view.grid_revealed) {
        if (sel && *sel < count) {
            const ImGuiWindow* w = ImGui::FindWindowByName("##central");
            const float scroll = w ? w->Scroll.y : 0.0f;
            ImGui::SetNextWindowScroll(ImVec2(-1.0f, scroll_to_show_row(g, *sel / columns, rows, scroll)));
        }
        app.view.reveal_selection = false;
        app.view.grid_revealed = std::move(shown);
    }
    ImGui::SetNextWindowContentSize(ImVec2(0.0f, grid_content_height(g, rows)));
    // The toolkit applies the wheel before the frame, with the flags of the frame before: held
    // Ctrl turns the wheel off from the next frame on, and a size change reveals the selection.
    begin_panel("##central", r, color::DARKEST, ImVec2(GRID_MARGIN, GRID_MARGIN), /*scroll=*/true,
                /*always_scrollbar=*/true, /*wheel_scrolls=*/!io.KeyCtrl);

    std::optional<size_t> clicked, double_clicked;
    size_t first_on_screen = SIZE_MAX, end_on_screen = 0;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows), g.row_height);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const ImVec2 row_pos = ImGui::GetCursorScreenPos();
            const size_t begin = static_cast<size_t>(row) * columns, end = std::min(count, begin + columns);
            for (size_t i = begin; i < end; ++i) {
                const ImVec2 p(row_pos.x + static_cast<float>(i - begin) * (size + CELL_GAP), row_pos.y);
                const CellResult c = draw_cell(app, i, p, size);
                if (c.clicked) clicked = i;
                if (c.double_clicked) double_clicked = i;
            }
            // The clipper may also lay out a row kept for keyboard focus far from the screen;
            // only rows that show count as on screen.
            if (ImGui::IsRectVisible(row_pos, ImVec2(row_pos.x + row_w, row_pos.y + size + CAPTION_STRIP))) {
                first_on_screen = std::min(first_on_screen, begin);
                end_on_screen = std::max(end_on_screen, end);
            }
            // Every row advances by exactly the height the clipper was told.
            ImGui::SetCursorScreenPos(row_pos);
            ImGui::Dummy(ImVec2(row_w, size + ROW_EXTRA));
        }
    }
    clipper.End();
    end_panel();

    // Acted on once the whole grid is drawn, so every card of this frame saw the same state.
    if (clicked && *clicked < count) app.select(*clicked);
    if (double_clicked && *double_clicked < count) app.open_burst(*double_clicked);
    if (first_on_screen != SIZE_MAX) app.images().set_visible_range(first_on_screen, end_on_screen);
}

}  // namespace tessaron::ui
