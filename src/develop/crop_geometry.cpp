/*
 * Places a picture in an area and edits a crop rectangle laid over it. Zoom 1 is the size that
 * fits the area, and pan is the offset of the picture's centre from the area's centre. Crop edges
 * are fractions of the picture, so they hold at any zoom; pointer positions and displayed sizes
 * are in points. A drag first finds what was grabbed, then moves those edges, then restores the
 * ratio if one is set. Nothing is kept between calls.
 */
#include "develop/crop_geometry.h"

#include <algorithm>
#include <cmath>

namespace tessaron {

namespace {

// std::clamp with the bounds crossed is undefined; these rules can meet a crossed pair when the
// rectangle is already as small as allowed, and the lower bound wins then.
float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

bool is_corner(CropDrag g) { return g != CropDrag::none && g != CropDrag::move; }
bool is_top(CropDrag g) { return g == CropDrag::top_left || g == CropDrag::top_right; }
bool is_left(CropDrag g) { return g == CropDrag::top_left || g == CropDrag::bottom_left; }

}  // namespace

// NaN and both infinities fall back to the fitted size, so an infinite zoom does not become
// MAX_ZOOM.
float clamp_zoom(float zoom) { return std::isfinite(zoom) ? clampf(zoom, MIN_ZOOM, MAX_ZOOM) : MIN_ZOOM; }

float clamp_pan_axis(float pan, float displayed, float area) {
    // The negated comparison also sends a NaN size to 0. A picture 1200 wide in an area of 1000
    // may move by 100 either way.
    if (!(displayed > area) || !std::isfinite(pan)) return 0.0f;
    const float half = (displayed - area) / 2;
    return clampf(pan, -half, half);
}

ZoomPan wheel_zoom(ZoomPan current, float scroll_points, Point2 pointer) {
    const float old_zoom = clamp_zoom(current.zoom);
    const float zoom = clamp_zoom(old_zoom * std::exp(0.005f * scroll_points));
    // At a zoom limit the pan is handed back untouched, so further scrolling does not make the
    // picture drift.
    if (std::fabs(zoom - old_zoom) <= 1.1920929e-7f) return {old_zoom, current.pan};
    const float k = zoom / old_zoom;
    // Scaling about the centre moves the pointed-at spot, and the pan makes up for it. From zoom 1
    // to 2 with the pointer at 100 and no pan, the spot would land at 200; the new pan of −100
    // brings it back to 100.
    return {zoom, Point2{pointer.x * (1 - k) + current.pan.x * k, pointer.y * (1 - k) + current.pan.y * k}};
}

ImagePlacement place_image(float source_w, float source_h, float area_w, float area_h, float zoom, Point2 pan) {
    ImagePlacement p;
    if (!(source_w > 0) || !(source_h > 0) || !(area_w > 0) || !(area_h > 0)) return p;
    // The tighter axis decides: 4000 × 3000 in a 1000 × 1000 area fits at 0.25, giving 1000 × 750
    // with 125 free above and below.
    const float fit = std::min(area_w / source_w, area_h / source_h);
    const float z = clamp_zoom(zoom);
    const float w = source_w * fit * z, h = source_h * fit * z;
    p.pan = Point2{clamp_pan_axis(pan.x, w, area_w), clamp_pan_axis(pan.y, h, area_h)};
    p.min = Point2{(area_w - w) / 2 + p.pan.x, (area_h - h) / 2 + p.pan.y};
    p.max = Point2{p.min.x + w, p.min.y + h};
    return p;
}

CropDrag crop_grip_at(const CropRect& c, Point2 a, Point2 b, Point2 pointer) {
    const float w = b.x - a.x, h = b.y - a.y;
    const float l = a.x + c.left * w, r = a.x + c.right * w, t = a.y + c.top * h, btm = a.y + c.bottom * h;
    auto near = [&](float x, float y) {
        return std::fabs(pointer.x - x) <= CROP_HANDLE_REACH && std::fabs(pointer.y - y) <= CROP_HANDLE_REACH;
    };
    // Corners come before the interior, since their reach extends into it. On a crop so small that
    // the reaches overlap, the first match in this order wins.
    if (near(l, t)) return CropDrag::top_left;
    if (near(r, t)) return CropDrag::top_right;
    if (near(l, btm)) return CropDrag::bottom_left;
    if (near(r, btm)) return CropDrag::bottom_right;
    if (pointer.x >= l && pointer.x <= r && pointer.y >= t && pointer.y <= btm) return CropDrag::move;
    return CropDrag::none;
}

CropRect drag_crop(CropRect c, CropDrag grip, float dx, float dy, std::optional<float> ratio, float image_w,
                   float image_h) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return c;
    switch (grip) {
        case CropDrag::none: return c;
        case CropDrag::move: {
            const float w = c.right - c.left, h = c.bottom - c.top;
            // The size is taken before the move and the far edges are rebuilt from it, so pushing
            // against a border stops the rectangle instead of shrinking it.
            c.left = clampf(c.left + dx, 0, 1 - w);
            c.top = clampf(c.top + dy, 0, 1 - h);
            c.right = c.left + w;
            c.bottom = c.top + h;
            return c;
        }
        case CropDrag::top_left:
            // Each corner moves its own two edges; the opposite two stay fixed and keep the crop
            // at least MIN_CROP wide and high.
            c.left = clampf(c.left + dx, 0, c.right - MIN_CROP);
            c.top = clampf(c.top + dy, 0, c.bottom - MIN_CROP);
            break;
        case CropDrag::top_right:
            c.right = clampf(c.right + dx, c.left + MIN_CROP, 1);
            c.top = clampf(c.top + dy, 0, c.bottom - MIN_CROP);
            break;
        case CropDrag::bottom_left:
            c.left = clampf(c.left + dx, 0, c.right - MIN_CROP);
            c.bottom = clampf(c.bottom + dy, c.top + MIN_CROP, 1);
            break;
        case CropDrag::bottom_right:
            c.right = clampf(c.right + dx, c.left + MIN_CROP, 1);
            c.bottom = clampf(c.bottom + dy, c.top + MIN_CROP, 1);
            break;
    }
    if (!is_corner(grip) || !ratio || !(*ratio > 0) || !(image_w > 0) || !(image_h > 0)) return c;
    const float r = *ratio;
    // The width leads and the height follows, by way of displayed points because the fractions of
    // the two axes differ in length. On a 1500 × 1000 picture, a width of 0.6 is 900 points, so
    // ratio 1 asks for a height of 0.9.
    const float h = clampf(image_w * (c.right - c.left) / (image_h * r), MIN_CROP, 1);
    if (is_top(grip))
        c.top = std::max(c.bottom - h, 0.0f);
    else
        c.bottom = std::min(c.top + h, 1.0f);
    // The border may have cut the height short, so the width is worked out again from what was
    // obtained. With the bottom at 0.8 in the example above, a top corner gets a height of 0.8,
    // and the width becomes 800 / 1500 ≈ 0.53.
    const float w = image_h * r * (c.bottom - c.top) / image_w;
    if (is_left(grip))
        c.left = std::max(c.right - w, 0.0f);
    else
        c.right = std::min(c.left + w, 1.0f);
    return c;
}

CropRect apply_crop_ratio(CropRect c, float ratio, float image_w, float image_h) {
    if (!(ratio > 0) || !(image_w > 0) || !(image_h > 0)) return c;
    // The same two steps as in drag_crop, with the top-left corner as the fixed point.
    c.bottom = std::min(c.top + clampf(image_w * (c.right - c.left) / (image_h * ratio), MIN_CROP, 1), 1.0f);
    c.right = std::min(c.left + image_h * ratio * (c.bottom - c.top) / image_w, 1.0f);
    return c;
}

std::optional<CropRect> usable_crop(const CropRect& c) {
    for (float v : {c.left, c.top, c.right, c.bottom})
        if (!std::isfinite(v)) return std::nullopt;
    // Parts outside the picture are cut off. Swapped edges give a negative size and are refused by
    // the test below.
    CropRect k{clampf(c.left, 0, 1), clampf(c.top, 0, 1), clampf(c.right, 0, 1), clampf(c.bottom, 0, 1)};
    // A sliver this thin would divide by almost nothing when laid out.
    if (k.right - k.left < 0.001f || k.bottom - k.top < 0.001f) return std::nullopt;
    return k;
}

}  // namespace tessaron
