// The crop tool: the rectangle over the whole picture, its handles, the ratio presets, "Effacer",
// "OK", "Annuler" and the hint; and what the pointer does to the rectangle.
#include <algorithm>

#include "app/panels/loupe_shared.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "develop/crop_geometry.h"

namespace tessaron::ui {

namespace {

// The presets' ratios, index for index with txt::CROP_RATIOS; 0 for "Libre".
constexpr float RATIOS[] = {0.0f, 1.0f, 1.5f, 2.0f / 3.0f, 4.0f / 3.0f, 16.0f / 9.0f};
// The fourth value is the opacity: at 150 of 255 the picture still shows through outside the crop.
constexpr ImU32 VEIL = rgb(0, 0, 0, 150);
constexpr ImU32 THIRDS = rgb(200, 200, 200, 90);
constexpr ImU32 HANDLE = rgb(231, 233, 236);
constexpr ImU32 CHOSEN = rgb(34, 45, 62);

}  // namespace

bool flat_button(const char* id, ImVec2 pos, ImVec2 size, std::string_view label, ImU32 fill, ImU32 hover_fill,
                 ImU32 outline, float rounding, ImU32 text, ImU32 hover_text, float text_size) {
    // The item goes exactly at `pos`, wherever the cursor stood, so callers do the layout
    // themselves.
    ImGui::SetCursorScreenPos(pos);
    const Hit hit = hit_area(id, size);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(pos.x + size.x, pos.y + size.y);
    dl->AddRectFilled(pos, q, hit.hovered ? hover_fill : fill, rounding);
    dl->AddRect(pos, q, outline, rounding, 0, 1.0f);
    const ImVec2 s = measure_text(text_size, label);
    // Half the space left over goes on each side: a 40-point label in a 60-point button starts 10
    // points in. A label wider than the button gives a negative offset and sticks out equally at
    // both ends.
    draw_text(dl, ImVec2(pos.x + (size.x - s.x) / 2, pos.y + (size.y - s.y) / 2), text_size,
              hit.hovered ? hover_text : text, label);
    return hit.clicked;
}

void draw_crop_tool(PhotoApp& app, ImVec2 a, ImVec2 b, const Rect& area) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const CropRect& c = app.loupe.crop.edit;
    const float w = b.x - a.x, h = b.y - a.y;
    // The crop is held as fractions of the image: with `a.x` at 100 and a width of 800, a left
    // edge of 0.25 lands at 300.
    const ImVec2 p(a.x + c.left * w, a.y + c.top * h), q(a.x + c.right * w, a.y + c.bottom * h);
    // The veil over the four regions outside the rectangle.
    dl->AddRectFilled(a, ImVec2(b.x, p.y), VEIL);
    // The top and bottom bands span the full width and the side ones just the crop's height. They
    // don't overlap, as a translucent veil drawn twice would be darker there.
    dl->AddRectFilled(ImVec2(a.x, q.y), b, VEIL);
    dl->AddRectFilled(ImVec2(a.x, p.y), ImVec2(p.x, q.y), VEIL);
    dl->AddRectFilled(ImVec2(q.x, p.y), ImVec2(b.x, q.y), VEIL);
    for (int i = 1; i <= 2; ++i) {
        const float x = p.x + (q.x - p.x) * static_cast<float>(i) / 3, y = p.y + (q.y - p.y) * static_cast<float>(i) / 3;
        dl->AddLine(ImVec2(x, p.y), ImVec2(x, q.y), THIRDS, 1.0f);
        dl->AddLine(ImVec2(p.x, y), ImVec2(q.x, y), THIRDS, 1.0f);
    }
    dl->AddRect(p, q, color::ACCENT, 0.0f, 0, 1.5f);
    for (ImVec2 k : {p, ImVec2(q.x, p.y), ImVec2(p.x, q.y), q})
        dl->AddRectFilled(ImVec2(k.x - 4.5f, k.y - 4.5f), ImVec2(k.x + 4.5f, k.y + 4.5f), HANDLE);

    // The ratio row, then "Effacer", "OK", "Annuler", then the hint.
    LoupeView& lv = app.loupe;
    float x = area.min.x + 12;
    const float y = area.min.y + 10;
    for (size_t i = 0; i < std::size(RATIOS); ++i, x += 52) {
        // An empty ratio means "Libre". Exact float equality works for a preset picked below,
        // which is copied from this same table.
        const bool chosen = i == 0 ? !lv.crop.ratio : lv.crop.ratio && *lv.crop.ratio == RATIOS[i];
        const ImU32 fill = chosen ? CHOSEN : color::WIDGET;
        // The buttons share one id string, so the index keeps them apart.
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = flat_button("##ratio", ImVec2(x, y), ImVec2(46, 22), txt::CROP_RATIOS[i], fill,
                                         chosen ? CHOSEN : color::WIDGET_HOVER, chosen ? color::ACCENT : color::OUTLINE,
                                         4.0f, color::PRIMARY, color::PRIMARY, text_size::BUTTON);
        ImGui::PopID();
        if (!clicked) continue;
        // "Libre" lifts the constraint and leaves the rectangle as it is; a preset reshapes it at
        // once.
        if (i == 0) {
            lv.crop.ratio.reset();
        } else {
            lv.crop.ratio = RATIOS[i];
            // The image size is needed because equal fractions aren't equal lengths: a square on
            // 1200 × 800 can be 0.5 wide and 0.75 high.
            app.loupe.crop.edit = apply_crop_ratio(app.loupe.crop.edit, RATIOS[i], w, h);
        }
    }
    x += 4;
    // Each call advances `x` by the 60-point button and a 6-point gap, so call order is screen
    // order.
    auto action = [&](const char* id, std::string_view label) {
        const bool clicked = flat_button(id, ImVec2(x, y), ImVec2(60, 22), label, color::WIDGET, color::WIDGET_HOVER,
                                         color::OUTLINE, 4.0f, color::PRIMARY, color::PRIMARY, text_size::BUTTON);
        x += 66;
        return clicked;
    };
    const float buttons_left = area.min.x + 12;
    // The chosen ratio stays set, and nothing is committed yet.
    if (action("##crop_clear", txt::CROP_CLEAR)) app.loupe.crop.edit = CropRect{};
    const bool ok = action("##crop_ok", txt::CROP_OK);
    const bool cancel = action("##crop_cancel", txt::CROP_CANCEL);
    // Drops the gap after the last button, so the hint is centred under the whole row.
    const float buttons_right = x - 6;
    const ImVec2 s = measure_text(text_size::SMALL, txt::CROP_HINT);
    draw_text(dl, ImVec2((buttons_left + buttons_right - s.x) / 2, y + 22 + 8), text_size::SMALL, color::SECONDARY,
              txt::CROP_HINT);
    // Acted on once the whole tool is drawn from the current crop state.
    if (ok) app.commit_crop();
    if (cancel) app.cancel_crop();
}

void crop_pointer(PhotoApp& app, ImVec2 a, ImVec2 b, bool pressed, bool active, ImVec2 delta) {
    LoupeView& lv = app.loupe;
    const float w = b.x - a.x, h = b.y - a.y;
    // Written as negations so that NaN is refused too; both sizes are divisors below.
    if (!(w > 0) || !(h > 0)) return;
    if (pressed) {
        const ImVec2 m = ImGui::GetIO().MousePos;
        // The grip is chosen on the press and kept for the whole drag, even if the pointer leaves
        // it. Any movement in this same frame is ignored.
        lv.crop.drag = crop_grip_at(app.loupe.crop.edit, Point2{a.x, a.y}, Point2{b.x, b.y}, Point2{m.x, m.y});
        return;
    }
    if (!active) {
        lv.crop.drag = CropDrag::none;
        return;
    }
    if (delta.x == 0.0f && delta.y == 0.0f) return;
    // Screen points become fractions: 40 points across an 800-point image move the grip by 0.05.
    app.loupe.crop.edit = drag_crop(app.loupe.crop.edit, lv.crop.drag, delta.x / w, delta.y / h, lv.crop.ratio, w, h);
}

}  // namespace tessaron::ui
