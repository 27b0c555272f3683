// The loupe's real pixels, driven with keys and the pointer: Z toggles fit and 1:1 about the
// pointer, a click at fit zooms to 1:1 there and a double click goes back, the zoom bar and the
// information box tell the real scale, the full-resolution tiles of the view are asked for
// upright and within the file, and Right keeps the real scale and the place on photos of other
// sizes and orientations unless the display option turns it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/images/image_pipeline.h"
#include "app/ui/layout.h"
#include "app/ui/texts.h"
#include "develop/real_pixels.h"
#include "harness.h"

using namespace harness;

namespace {

// Fake files: "wide" ones are 6000 × 4000, "tall" ones 4000 × 6000 (a camera turned on its side,
// upright sizes), "tiny" ones 800 × 600; their previews are small pictures of the same shape.
// Region decodes are recorded; names with "broken" fail them.
struct ZoomFixture : ::testing::Test {
    std::vector<std::pair<std::string, decoder::PixelRect>> regions;
    Harness h{[this](AppServices& s) {
                  s.load_preview = [](const std::string& p) -> Result<RgbaImage> {
                      if (p.find("tall") != std::string::npos) return picture(200, 300);
                      if (p.find("tiny") != std::string::npos) return picture(400, 300);
                      return picture(300, 200);
                  };
                  s.probe_full_size = [](const std::string& p) -> Result<decoder::FullSize> {
                      if (p.find("tall") != std::string::npos) return decoder::FullSize{4000, 6000};
                      if (p.find("tiny") != std::string::npos) return decoder::FullSize{800, 600};
                      return decoder::FullSize{6000, 4000};
                  };
                  s.load_region = [this](const std::string& p, decoder::PixelRect r) -> Result<RgbaImage> {
                      regions.emplace_back(p, r);
                      if (p.find("broken") != std::string::npos) return make_error("broken file");
                      return picture(r.width, r.height);
                  };
                  s.read_exif = [](const std::string&) { return ExifSummary{}; };
              },
              /*inline_jobs=*/true};

    LoupeView& lv() { return h.app().loupe; }
    ui::Rect area() { return ui::panel_layout(h.app()).central; }
    ImVec2 mid() {
        const ui::Rect r = area();
        return ImVec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
    }
    // The loupe on the first photo with its preview and its size.
    void open(const std::vector<std::string>& names) {
        paths = h.set_photos(names);
        h.app().select(0);
        h.press(keys::ENTER);
        settle();
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            h.clock.advance(std::chrono::milliseconds(100));
            h.frame();
        }
    }
    // The image-relative point (0..1) at a screen position, from the geometry the loupe used.
    Point2 image_point_at(ImVec2 pos) {
        const ui::Rect r = area();
        const float w = lv().fit.fitted_w * lv().zoom, hh = lv().fit.fitted_h * lv().zoom;
        const float left = (r.min.x + r.max.x - w) / 2 + lv().pan.x, top = (r.min.y + r.max.y - hh) / 2 + lv().pan.y;
        return {(pos.x - left) / w, (pos.y - top) / hh};
    }
    std::vector<std::string> paths;
};

TEST_F(ZoomFixture, ZTogglesFitAndOneToOneAboutThePointer) {
    open({"wide1.jpg", "wide2.jpg"});
    ASSERT_EQ(lv().drawn, LoupeView::Drawn::preview);
    ASSERT_TRUE(h.app().images().tiles().full_size(paths[0]));
    EXPECT_LT(lv().shown_real_scale, 0.5f) << "a 6000-pixel file at fit";
    EXPECT_EQ(lv().tiles_wanted, 0u) << "the preview is enough at fit";

    // With the pointer off the picture: about the centre.
    h.move_mouse(ImVec2(-50, -50));
    h.press(keys::Z);
    h.frame();
    EXPECT_NEAR(lv().shown_real_scale, 1.0f, 1e-3f);
    EXPECT_NEAR(lv().pan.x, 0.0f, 1e-3f);
    EXPECT_NEAR(lv().pan.y, 0.0f, 1e-3f);
    EXPECT_TRUE(h.drew("100%")) << "the zoom bar tells the real scale";
    EXPECT_TRUE(h.drew("6000 × 4000 px · 100%")) << "and so does the information box";
    // The tiles of the middle of the file, asked for in one decode and all drawn.
    ASSERT_FALSE(regions.empty());
    const decoder::PixelRect r = regions.back().second;
    EXPECT_LE(r.x, 3000u);
    EXPECT_GE(r.x + r.width, 3000u);
    EXPECT_LE(r.x + r.width, 6000u);
    EXPECT_LE(r.y + r.height, 4000u);
    EXPECT_GT(lv().tiles_wanted, 0u);
    EXPECT_EQ(lv().tiles_drawn, lv().tiles_wanted);
    EXPECT_FALSE(h.drew(std::string(txt::LOADING_PREVIEW)));

    // Z again: fit.
    h.press(keys::Z);
    EXPECT_FLOAT_EQ(lv().zoom, 1.0f);

    // With the pointer over a point of the picture: that point stays under it.
    const ImVec2 at(mid().x - 120, mid().y + 60);
    h.move_mouse(at);
    const Point2 before = image_point_at(at);
    h.press(keys::Z);
    h.frame();
    EXPECT_NEAR(lv().shown_real_scale, 1.0f, 1e-3f);
    const Point2 after = image_point_at(at);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
}

TEST_F(ZoomFixture, ClickAtFitZoomsThereAndDoubleClickGoesBack) {
    open({"wide1.jpg"});
    const ImVec2 at(mid().x + 80, mid().y - 40);
    const Point2 before = image_point_at(at);
    h.click(at);
    h.frame();  // drawn at the new zoom
    EXPECT_NEAR(lv().shown_real_scale, 1.0f, 1e-3f);
    const Point2 after = image_point_at(at);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    // A click while zoomed in does not zoom further (once the double-click time has passed).
    for (int i = 0; i < 30; ++i) h.frame();
    h.click(at);
    h.frame();
    EXPECT_NEAR(lv().shown_real_scale, 1.0f, 1e-3f);
    // A double click: back to fit, and its second release does not zoom in again.
    for (int i = 0; i < 30; ++i) h.frame();
    h.double_click(at);
    EXPECT_FLOAT_EQ(lv().zoom, 1.0f);
    h.frame();
    EXPECT_FLOAT_EQ(lv().zoom, 1.0f);
    // A click beside the picture (the area's corner, outside a picture of another shape) does
    // nothing.
    for (int i = 0; i < 30; ++i) h.frame();
    h.click(ImVec2(area().min.x + 3, area().min.y + 3));
    EXPECT_FLOAT_EQ(lv().zoom, 1.0f);
}

TEST_F(ZoomFixture, TheZoomReachesBeyondFourTimesTheRealPixels) {
    open({"a_wide.jpg", "b_tiny.jpg"});
    for (int i = 0; i < 40; ++i) h.wheel(mid(), 1.0f);
    EXPECT_GE(lv().shown_real_scale, 4.0f);
    EXPECT_NEAR(lv().shown_real_scale, MAX_REAL_SCALE, 1e-2f);
    EXPECT_TRUE(h.drew("800%"));
    EXPECT_EQ(lv().tiles_drawn, lv().tiles_wanted);
    EXPECT_LE(lv().tiles_wanted, 4u) << "800 %: a corner of one to four tiles";
    // A file barely larger than the screen keeps the plain range, and never asks for tiles
    // while its preview holds all its pixels.
    h.press(keys::RIGHT);
    h.frame();
    for (int i = 0; i < 40; ++i) h.wheel(mid(), 1.0f);
    EXPECT_FLOAT_EQ(lv().zoom, MAX_ZOOM);
    EXPECT_EQ(lv().tiles_wanted, 0u);
}

TEST_F(ZoomFixture, StepsKeepTheRealScaleAndThePlaceAcrossSizesAndOrientations) {
    open({"a_wide.jpg", "b_wide.jpg", "c_tall.jpg", "d_tiny.jpg"});
    // 1:1 on a point left of and below the centre.
    const ImVec2 at(mid().x - 150, mid().y + 80);
    h.move_mouse(at);
    h.press(keys::Z);
    h.frame();
    ASSERT_NEAR(lv().shown_real_scale, 1.0f, 1e-3f);
    const Point2 centre = centre_point(lv().fit.fitted_w * lv().zoom, lv().fit.fitted_h * lv().zoom, lv().pan);
    struct Case {
        const char* photo;
        float scale;  // the real scale after the step
        bool same_point;
    };
    const Case cases[] = {
        {"b_wide.jpg", 1.0f, true},
        {"c_tall.jpg", 1.0f, true},  // turned: the same real scale, the same relative point
        {"d_tiny.jpg", 0.0f, false},  // smaller than the screen: fit, whatever 1:1 would be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        h.press(keys::RIGHT);
        settle();
        ASSERT_EQ(lv().photo, "/photos/" + std::string(c.photo));
        if (c.same_point) {
            EXPECT_NEAR(lv().shown_real_scale, c.scale, 1e-3f);
            const Point2 now = centre_point(lv().fit.fitted_w * lv().zoom, lv().fit.fitted_h * lv().zoom, lv().pan);
            EXPECT_NEAR(now.x, centre.x, 1e-3f);
            EXPECT_NEAR(now.y, centre.y, 1e-3f);
            EXPECT_EQ(lv().tiles_drawn, lv().tiles_wanted);
            EXPECT_GT(lv().tiles_wanted, 0u);
            EXPECT_EQ(regions.back().first, lv().photo) << "the new photo's tiles are decoded";
        } else {
            EXPECT_FLOAT_EQ(lv().zoom, 1.0f);
        }
    }
    // Back to a large photo from fit: fit stays.
    h.press(keys::LEFT);
    EXPECT_FLOAT_EQ(lv().zoom, 1.0f);

    // The option off: every photo starts at fit.
    lv().keep_zoom = false;
    h.press(keys::Z);
    h.frame();
    ASSERT_GT(lv().zoom, 1.0f);
    h.press(keys::LEFT);
    EXPECT_FLOAT_EQ(lv().zoom, 1.0f);
}

TEST_F(ZoomFixture, AFileWithoutRegionsKeepsItsPreviewEnlarged) {
    open({"broken.jpg"});
    h.press(keys::Z);
    h.frame();
    h.frame();
    EXPECT_NEAR(lv().shown_real_scale, 1.0f, 1e-3f) << "the real scale is known from the file's header";
    EXPECT_EQ(lv().drawn, LoupeView::Drawn::preview);
    EXPECT_EQ(lv().tiles_drawn, 0u);
    EXPECT_FALSE(h.drew(std::string(txt::LOADING)));
    EXPECT_FALSE(h.drew(std::string(txt::LOADING_PREVIEW)));
    // Tried once, not again every frame.
    const size_t tries = regions.size();
    for (int i = 0; i < 5; ++i) h.frame();
    EXPECT_EQ(regions.size(), tries);
}

TEST_F(ZoomFixture, TilesStayWithinTheirShareWhilePanningAcrossAFile) {
    open({"wide1.jpg"});
    h.press(keys::Z);
    h.frame();
    // Across the whole file at 1:1, row by row.
    for (float py = -1800; py <= 1800; py += 600)
        for (float px = -2600; px <= 2600; px += 650) {
            lv().pan = Point2{px, py};
            h.frame();  // asks for the tiles
            h.frame();  // draws them
            ASSERT_EQ(lv().tiles_drawn, lv().tiles_wanted) << px << "," << py;
            ASSERT_LE(h.app().images().tiles().tile_bytes(), TileCache::TILE_TEXTURE_BYTES);
            ASSERT_LE(h.textures().live_bytes, PhotoApp::TEXTURE_BUDGET_BYTES);
        }
    for (const auto& [path, r] : regions) {
        EXPECT_LE(r.x + r.width, 6000u);
        EXPECT_LE(r.y + r.height, 4000u);
    }
}

}  // namespace
