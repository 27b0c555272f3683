// Culling a burst from the keyboard: C, B, K and P, the comparison's layouts and pin, the grouped
// grid's cover of a burst, the selection kept when grouping turns on, the decisions drawn over
// the pictures, and double clicks told from the events' own times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/ui/compare_layout.h"
#include "app/ui/layout.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "harness.h"
#include "photo_app_test_access.h"
#include "testkit.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

constexpr int64_t T0 = 1'717'236'000'000;

// Bursts of the given sizes, a minute apart, their frames 100 ms apart, named IMG_0000.jpg on in
// capture order (a burst of one is a lone photo). Shown in memory, or, with `dir`, as that
// folder's photos with their decisions saved there.
struct Shoot {
    Harness h;
    std::vector<std::vector<std::string>> bursts;

    explicit Shoot(const std::vector<size_t>& sizes, const fs::path* dir = nullptr) {
        std::vector<std::string> names;
        for (size_t b = 0, n = 0; b < sizes.size(); ++b)
            for (size_t f = 0; f < sizes[b]; ++f, ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "IMG_%04zu.jpg", n);
                names.emplace_back(name);
            }
        std::vector<std::string> paths;
        if (dir) {
            for (const auto& n : names) {
                paths.push_back((*dir / n).string());
                testkit::write_text(paths.back(), "not read: nothing is decoded here");
            }
            PhotoAppTestAccess::show_photos(h.app(), paths, {}, dir->string(), /*saves=*/true);
        } else {
            paths = h.set_photos(names);
        }
        for (size_t b = 0, n = 0; b < sizes.size(); ++b) {
            bursts.emplace_back();
            for (size_t f = 0; f < sizes[b]; ++f, ++n) {
                ExifSummary s;
                s.capture_ms = T0 + 60'000 * static_cast<int64_t>(b) + 100 * static_cast<int64_t>(f);
                PhotoAppTestAccess::store_exif_summary(h.app(), paths[n], s);
                bursts.back().push_back(paths[n]);
            }
        }
        PhotoAppTestAccess::recompute_bursts(h.app());
        h.frame();
    }
    PhotoApp& app() { return h.app(); }
    void select(const std::string& path) {
        const auto& v = app().nav().visible;
        const auto it = std::find(v.begin(), v.end(), path);
        ASSERT_NE(it, v.end()) << path;
        app().select(static_cast<size_t>(it - v.begin()));
    }
    bool rejected(const std::string& path) {
        const auto& metas = app().edits().metas;
        const auto it = metas.find(path);
        return it != metas.end() && it->second.reject;
    }
};

// Whether `.tessaron.json` in `dir` says the photo is rejected; nullopt without an entry.
std::optional<bool> rejected_on_disk(const fs::path& dir, const std::string& path) {
    const auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"), nullptr, false);
    const std::string name = fs::path(path).filename().string();
    if (doc.is_discarded() || !doc.contains("entries") || !doc["entries"].contains(name)) return std::nullopt;
    return doc["entries"][name].value("reject", false);
}

const ui::TextLog::Placement* drawn(std::string_view text) { return ui::text_log().find(text); }

ImVec2 centre(const ui::TextLog::Placement& p) { return ImVec2((p.min.x + p.max.x) / 2, (p.min.y + p.max.y) / 2); }

}  // namespace

TEST(BurstFlow, CompareOnABurstPhotoOpensThatBurstWithItsKeepAction) {
    Shoot s({5, 3, 1});
    s.select(s.bursts[0][2]);
    s.h.press(keys::C);
    ASSERT_EQ(s.app().nav().mode, ViewMode::Compare);
    ASSERT_TRUE(s.app().nav().open_burst);
    EXPECT_EQ(*s.app().nav().open_burst, s.bursts[0]);
    EXPECT_EQ(s.app().nav().burst_pos, 2u);
    s.h.frame();
    EXPECT_TRUE(s.h.drew(std::string(txt::FILMSTRIP_BURST)));
    ASSERT_NE(drawn(txt::KEEP_THIS_PHOTO), nullptr);
    // The burst position follows the compared photo, so the button keeps the photo outlined.
    s.h.press(keys::RIGHT);
    EXPECT_EQ(s.app().nav().burst_pos, 3u);
    s.h.click(centre(*drawn(txt::KEEP_THIS_PHOTO)));
    for (size_t f = 0; f < 5; ++f) EXPECT_EQ(s.rejected(s.bursts[0][f]), f != 3) << f;
    // On to the next burst, compared from its first frame.
    EXPECT_EQ(s.app().nav().mode, ViewMode::Compare);
    EXPECT_EQ(s.app().nav().compare_list, s.bursts[1]);
    EXPECT_EQ(s.app().current_photo(), s.bursts[1][0]);

    // A lone photo compares along the list: no burst is open, so nothing to keep.
    s.h.press(keys::ESCAPE);
    s.select(s.bursts[2][0]);
    s.h.press(keys::C);
    ASSERT_EQ(s.app().nav().mode, ViewMode::Compare);
    EXPECT_FALSE(s.app().nav().open_burst);
    s.h.frame();
    EXPECT_FALSE(s.h.drew(std::string(txt::KEEP_THIS_PHOTO)));
}

TEST(BurstFlow, KKeepsTheCurrentPhotoOnDiskAndMovesToTheNextBurst) {
    struct Way {
        const char* what;
        std::vector<int> keys;  // from the grid, on the third frame of the first burst
        ViewMode mode;
    } ways[] = {
        {"the loupe with its burst (B)", {keys::B}, ViewMode::Loupe},
        {"the loupe opened without its burst (Enter)", {keys::ENTER}, ViewMode::Loupe},
        {"the comparison (C)", {keys::C}, ViewMode::Compare},
    };
    for (const Way& w : ways) {
        testkit::TempDir dir;
        Shoot s({4, 3, 1}, &dir.path());
        s.select(s.bursts[0][2]);
        for (int k : w.keys) s.h.press(k);
        ASSERT_EQ(s.app().nav().mode, w.mode) << w.what;
        ASSERT_EQ(s.app().current_photo(), s.bursts[0][2]) << w.what;
        s.h.press(keys::K);
        ASSERT_TRUE(s.app().flush_sidecars()) << w.what;
        for (size_t f = 0; f < 4; ++f)
            EXPECT_EQ(rejected_on_disk(dir.path(), s.bursts[0][f]).value_or(false), f != 2) << w.what << " " << f;
        EXPECT_FALSE(rejected_on_disk(dir.path(), s.bursts[1][1]).value_or(false)) << w.what;
        // The next burst, from its first frame, in the same view.
        EXPECT_EQ(s.app().nav().mode, w.mode) << w.what;
        EXPECT_EQ(s.app().current_photo(), s.bursts[1][0]) << w.what;
        ASSERT_TRUE(s.app().nav().open_burst) << w.what;
        EXPECT_EQ(*s.app().nav().open_burst, s.bursts[1]) << w.what;
        // The last burst kept: the lone photo after it is no burst, the view stays.
        s.h.press(keys::RIGHT);
        s.h.press(keys::K);
        EXPECT_EQ(s.app().current_photo(), s.bursts[1][1]) << w.what;
        EXPECT_TRUE(s.rejected(s.bursts[1][0]) && s.rejected(s.bursts[1][2]) && !s.rejected(s.bursts[1][1])) << w.what;
        EXPECT_FALSE(s.rejected(s.bursts[2][0])) << w.what;
    }
}

TEST(BurstFlow, KInTheGridAndBOnALonePhotoDecideNothing) {
    Shoot s({3, 1});
    s.select(s.bursts[0][1]);
    const uint64_t generation = s.app().edits().generation;
    s.h.press(keys::K);
    EXPECT_EQ(s.app().edits().generation, generation) << "K in the grid keeps nothing";
    // B on a lone photo: the loupe, no burst.
    s.select(s.bursts[1][0]);
    s.h.press(keys::B);
    EXPECT_EQ(s.app().nav().mode, ViewMode::Loupe);
    EXPECT_FALSE(s.app().nav().open_burst);
    s.h.press(keys::K);
    EXPECT_EQ(s.app().edits().generation, generation) << "K on a lone photo keeps nothing";
    // B from the comparison: the loupe on the compared photo's burst, at that photo.
    s.h.press(keys::ESCAPE);
    s.select(s.bursts[0][0]);
    s.h.press(keys::C);
    s.h.press(keys::RIGHT);
    s.h.press(keys::B);
    EXPECT_EQ(s.app().nav().mode, ViewMode::Loupe);
    ASSERT_TRUE(s.app().nav().open_burst);
    EXPECT_EQ(s.app().nav().burst_pos, 1u);
    EXPECT_TRUE(s.app().nav().compare_list.empty());
}

TEST(BurstFlow, PPinsTheReferenceInTheFirstSlotWhileTheOthersStepPast) {
    Shoot s({6});
    s.select(s.bursts[0][1]);
    s.h.press(keys::C);
    s.h.press(keys::P);
    ASSERT_EQ(s.app().nav().compare_pinned, std::optional<size_t>(1));
    const auto slots = [&] {
        const Navigation& n = s.app().nav();
        return ui::compare_slot_photos(n.compare_list.size(), std::min<size_t>(n.compare_columns, n.compare_list.size()),
                                       {n.compare_index, n.compare_first}, n.compare_pinned);
    };
    struct Step {
        int key;
        size_t current;
        std::vector<size_t> slots;
    } steps[] = {
        {keys::RIGHT, 2, {1, 2, 3, 4}}, {keys::RIGHT, 3, {1, 2, 3, 4}}, {keys::RIGHT, 4, {1, 2, 3, 4}},
        {keys::RIGHT, 5, {1, 3, 4, 5}}, {keys::RIGHT, 0, {1, 0, 2, 3}}, {keys::LEFT, 5, {1, 3, 4, 5}},
    };
    for (const Step& st : steps) {
        s.h.press(st.key);
        EXPECT_EQ(s.app().nav().compare_index, st.current);
        EXPECT_EQ(slots(), st.slots) << "after reaching " << st.current;
    }
    s.h.frame();
    const auto* pinned = drawn(txt::COMPARE_PINNED);
    const auto* first_caption = drawn("2 / 6  IMG_0001.jpg");
    ASSERT_NE(pinned, nullptr);
    ASSERT_NE(first_caption, nullptr);
    // A click on the reference's slot makes it current; P again unpins, the window on it.
    s.h.click(ImVec2(pinned->max.x + 40, pinned->max.y + 40));
    EXPECT_EQ(s.app().nav().compare_index, 1u);
    s.h.press(keys::P);
    EXPECT_FALSE(s.app().nav().compare_pinned);
    EXPECT_EQ(slots(), (std::vector<size_t>{1, 2, 3, 4}));
    s.h.frame();
    EXPECT_FALSE(s.h.drew(std::string(txt::COMPARE_PINNED)));
}

TEST(CompareLayout, PinnedSteppingTable) {
    struct Case {
        const char* what;
        size_t n, count, pinned;
        ui::CompareCursor from;
        long by;
        size_t index;
        std::vector<size_t> slots;
        bool to_end = false;  // Home/End: the clamped move
    } cases[] = {
        {"just pinned, right: the photo after it", 5, 4, 2, {2, 2}, 1, 3, {2, 3, 4}},
        {"just pinned, left: the photo before it", 5, 4, 2, {2, 2}, -1, 1, {2, 1, 3, 4}},
        {"pinned last, right wraps to the first", 4, 4, 3, {3, 0}, 1, 0, {3, 0, 1, 2}},
        {"pinned first, left wraps to the last", 4, 4, 0, {0, 0}, -1, 3, {0, 1, 2, 3}},
        {"two photos: the other one, both ways", 2, 2, 0, {1, 0}, 1, 1, {0, 1}},
        {"the pinned photo is never stepped onto", 3, 2, 1, {0, 0}, 1, 2, {1, 2}},
        {"End, the last photo pinned: the last of the others", 5, 4, 4, {0, 0}, 99, 3, {4, 1, 2, 3}, true},
        {"Home, the first photo pinned: the first of the others", 5, 4, 0, {4, 1}, -99, 1, {0, 1, 2, 3}, true},
        {"End, just pinned in the middle: the last photo", 5, 4, 2, {2, 2}, 99, 4, {2, 3, 4}, true},
        {"Home, just pinned in the middle: the first photo", 5, 4, 2, {2, 2}, -99, 0, {2, 0, 1, 3}, true},
        {"End at the end stays", 5, 4, 1, {4, 1}, 99, 4, {1, 2, 3, 4}, true},
    };
    for (const Case& c : cases) {
        const ui::CompareCursor to = c.to_end ? ui::compare_cursor_step_clamped(c.n, c.count, c.from, c.by, c.pinned)
                                              : ui::compare_cursor_step(c.n, c.count, c.from, c.by, c.pinned);
        EXPECT_EQ(to.index, c.index) << c.what;
        EXPECT_EQ(ui::compare_slot_photos(c.n, c.count, to, c.pinned), c.slots) << c.what;
    }
}

TEST(CompareLayout, RowsAndColumnsFollowTheCountAndTheShape) {
    // Areas about the size of the central area of the 1400 x 900 window, and a wider one as with
    // the side panels hidden.
    struct Case {
        const char* what;
        size_t count;
        float aspect, width, height;
        size_t rows, columns;
    } cases[] = {
        {"two landscape: side by side, even where stacked would be larger", 2, 1.5f, 820, 680, 1, 2},
        {"two portrait: side by side", 2, 2.0f / 3, 820, 680, 1, 2},
        {"three landscape: two and one", 3, 1.5f, 820, 680, 2, 2},
        {"three portrait: in a row", 3, 2.0f / 3, 820, 680, 1, 3},
        {"three landscape on a wide screen: in a row", 3, 1.5f, 1600, 680, 1, 3},
        {"four landscape: two by two", 4, 1.5f, 1000, 600, 2, 2},
        {"four portrait: four columns", 4, 2.0f / 3, 1000, 600, 1, 4},
        {"four panoramas: two by two, wider than in a row", 4, 4.0f, 1000, 600, 2, 2},
        {"one", 1, 1.5f, 820, 680, 1, 1},
    };
    for (const Case& c : cases) {
        const ui::CompareGrid g = ui::compare_grid(c.count, c.aspect, c.width, c.height);
        EXPECT_EQ(g.rows, c.rows) << c.what;
        EXPECT_EQ(g.columns, c.columns) << c.what;
        // Never smaller than all of them in one row.
        const ui::CompareGrid row{c.count, 1, c.count, (c.width - ui::COMPARE_SLOT_GAP * static_cast<float>(c.count - 1)) / static_cast<float>(c.count),
                                  c.height - ui::COMPARE_CAPTION};
        const auto shown = [&](const ui::CompareGrid& x) { return std::min(x.slot_width, x.image_height * c.aspect); };
        EXPECT_GE(shown(g), shown(row)) << c.what;
        // Every slot inside the area, none overlapping the next.
        for (size_t i = 0; i < c.count; ++i) {
            const ui::SlotBox b = ui::compare_slot_box(g, i, c.width);
            EXPECT_GE(b.x, -0.01f) << c.what;
            EXPECT_LE(b.x + b.width, c.width + 0.01f) << c.what;
            EXPECT_LE(b.y + b.height + ui::COMPARE_CAPTION, c.height + 0.01f) << c.what;
            if (i + 1 < c.count && (i + 1) % g.columns != 0) {
                EXPECT_LE(b.x + b.width, ui::compare_slot_box(g, i + 1, c.width).x) << c.what;
            }
        }
    }
    // The last row of two and one is centred.
    const ui::CompareGrid g = ui::compare_grid(3, 1.5f, 820, 680);
    const ui::SlotBox last = ui::compare_slot_box(g, 2, 820);
    EXPECT_NEAR(last.x + last.width / 2, 410.0f, 0.01f);
}

TEST(CompareLayout, ALongBurstOfNarrowFramesTakesTheColumnsAWideAreaFits) {
    struct Case {
        const char* what;
        size_t base, n;
        float aspect, width, height;
        size_t count;
    } cases[] = {
        {"portrait, the usual area: four, each as wide as the area allows", 4, 8, 2.0f / 3, 1580, 870, 4},
        // 4 in a row: 447 points wide each (the height decides); 7 still are; 8 would be 418.
        {"portrait, a very wide area: seven of eight", 4, 8, 2.0f / 3, 3400, 700, 7},
        {"portrait, a very wide area, a burst of five: all five", 4, 5, 2.0f / 3, 3400, 700, 5},
        {"landscape, the same wide area: four, more would be smaller", 4, 8, 1.5f, 3400, 700, 4},
        {"two photos of the list: two", 2, 9, 2.0f / 3, 3400, 700, 2},
        {"a burst of four: four", 4, 4, 2.0f / 3, 3400, 700, 4},
        {"no shape known yet: the landscape default", 4, 8, 0.0f, 3400, 700, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::compare_slot_count(c.base, c.n, c.aspect, c.width, c.height), c.count) << c.what;
}

TEST(BurstFlow, TheComparisonShowsEachFramesDecisionsAndDimsTheRejected) {
    Shoot s({3});
    s.h.edit_record(s.bursts[0][0], [](ImageMeta& m) {
        m.reject = true;
        m.stars = 3;
        m.color = ColorLabel::Red;
    });
    s.select(s.bursts[0][0]);
    s.h.press(keys::C);
    s.h.frame();
    EXPECT_TRUE(s.h.drew("1 / 3  IMG_0000.jpg  3★  Rouge  ✗"));
    // The marks over the picture: the cross alone, the stars as shapes.
    EXPECT_TRUE(s.h.drew(std::string(txt::COMPARE_REJECTED)));
    EXPECT_GT(s.h.vertices_of_colour("##compare", ui::color::STAR_GOLD), 0u);
    EXPECT_GT(s.h.vertices_of_colour("##compare", ui::color::LABELS[0]), 0u);
}

TEST(BurstFlow, TheLoupeShowsTheDecisionsInACorner) {
    Shoot s({1, 1});
    s.select(s.bursts[0][0]);
    s.h.press(keys::ENTER);
    s.h.frame();
    EXPECT_EQ(s.h.vertices_of_colour("##loupe", ui::color::STAR_GOLD), 0u) << "no decision, no marks";
    EXPECT_FALSE(s.h.drew(std::string(txt::COMPARE_REJECTED)));
    EXPECT_FALSE(s.h.drew(std::string(txt::COMPARE_TAGGED)));
    s.h.press(keys::DIGIT_0 + 4);
    s.h.press(keys::X);
    s.h.press(keys::T);
    s.h.frame();
    EXPECT_GT(s.h.vertices_of_colour("##loupe", ui::color::STAR_GOLD), 0u);
    const auto* cross = drawn(txt::COMPARE_REJECTED);
    const auto* tag = drawn(txt::COMPARE_TAGGED);
    ASSERT_NE(cross, nullptr);
    ASSERT_NE(tag, nullptr);
    // Bottom-left, clear of the information box at the top-left.
    const ui::Rect area = ui::panel_layout(s.app()).central;
    EXPECT_LT(cross->min.x, area.min.x + 60);
    EXPECT_GT(cross->min.y, area.max.y - 60);
}

TEST(BurstFlow, AGroupedBurstShowsItsBestFrameNotItsRejectedFirst) {
    Shoot s({5, 1});
    s.h.edit_record(s.bursts[0][0], [](ImageMeta& m) { m.reject = true; });
    s.h.edit_record(s.bursts[0][3], [](ImageMeta& m) { m.stars = 5; });
    s.app().filters.group_bursts = true;
    s.h.frame();
    s.h.frame();
    ASSERT_EQ(s.app().nav().visible.size(), 2u);
    const ImU32 hatch = ui::rgb(255, 255, 255, 22);
    EXPECT_EQ(s.h.vertices_of_colour("##central", hatch), 0u) << "one frame rejected: the cover is not";
    EXPECT_GT(s.h.vertices_of_colour("##central", ui::color::STAR_GOLD), 0u) << "the 5-star frame's stars";
    EXPECT_TRUE(s.h.drew("1/5 rejetées"));
    // Every frame rejected: the cover is.
    for (size_t f = 1; f < 5; ++f) s.h.edit_record(s.bursts[0][f], [](ImageMeta& m) { m.reject = true; });
    s.h.frame();
    EXPECT_GT(s.h.vertices_of_colour("##central", hatch), 0u);
    EXPECT_TRUE(s.h.drew("5/5 rejetées"));
}

TEST(BurstFlow, GroupingKeepsTheSelectedPhotoSelectedThroughItsCover) {
    Shoot s({5, 5, 1});
    s.select(s.bursts[1][2]);
    s.app().filters.group_bursts = true;
    s.h.frame();
    ASSERT_EQ(s.app().nav().visible.size(), 3u);
    EXPECT_EQ(s.app().current_photo(), s.bursts[1][0]) << "its burst's card, not a neighbour";
    s.app().filters.group_bursts = false;
    s.h.frame();
    EXPECT_EQ(s.app().current_photo(), s.bursts[1][0]);
}

// The window reports each press with the time it arrived: a double click on a burst card opens
// the burst however slowly the frames run, and two clicks far apart in time or place stay two
// clicks however fast they run.
TEST(BurstFlow, DoubleClicksAreToldFromTheEventsTimes) {
    struct Case {
        const char* what;
        float frame_seconds;
        double second_press;  // seconds after the first
        float moved;          // points between the presses
        bool opens;
    } cases[] = {
        {"slow frames, a quick double click", 0.4f, 0.12, 0, true},
        {"very slow frames, a quick double click", 1.5f, 0.2, 2, true},
        {"fast frames, clicks half a second apart", 1.0f / 60, 0.5, 0, false},
        {"fast frames, the second click elsewhere", 1.0f / 60, 0.1, 20, false},
    };
    for (const Case& c : cases) {
        Shoot s({4, 1});
        const auto* caption = drawn("IMG_0001.jpg");
        ASSERT_NE(caption, nullptr) << c.what;
        const ImVec2 card(caption->min.x + 60, caption->min.y - 80);
        ImGui::GetIO().DeltaTime = c.frame_seconds;
        const double t0 = 10.0, t1 = t0 + c.second_press;
        const float x2 = card.x + c.moved;
        const size_t frames = s.h.send_mouse({MouseEvent::press(0, t0, card.x, card.y),
                                              MouseEvent::release(0, t0 + 0.05, card.x, card.y),
                                              MouseEvent::press(0, t1, x2, card.y),
                                              MouseEvent::release(0, t1 + 0.05, x2, card.y)});
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        EXPECT_GE(frames, 4u) << c.what << ": every press and release seen in a frame of its own";
        EXPECT_EQ(s.app().nav().mode == ViewMode::Loupe, c.opens) << c.what;
        EXPECT_EQ(s.app().nav().open_burst.has_value(), c.opens) << c.what;
        EXPECT_EQ(s.app().current_photo(), s.bursts[0][1]) << c.what << ": the click selected the card";
    }
}

// The slots share one zoom and one pan: the wheel over any slot zooms all of them about the point
// under the pointer there (that point stays put, so the pictures move away from it).
TEST(BurstFlow, TheWheelOverAnySlotZoomsThemAllAboutThePointerThere) {
    struct Case {
        const char* what;
        float dx;  // from the second slot's centre
        int pan_sign;
    } cases[] = {
        {"right of the centre: the pictures move left", 80, -1},
        {"left of the centre: they move right", -80, 1},
        {"at the centre: no pan", 0, 0},
    };
    for (const Case& c : cases) {
        Shoot s({2});
        s.h.deliver_thumbnails({{s.bursts[0][0], picture(300, 200)}, {s.bursts[0][1], picture(300, 200)}});
        s.select(s.bursts[0][0]);
        s.h.press(keys::C);
        s.h.frame();
        const auto* caption = drawn("2 / 2  IMG_0001.jpg");
        ASSERT_NE(caption, nullptr) << c.what;
        // The slot's picture part ends where its caption strip starts; its centre is well above.
        const ui::Rect area = ui::panel_layout(s.app()).central;
        const float slot_mid_y = (area.min.y + caption->min.y - (ui::COMPARE_CAPTION - (caption->max.y - caption->min.y)) / 2) / 2;
        const ui::CompareGrid g = ui::compare_grid(2, 1.5f, area.width(), area.height());
        const ui::SlotBox second = ui::compare_slot_box(g, 1, area.width());
        const ImVec2 at(area.min.x + second.x + second.width / 2 + c.dx, area.min.y + second.y + second.height / 2);
        EXPECT_NEAR(at.y, slot_mid_y, 2.0f) << c.what;
        s.h.wheel(at, 3.0f);
        EXPECT_GT(s.app().loupe.zoom, 1.0f) << c.what;
        const float pan = s.app().loupe.pan.x;
        EXPECT_EQ((pan > 0.5f) - (pan < -0.5f), c.pan_sign) << c.what << ": pan " << pan;
    }
}
