// The sharpest frame of each burst: scored on the pool from the previews, pointed out with
// "Plus nette" on its own card, reached with S, and the comparison ordered by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>

#include "app/ui/draw.h"
#include "app/ui/layout.h"
#include "app/ui/texts.h"
#include "harness.h"
#include "photo_app_test_access.h"
#include "testkit.h"

using namespace harness;

namespace {

constexpr int64_t T0 = 1'717'236'000'000;

// The same noisy scene for every frame, softened by a box blur of `radius` pixels.
RgbaImage frame_blurred(uint32_t radius) {
    const uint32_t w = 160, h = 120;
    RgbaImage img = picture(w, h);
    uint32_t seed = 7;
    for (size_t i = 0; i < size_t{w} * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const auto g = static_cast<uint8_t>(seed >> 24);
        img.pixels[i * 4] = img.pixels[i * 4 + 1] = img.pixels[i * 4 + 2] = g;
    }
    const int r = static_cast<int>(radius);
    for (int pass = 0; pass < 2 && r > 0; ++pass) {
        const RgbaImage src = img;
        for (int y = 0; y < static_cast<int>(h); ++y)
            for (int x = 0; x < static_cast<int>(w); ++x) {
                int sum = 0;
                for (int k = -r; k <= r; ++k) {
                    const int sx = pass == 0 ? std::clamp(x + k, 0, static_cast<int>(w) - 1) : x;
                    const int sy = pass == 1 ? std::clamp(y + k, 0, static_cast<int>(h) - 1) : y;
                    sum += src.pixels[(static_cast<size_t>(sy) * w + static_cast<size_t>(sx)) * 4];
                }
                for (size_t c = 0; c < 3; ++c)
                    img.pixels[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4 + c] =
                        static_cast<uint8_t>(sum / (2 * r + 1));
            }
    }
    return img;
}

// A burst of four frames b0..b3 (100 ms apart) and one lone photo z0, whose previews are the scene
// blurred by 2, 1, 0 and 4 pixels: b2 is the sharpest. Frames named in `unreadable` have no
// preview. Jobs run at once, on the calling thread.
struct BurstFixture {
    // `held`: the pool jobs are kept there instead of being run (scores still on their way).
    explicit BurstFixture(std::vector<std::string> unreadable = {},
                          std::shared_ptr<std::vector<std::function<void()>>> held = nullptr)
        : h([unreadable, held](AppServices& s) {
              if (held) s.run_in_pool = [held](std::function<void()> job) { held->push_back(std::move(job)); };
              s.load_preview = [unreadable](const std::string& path) -> Result<RgbaImage> {
                  static const std::map<char, uint32_t> radius = {{'0', 2}, {'1', 1}, {'2', 0}, {'3', 4}, {'z', 3}};
                  const std::string name = path.substr(path.rfind('/') + 1);
                  if (std::find(unreadable.begin(), unreadable.end(), name) != unreadable.end())
                      return make_error("unreadable");
                  return frame_blurred(radius.at(name[0] == 'z' ? 'z' : name[1]));
              };
          },
            /*inline_jobs=*/true) {
        paths = h.set_photos({"b0.jpg", "b1.jpg", "b2.jpg", "b3.jpg", "z0.jpg"});
        for (size_t i = 0; i < paths.size(); ++i) {
            ExifSummary s;
            s.capture_ms = T0 + (i < 4 ? 100 * static_cast<int64_t>(i) : 60'000);
            PhotoAppTestAccess::store_exif_summary(h.app(), paths[i], s);
        }
        PhotoAppTestAccess::recompute_bursts(h.app());
        h.frame();  // takes the scores in
        h.frame();  // and draws with them
    }
    // How many times "Plus nette" was drawn in the last frame.
    size_t badges() const {
        const auto& t = h_texts();
        return static_cast<size_t>(std::count(t.begin(), t.end(), std::string(txt::SHARPEST_BADGE)));
    }
    const std::vector<std::string>& h_texts() const { return ui::text_log().texts; }
    Harness h;
    std::vector<std::string> paths;
};

}  // namespace

TEST(Sharpness, SharpestFrameOfTheBurstCarriesTheBadgeOnItsOwnCard) {
    BurstFixture f;
    const auto& scores = f.h.app().images().sharpness();
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(scores.score(f.paths[i]).has_value()) << i;
    // The lone photo is in no burst: not scored, never badged.
    EXPECT_FALSE(scores.score(f.paths[4]).has_value());
    EXPECT_EQ(scores.sharpest_of({f.paths.begin(), f.paths.begin() + 4}), f.paths[2]);

    // Grid and filmstrip: one badge each. The grid's is inside the picture square of b2's card
    // (the caption strip below it starts with the file name, 2 points in from the card's left
    // edge), and no other card has one.
    ASSERT_EQ(f.badges(), 2u);
    const auto& log = ui::text_log();
    const auto* caption = log.find("b2.jpg");
    ASSERT_TRUE(caption);
    const float card_left = caption->min.x - 2;
    const float size = ui::grid_geometry(ui::panel_layout(f.h.app()).central, f.h.app().view.thumb_size).cell;
    size_t on_card = 0;
    for (size_t i = 0; i < log.texts.size(); ++i) {
        if (log.texts[i] != txt::SHARPEST_BADGE) continue;
        const auto& badge = log.placements[i];
        on_card += badge.min.x > card_left && badge.max.x < card_left + size && badge.max.y < caption->min.y &&
                   badge.min.y > caption->min.y - 40;
    }
    EXPECT_EQ(on_card, 1u);

    // The comparison shows it under b2's slot (and its toggle), the filmstrip of the burst too.
    f.h.app().select(0);
    f.h.press(keys::C);
    ASSERT_EQ(f.h.app().nav().mode, ViewMode::Compare);
    EXPECT_GE(f.badges(), 1u);
    EXPECT_TRUE(f.h.drew(std::string(txt::ORDER_BY_SHARPNESS)));
    f.h.press(keys::ESCAPE);
    f.h.app().open_burst(0);
    f.h.frame();
    EXPECT_EQ(f.badges(), 1u);  // on the filmstrip's b2 (no grid in the loupe)
}

TEST(Sharpness, NoBadgeAndNoJumpWhileAScoreIsOnItsWay) {
    auto held = std::make_shared<std::vector<std::function<void()>>>();
    BurstFixture f({}, held);
    ASSERT_FALSE(held->empty());
    EXPECT_EQ(f.badges(), 0u);
    f.h.app().select(0);
    f.h.press(keys::S);
    EXPECT_EQ(f.h.app().nav().selection, std::optional<size_t>(0));
    // Once the scores are in, both work.
    for (auto& job : *held) job();
    f.h.frame();
    f.h.frame();
    EXPECT_EQ(f.badges(), 2u);
    f.h.press(keys::S);
    EXPECT_EQ(f.h.app().nav().selection, std::optional<size_t>(2));
}

// A frame that cannot be read does not hold the rest of its burst back, and is never the sharpest.
TEST(Sharpness, UnreadableFramesRankLast) {
    {
        BurstFixture some({"b3.jpg"});
        EXPECT_EQ(some.h.app().images().sharpness().sharpest_of({some.paths.begin(), some.paths.begin() + 4}),
                  some.paths[2]);
        EXPECT_EQ(some.badges(), 2u);
    }
    BurstFixture all({"b0.jpg", "b1.jpg", "b2.jpg", "b3.jpg"});
    EXPECT_EQ(all.h.app().images().sharpness().sharpest_of({all.paths.begin(), all.paths.begin() + 4}), std::nullopt);
    EXPECT_EQ(all.badges(), 0u);
}

TEST(Sharpness, SJumpsToTheSharpestFrameInEveryView) {
    struct Case {
        const char* view;
        std::function<void(PhotoApp&)> enter;
        std::function<std::optional<std::string>(const PhotoApp&)> current;
    };
    const std::vector<Case> cases = {
        {"grid", [](PhotoApp& app) { app.select(3); }, [](const PhotoApp& app) { return app.current_photo(); }},
        {"loupe with the burst open", [](PhotoApp& app) { app.open_burst(0); },
         [](const PhotoApp& app) { return std::optional<std::string>((*app.nav().open_burst)[app.nav().burst_pos]); }},
        {"comparison",
         [](PhotoApp& app) {
             app.select(0);
             app.toggle_compare();
         },
         [](const PhotoApp& app) { return std::optional<std::string>(app.nav().compare_list[app.nav().compare_index]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        BurstFixture f;
        c.enter(f.h.app());
        f.h.frame();
        f.h.press(keys::S);
        EXPECT_EQ(c.current(f.h.app()), f.paths[2]);
        EXPECT_EQ(f.h.app().current_photo(), f.paths[2]);
    }
    // A photo in no burst: S leaves it be.
    BurstFixture f;
    f.h.app().select(4);
    f.h.press(keys::S);
    EXPECT_EQ(f.h.app().nav().selection, std::optional<size_t>(4));
}

TEST(Sharpness, ComparisonOrderedBySharpnessAndBack) {
    BurstFixture f;
    f.h.app().select(1);
    f.h.press(keys::C);
    ASSERT_EQ(f.h.app().nav().compare_list, std::vector<std::string>(f.paths.begin(), f.paths.begin() + 4));
    const ImVec2 toggle = [] {
        const auto* p = ui::text_log().find(txt::ORDER_BY_SHARPNESS);
        return p ? ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2) : ImVec2(-100, -100);
    }();
    f.h.click(toggle);
    const Navigation& nav = f.h.app().nav();
    EXPECT_TRUE(nav.compare_by_sharpness);
    // Blur 0, 1, 2, 4; the photo looked at (b1) stays the current one.
    EXPECT_EQ(nav.compare_list, (std::vector<std::string>{f.paths[2], f.paths[1], f.paths[0], f.paths[3]}));
    EXPECT_EQ(nav.compare_list[nav.compare_index], f.paths[1]);
    // The click went to the toggle, not to a slot behind it.
    EXPECT_EQ(f.h.app().current_photo(), f.paths[1]);
    // The order is kept for the next comparison.
    f.h.press(keys::ESCAPE);
    f.h.press(keys::C);
    EXPECT_EQ(f.h.app().nav().compare_list.front(), f.paths[2]);
    f.h.click(toggle);
    EXPECT_FALSE(nav.compare_by_sharpness);
    EXPECT_EQ(nav.compare_list, std::vector<std::string>(f.paths.begin(), f.paths.begin() + 4));
}

TEST(Sharpness, AnOrderedComparisonOrdersAgainAsTheScoresArrive) {
    auto held = std::make_shared<std::vector<std::function<void()>>>();
    BurstFixture f({}, held);
    f.h.app().select(1);
    f.h.press(keys::C);
    f.h.app().order_compare_by_sharpness(true);
    f.h.frame();
    const Navigation& nav = f.h.app().nav();
    // No score yet: the burst's own order.
    EXPECT_EQ(nav.compare_list, std::vector<std::string>(f.paths.begin(), f.paths.begin() + 4));
    for (auto& job : *held) job();
    f.h.frame();
    f.h.frame();
    EXPECT_EQ(nav.compare_list, (std::vector<std::string>{f.paths[2], f.paths[1], f.paths[0], f.paths[3]}));
    EXPECT_EQ(nav.compare_list[nav.compare_index], f.paths[1]);
}

// Scores are measured once per photo: opening the folder again takes them from the thumbnails'
// cache files, without decoding a single preview.
TEST(Sharpness, ReopeningTheFolderDoesNotMeasureAgain) {
    TESSARON_REQUIRE_SAMPLES();
    testkit::TempDir dir;
    testkit::ScopedEnv cache_home("XDG_CACHE_HOME", (dir.path() / "cache").string());
    const auto folder = dir.path() / "photos";
    std::filesystem::create_directories(folder);
    // Two copies of one camera photo: the same capture time, one burst of two.
    for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg"})
        std::filesystem::copy_file(testkit::samples_dir() / "jpeg" / "Canon_40D.jpg", folder / name);
    auto previews = std::make_shared<std::atomic<int>>(0);
    auto counting = [previews](AppServices& s) {
        // Only the second photo's decodes are counted: the grid decodes the selected (first)
        // photo's preview for itself.
        s.load_preview = [previews, real = s.load_preview](const std::string& path) {
            if (path.ends_with("IMG_0002.jpg")) ++*previews;
            return real(path);
        };
    };
    const std::vector<std::string> photos = {(folder / "IMG_0001.jpg").string(), (folder / "IMG_0002.jpg").string()};
    auto all_scored = [&photos](Harness& h) {
        return [&] {
            h.clock.advance(std::chrono::milliseconds(100));  // the bursts are found again at most twice a second
            for (const auto& p : photos)
                if (!h.app().images().sharpness().score(p)) return false;
            return true;
        };
    };
    std::optional<float> first_score;
    {
        Harness h(counting);
        h.app().open_folder(folder.string());
        ASSERT_TRUE(h.run_until(all_scored(h)));
        EXPECT_EQ(previews->load(), 1);
        first_score = h.app().images().sharpness().score(photos[0]);
    }
    previews->store(0);
    {
        Harness h(counting);
        h.app().open_folder(folder.string());
        ASSERT_TRUE(h.run_until(all_scored(h)));
        EXPECT_EQ(previews->load(), 0);
        EXPECT_EQ(h.app().images().sharpness().score(photos[0]), first_score);
    }
}
