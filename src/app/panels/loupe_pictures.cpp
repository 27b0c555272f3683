// Which region of a photo's picture the loupe and the comparison slots draw, and the analysis
// overlays laid over it (which picture: app/develop/shown_picture.h).
#include <algorithm>
#include <cmath>

#include "app/panels/loupe_shared.h"
#include "app/photo_app.h"
#include "app/ui/palette.h"
#include "develop/blur_map.h"
#include "develop/clip_maps.h"
#include "develop/crop_geometry.h"

namespace tessaron::ui {

namespace {

constexpr ImU32 BLUR_RED = rgb(226, 109, 109);

// One row of cells, neighbours of the same colour merged into one rectangle.
struct RowRun {
    ImDrawList* dl;
    float y0, y1;
    float x0 = 0;
    ImU32 colour = 0;
    void flush(float x1) {
        if (colour & IM_COL32_A_MASK) dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), colour);
    }
    void cell(float left, ImU32 c) {
        if (c == colour) return;
        flush(left);
        x0 = left;
        colour = c;
    }
};

// The cells of a columns × rows map over [a, b] that lie within `area`, `colour_of(row, column)`
// for each.
template <class ColourOf>
void draw_cells(ImDrawList* dl, uint32_t columns, uint32_t rows, ImVec2 a, ImVec2 b, const Rect& area,
                ColourOf colour_of) {
    if (!columns || !rows || !(b.x > a.x) || !(b.y > a.y)) return;
    const float cw = (b.x - a.x) / static_cast<float>(columns), ch = (b.y - a.y) / static_cast<float>(rows);
    auto first = [](float from, float lo, float step, uint32_t n) {
        return static_cast<uint32_t>(std::clamp(std::floor((lo - from) / step), 0.0f, static_cast<float>(n)));
    };
    auto last = [](float from, float hi, float step, uint32_t n) {
        return static_cast<uint32_t>(std::clamp(std::ceil((hi - from) / step), 0.0f, static_cast<float>(n)));
    };
    // Only the cells on screen: at 20× most of the map is outside the area.
    const uint32_t c0 = first(a.x, area.min.x, cw, columns), c1 = last(a.x, area.max.x, cw, columns);
    const uint32_t r0 = first(a.y, area.min.y, ch, rows), r1 = last(a.y, area.max.y, ch, rows);
    for (uint32_t row = r0; row < r1; ++row) {
        RowRun run{dl, a.y + ch * static_cast<float>(row), a.y + ch * static_cast<float>(row + 1)};
        for (uint32_t col = c0; col < c1; ++col) run.cell(a.x + cw * static_cast<float>(col), colour_of(row, col));
        run.flush(a.x + cw * static_cast<float>(c1));
    }
}

}  // namespace

ShownRegion shown_region(const PhotoApp& app, const std::string& path, bool whole) {
    ShownRegion r;
    if (whole) return r;
    auto it = app.edits().crops.find(path);
    if (it == app.edits().crops.end() || it->second.is_full_frame()) return r;
    const std::optional<CropRect> c = usable_crop(it->second);
    if (!c) return r;
    r.uv0 = ImVec2(c->left, c->top);
    r.uv1 = ImVec2(c->right, c->bottom);
    r.cropped = true;
    return r;
}

void draw_overlays(ImDrawList* dl, const PhotoApp& app, const std::string& path, ImVec2 a, ImVec2 b,
                   const Rect& area) {
    const LoupeView& lv = app.loupe;
    if (!lv.show_blur && !lv.show_highlights && !lv.show_shadows) return;
    const PreviewAnalyses* found = app.develop().analyses_of(path);
    if (!found) return;
    const PreviewAnalyses& an = *found;
    if (lv.show_blur && an.blur.values.size() == size_t{an.blur.rows} * an.blur.columns) {
        draw_cells(dl, an.blur.columns, an.blur.rows, a, b, area, [&](uint32_t row, uint32_t col) {
            const uint8_t alpha = blur_overlay_alpha(an.blur.at(row, col));
            return alpha ? (BLUR_RED & ~IM_COL32_A_MASK) | (ImU32{alpha} << IM_COL32_A_SHIFT) : ImU32{0};
        });
    }
    const ClipMaps& clips = an.clips;
    const size_t cells = size_t{clips.columns} * clips.rows;
    if ((lv.show_highlights || lv.show_shadows) && clips.highlights.size() == cells && clips.shadows.size() == cells) {
        draw_cells(dl, clips.columns, clips.rows, a, b, area, [&](uint32_t row, uint32_t col) {
            const size_t i = size_t{row} * clips.columns + col;
            // A cell both clipped ways shows its highlights.
            if (lv.show_highlights)
                if (const uint8_t alpha = clip_overlay_alpha(clips.highlights[i]))
                    return IM_COL32(255, 255, 255, alpha);
            if (lv.show_shadows)
                if (const uint8_t alpha = clip_overlay_alpha(clips.shadows[i])) return IM_COL32(0, 0, 0, alpha);
            return ImU32{0};
        });
    }
}

}  // namespace tessaron::ui
