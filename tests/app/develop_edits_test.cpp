// The develop edits a user makes in the window: "Auto" as a proposal per photo (applied as an
// ordinary edit, put back by a second press, never over values set since, never from merely
// viewing), the loupe's before view on the backslash key, and the histogram of the edited photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/develop/adjusted_histogram.h"
#include "app/panels/details_sections.h"
#include "app/ui/draw.h"
#include "app/ui/texts.h"
#include "develop/adjustments.h"
#include "develop/auto_params.h"
#include "develop/render_names.h"
#include "harness.h"
#include "photo_app_test_access.h"
#include "testkit.h"
#include "transfer/export_edits.h"

using namespace harness;
using namespace std::chrono_literals;

namespace {

// A picture with a warm cast and some texture, so that "Auto" and the adjustments have work to do.
RgbaImage warm_picture(uint32_t w, uint32_t h) {
    RgbaImage img = picture(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &img.pixels[(size_t{y} * w + x) * 4];
            const uint32_t v = (x * 7 + y * 13 + (x * y) % 29) % 200;
            p[0] = static_cast<uint8_t>(std::min(255u, v + 50));
            p[1] = static_cast<uint8_t>(v + 20);
            p[2] = static_cast<uint8_t>(v / 2);
            p[3] = 255;
        }
    return img;
}

AdjustParams exposure(float ev) {
    AdjustParams v;
    v.brightness = ev;
    return v;
}

ImVec2 centre_of(std::string_view text) {
    const auto* p = ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

// Jobs run inline; every preview "decodes" to the same warm picture.
struct EditsFixture {
    Harness h;
    std::vector<std::string> photos;
    const RgbaImage preview = warm_picture(60, 40);

    explicit EditsFixture(size_t count = 2, const std::string& folder = "", bool saves = false)
        : h(
              [this](AppServices& s) {
                  s.load_preview = [this](const std::string&) -> Result<RgbaImage> { return preview; };
                  s.load_thumbnail = [this](const std::string&) -> Result<RgbaImage> { return preview; };
                  s.read_exif = [](const std::string&) { return ExifSummary{}; };
              },
              /*inline_jobs=*/true) {
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%zu.jpg", i);
            names.emplace_back(name);
        }
        if (folder.empty()) {
            photos = h.set_photos(names);
        } else {
            for (const auto& n : names) {
                photos.push_back(folder + "/" + n);
                testkit::write_text(photos.back(), "not really a photo");
            }
            PhotoAppTestAccess::show_photos(h.app(), photos, {}, folder, saves);
        }
        // The adjustments on screen, "Auto" and "Réinitialiser" included, the rest folded.
        for (const char* id : {ui::SECTION_ID_HISTOGRAM, ui::SECTION_ID_AI, ui::SECTION_ID_RATING, ui::SECTION_ID_IPTC,
                               ui::SECTION_ID_METADATA})
            h.app().view.collapsed_sections[id] = true;
    }
    // Frames with the clock moving until the shown photo's preview has rested and arrived.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            h.clock.advance(100ms);
            h.frame();
        }
    }
    void loupe_on(size_t i) {
        h.app().select(i);
        h.app().set_view(ViewMode::Loupe);
        settle();
    }
    // A click on "Auto"; the answer (worked out inline) is taken in by the next frame.
    void press_auto() {
        h.click(centre_of(txt::AUTO_ADJUST));
        h.frame();
    }
    AdjustParams values(size_t i) { return h.app().adjustments_of(photos[i]); }
    AdjustParams proposal() const { return clamped_to_ranges(auto_params(preview)); }
    // A click on slider row `row`, `dx` points right of its track's left end.
    void click_slider(size_t row, float dx) {
        const auto* label = ui::text_log().find(txt::SLIDER_LABELS[row]);
        ASSERT_NE(label, nullptr);
        h.click(ImVec2(label->min.x + ui::SLIDER_LABEL_WIDTH + dx, (label->min.y + label->max.y) / 2));
    }
};

bool same(const AdjustParams& a, const AdjustParams& b) { return same_render_values(a, b); }

}  // namespace

TEST(AutoButton, AManualEditAfterAutoSurvivesASteppingAwayAndBack) {
    EditsFixture f;
    f.loupe_on(0);
    ASSERT_FALSE(f.proposal().is_zero());
    f.press_auto();
    EXPECT_TRUE(same(f.values(0), f.proposal()));
    EXPECT_TRUE(f.h.app().develop().auto_on(f.photos[0]));

    // Exposition moved by hand, near its left end.
    f.click_slider(0, 12.0f);
    const AdjustParams manual = f.values(0);
    EXPECT_LT(manual.brightness, -0.6f);
    EXPECT_FALSE(f.h.app().develop().auto_on(f.photos[0])) << "the values are the user's now";

    f.h.press(keys::RIGHT);
    f.settle();
    f.h.press(keys::LEFT);
    f.settle();
    EXPECT_TRUE(same(f.values(0), manual));
    EXPECT_TRUE(f.values(1).is_zero()) << "the photo viewed in between got nothing";
}

TEST(AutoButton, ASecondPressPutsBackWhatAutoReplacedAndAnEditEndsTheProposal) {
    EditsFixture f;
    f.loupe_on(0);
    AdjustParams user = exposure(-0.3f);
    user.contrast = 20;
    f.h.app().set_adjustments(f.photos[0], user);
    f.h.frame();
    const uint64_t start = f.h.app().edits().generation;

    f.press_auto();
    EXPECT_TRUE(same(f.values(0), f.proposal()));
    EXPECT_EQ(f.h.app().edits().generation, start + 1) << "one decision";
    f.press_auto();
    EXPECT_TRUE(same(f.values(0), user)) << "off: the values before Auto";
    EXPECT_EQ(f.h.app().edits().generation, start + 2);
    EXPECT_FALSE(f.h.app().develop().auto_on(f.photos[0]));

    // Auto again, then a slider moves: the next press proposes anew instead of going back, and
    // going back from there restores the edited values, not the ones before the first Auto.
    f.press_auto();
    AdjustParams edited = f.values(0);
    edited.saturation = edited.saturation + 7;
    f.h.app().set_adjustments(f.photos[0], edited);
    f.h.frame();
    f.press_auto();
    EXPECT_TRUE(same(f.values(0), f.proposal()));
    f.press_auto();
    EXPECT_TRUE(same(f.values(0), edited));

    // From nothing, off goes back to nothing: the photo has no entry left.
    f.loupe_on(1);
    f.press_auto();
    f.press_auto();
    EXPECT_EQ(f.h.app().edits().adjustments.count(f.photos[1]), 0u);
}

// The values arrive from the pool a frame or more after the press: a value set in between wins.
TEST(AutoButton, AnAnswerArrivingAfterAnEditIsDropped) {
    EditsFixture f;
    f.loupe_on(0);
    f.h.click(centre_of(txt::AUTO_ADJUST));  // worked out, not yet taken in
    EXPECT_TRUE(f.h.app().develop().auto_pending(f.photos[0]));
    f.h.app().set_adjustments(f.photos[0], exposure(0.25f));
    f.h.frame();
    EXPECT_TRUE(same(f.values(0), exposure(0.25f)));
    EXPECT_FALSE(f.h.app().develop().auto_pending(f.photos[0]));
    EXPECT_FALSE(f.h.app().develop().auto_on(f.photos[0]));
}

TEST(AutoButton, ViewingWritesNoSidecarAndAPressWritesOnlyItsPhotos) {
    testkit::TempDir dir;
    EditsFixture f(3, dir.path().string(), /*saves=*/true);
    auto sidecars = [&] {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".xmp") found.push_back(e.path().filename().string());
        return found;
    };
    f.loupe_on(0);
    for (int i = 0; i < 3; ++i) {
        f.h.press(keys::RIGHT);
        f.settle();
    }
    ASSERT_TRUE(f.h.app().flush_sidecars());
    EXPECT_TRUE(sidecars().empty());

    f.loupe_on(1);
    f.press_auto();
    f.h.frame();  // the edit goes to the writer
    ASSERT_TRUE(f.h.app().flush_sidecars());
    EXPECT_EQ(sidecars(), std::vector<std::string>{"p1.xmp"});
}

// "Réinitialiser" after "Auto": the loupe shows the plain preview, no render of the proposal.
TEST(AutoButton, ResetAfterAutoShowsThePlainPreview) {
    EditsFixture f;
    f.loupe_on(0);
    f.press_auto();
    f.settle();  // the full render of the proposal arrives
    ASSERT_EQ(f.h.app().loupe.drawn, LoupeView::Drawn::render);
    f.h.click(centre_of(txt::RESET_ADJUSTMENTS));
    f.h.frame();
    EXPECT_TRUE(f.values(0).is_zero());
    EXPECT_EQ(f.h.app().loupe.drawn, LoupeView::Drawn::preview);
    EXPECT_FALSE(f.h.app().develop().auto_on(f.photos[0]));
}

// The before view lasts while the key is held, with "Avant" in a corner.
TEST(BeforeView, BackslashHeldShowsTheUnadjustedPhoto) {
    EditsFixture f;
    f.loupe_on(0);
    f.h.app().set_adjustments(f.photos[0], exposure(0.5f));
    f.settle();
    ASSERT_EQ(f.h.app().loupe.drawn, LoupeView::Drawn::render);
    EXPECT_FALSE(f.h.drew(std::string(txt::BEFORE_VIEW)));

    f.h.send({KeyEvent::press(keys::BACKSLASH)});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.h.app().loupe.drawn, LoupeView::Drawn::preview) << "frame " << i;
        EXPECT_TRUE(f.h.drew(std::string(txt::BEFORE_VIEW))) << "frame " << i;
        f.h.frame();
    }
    EXPECT_TRUE(same(f.values(0), exposure(0.5f))) << "the values themselves stay";

    f.h.send({KeyEvent::release(keys::BACKSLASH)});
    EXPECT_EQ(f.h.app().loupe.drawn, LoupeView::Drawn::render);
    EXPECT_FALSE(f.h.drew(std::string(txt::BEFORE_VIEW)));
}

// The edited photo's histogram against the direct computation: crop the preview (as the export
// cuts it), adjust it, count it.
TEST(EditedHistogram, MatchesTheHistogramOfTheCroppedAdjustedPreview) {
    // 600,000 pixels: the histogram samples every other one.
    const RgbaImage preview = warm_picture(1000, 600);
    AdjustParams bright = exposure(1.0f);
    AdjustParams mixed;
    mixed.contrast = 50;
    mixed.clarity = 60;
    mixed.temperature = -40;
    mixed.highlights = -30;
    struct Case {
        const char* name;
        AdjustParams values;
        std::optional<CropRect> crop;
    } cases[] = {
        {"exposure", bright, std::nullopt},
        {"crop only", AdjustParams{}, CropRect{0.1f, 0.2f, 0.7f, 0.9f}},
        {"mixed and cropped", mixed, CropRect{0.05f, 0.0f, 0.55f, 0.5f}},
        {"thin crop", mixed, CropRect{0.3f, 0.3f, 0.3005f, 0.9f}},
        {"unusable crop: the whole picture", bright, CropRect{NAN, 0.0f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        const PixelRect r = c.crop ? crop_pixels(*c.crop, preview.width, preview.height)
                                   : PixelRect{0, 0, preview.width, preview.height};
        RgbaImage cut;
        cut.width = r.width();
        cut.height = r.height();
        for (uint32_t y = r.y0; y < r.y1; ++y)
            cut.pixels.insert(cut.pixels.end(), preview.pixels.begin() + (size_t{y} * preview.width + r.x0) * 4,
                              preview.pixels.begin() + (size_t{y} * preview.width + r.x1) * 4);
        const Histogram direct = compute_histogram(c.values.is_zero() ? cut : apply_adjustments(cut, c.values));
        EXPECT_EQ(adjusted_histogram(preview, c.values, c.crop), direct) << c.name;
        EXPECT_NE(direct, compute_histogram(preview)) << c.name << ": the case shows nothing";
    }
}

// The inspector's plot and means follow the edits: adjusted, cropped, and back to the preview's.
TEST(EditedHistogram, TheInspectorShowsTheEditedPhotosHistogram) {
    EditsFixture f(1);
    f.h.app().view.collapsed_sections[ui::SECTION_ID_HISTOGRAM] = false;
    f.loupe_on(0);
    const std::string& photo = f.photos[0];
    auto red_mean_drawn = [&](const Histogram& h) {
        return f.h.drew(ui::channel_mean_text(txt::MEAN_LETTERS[0], &h, HistogramChannel::Red));
    };
    const Histogram plain = compute_histogram(f.preview);
    ASSERT_TRUE(red_mean_drawn(plain));

    const AdjustParams dark = exposure(-1.0f);
    f.h.app().set_adjustments(photo, dark);
    f.h.frame();  // asked for on the pool
    f.h.frame();  // taken in
    const Histogram adjusted = compute_histogram(apply_adjustments(f.preview, dark));
    ASSERT_NE(channel_mean_percent(adjusted, HistogramChannel::Red), channel_mean_percent(plain, HistogramChannel::Red));
    EXPECT_TRUE(red_mean_drawn(adjusted));
    EXPECT_FALSE(red_mean_drawn(plain));

    // A crop alone counts as an edit too.
    const CropRect crop{0.0f, 0.0f, 0.25f, 0.5f};
    f.h.app().set_adjustments(photo, AdjustParams{});
    PhotoAppTestAccess::set_crop(f.h.app(), photo, crop);
    f.h.frame();
    f.h.frame();
    const Histogram cropped = adjusted_histogram(f.preview, AdjustParams{}, crop);
    ASSERT_NE(channel_mean_percent(cropped, HistogramChannel::Red), channel_mean_percent(plain, HistogramChannel::Red));
    EXPECT_TRUE(red_mean_drawn(cropped));

    PhotoAppTestAccess::set_crop(f.h.app(), photo, std::nullopt);
    f.h.frame();
    EXPECT_TRUE(red_mean_drawn(plain));
}
