#pragma once
// The maths of showing one picture in an area: fitting it, zooming about a point, panning within
// the excess, and editing a crop rectangle with the pointer. Pure functions on plain numbers, so
// that the loupe, the comparison view and the tests share one set of rules.
#include <optional>

#include "develop/adjust_params.h"

namespace tessaron {

struct Point2 {
    float x = 0;
    float y = 0;
    bool operator==(const Point2&) const = default;
};

inline constexpr float MIN_ZOOM = 1.0f;
inline constexpr float MAX_ZOOM = 20.0f;
// The toolkit reports wheel notches, not points: one notch counts as this many points of scroll,
// so that a notch zooms by e^(0.005 × 50) ≈ 1.28.
inline constexpr float WHEEL_POINTS_PER_NOTCH = 50.0f;

float clamp_zoom(float zoom);

// The pan offset along one axis: within ± half of what the displayed size exceeds the area by,
// and 0 when the picture fits.
float clamp_pan_axis(float pan, float displayed, float area);

// Zoom and pan after `scroll_points` of vertical wheel scroll with the pointer at `pointer`
// (relative to the area's centre): the point under the pointer stays put. Pan is not clamped
// here; the caller clamps it with the displayed size of the new zoom.
struct ZoomPan {
    float zoom = 1.0f;
    Point2 pan;
};
ZoomPan wheel_zoom(ZoomPan current, float scroll_points, Point2 pointer);

// Where a picture of `source_w` × `source_h` pixels is drawn in an area `area_w` × `area_h` at
// `zoom` with `pan`: the unclipped image rectangle, relative to the area's top-left corner, and the
// pan once clamped. A degenerate source or area gives an empty rectangle.
struct ImagePlacement {
    Point2 min, max;  // unclipped
    Point2 pan;       // clamped
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};
ImagePlacement place_image(float source_w, float source_h, float area_w, float area_h, float zoom, Point2 pan);

// The crop tool.
enum class CropDrag { none, move, top_left, top_right, bottom_left, bottom_right };
// The smallest crop, as a fraction of the picture on each axis.
inline constexpr float MIN_CROP = 0.05f;
// How close to a corner (points) a press takes that corner.
inline constexpr float CROP_HANDLE_REACH = 14.0f;

// What a press at `pointer` takes hold of, with `crop` laid over the image rectangle `image`.
CropDrag crop_grip_at(const CropRect& crop, Point2 image_min, Point2 image_max, Point2 pointer);

// The rectangle after a drag by (dx, dy), fractions of the picture's displayed width and height,
// and then, for a corner drag with `ratio` set, brought back to that ratio (`image_w` and
// `image_h`: the displayed picture, in points).
CropRect drag_crop(CropRect crop, CropDrag grip, float dx, float dy, std::optional<float> ratio, float image_w,
                   float image_h);

// A ratio button pressed: the rectangle takes `ratio` at once, keeping its left and top edges.
CropRect apply_crop_ratio(CropRect crop, float ratio, float image_w, float image_h);

// A crop that can be shown: all four edges finite, inside the picture, with a positive size.
// Anything else (a hand-edited sidecar) shows the whole picture.
std::optional<CropRect> usable_crop(const CropRect& crop);

}  // namespace tessaron
