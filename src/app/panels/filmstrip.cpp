// The filmstrip along the bottom of the window: the visible list ("PELLICULE") or the burst open
// in the loupe ("RAFALE"), one small frame per photo, only those on screen drawn; and, for a
// burst, "✓ Garder cette photo".
#include <imgui_internal.h>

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

namespace tessaron::ui {

namespace {

constexpr float HEADER = 28.0f;
constexpr float ITEM_W = 112.0f;
constexpr float ITEM_H = 72.0f;
constexpr float ITEM_GAP = 8.0f;
// Item i starts at ITEM_GAP + i * PITCH, so the placing, the reveal and the on-screen range below
// must all keep to this one formula.
constexpr float PITCH = ITEM_W + ITEM_GAP;
constexpr ImU32 ITEM_FILL = rgb(27, 30, 34);
constexpr ImU32 KEEP_GREEN = rgb(111, 195, 135);
constexpr ImU32 NUMBER = rgb(210, 210, 210, 170);

// Paints from back to front: fill, picture, reject veil, outline, then the marks. `p` is the
// frame's top-left corner on screen, and `index` only supplies the number shown, counted from 1.
void draw_item(PhotoApp& app, const std::string& path, size_t index, ImVec2 p, bool current) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + ITEM_W, p.y + ITEM_H);
    dl->AddRectFilled(p, q, ITEM_FILL, 3.0f);
    if (const Texture* t = shown_picture(app, path, PictureUse::filmstrip).texture) {
        const ShownRegion region = shown_region(app, path, /*whole=*/false);
        // The size in pixels of the shown part, not of the whole texture, so a cropped photo is
        // fitted by its own proportions. A 600 x 400 part gives s = min(0.187, 0.18) = 0.18 and is
        // drawn 108 x 72, with 2 points free on each side.
        const float sw = static_cast<float>(t->width) * (region.uv1.x - region.uv0.x);
        const float sh = static_cast<float>(t->height) * (region.uv1.y - region.uv0.y);
        const float s = std::min(ITEM_W / sw, ITEM_H / sh);
        const ImVec2 a(p.x + (ITEM_W - sw * s) / 2, p.y + (ITEM_H - sh * s) / 2);
        dl->AddImage(t->id, a, ImVec2(a.x + sw * s, a.y + sh * s), region.uv0, region.uv1);
    }
    const ImageMeta* meta = nullptr;
    if (auto it = app.edits().metas.find(path); it != app.edits().metas.end()) meta = &it->second;
    // Drawn before the number, label and stars, so the veil darkens the picture but leaves those
    // marks at full strength.
    if (meta && meta->reject) dl->AddRectFilled(p, q, rgb(0, 0, 0, 128), 3.0f);
    if (current) dl->AddRect(p, q, color::ACCENT, 3.0f, 0, 1.5f);
    draw_text(dl, ImVec2(p.x + 5, p.y + 5), 9.0f, NUMBER, std::to_string(index + 1));
    if (meta && meta->color) {
        const uint8_t v = label_number(*meta->color);
        const ImVec2 c(q.x - 8, p.y + 8);
        dl->AddCircleFilled(c, 4.0f, rgb(0, 0, 0));
        // A label number outside 1 to 5 has no entry in the colour table, so only the black disc
        // shows.
        if (v >= 1 && v <= 5) dl->AddCircleFilled(c, 3.0f, color::LABELS[v - 1]);
    }
    const int stars = meta ? std::min<int>(meta->stars, 5) : 0;
    for (int s = 0; s < stars; ++s)
        draw_star(dl, ImVec2(p.x + 8 + 8 * static_cast<float>(s), q.y - 8), 3.5f, color::STAR_GOLD, /*filled=*/true);
    draw_sharpest_badge(dl, app, path, ImVec2(q.x - 3, q.y - 3), 9.0f);
}

}  // namespace

// Clicks are only noted while drawing and acted on at the end, because `list` refers straight into
// the navigation state that selecting or keeping a photo may change.
void draw_filmstrip(PhotoApp& app, const Rect& r) {
    begin_panel("##filmstrip", r, color::PANEL, ImVec2(0, 0));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddLine(r.min, ImVec2(r.max.x, r.min.y), color::OUTLINE, 1.0f);
    const auto& burst = app.nav().open_burst;
    const bool burst_mode = burst.has_value();
    const std::vector<std::string>& list = burst_mode ? *burst : app.nav().visible;
    std::optional<size_t> current;
    if (burst_mode) {
        // The empty check comes first because size() - 1 would wrap around on an empty list.
        if (!list.empty()) current = std::min(app.nav().burst_pos, list.size() - 1);
    } else {
        current = app.nav().selection;
    }
    const float header_mid = r.min.y + HEADER / 2;
    draw_text_vcentered(dl, r.min.x + 14, header_mid, text_size::SMALL, burst_mode ? color::ACCENT : color::HINT,
                        burst_mode ? txt::FILMSTRIP_BURST : txt::FILMSTRIP_LIST);
    draw_text_vcentered(dl, r.min.x + 90, header_mid, 11.5f, color::PRIMARY,
                        std::to_string(list.size()) + std::string(txt::FILMSTRIP_COUNT_END));
    bool keep = false;
    if (burst_mode)
        keep = flat_button("##keep_one", ImVec2(r.max.x - 14 - 150, header_mid - 11), ImVec2(150, 22),
                           txt::KEEP_THIS_PHOTO, color::WIDGET, KEEP_GREEN, KEEP_GREEN, 5.0f, color::SECONDARY,
                           color::PRIMARY, text_size::BUTTON);
    dl->AddLine(ImVec2(r.min.x, r.min.y + HEADER), ImVec2(r.max.x, r.min.y + HEADER), color::HEADER_RULE, 1.0f);

    // The strip scrolls sideways; only the items on screen are laid out, so that a list of
    // fifty thousand costs no more than one of ten.
    const Rect strip{ImVec2(r.min.x, r.min.y + HEADER + 1), r.max};
    ImGui::SetCursorScreenPos(strip.min);
    // Ten items need 10 * 120 + 8 = 1208 points, the last 8 being the gap after the final item.
    const float content_w = static_cast<float>(list.size()) * PITCH + ITEM_GAP;
    ImGui::SetNextWindowContentSize(ImVec2(content_w, 0));
    // The current item comes into view when it changed since it last did.
    LoupeView& lv = app.loupe;
    const std::string current_path = current && *current < list.size() ? list[*current] : std::string();
    // Compared by path, so another photo arriving at the same index is revealed too, while an
    // unchanged current photo leaves the user's own scrolling alone.
    if (current && current_path != lv.filmstrip_revealed) {
        const float scroll = lv.filmstrip_scroll;
        const float left = ITEM_GAP + static_cast<float>(*current) * PITCH;
        const float view = strip.width();
        // The least movement that shows the item with a gap on both sides. With a view of 800,
        // scroll 0 and item 9, left is 1088: the first line keeps 0, the second raises it to 1088
        // + 112 + 8 - 800 = 408.
        float s = std::min(scroll, left - ITEM_GAP);
        s = std::max(s, left + ITEM_W + ITEM_GAP - view);
        // Has to come before BeginChild, which consumes it; the -1 leaves the vertical scroll as
        // it is.
        ImGui::SetNextWindowScroll(ImVec2(std::clamp(s, 0.0f, std::max(0.0f, content_w - view)), -1.0f));
        lv.filmstrip_revealed = current_path;
    }
    ImGui::BeginChild("##filmstrip_items", ImVec2(strip.width(), strip.height()), false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const float scroll = ImGui::GetScrollX();
    // Kept for the next frame, whose reveal needs the scroll position before the child window is
    // open.
    lv.filmstrip_scroll = scroll;
    const ImVec2 origin(ImGui::GetWindowPos().x - scroll, ImGui::GetWindowPos().y);
    // At scroll 500 in a view of 800, first is floor(492 / 120) = 4 and end is ceil(1300 / 120) =
    // 11, so items 4 to 10 are drawn. The lower bound of 0 matters at scroll 0, where a negative
    // value must not reach the unsigned cast.
    const size_t first = static_cast<size_t>(std::max(0.0f, std::floor((scroll - ITEM_GAP) / PITCH)));
    const size_t end = std::min(list.size(), static_cast<size_t>(std::ceil((scroll + strip.width()) / PITCH)));
    // A vertical wheel over the strip moves it sideways.
    if (ImGui::IsWindowHovered() && ImGui::GetIO().MouseWheel != 0.0f)
        ImGui::SetScrollX(scroll - ImGui::GetIO().MouseWheel * PITCH);
    std::optional<size_t> clicked;
    // Centres the items in the height left above the scrollbar; in a strip too low for that, the
    // loop holds them 4 points below its top.
    const float top = origin.y + (strip.height() - ImGui::GetStyle().ScrollbarSize - ITEM_H) / 2;
    for (size_t i = first; i < end; ++i) {
        const ImVec2 p(origin.x + ITEM_GAP + static_cast<float>(i) * PITCH, std::max(origin.y + 4, top));
        ImGui::SetCursorScreenPos(p);
        // All items share the id "##item", so the index is what tells them apart.
        ImGui::PushID(static_cast<int>(i));
        if (hit_area("##item", ImVec2(ITEM_W, ITEM_H)).clicked) clicked = i;
        ImGui::PopID();
        draw_item(app, list[i], i, p, current && *current == i);
    }
    // The content width for the scrollbar.
    ImGui::SetCursorPos(ImVec2(content_w, 0));
    // ImGui counts the moved cursor towards the content size only once an item is submitted there.
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::EndChild();
    end_panel();

    // While no grid is drawn, the filmstrip's items are the thumbnails to decode first.
    if (!burst_mode && app.nav().mode != ViewMode::Grid && first < end) app.images().set_visible_range(first, end);
    if (clicked) {
        if (burst_mode)
            app.select_burst_position(*clicked);
        else
            app.select(*clicked);
    }
    if (keep) app.keep_current_photo();
}

}  // namespace tessaron::ui
