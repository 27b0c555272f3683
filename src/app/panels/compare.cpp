// The comparison view: up to four photos at one zoom and pan, laid out to fill the area for their
// shape, the current one outlined, the pinned reference first; a click picks the current photo.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/panels/loupe_shared.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/compare_layout.h"
#include "app/ui/decision_marks.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/sharpness_badge.h"
#include "app/ui/texts.h"
#include "common/path_names.h"
#include "common/utf8.h"
#include "develop/crop_geometry.h"

namespace tessaron::ui {

namespace {

constexpr ImU32 FRAME_FILL = rgb(14, 15, 17);
constexpr ImU32 REJECTED_VEIL = rgb(0, 0, 0, 150);
constexpr float EDGE = 10.0f;

std::string caption(const PhotoApp& app, const std::string& path, size_t index, size_t n) {
    std::string s = std::to_string(index + 1);
    s += txt::COMPARE_OF;
    s += std::to_string(n);
    s += txt::COMPARE_GAP;
    s += utf8_lossy(file_name_of(path));
    auto it = app.edits().metas.find(path);
    if (it == app.edits().metas.end()) return s;
    const ImageMeta& m = it->second;
    if (m.stars) {
        s += txt::COMPARE_GAP;
        s += std::to_string(m.stars);
        s += txt::STAR;
    }
    if (m.color && is_named_label(*m.color)) (s += txt::COMPARE_GAP) += txt::LABEL_NAMES_FR[label_number(*m.color) - 1];
    if (m.tagged) (s += txt::COMPARE_GAP) += txt::COMPARE_TAGGED;
    if (m.reject) (s += txt::COMPARE_GAP) += txt::COMPARE_REJECTED;
    return s;
}

// The shape the slots are laid out for: the mean of the pictures on hand (landscape 3:2 until one
// arrives).
float mean_aspect(PhotoApp& app, const std::vector<std::string>& list, const std::vector<size_t>& shown) {
    float sum = 0.0f;
    int count = 0;
    for (size_t at : shown) {
        const Texture* t = shown_picture(app, list[at], PictureUse::comparison).texture;
        if (!t || !t->width || !t->height) continue;
        const ShownRegion region = shown_region(app, list[at], /*whole=*/false);
        const float w = static_cast<float>(t->width) * (region.uv1.x - region.uv0.x);
        const float h = static_cast<float>(t->height) * (region.uv1.y - region.uv0.y);
        if (w > 0 && h > 0) {
            sum += w / h;
            ++count;
        }
    }
    return count ? sum / static_cast<float>(count) : 1.5f;
}

}  // namespace

void draw_compare(PhotoApp& app, const Rect& r) {
    const std::vector<std::string> list = app.nav().compare_list;
    const size_t n = list.size();
    if (n < 2) {
        app.set_view(ViewMode::Grid);
        return;
    }
    begin_panel("##compare", r, color::DARKEST, ImVec2(0, 0));
    LoupeView& lv = app.loupe;
    const size_t base = std::max<size_t>(1, std::min(app.nav().compare_columns, n));
    const size_t current = app.nav().compare_index;
    const std::optional<size_t> pinned = app.nav().compare_pinned;
    CompareCursor cursor{current, app.nav().compare_first};
    std::vector<size_t> shown = compare_slot_photos(n, base, cursor, pinned);
    float aspect = mean_aspect(app, list, shown);
    // A long burst of narrow frames takes as many columns as the area fits at no smaller size.
    const size_t count = compare_slot_count(base, n, aspect, r.width(), r.height());
    if (count != base) {
        cursor = compare_cursor_shown(n, count, cursor, pinned);
        shown = compare_slot_photos(n, count, cursor, pinned);
        aspect = mean_aspect(app, list, shown);
    }
    lv.compare_fits = count;
    const CompareGrid grid = compare_grid(shown.size(), aspect, r.width(), r.height());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    std::optional<size_t> pointed;  // the slot under the pointer
    Point2 pointer;                 // from that slot's centre
    // How far the pan may go: as far as the slot that lets it go furthest.
    Point2 pan_reach;
    for (size_t i = 0; i < shown.size(); ++i) {
        const size_t at = shown[i];
        const std::string& path = list[at];
        const SlotBox box = compare_slot_box(grid, i, r.width());
        const ImVec2 a(r.min.x + box.x, r.min.y + box.y);
        const ImVec2 b(a.x + box.width, a.y + box.height);
        const Rect frame{a, b};
        if (ImGui::IsMousePosValid() && mouse.x >= a.x && mouse.x < b.x && mouse.y >= a.y && mouse.y < b.y) {
            pointed = i;
            pointer = Point2{mouse.x - (a.x + b.x) / 2, mouse.y - (a.y + b.y) / 2};
        }
        app.images().request_preview(path);
        dl->AddRectFilled(a, b, FRAME_FILL, 4.0f);
        const ImageMeta* meta = nullptr;
        if (auto it = app.edits().metas.find(path); it != app.edits().metas.end()) meta = &it->second;
        if (const Texture* t = shown_picture(app, path, PictureUse::comparison).texture) {
            const ShownRegion region = shown_region(app, path, /*whole=*/false);
            const float sw = static_cast<float>(t->width) * (region.uv1.x - region.uv0.x);
            const float sh = static_cast<float>(t->height) * (region.uv1.y - region.uv0.y);
            // One zoom and one pan for every slot, so the same detail shows; each slot clamps the
            // pan for itself.
            const ImagePlacement p = place_image(sw, sh, frame.width(), frame.height(), lv.zoom, lv.pan);
            pan_reach.x = std::max(pan_reach.x, std::fabs(p.pan.x));
            pan_reach.y = std::max(pan_reach.y, std::fabs(p.pan.y));
            const ImVec2 pa(a.x + p.min.x, a.y + p.min.y), pb(a.x + p.max.x, a.y + p.max.y);
            dl->PushClipRect(a, b, true);
            dl->AddImage(t->id, pa, pb, region.uv0, region.uv1);
            if (!region.cropped) draw_overlays(dl, app, path, pa, pb, frame);
            // A rejected frame stays in sight, dimmed.
            if (meta && meta->reject) dl->AddRectFilled(a, b, REJECTED_VEIL);
            dl->PopClipRect();
        } else {
            const ImVec2 s = measure_text(text_size::BUTTON, txt::LOADING);
            draw_text(dl, ImVec2((a.x + b.x - s.x) / 2, (a.y + b.y - s.y) / 2), text_size::BUTTON, color::SECONDARY,
                      txt::LOADING);
        }
        dl->PushClipRect(a, b, true);
        draw_decision_marks(dl, meta, ImVec2(a.x + EDGE, b.y - EDGE));
        if (pinned && at == *pinned)
            draw_text(dl, ImVec2(a.x + EDGE, a.y + EDGE), text_size::SMALL, color::ACCENT, txt::COMPARE_PINNED);
        dl->PopClipRect();
        const bool is_current = at == current;
        if (is_current)
            dl->AddRect(a, b, color::ACCENT, 4.0f, 0, 2.0f);
        else
            dl->AddRect(a, b, color::OUTLINE, 4.0f, 0, 1.0f);
        const std::string text = caption(app, path, at, n);
        const ImVec2 s = measure_text(11.5f, text);
        dl->PushClipRect(ImVec2(a.x, b.y), ImVec2(b.x, b.y + COMPARE_CAPTION), true);
        draw_text(dl, ImVec2(std::max(a.x, (a.x + b.x - s.x) / 2), b.y + (COMPARE_CAPTION - s.y) / 2), 11.5f,
                  is_current ? color::PRIMARY : color::SECONDARY, text);
        dl->PopClipRect();
        draw_sharpest_badge(dl, app, path, ImVec2(b.x - 8, b.y - 8));
    }
    sharpness_order_toggle(app, r);

    lv.pan.x = std::clamp(lv.pan.x, -pan_reach.x, pan_reach.x);
    lv.pan.y = std::clamp(lv.pan.y, -pan_reach.y, pan_reach.y);

    // The whole area takes the pointer: the wheel zooms about the point under the pointer in its
    // slot (every slot follows, sharing the zoom and the pan), a drag pans them all, a double click
    // goes back to fit, a click on a slot makes its photo current.
    ImGui::SetCursorScreenPos(r.min);
    ImGui::InvisibleButton("##compare_area", ImVec2(std::max(1.0f, r.width()), std::max(1.0f, r.height())));
    const bool hovered = ImGui::IsItemHovered(), active = ImGui::IsItemActive(), pressed = ImGui::IsItemActivated();
    zoom_and_pan_with_pointer(lv, hovered, active, pressed, pointed ? std::optional<Point2>(pointer) : std::nullopt);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && pointed) app.compare_pick(shown[*pointed]);
    end_panel();
}

}  // namespace tessaron::ui
