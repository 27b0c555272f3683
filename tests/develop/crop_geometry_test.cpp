// Fitting, zooming and panning a picture in an area, and the crop tool's drag and ratio rules.
#include "develop/crop_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace tessaron;

namespace {

constexpr float EPS = 1e-4f;

void expect_crop(const CropRect& got, const CropRect& want, const char* what) {
    EXPECT_NEAR(got.left, want.left, EPS) << what;
    EXPECT_NEAR(got.top, want.top, EPS) << what;
    EXPECT_NEAR(got.right, want.right, EPS) << what;
    EXPECT_NEAR(got.bottom, want.bottom, EPS) << what;
}

}  // namespace

TEST(ZoomPan, PanStaysWithinTheExcessAndIsZeroWhenThePictureFits) {
    struct Case {
        float pan, displayed, area, want;
    } cases[] = {
        {50, 800, 1000, 0},       // smaller than the area: centred
        {50, 1000, 1000, 0},      // exactly fits
        {80, 1200, 1000, 80},     // within ± 100
        {300, 1200, 1000, 100},   // past the right clamp
        {-300, 1200, 1000, -100}, // past the left clamp
        {std::numeric_limits<float>::quiet_NaN(), 1200, 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(clamp_pan_axis(c.pan, c.displayed, c.area), c.want) << c.pan << " " << c.displayed;
}

TEST(ZoomPan, WheelZoomStaysWithinOneToTwentyAndKeepsThePointUnderThePointer) {
    struct Case {
        float zoom, scroll, want_zoom;
    } cases[] = {
        {1.0f, 100, std::exp(0.5f)},
        {1.0f, -100, 1.0f},   // never below fit
        {19.0f, 100, 20.0f},  // stops at 20
        {20.0f, 100, 20.0f},
        {4.0f, -WHEEL_POINTS_PER_NOTCH, 4.0f * std::exp(-0.25f)},
        {std::numeric_limits<float>::infinity(), 10, std::exp(0.05f)},  // a broken zoom starts over at fit
    };
    for (const Case& c : cases)
        EXPECT_NEAR(wheel_zoom({c.zoom, {}}, c.scroll, {}).zoom, c.want_zoom, 1e-4f) << c.zoom << " " << c.scroll;

    // The image point under the pointer before the zoom is under it after.
    const Point2 pointer{120, -80};
    const ZoomPan before{2.0f, Point2{30, 10}};
    const ZoomPan after = wheel_zoom(before, 60, pointer);
    const float k = after.zoom / before.zoom;
    const Point2 image_point{(pointer.x - before.pan.x) / before.zoom, (pointer.y - before.pan.y) / before.zoom};
    EXPECT_NEAR(after.pan.x + image_point.x * before.zoom * k, pointer.x, 1e-3f);
    EXPECT_NEAR(after.pan.y + image_point.y * before.zoom * k, pointer.y, 1e-3f);
    // No change at the limit: the pan stays where it was.
    EXPECT_EQ(wheel_zoom({20.0f, Point2{5, 5}}, 100, pointer).pan, (Point2{5, 5}));
}

TEST(ZoomPan, ZoomingAtTheTopLeftCornerKeepsItUnderThePointerUntilThePanClamps) {
    // A 1000 × 750 picture filling a 1000 × 750 area; the pointer on its top-left corner.
    const Point2 pointer{-500, -375};
    ZoomPan zp{1.0f, {}};
    for (int notch = 0; notch < 6; ++notch) {
        zp = wheel_zoom(zp, WHEEL_POINTS_PER_NOTCH, pointer);
        const ImagePlacement p = place_image(1000, 750, 1000, 750, zp.zoom, zp.pan);
        zp.pan = p.pan;
        EXPECT_NEAR(p.min.x, 0.0f, 1e-2f) << notch;
        EXPECT_NEAR(p.min.y, 0.0f, 1e-2f) << notch;
    }
}

TEST(ZoomPan, PlacementFitsCentresAndRefusesDegenerateSizes) {
    // 3000 × 2000 in 1000 × 1000: fit 1/3, 1000 × 666.7, centred vertically.
    ImagePlacement p = place_image(3000, 2000, 1000, 1000, 1.0f, Point2{40, 40});
    EXPECT_NEAR(p.width(), 1000, EPS);
    EXPECT_NEAR(p.height(), 666.667f, 1e-2f);
    EXPECT_EQ(p.pan, (Point2{0, 0}));
    EXPECT_NEAR(p.min.y, 166.667f, 1e-2f);
    // At 2×: 2000 × 1333 in 1000 × 1000, pan clamped to ± 500 and ± 166.7.
    p = place_image(3000, 2000, 1000, 1000, 2.0f, Point2{900, -900});
    EXPECT_NEAR(p.pan.x, 500, 1e-2f);
    EXPECT_NEAR(p.pan.y, -166.667f, 1e-2f);
    EXPECT_NEAR(p.min.x, 0, 1e-2f);
    for (auto [sw, sh, aw, ah] : {std::array<float, 4>{0, 10, 10, 10}, {10, 10, 0, 10}, {10, -1, 10, 10}}) {
        const ImagePlacement e = place_image(sw, sh, aw, ah, 1, {});
        EXPECT_EQ(e.width(), 0.0f);
        EXPECT_EQ(e.height(), 0.0f);
    }
}

TEST(CropTool, PressTakesTheNearestRuleInOrder) {
    const CropRect c{0.25f, 0.25f, 0.75f, 0.75f};
    const Point2 a{0, 0}, b{400, 400};  // the crop spans 100..300 on both axes
    struct Case {
        Point2 at;
        CropDrag want;
    } cases[] = {
        {{100, 100}, CropDrag::top_left},     {{113, 87}, CropDrag::top_left},
        {{300, 100}, CropDrag::top_right},    {{100, 300}, CropDrag::bottom_left},
        {{300, 300}, CropDrag::bottom_right}, {{200, 200}, CropDrag::move},
        {{50, 50}, CropDrag::none},           {{85, 200}, CropDrag::none},
    };
    for (const Case& k : cases) EXPECT_EQ(crop_grip_at(c, a, b, k.at), k.want) << k.at.x << "," << k.at.y;
    // A rectangle smaller than the reach: the first corner in order wins.
    EXPECT_EQ(crop_grip_at({0.5f, 0.5f, 0.51f, 0.51f}, a, b, {204, 204}), CropDrag::top_left);
}

TEST(CropTool, DragRules) {
    const CropRect mid{0.2f, 0.2f, 0.8f, 0.8f};
    struct Case {
        const char* what;
        CropRect from;
        CropDrag grip;
        float dx, dy;
        CropRect want;
    } cases[] = {
        {"move keeps the size", mid, CropDrag::move, 0.1f, -0.05f, {0.3f, 0.15f, 0.9f, 0.75f}},
        {"move stops at the edges", mid, CropDrag::move, 0.5f, -0.5f, {0.4f, 0.0f, 1.0f, 0.6f}},
        {"top-left past bottom-right stops 0.05 short", {0, 0, 1, 1}, CropDrag::top_left, 2, 2, {0.95f, 0.95f, 1, 1}},
        {"top-right", mid, CropDrag::top_right, 0.5f, -0.5f, {0.2f, 0.0f, 1.0f, 0.8f}},
        {"bottom-left", mid, CropDrag::bottom_left, -0.1f, 0.1f, {0.1f, 0.2f, 0.8f, 0.9f}},
        {"bottom-right past top-left", mid, CropDrag::bottom_right, -2, -2, {0.2f, 0.2f, 0.25f, 0.25f}},
        {"no grip changes nothing", mid, CropDrag::none, 0.3f, 0.3f, mid},
        {"a broken delta changes nothing", mid, CropDrag::move, std::numeric_limits<float>::quiet_NaN(), 0, mid},
    };
    for (const Case& c : cases) expect_crop(drag_crop(c.from, c.grip, c.dx, c.dy, std::nullopt, 1000, 750), c.want, c.what);
}

TEST(CropTool, RatioRulesAfterACornerDragAndOnAPreset) {
    // A 1000 × 750 displayed picture; ratio 1:1 means 750 points of width per 1.0 of height.
    struct Case {
        const char* what;
        CropRect from;
        CropDrag grip;
        float dx, dy, ratio;
        CropRect want;
    } cases[] = {
        // w = 0.6 → h = 1000 × 0.6 / 750 = 0.8; top = 0.8 − 0.8 = 0; then width back from the height.
        {"top-left, 1:1", {0.2f, 0.2f, 0.8f, 0.8f}, CropDrag::top_left, 0, 0, 1.0f, {0.2f, 0.0f, 0.8f, 0.8f}},
        {"bottom-right, 1:1", {0.0f, 0.0f, 0.3f, 0.3f}, CropDrag::bottom_right, 0, 0, 1.0f, {0.0f, 0.0f, 0.3f, 0.4f}},
        // h clamps to 1, then the width follows the height: 750 × 1.5 × 1 / 1000 = 1.125, capped at 1.
        {"bottom-left, 3:2", {0.0f, 0.0f, 1.0f, 0.5f}, CropDrag::bottom_left, 0, 0, 1.5f, {0.0f, 0.0f, 1.0f, 0.8889f}},
        {"a move never reshapes", {0.2f, 0.2f, 0.5f, 0.8f}, CropDrag::move, 0.1f, 0, 1.0f, {0.3f, 0.2f, 0.6f, 0.8f}},
    };
    for (const Case& c : cases) expect_crop(drag_crop(c.from, c.grip, c.dx, c.dy, c.ratio, 1000, 750), c.want, c.what);

    struct Preset {
        const char* what;
        CropRect from;
        float ratio;
        CropRect want;
    } presets[] = {
        {"16:9 on the full frame", {0, 0, 1, 1}, 16.0f / 9, {0, 0, 1, 0.75f}},
        {"1:1 on the full frame", {0, 0, 1, 1}, 1.0f, {0, 0, 0.75f, 1}},
        {"2:3 keeps left and top", {0.5f, 0.5f, 1, 1}, 2.0f / 3, {0.5f, 0.5f, 0.75f, 1}},
        {"4:3 on a thin strip", {0, 0, 0.02f, 1}, 4.0f / 3, {0, 0, 0.05f, 0.05f}},
    };
    for (const Preset& p : presets) expect_crop(apply_crop_ratio(p.from, p.ratio, 1000, 750), p.want, p.what);
    // The 1:1 result is square on screen.
    const CropRect sq = apply_crop_ratio({0, 0, 1, 1}, 1.0f, 1000, 750);
    EXPECT_NEAR((sq.right - sq.left) * 1000, (sq.bottom - sq.top) * 750, 1e-2f);
}

TEST(CropTool, OnlySoundRectanglesAreShown) {
    EXPECT_EQ(usable_crop({0.1f, 0.2f, 0.6f, 0.9f}), (CropRect{0.1f, 0.2f, 0.6f, 0.9f}));
    EXPECT_EQ(usable_crop({-0.5f, 0.0f, 1.5f, 0.5f}), (CropRect{0.0f, 0.0f, 1.0f, 0.5f}));
    EXPECT_FALSE(usable_crop({0.6f, 0.2f, 0.1f, 0.9f}));  // crossed
    EXPECT_FALSE(usable_crop({0.1f, std::numeric_limits<float>::quiet_NaN(), 0.6f, 0.9f}));
    EXPECT_FALSE(usable_crop({0.5f, 0.5f, 0.5f, 0.9f}));  // no width
}
