#pragma once
// The maths of showing a photo's own pixels in the loupe: the real scale (screen pixels per
// full-resolution image pixel) behind a zoom relative to "fit", the grid of full-resolution tiles
// and which of them an area shows, and carrying a zoom from one photo to another. Pure functions on
// plain numbers, beside crop_geometry.h.
#include <cstdint>
#include <vector>

#include "develop/crop_geometry.h"

namespace tessaron {

// The highest real scale the loupe zooms to: 800 %, eight screen pixels per image pixel.
inline constexpr float MAX_REAL_SCALE = 8.0f;

// How a photo's picture sits in an area at zoom 1 ("fit"), and what it stands for.
struct FitGeometry {
    float fitted_w = 0;     // points, at zoom 1
    float fitted_h = 0;
    float source_w_px = 0;  // full-resolution pixels across what is shown (the crop's share)
    float content_scale = 1;  // screen pixels per point
    bool valid() const { return fitted_w > 0 && fitted_h > 0 && source_w_px > 0 && content_scale > 0; }
};

// Screen pixels per full-resolution pixel at `zoom`; 0 when the geometry is not valid.
float real_scale(const FitGeometry& g, float zoom);
// The zoom (relative to fit) that shows `scale` screen pixels per image pixel.
float zoom_for_real_scale(const FitGeometry& g, float scale);
// The loupe's zoom range reaches MAX_ZOOM and at least MAX_REAL_SCALE.
float max_zoom_for(const FitGeometry& g);
// Whether `zoom` shows more screen pixels across the picture than its preview has across the
// shown region (`preview_w_px`): then the full-resolution pixels are wanted. Judged on the
// preview, not on the picture drawn, so that a thumbnail drawn at fit while the preview comes
// does not send for the whole file.
bool needs_full_resolution(const FitGeometry& g, float zoom, float preview_w_px);

// The image-relative point (0..1 across the shown region, upright) at the area's centre, for a
// picture displayed `displayed_w` × `displayed_h` points with `pan`; and back.
Point2 centre_point(float displayed_w, float displayed_h, Point2 pan);
Point2 pan_for_centre(Point2 centre, float displayed_w, float displayed_h);

// Another photo comes with the view kept: the same real scale (so a burst's frames compare pixel
// for pixel whatever their sizes) and the same image-relative point at the centre. A view at fit
// stays at fit. `from` and `to` must be valid; the pan is not clamped here.
ZoomPan carry_view(ZoomPan view, const FitGeometry& from, const FitGeometry& to);

// place_image for a picture whose fitted size is known, with the zoom allowed up to `max_zoom`
// (place_image stops at MAX_ZOOM).
ImagePlacement place_fitted(float fitted_w, float fitted_h, float area_w, float area_h, float zoom, float max_zoom,
                            Point2 pan);

// Zoom to `zoom` about `pointer` (from the area's centre): the point under it stays put.
ZoomPan zoom_about(ZoomPan view, float zoom, Point2 pointer);

// ---- Full-resolution tiles ----

inline constexpr uint32_t TILE_SIDE = 512;

struct TileKey {
    uint32_t col = 0, row = 0;
    bool operator==(const TileKey&) const = default;
};
struct TileRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TileRect&) const = default;
};

// The pixels of tile `key` in an upright full-resolution picture `full_w` × `full_h` (the last
// column and row are narrower); empty outside the picture.
TileRect tile_rect(uint32_t full_w, uint32_t full_h, TileKey key);

// The region of the full-resolution picture an area shows: the area [area_min, area_max] and the
// image rectangle [image_min, image_max] (points, unclipped) that displays the region
// [u0, u1] × [v0, v1] (fractions, the crop) of the upright picture `full_w` × `full_h`.
struct ViewInImage {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // full-resolution pixels
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
};
ViewInImage view_in_image(Point2 area_min, Point2 area_max, Point2 image_min, Point2 image_max, Point2 uv0, Point2 uv1,
                          uint32_t full_w, uint32_t full_h);

// The tiles that cover `view`, row by row, nearest the view's centre first so that the middle of
// the screen shows first.
std::vector<TileKey> tiles_covering(const ViewInImage& view, uint32_t full_w, uint32_t full_h);

// The smallest rectangle holding every tile of `keys` (their union's bounding box).
TileRect tiles_bounds(const std::vector<TileKey>& keys, uint32_t full_w, uint32_t full_h);

}  // namespace tessaron
