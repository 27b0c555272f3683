/*
 * Relates zoom, where 1 is the fitted size, to the real scale, meaning screen pixels per source
 * pixel, and works out which tiles of the full-size picture a view needs. The two scale
 * conversions are inverses, as are the two between pan and centre; carrying a view from one photo
 * to another uses both pairs. For tiles, the visible area is first expressed in full-size pixels,
 * then turned into tile keys, whose rectangles can be merged into one bounding box.
 */
#include "develop/real_pixels.h"

#include <algorithm>
#include <cmath>

namespace tessaron {

float real_scale(const FitGeometry& g, float zoom) {
    if (!g.valid()) return 0.0f;
    // 1000 points fitted at zoom 2 on a display with content scale 1.5 cover 3000 screen pixels;
    // with 6000 source pixels the real scale is 0.5.
    return g.fitted_w * zoom * g.content_scale / g.source_w_px;
}

float zoom_for_real_scale(const FitGeometry& g, float scale) {
    if (!g.valid()) return MIN_ZOOM;
    // Not limited to the zoom range: a photo smaller than its fitted size on screen gives less
    // than MIN_ZOOM at scale 1, so callers clamp where it matters.
    return scale * g.source_w_px / (g.fitted_w * g.content_scale);
}

float max_zoom_for(const FitGeometry& g) {
    if (!g.valid()) return MAX_ZOOM;
    // Large photos may need more than MAX_ZOOM to reach MAX_REAL_SCALE, so the limit rises for
    // them and never drops below MAX_ZOOM.
    return std::max(MAX_ZOOM, zoom_for_real_scale(g, MAX_REAL_SCALE));
}

bool needs_full_resolution(const FitGeometry& g, float zoom, float preview_w_px) {
    if (!g.valid()) return false;
    // A 2000-pixel preview shown over 3000 screen pixels falls short, but full resolution is asked
    // for only if the source is wider than 2020. The 1 % margin absorbs rounding.
    const float screen_px = g.fitted_w * zoom * g.content_scale;
    // The preview falls short of the screen, and the file has more to give than the preview.
    return screen_px > preview_w_px * 1.01f && g.source_w_px > preview_w_px * 1.01f;
}

Point2 centre_point(float displayed_w, float displayed_h, Point2 pan) {
    if (!(displayed_w > 0) || !(displayed_h > 0)) return {0.5f, 0.5f};
    // Moving the picture right brings its left part to the centre: 2000 wide with a pan of 500
    // gives 0.25.
    return {0.5f - pan.x / displayed_w, 0.5f - pan.y / displayed_h};
}

Point2 pan_for_centre(Point2 centre, float displayed_w, float displayed_h) {
    return {(0.5f - centre.x) * displayed_w, (0.5f - centre.y) * displayed_h};
}

ZoomPan carry_view(ZoomPan view, const FitGeometry& from, const FitGeometry& to) {
    // A photo seen at its fitted size hands over no position, so the next one opens fitted too.
    if (!from.valid() || !to.valid() || !(view.zoom > MIN_ZOOM + 0.001f)) return {MIN_ZOOM, {}};
    const Point2 centre = centre_point(from.fitted_w * view.zoom, from.fitted_h * view.zoom, view.pan);
    // The content scale is the window's, the same for both photos.
    float zoom = zoom_for_real_scale(to, real_scale(from, view.zoom));
    // The clamp comes before the pan is computed, because the pan depends on the zoom really used.
    // The returned pan is not yet limited to the new photo's excess; place_fitted does that.
    zoom = std::clamp(zoom, MIN_ZOOM, max_zoom_for(to));
    return {zoom, pan_for_centre(centre, to.fitted_w * zoom, to.fitted_h * zoom)};
}

ImagePlacement place_fitted(float fitted_w, float fitted_h, float area_w, float area_h, float zoom, float max_zoom,
                            Point2 pan) {
    ImagePlacement p;
    if (!(fitted_w > 0) || !(fitted_h > 0) || !(area_w > 0) || !(area_h > 0)) return p;
    // The inner maximum keeps the bounds in order, as std::clamp is undefined when they cross.
    const float z = std::isfinite(zoom) ? std::clamp(zoom, MIN_ZOOM, std::max(MIN_ZOOM, max_zoom)) : MIN_ZOOM;
    const float w = fitted_w * z, h = fitted_h * z;
    p.pan = Point2{clamp_pan_axis(pan.x, w, area_w), clamp_pan_axis(pan.y, h, area_h)};
    p.min = Point2{(area_w - w) / 2 + p.pan.x, (area_h - h) / 2 + p.pan.y};
    p.max = Point2{p.min.x + w, p.min.y + h};
    return p;
}

ZoomPan zoom_about(ZoomPan view, float zoom, Point2 pointer) {
    if (!(view.zoom > 0) || !std::isfinite(zoom)) return view;
    // The same fixed-point rule as wheel_zoom, but for a zoom already chosen; neither zoom nor pan
    // is limited here.
    const float k = zoom / view.zoom;
    return {zoom, Point2{pointer.x * (1 - k) + view.pan.x * k, pointer.y * (1 - k) + view.pan.y * k}};
}

TileRect tile_rect(uint32_t full_w, uint32_t full_h, TileKey key) {
    // The products are 64-bit so that a large key cannot wrap around into the picture. Tiles on
    // the right and bottom edges are cut to what remains.
    const uint64_t x = uint64_t{key.col} * TILE_SIDE, y = uint64_t{key.row} * TILE_SIDE;
    if (x >= full_w || y >= full_h) return {};
    return {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
            static_cast<uint32_t>(std::min<uint64_t>(TILE_SIDE, full_w - x)),
            static_cast<uint32_t>(std::min<uint64_t>(TILE_SIDE, full_h - y))};
}

ViewInImage view_in_image(Point2 area_min, Point2 area_max, Point2 image_min, Point2 image_max, Point2 uv0, Point2 uv1,
                          uint32_t full_w, uint32_t full_h) {
    const float iw = image_max.x - image_min.x, ih = image_max.y - image_min.y;
    if (!(iw > 0) || !(ih > 0) || full_w == 0 || full_h == 0) return {};
    // The visible part of the image rectangle, as fractions of it, then of the whole picture.
    const float a0 = (std::max(area_min.x, image_min.x) - image_min.x) / iw;
    const float a1 = (std::min(area_max.x, image_max.x) - image_min.x) / iw;
    const float b0 = (std::max(area_min.y, image_min.y) - image_min.y) / ih;
    const float b1 = (std::min(area_max.y, image_max.y) - image_min.y) / ih;
    const float fw = static_cast<float>(full_w), fh = static_cast<float>(full_h);
    ViewInImage v;
    // uv0 and uv1 bound the part of the picture that the image rectangle shows. If the area covers
    // 0.25 to 0.75 of the rectangle and uv runs from 0.2 to 0.6, a 6000-pixel picture is visible
    // from 0.3 to 0.5, or 1800 to 3000.
    v.x0 = std::clamp((uv0.x + a0 * (uv1.x - uv0.x)) * fw, 0.0f, fw);
    v.x1 = std::clamp((uv0.x + a1 * (uv1.x - uv0.x)) * fw, 0.0f, fw);
    v.y0 = std::clamp((uv0.y + b0 * (uv1.y - uv0.y)) * fh, 0.0f, fh);
    v.y1 = std::clamp((uv0.y + b1 * (uv1.y - uv0.y)) * fh, 0.0f, fh);
    return v;
}

std::vector<TileKey> tiles_covering(const ViewInImage& view, uint32_t full_w, uint32_t full_h) {
    std::vector<TileKey> keys;
    if (view.empty() || full_w == 0 || full_h == 0) return keys;
    const float side = static_cast<float>(TILE_SIDE);
    const uint32_t last_col = (full_w - 1) / TILE_SIDE, last_row = (full_h - 1) / TILE_SIDE;
    const uint32_t c0 = std::min(last_col, static_cast<uint32_t>(std::floor(view.x0 / side)));
    // The right edge is exclusive: a view ending exactly two tile sides in stops at column 1 and
    // does not take column 2.
    const uint32_t c1 = std::min(last_col, static_cast<uint32_t>(std::ceil(view.x1 / side)) - 1);
    const uint32_t r0 = std::min(last_row, static_cast<uint32_t>(std::floor(view.y0 / side)));
    const uint32_t r1 = std::min(last_row, static_cast<uint32_t>(std::ceil(view.y1 / side)) - 1);
    for (uint32_t r = r0; r <= r1 && r >= r0; ++r)
        for (uint32_t c = c0; c <= c1 && c >= c0; ++c) keys.push_back({c, r});
    const float cx = (view.x0 + view.x1) / 2, cy = (view.y0 + view.y1) / 2;
    auto distance = [&](const TileKey& k) {
        const float dx = (static_cast<float>(k.col) + 0.5f) * side - cx, dy = (static_cast<float>(k.row) + 0.5f) * side - cy;
        return dx * dx + dy * dy;
    };
    // Tiles nearest the middle of the view come first. The stable sort keeps row order between
    // equal distances, so the result is repeatable.
    std::stable_sort(keys.begin(), keys.end(), [&](const TileKey& a, const TileKey& b) { return distance(a) < distance(b); });
    return keys;
}

TileRect tiles_bounds(const std::vector<TileKey>& keys, uint32_t full_w, uint32_t full_h) {
    if (keys.empty()) return {};
    uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;
    for (const TileKey& k : keys) {
        const TileRect r = tile_rect(full_w, full_h, k);
        // A tile outside the picture has no size, and its position must not stretch the box.
        if (r.width == 0) continue;
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
    }
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace tessaron
