/*
 * Measures a photo's marks, paints a dark plate to fit, then draws the marks on it from left to
 * right. Widths are summed before anything is drawn because the plate must lie under the marks, so
 * the measuring pass and the drawing pass have to advance by the same amounts. The overload taking
 * a path looks up the record and hands it to the one that draws.
 */
#include "app/ui/decision_marks.h"

#include <algorithm>

#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "catalog/image_meta.h"

namespace tessaron::ui {

namespace {

constexpr float HEIGHT = 24.0f;
constexpr float PAD = 8.0f;
constexpr float STAR_RADIUS = 6.0f;
constexpr float STAR_PITCH = 14.0f;
constexpr float MARK_SIZE = text_size::HEADING;
constexpr ImU32 PLATE = rgb(0, 0, 0, 170);
constexpr ImU32 REJECT_RED = rgb(226, 109, 109);
constexpr ImU32 LABEL_RIM = rgb(14, 15, 17);

}  // namespace

float draw_decision_marks(ImDrawList* dl, const ImageMeta* meta, ImVec2 corner) {
    if (!meta) return 0.0f;
    const int stars = std::min<int>(meta->stars, 5);
    if (!meta->reject && stars == 0 && !meta->color && !meta->tagged) return 0.0f;
    // Width first: the plate goes under everything it holds.
    const float cross_w = meta->reject ? measure_text(MARK_SIZE, txt::COMPARE_REJECTED).x : 0.0f;
    const float tag_w = meta->tagged ? measure_text(MARK_SIZE, txt::COMPARE_TAGGED).x : 0.0f;
    float width = PAD;
    if (meta->reject) width += cross_w + PAD;
    // Stars sit 14 apart but are 12 wide, so the gap after the last one is taken off: three stars
    // take 3 * 14 - 2 + 8 = 48. The step after the star loop below makes the same correction.
    if (stars) width += static_cast<float>(stars) * STAR_PITCH - (STAR_PITCH - 2 * STAR_RADIUS) + PAD;
    if (meta->color) width += 12.0f + PAD;
    if (meta->tagged) width += tag_w + PAD;
    const ImVec2 a(corner.x, corner.y - HEIGHT);
    dl->AddRectFilled(a, ImVec2(a.x + width, corner.y), PLATE, 6.0f);
    const float mid = a.y + HEIGHT / 2;
    float x = a.x + PAD;
    if (meta->reject) {
        draw_text_vcentered(dl, x, mid, MARK_SIZE, REJECT_RED, txt::COMPARE_REJECTED);
        x += cross_w + PAD;
    }
    for (int s = 0; s < stars; ++s) {
        draw_star(dl, ImVec2(x + STAR_RADIUS, mid), STAR_RADIUS, color::STAR_GOLD, /*filled=*/true);
        x += STAR_PITCH;
    }
    if (stars) x += 2 * STAR_RADIUS - STAR_PITCH + PAD;
    if (meta->color) {
        const ImVec2 c(x + 6.0f, mid);
        dl->AddCircleFilled(c, 6.0f, LABEL_RIM);
        const uint8_t v = label_number(*meta->color);
        // A label number outside 1 to 5 would index past the colours, so it leaves just the dark
        // disc.
        if (v >= 1 && v <= 5) dl->AddCircleFilled(c, 5.0f, color::LABELS[v - 1]);
        x += 12.0f + PAD;
    }
    if (meta->tagged) draw_text_vcentered(dl, x, mid, MARK_SIZE, color::ACCENT, txt::COMPARE_TAGGED);
    return width;
}

float draw_decision_marks(ImDrawList* dl, const PhotoApp& app, const std::string& path, ImVec2 corner) {
    const auto it = app.edits().metas.find(path);
    return draw_decision_marks(dl, it == app.edits().metas.end() ? nullptr : &it->second, corner);
}

}  // namespace tessaron::ui
