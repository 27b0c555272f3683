// The loupe's real-pixel maths: the real scale behind a zoom relative to fit (file size, crop,
// content scale), when the picture drawn falls short of the screen, the zoom carried to photos
// of other sizes and orientations, and which full-resolution tiles an area shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "develop/real_pixels.h"

namespace {

using namespace tessaron;

TEST(RealScale, FollowsTheFileSizeTheCropAndTheContentScale) {
    struct Case {
        const char* name;
        FitGeometry g;
        float zoom_at_1to1;  // the zoom that shows one file pixel per screen pixel
        float max_zoom;
    };
    const Case cases[] = {
        // A 6000-pixel-wide file fitted 1000 points wide: fit is 1/6 of real size.
        {"24 MP at fit 1000 pt", {1000, 667, 6000, 1}, 6.0f, 48.0f},
        // Twice the screen pixels per point: 1:1 comes at half the zoom.
        {"content scale 2", {1000, 667, 6000, 2}, 3.0f, 24.0f},
        // Half of the width cropped away: 3000 file pixels across the fitted width.
        {"cropped to half", {1000, 667, 3000, 1}, 3.0f, 24.0f},
        // A small file fitted larger than it is: 1:1 is below fit; the range keeps MAX_ZOOM.
        {"small file", {1000, 750, 800, 1}, 0.8f, MAX_ZOOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(zoom_for_real_scale(c.g, 1.0f), c.zoom_at_1to1, 1e-4f);
        EXPECT_NEAR(real_scale(c.g, c.zoom_at_1to1), 1.0f, 1e-5f);
        EXPECT_NEAR(real_scale(c.g, 2 * c.zoom_at_1to1), 2.0f, 1e-5f);
        EXPECT_NEAR(max_zoom_for(c.g), c.max_zoom, 1e-3f);
        EXPECT_GE(real_scale(c.g, max_zoom_for(c.g)), 4.0f) << "the range reaches 400 % of real pixels";
    }
    // No geometry yet (nothing drawn): no scale, the plain range.
    EXPECT_EQ(real_scale(FitGeometry{}, 3.0f), 0.0f);
    EXPECT_EQ(max_zoom_for(FitGeometry{}), MAX_ZOOM);
}

TEST(RealScale, FullResolutionIsWantedOnceThePictureDrawnFallsShort) {
    struct Case {
        const char* name;
        FitGeometry g;
        float preview_w;
        float zoom;
        bool wanted;
    };
    const Case cases[] = {
        // The 2400-pixel preview of a 6000-pixel file fitted 1000 points: 2400 screen pixels at 2.4.
        {"preview still enough", {1000, 667, 6000, 1}, 2400, 2.3f, false},
        {"preview enlarged", {1000, 667, 6000, 1}, 2400, 2.5f, true},
        {"at 1:1", {1000, 667, 6000, 1}, 2400, 6.0f, true},
        // The content scale counts: 2 screen pixels a point need the file sooner.
        {"content scale 2", {1000, 667, 6000, 2}, 2400, 1.3f, true},
        // A file no larger than its preview has nothing more to give.
        {"file as small as its preview", {1000, 667, 2400, 1}, 2400, 10.0f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(needs_full_resolution(c.g, c.zoom, c.preview_w), c.wanted) << c.name;
}

TEST(CarryView, KeepsTheRealScaleAndTheImagePointAcrossSizesAndOrientations) {
    // From a 6000 × 4000 landscape fitted 1200 × 800 at 1:1 (zoom 5), the point (0.25, 0.70) at
    // the centre.
    const FitGeometry from{1200, 800, 6000, 1};
    const float zoom = 5.0f;
    const Point2 point{0.25f, 0.70f};
    const ZoomPan view{zoom, pan_for_centre(point, from.fitted_w * zoom, from.fitted_h * zoom)};
    struct Case {
        const char* name;
        FitGeometry to;
        float zoom;
    };
    const Case cases[] = {
        {"the same size", {1200, 800, 6000, 1}, 5.0f},
        // Portrait 4000 × 6000 fitted 533.3 × 800: 1:1 is 4000 / 533.3.
        {"turned to portrait", {800.0f * 4000 / 6000, 800, 4000, 1}, 4000.0f / (800.0f * 4000 / 6000)},
        {"half the pixels", {1200, 800, 3000, 1}, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoomPan v = carry_view(view, from, c.to);
        EXPECT_NEAR(v.zoom, c.zoom, 1e-3f);
        EXPECT_NEAR(real_scale(c.to, v.zoom), 1.0f, 1e-4f) << "the same real scale";
        const Point2 centre = centre_point(c.to.fitted_w * v.zoom, c.to.fitted_h * v.zoom, v.pan);
        EXPECT_NEAR(centre.x, point.x, 1e-4f);
        EXPECT_NEAR(centre.y, point.y, 1e-4f);
    }
    // A view at fit stays at fit; a target whose 1:1 is below fit stops at fit.
    const ZoomPan fit = carry_view({1.0f, {}}, from, from);
    EXPECT_EQ(fit.zoom, 1.0f);
    EXPECT_EQ(fit.pan, Point2{});
    EXPECT_EQ(carry_view(view, from, FitGeometry{1200, 800, 600, 1}).zoom, 1.0f);
}

TEST(Tiles, TheViewMapsToTheTilesUnderIt) {
    // 6000 × 4000: 12 columns (the last 368 wide) and 8 rows (the last 416 high).
    EXPECT_EQ(tile_rect(6000, 4000, {11, 7}), (TileRect{5632, 3584, 368, 416}));
    EXPECT_EQ(tile_rect(6000, 4000, {12, 0}), TileRect{}) << "past the last column";
    struct Case {
        const char* name;
        ViewInImage view;
        std::vector<TileKey> tiles;  // nearest the view's centre first
    };
    const Case cases[] = {
        {"inside one tile", {600, 600, 900, 900}, {{1, 1}}},
        {"over a corner of four", {1000, 1000, 1100, 1100}, {{2, 2}, {2, 1}, {1, 2}, {1, 1}}},
        {"right on tile edges", {512, 0, 1024, 512}, {{1, 0}}},
        {"the far corner", {5900, 3900, 6000, 4000}, {{11, 7}}},
        {"a wide strip, centre first", {0, 100, 1536, 200}, {{1, 0}, {0, 0}, {2, 0}}},
        {"nothing", {100, 100, 100, 300}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tiles_covering(c.view, 6000, 4000), c.tiles) << c.name;
    EXPECT_EQ(tiles_bounds({{1, 1}, {2, 2}}, 6000, 4000), (TileRect{512, 512, 1024, 1024}));
    EXPECT_EQ(tiles_bounds({{11, 7}, {10, 7}}, 6000, 4000), (TileRect{5120, 3584, 880, 416}));
}

TEST(Tiles, TheAreaShowsTheFilePixelsUnderIt) {
    // A 6000 × 4000 file drawn 6000 × 4000 points (1:1) with its centre at the centre of a
    // 1000 × 800 area: the middle 1000 × 800 file pixels.
    const ViewInImage v = view_in_image({0, 0}, {1000, 800}, {-2500, -1600}, {3500, 2400}, {0, 0}, {1, 1}, 6000, 4000);
    EXPECT_FLOAT_EQ(v.x0, 2500);
    EXPECT_FLOAT_EQ(v.x1, 3500);
    EXPECT_FLOAT_EQ(v.y0, 1600);
    EXPECT_FLOAT_EQ(v.y1, 2400);
    // The right half cropped: the image rectangle stands for u 0.5..1 of the file.
    const ViewInImage c = view_in_image({0, 0}, {1000, 800}, {0, 0}, {1000, 800}, {0.5f, 0}, {1, 1}, 6000, 4000);
    EXPECT_FLOAT_EQ(c.x0, 3000);
    EXPECT_FLOAT_EQ(c.x1, 6000);
    // Shown at fit, smaller than the area: the whole file, never beyond it.
    const ViewInImage f = view_in_image({0, 0}, {1000, 800}, {100, 67}, {900, 600}, {0, 0}, {1, 1}, 6000, 4000);
    EXPECT_FLOAT_EQ(f.x0, 0);
    EXPECT_FLOAT_EQ(f.x1, 6000);
    EXPECT_FLOAT_EQ(f.y1, 4000);
}

}  // namespace
