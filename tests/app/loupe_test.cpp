// The loupe: which photo and which picture it shows, its loading texts, the overlay toggles by
// their widget ids, wheel zoom, the clipping overlay, the crop tool driven with keys and the
// pointer, and a preview that keeps failing.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "app/panels/panels.h"
#include "app/ui/draw.h"
#include "app/ui/texts.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

ImVec2 centre_of(std::string_view text) {
    const auto* p = ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

ui::Rect central(Harness& h) { return ui::panel_layout(h.app()).central; }

// Previews "decoded" at once on the calling thread: `bright` photos come out pure white, names
// with "bad" fail; every decode is counted.
struct LoupeFixture : ::testing::Test {
    int decodes = 0;
    Harness h{[this](AppServices& s) {
                  s.load_preview = [this](const std::string& p) -> Result<RgbaImage> {
                      ++decodes;
                      if (p.find("bad") != std::string::npos) return make_error("broken file");
                      RgbaImage img = picture(320, 160);
                      if (p.find("bright") != std::string::npos) std::fill(img.pixels.begin(), img.pixels.end(), 255);
                      return img;
                  };
                  s.read_exif = [](const std::string&) { return ExifSummary{}; };
              },
              /*inline_jobs=*/true};

    // Frames with the fake clock moving until the shown photo's preview has rested and come.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            h.clock.advance(std::chrono::milliseconds(100));
            h.frame();
        }
    }
};

}  // namespace

TEST_F(LoupeFixture, LoadingTextsFollowWhatIsThere) {
    const auto paths = h.set_photos({"a.jpg", "b.jpg"});
    h.app().select(0);
    h.press(keys::ENTER);
    ASSERT_EQ(h.app().nav().mode, ViewMode::Loupe);
    // Nothing yet: both texts.
    EXPECT_TRUE(h.drew(std::string(txt::LOADING)));
    EXPECT_TRUE(h.drew(std::string(txt::LOADING_PREVIEW)));
    // The thumbnail: drawn enlarged, the preview still awaited.
    h.deliver_thumbnails({{paths[0], picture(48, 32)}});
    h.frame();
    EXPECT_FALSE(h.drew(std::string(txt::LOADING)));
    EXPECT_TRUE(h.drew(std::string(txt::LOADING_PREVIEW)));
    // The preview once the photo rested: neither.
    settle();
    ASSERT_TRUE(h.app().images().preview_textures().contains(paths[0]));
    EXPECT_FALSE(h.drew(std::string(txt::LOADING)));
    EXPECT_FALSE(h.drew(std::string(txt::LOADING_PREVIEW)));
    // The information box names the photo shown.
    EXPECT_TRUE(h.drew("a.jpg"));
}

TEST_F(LoupeFixture, ToggleWidgetsFlipTheOverlays) {
    h.set_photos({"a.jpg"});
    h.app().select(0);
    h.press(keys::ENTER);
    struct Case {
        size_t index;
        const char* id;
        std::function<bool()> state;
    } cases[] = {
        {0, "loupe_t_blur", [&] { return h.app().loupe.show_blur; }},
        {1, "loupe_t_over", [&] { return h.app().loupe.show_highlights; }},
        {2, "loupe_t_under", [&] { return h.app().loupe.show_shadows; }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.state()) << c.id;
        h.click(centre_of(txt::LOUPE_TOGGLES[c.index]));
        ImGuiWindow* w = ImGui::FindWindowByName("##loupe");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(ImGui::GetCurrentContext()->LastActiveId, w->GetID(c.id)) << "the click went to " << c.id;
        EXPECT_TRUE(c.state()) << c.id;
    }
    // They stay on from photo to photo, and a second click turns one off.
    h.click(centre_of(txt::LOUPE_TOGGLES[0]));
    EXPECT_FALSE(h.app().loupe.show_blur);
    EXPECT_TRUE(h.app().loupe.show_highlights);
}

TEST_F(LoupeFixture, WheelZoomsAboutThePointerAndANewPhotoStartsAtFitWhenAsked) {
    const auto paths = h.set_photos({"a.jpg", "b.jpg"});
    h.app().select(0);
    h.press(keys::ENTER);
    settle();
    const ui::Rect r = central(h);
    const ImVec2 mid((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
    h.wheel(mid, 1.0f);
    EXPECT_NEAR(h.app().loupe.zoom, std::exp(0.005f * WHEEL_POINTS_PER_NOTCH), 1e-4f);
    EXPECT_NEAR(h.app().loupe.pan.x, 0.0f, 1e-3f) << "about the centre: no pan";
    // The file's size is unknown here (no file): the range is the plain one.
    for (int i = 0; i < 20; ++i) h.wheel(mid, 1.0f);
    EXPECT_FLOAT_EQ(h.app().loupe.zoom, MAX_ZOOM);
    // A double click goes back to fit.
    h.double_click(mid);
    EXPECT_FLOAT_EQ(h.app().loupe.zoom, 1.0f);
    // With the display option that keeps the zoom off, another photo starts at fit (kept zoom:
    // loupe_zoom_test.cpp).
    h.app().loupe.keep_zoom = false;
    h.wheel(mid, 2.0f);
    h.press(keys::RIGHT);
    EXPECT_FLOAT_EQ(h.app().loupe.zoom, 1.0f) << "another photo starts at fit";
}

TEST_F(LoupeFixture, ClippingOverlayCoversTheClippedCellsMergedByRowAndNotACrop) {
    const auto paths = h.set_photos({"bright.jpg"});
    h.app().select(0);
    h.press(keys::ENTER);
    settle();
    ASSERT_TRUE(h.app().develop().state().analyses.count(paths[0]));
    const ClipMaps& clips = h.app().develop().state().analyses.at(paths[0]).clips;
    const ImU32 white = IM_COL32(255, 255, 255, 220);  // every sample clipped
    EXPECT_EQ(h.vertices_of_colour("##loupe", white), 0u) << "off by default";
    h.click(centre_of(txt::LOUPE_TOGGLES[1]));
    h.frame();
    // All cells equal: one rectangle (4 vertices) per row of cells.
    EXPECT_EQ(h.vertices_of_colour("##loupe", white), 4u * clips.rows);
    // A cropped photo shows its crop, without the overlay laid over the whole picture.
    PhotoAppTestAccess::set_crop(h.app(), paths[0], CropRect{0.1f, 0.1f, 0.6f, 0.6f});
    h.frame();
    EXPECT_EQ(h.vertices_of_colour("##loupe", white), 0u);
    // Inside the crop tool the whole picture shows, and the overlay with it.
    h.press(keys::R);
    h.frame();
    EXPECT_EQ(h.vertices_of_colour("##loupe", white), 4u * clips.rows);
}

TEST_F(LoupeFixture, CropToolCommitsWithKeysAndCancelsWithEscape) {
    const auto paths = h.set_photos({"a.jpg", "b.jpg"});
    h.app().select(0);
    h.press(keys::ENTER);
    settle();
    h.press(keys::R);
    ASSERT_TRUE(h.app().loupe.crop.open);
    EXPECT_EQ(h.app().loupe.crop.edit, CropRect{});
    EXPECT_TRUE(h.drew(std::string(txt::CROP_HINT)));

    // Drag the bottom-right handle up and left by a quarter of the picture.
    const ui::Rect r = central(h);
    // 320 × 160 fitted in the area.
    const float fit = std::min(r.width() / 320.0f, r.height() / 160.0f);
    const float w = 320 * fit, hh = 160 * fit;
    const ImVec2 corner((r.min.x + r.max.x + w) / 2, (r.min.y + r.max.y + hh) / 2);
    ImGuiIO& io = ImGui::GetIO();
    h.move_mouse(ImVec2(corner.x - 2, corner.y - 2));
    io.MouseDown[0] = true;
    h.frame();
    EXPECT_EQ(h.app().loupe.crop.drag, CropDrag::bottom_right);
    io.MousePos = ImVec2(corner.x - 2 - w / 4, corner.y - 2 - hh / 4);
    h.frame();
    io.MouseDown[0] = false;
    h.frame();
    EXPECT_EQ(h.app().loupe.crop.drag, CropDrag::none);
    EXPECT_NEAR(h.app().loupe.crop.edit.right, 0.75f, 0.01f);
    EXPECT_NEAR(h.app().loupe.crop.edit.bottom, 0.75f, 0.01f);

    // Escape leaves without saving.
    h.press(keys::ESCAPE);
    EXPECT_FALSE(h.app().loupe.crop.open);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe);
    EXPECT_FALSE(h.app().edits().crops.count(paths[0]));

    // Each of Enter, Space and R saves; the edit starts from the stored crop next time.
    const CropRect cut{0.1f, 0.2f, 0.7f, 0.9f};
    for (int key : {keys::ENTER, keys::SPACE, keys::R}) {
        h.press(keys::R);
        ASSERT_TRUE(h.app().loupe.crop.open);
        h.app().loupe.crop.edit = cut;
        const uint64_t generation = h.app().edits().generation;
        h.press(key);
        EXPECT_GT(h.app().edits().generation, generation) << "marked for the writer";
        EXPECT_FALSE(h.app().loupe.crop.open) << key;
        EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe) << key;
        ASSERT_TRUE(h.app().edits().crops.count(paths[0])) << key;
        EXPECT_EQ(h.app().edits().crops.at(paths[0]), cut);
    }
    h.press(keys::R);
    EXPECT_EQ(h.app().loupe.crop.edit, cut);
    // A crop dragged back to (within 0.001 of) the full frame removes the entry.
    h.app().loupe.crop.edit = CropRect{0.0005f, 0, 1, 0.9995f};
    h.click(centre_of(txt::CROP_OK));
    EXPECT_FALSE(h.app().loupe.crop.open);
    EXPECT_FALSE(h.app().edits().crops.count(paths[0]));
    // "Effacer" then "Annuler": nothing stored either way.
    h.press(keys::R);
    h.click(centre_of(txt::CROP_RATIOS[4]));  // 4:3 on the full frame
    EXPECT_LT(h.app().loupe.crop.edit.right, 1.0f);
    h.click(centre_of(txt::CROP_CLEAR));
    EXPECT_EQ(h.app().loupe.crop.edit, CropRect{});
    h.click(centre_of(txt::CROP_CANCEL));
    EXPECT_FALSE(h.app().loupe.crop.open);
    EXPECT_FALSE(h.app().edits().crops.count(paths[0]));
}

TEST_F(LoupeFixture, AFailingPreviewIsAskedAtMostEveryTwoSecondsAndSaysSo) {
    h.set_photos({"bad.jpg", "c.jpg"});
    h.app().select(0);
    h.press(keys::ENTER);
    // Eight seconds of frames, ten a second.
    for (int i = 0; i < 80; ++i) {
        h.clock.advance(std::chrono::milliseconds(100));
        h.frame();
    }
    EXPECT_GE(decodes, 3);
    EXPECT_LE(decodes, 5) << "once at first, then at most once per two seconds";
    EXPECT_TRUE(h.drew(std::string(txt::PREVIEW_UNREADABLE))) << ::testing::PrintToString(h.texts());
    EXPECT_FALSE(h.drew(std::string(txt::LOADING_PREVIEW)));
    // No busy loop meanwhile.
    EXPECT_NE(h.frame().kind, Repaint::Kind::Now);
}

namespace {

// A pool of two threads on the fake clock: jobs start in the order given as soon as a thread is
// free, and each holds its thread for `decode`. The job runs when it ends (its result comes
// `decode` after it started), or with `run_at_start` when it starts (what it decides then is what
// counts, its result comes early).
struct SlowPool {
    FakeClock* clock = nullptr;
    std::chrono::milliseconds decode{200};
    bool run_at_start = false;
    std::deque<std::function<void()>> waiting;
    std::vector<std::pair<Clock::time_point, std::function<void()>>> running;

    void add(std::function<void()> job) {
        waiting.push_back(std::move(job));
        start(clock->now);
    }
    void start(Clock::time_point at) {
        while (running.size() < 2 && !waiting.empty()) {
            std::function<void()> job = std::move(waiting.front());
            waiting.pop_front();
            if (run_at_start) {
                job();
                job = [] {};
            }
            running.emplace_back(at + decode, std::move(job));
        }
    }
    // Ends every job due by now, the next ones starting when a thread frees up.
    void finish_due() {
        while (!running.empty()) {
            auto first = std::min_element(running.begin(), running.end(),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
            if (first->first > clock->now) return;
            const Clock::time_point ended = first->first;
            std::function<void()> job = std::move(first->second);
            running.erase(first);
            job();
            start(ended);
        }
    }
};

}  // namespace

TEST(LoupeStepping, FourPhotosASecondShowEachPreviewBeforeTheNextStepAndNeverADarkFrame) {
    SlowPool pool;
    Harness h([&](AppServices& s) {
        s.run_in_pool = [&](std::function<void()> job) { pool.add(std::move(job)); };
        s.load_preview = [](const std::string&) -> Result<RgbaImage> { return picture(320, 160); };
    });
    pool.clock = &h.clock;
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) names.push_back("IMG_" + std::to_string(100 + i) + ".jpg");
    const auto paths = h.set_photos(names);
    for (const auto& p : paths) PhotoAppTestAccess::store_exif_summary(h.app(), p, ExifSummary{});
    std::vector<DecodeResult> thumbs;
    for (const auto& p : paths) thumbs.push_back({p, picture(48, 32)});
    h.deliver_thumbnails(std::move(thumbs));
    h.app().select(0);
    h.app().open_loupe();

    // A step every 250 ms, frames every ~16 ms in between (15 a step).
    const int steps = 16;
    std::vector<int> preview_frames(steps + 1, 0);
    int dark_frames = 0;
    for (int step = 0; step <= steps; ++step) {
        if (step > 0) h.press(keys::RIGHT);
        for (int f = 0; f < 15; ++f) {
            h.clock.advance(std::chrono::milliseconds(f == 0 ? 26 : 16));
            pool.finish_due();
            h.frame();
            ASSERT_EQ(h.app().loupe.photo, paths[static_cast<size_t>(step)]);
            dark_frames += h.app().loupe.drawn == LoupeView::Drawn::nothing;
            preview_frames[static_cast<size_t>(step)] += h.app().loupe.drawn == LoupeView::Drawn::preview;
        }
    }
    EXPECT_EQ(dark_frames, 0);
    // Once the stepping is under way, the photos ahead are decoded before they are reached.
    for (int step = 2; step <= steps; ++step) EXPECT_GT(preview_frames[static_cast<size_t>(step)], 0) << "step " << step;
    EXPECT_LE(pool.waiting.size(), 2u) << "the decodes keep up with the steps";
}

TEST(LoupeStepping, DecodesQueuedForPhotosSkippedPastAreDroppedForTheOnesNearTheNewPhoto) {
    SlowPool pool;
    std::vector<std::string> decoded;
    Harness h([&](AppServices& s) {
        s.run_in_pool = [&](std::function<void()> job) { pool.add(std::move(job)); };
        s.load_preview = [&](const std::string& p) -> Result<RgbaImage> {
            decoded.push_back(p);
            return picture(320, 160);
        };
    });
    pool.clock = &h.clock;
    pool.run_at_start = true;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("IMG_" + std::to_string(100 + i) + ".jpg");
    const auto paths = h.set_photos(names);
    for (const auto& p : paths) PhotoAppTestAccess::store_exif_summary(h.app(), p, ExifSummary{});
    h.app().select(0);
    h.app().open_loupe();
    auto frames = [&](int count, int ms) {
        for (int f = 0; f < count; ++f) {
            h.clock.advance(std::chrono::milliseconds(ms));
            pool.finish_due();
            h.frame();
        }
    };
    // A rest on the first photo: it and its two next ones are asked for; the third waits for a
    // thread.
    frames(12, 16);
    ASSERT_EQ(pool.running.size(), 2u);
    ASSERT_EQ(pool.waiting.size(), 1u);
    // Key repeat to the eleventh photo, then a rest there.
    for (int i = 0; i < 10; ++i) {
        h.press(keys::RIGHT);
        frames(1, 40);
    }
    frames(60, 16);
    std::sort(decoded.begin(), decoded.end());
    const std::vector<std::string> expected{paths[0], paths[1], paths[8], paths[9], paths[10], paths[11], paths[12]};
    EXPECT_EQ(decoded, expected) << "the third photo's decode, queued before the keys, is skipped";
    EXPECT_TRUE(h.app().images().preview_textures().contains(paths[10]));
    EXPECT_TRUE(h.app().images().caches().preview_pending.empty());

    // A decode wanted elsewhere too (as the histogram or an AI analysis asks) is not skipped when the
    // loupe moves on. Both threads busy for a while, so that it waits.
    decoded.clear();
    for (int i = 0; i < 2; ++i) pool.running.emplace_back(h.clock.now + std::chrono::seconds(5), [] {});
    h.press(keys::RIGHT);  // to the twelfth photo: the fourteenth is queued once it rested
    frames(12, 16);
    ASSERT_TRUE(h.app().images().caches().preview_pending.count(paths[13]));
    h.app().images().request_preview(paths[13]);
    for (int i = 0; i < 6; ++i) h.press(keys::LEFT);
    frames(40, 200);
    EXPECT_NE(std::find(decoded.begin(), decoded.end(), paths[13]), decoded.end());
    EXPECT_TRUE(h.app().images().preview_textures().contains(paths[13]));
}
