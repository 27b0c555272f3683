// The comparison view: up to four photos side by side at one zoom and pan, the current one
// outlined; a click picks the current photo.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/panels/loupe_shared.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/sharpness_badge.h"
#include "app/ui/texts.h"
#include "common/path_names.h"
#include "common/utf8.h"
#include "develop/crop_geometry.h"

namespace tessaron::ui {

namespace {

constexpr float SLOT_GAP = 8.0f;
constexpr float CAPTION = 30.0f;
constexpr ImU32 FRAME_FILL = rgb(14, 15, 17);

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
    if (m.tagged) (s += txt::COMPARE_GAP) += txt::COMPARE_TAGGED;
    if (m.reject) (s += txt::COMPARE_GAP) += txt::COMPARE_REJECTED;
    return s;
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
    const size_t k = std::max<size_t>(1, std::min(app.nav().compare_columns, n));
    const float slot_w = (r.width() - SLOT_GAP * static_cast<float>(k - 1)) / static_cast<float>(k);
    const float image_h = std::max(0.0f, r.height() - CAPTION);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const size_t first = app.nav().compare_first, current = app.nav().compare_index;
    // How far the pan may go: as far as the slot that lets it go furthest.
    Point2 pan_reach;
    for (size_t i = 0; i < k; ++i) {
        const size_t at = first + i;
        if (at >= n) break;
        const std::string& path = list[at];
        const ImVec2 a(r.min.x + static_cast<float>(i) * (slot_w + SLOT_GAP), r.min.y);
        const ImVec2 b(a.x + slot_w, a.y + image_h);
        const Rect frame{a, b};
        app.images().request_preview(path);
        dl->AddRectFilled(a, b, FRAME_FILL, 4.0f);
        if (const Texture* t = shown_picture(app, path, PictureUse::comparison).texture) {
            const ShownRegion region = shown_region(app, path, /*whole=*/false);
            const float sw = static_cast<float>(t->width) * (region.uv1.x - region.uv0.x);
            const float sh = static_cast<float>(t->height) * (region.uv1.y - region.uv0.y);
            // One pan for every slot, so the same detail shows; each slot clamps it for itself.
            const ImagePlacement p = place_image(sw, sh, frame.width(), frame.height(), lv.zoom, lv.pan);
            pan_reach.x = std::max(pan_reach.x, std::fabs(p.pan.x));
            pan_reach.y = std::max(pan_reach.y, std::fabs(p.pan.y));
            const ImVec2 pa(a.x + p.min.x, a.y + p.min.y), pb(a.x + p.max.x, a.y + p.max.y);
            dl->PushClipRect(a, b, true);
            dl->AddImage(t->id, pa, pb, region.uv0, region.uv1);
            if (!region.cropped) draw_overlays(dl, app, path, pa, pb, frame);
            dl->PopClipRect();
        } else {
            const ImVec2 s = measure_text(text_size::BUTTON, txt::LOADING);
            draw_text(dl, ImVec2((a.x + b.x - s.x) / 2, (a.y + b.y - s.y) / 2), text_size::BUTTON, color::SECONDARY,
                      txt::LOADING);
        }
        const bool is_current = at == current;
        if (is_current)
            dl->AddRect(a, b, color::ACCENT, 4.0f, 0, 2.0f);
        else
            dl->AddRect(a, b, color::OUTLINE, 4.0f, 0, 1.0f);
        const std::string text = caption(app, path, at, n);
        const ImVec2 s = measure_text(11.5f, text);
        dl->PushClipRect(ImVec2(a.x, b.y), ImVec2(b.x, r.max.y), true);
        draw_text(dl, ImVec2(std::max(a.x, (a.x + b.x - s.x) / 2), b.y + (CAPTION - s.y) / 2), 11.5f,
                  is_current ? color::PRIMARY : color::SECONDARY, text);
        dl->PopClipRect();
        draw_sharpest_badge(dl, app, path, ImVec2(b.x - 8, b.y - 8));
    }
    sharpness_order_toggle(app, r);

    lv.pan.x = std::clamp(lv.pan.x, -pan_reach.x, pan_reach.x);
    lv.pan.y = std::clamp(lv.pan.y, -pan_reach.y, pan_reach.y);

    // The whole area takes the pointer: wheel zoom about the slots' centres, drag to pan, double
    // click to fit, click to pick a slot.
    ImGui::SetCursorScreenPos(r.min);
    ImGui::InvisibleButton("##compare_area", ImVec2(std::max(1.0f, r.width()), std::max(1.0f, r.height())));
    const bool hovered = ImGui::IsItemHovered(), active = ImGui::IsItemActive(), pressed = ImGui::IsItemActivated();
    const ImGuiIO& io = ImGui::GetIO();
    // The slots share one zoom: the wheel keeps their pan rather than following one slot's pointer.
    zoom_and_pan_with_pointer(lv, hovered, active, pressed, std::nullopt);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        const ImVec2 m = io.MousePos;
        for (size_t i = 0; i < k && first + i < n; ++i) {
            const float x = r.min.x + static_cast<float>(i) * (slot_w + SLOT_GAP);
            if (m.x >= x && m.x < x + slot_w && m.y >= r.min.y && m.y < r.min.y + image_h) {
                app.compare_step(static_cast<long>(first + i) - static_cast<long>(current));
                break;
            }
        }
    }
    end_panel();
}

}  // namespace tessaron::ui
