// The comparison view and the filmstrip: entering on a burst or the list, paging, stepping,
// picking a slot, keeping one frame of a burst, and the way back to the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/panels/panels.h"
#include "app/ui/draw.h"
#include "app/ui/texts.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

// Builds a photo list with at most one burst, drives the app with keys and clicks, then checks the
// navigation state and the edit records. C compares the burst of the selected photo, or the whole
// list if it has none; compare_index is the current photo in that list and compare_first the first
// one shown in a window of compare_columns slots. Clicks aim at text found in the log of drawn
// texts, so a frame must have drawn it first. The last test checks that a filmstrip of 10,000
// photos draws only the items near the current one.
constexpr int64_t T0 = 1'717'236'000'000;

ExifSummary taken_at(int64_t ms) {
    ExifSummary s;
    s.capture_ms = ms;
    return s;
}

// Photos b0..b{burst-1} 100 ms apart (one burst), then `lone` photos a minute apart each.
// "b3.jpg" and the like.
std::string named(char prefix, size_t n) {
    std::string s(1, prefix);
    s += std::to_string(n);
    s.append(".jpg");
    return s;
}

// The burst comes first in the returned paths, so lone photo i is paths[burst + i]. The lone
// photos start a full minute after T0, well clear of the burst's last frame: 400 ms for a burst of
// five. Ends with a frame, so callers can look for texts at once.
std::vector<std::string> shoot(Harness& h, size_t burst, size_t lone) {
    std::vector<std::string> names;
    for (size_t i = 0; i < burst; ++i) names.push_back(named('b', i));
    for (size_t i = 0; i < lone; ++i) names.push_back(named('z', i));
    const auto paths = h.set_photos(names);
    for (size_t i = 0; i < burst; ++i) PhotoAppTestAccess::store_exif_summary(h.app(), paths[i], taken_at(T0 + 100 * static_cast<int64_t>(i)));
    for (size_t i = 0; i < lone; ++i)
        PhotoAppTestAccess::store_exif_summary(h.app(), paths[burst + i], taken_at(T0 + 60'000 * static_cast<int64_t>(i + 1)));
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.frame();
    return paths;
}

// A missing text fails the test but does not end it, as this function must return a value; the
// point outside the window then makes the click hit nothing.
ImVec2 centre_of(std::string_view text) {
    const auto* p = ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

}  // namespace

TEST(Compare, EnteringPicksTheListTheColumnsAndTheWindow) {
    // The window never runs past the end of the list: six photos in four slots start at 6 - 4 = 2
    // at the latest, five photos in two slots at 5 - 2 = 3. In the case that does not enter, the
    // list stays empty.
    struct Case {
        const char* what;
        size_t burst, lone, selected;
        bool enters;
        size_t list, columns, index, first;
    } cases[] = {
        {"fifth of a six-photo burst: four slots from the third", 6, 0, 4, true, 6, 4, 4, 2},
        {"first of a burst of three: three slots", 3, 2, 0, true, 3, 3, 0, 0},
        {"a photo in no burst: the whole list, two slots", 3, 2, 4, true, 5, 2, 4, 3},
        {"a single visible photo: nothing", 0, 1, 0, false, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        Harness h;
        shoot(h, c.burst, c.lone);
        h.app().select(c.selected);
        h.press(keys::C);
        const Navigation& nav = h.app().nav();
        EXPECT_EQ(nav.mode == ViewMode::Compare, c.enters) << c.what;
        EXPECT_EQ(nav.compare_list.size(), c.list) << c.what;
        EXPECT_EQ(nav.compare_columns, c.columns) << c.what;
        EXPECT_EQ(nav.compare_index, c.index) << c.what;
        EXPECT_EQ(nav.compare_first, c.first) << c.what;
    }
}

TEST(Compare, SteppingWrapsAndKeepsTheWindowOnTheCurrentPhoto) {
    Harness h;
    const auto paths = shoot(h, 6, 0);
    h.app().select(4);
    h.press(keys::C);
    // The window moves only when the current photo leaves it, and then no further than needed.
    // Wrapping from 5 to 0 brings it to 0, wrapping back to 2, showing 2 to 5; indices 4, 3 and 2
    // leave it there, and index 1 pulls it to 1.
    struct Step {
        int key;
        size_t index, first;
    } steps[] = {
        {keys::RIGHT, 5, 2}, {keys::RIGHT, 0, 0}, {keys::LEFT, 5, 2}, {keys::LEFT, 4, 2}, {keys::LEFT, 3, 2},
        {keys::LEFT, 2, 2},  {keys::LEFT, 1, 1},
    };
    for (const Step& s : steps) {
        h.press(s.key);
        EXPECT_EQ(h.app().nav().compare_index, s.index);
        EXPECT_EQ(h.app().nav().compare_first, s.first);
    }
    // The current slot's caption is drawn; a click on another slot makes it current.
    h.frame();
    EXPECT_TRUE(h.drew("2 / 6  b1.jpg"));
    const auto* third = ui::text_log().find("3 / 6  b2.jpg");
    ASSERT_NE(third, nullptr);
    // 100 points above the caption is inside the slot's picture area. With the window starting at
    // 1, b2.jpg is in the second slot.
    h.click(ImVec2((third->min.x + third->max.x) / 2, third->min.y - 100));
    EXPECT_EQ(h.app().nav().compare_index, 2u);
    // C again leaves, on that photo.
    h.press(keys::C);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
    EXPECT_EQ(h.app().current_photo(), paths[2]);
}

TEST(Compare, LeavingClosesTheBurstSoXMarksTheHighlightedCard) {
    Harness h;
    const auto paths = shoot(h, 5, 2);
    h.app().open_burst(0);
    ASSERT_TRUE(h.app().nav().open_burst);
    h.press(keys::C);
    h.press(keys::RIGHT);
    h.press(keys::RIGHT);
    h.press(keys::ESCAPE);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
    EXPECT_FALSE(h.app().nav().open_burst);
    // Grouping is off, so the visible list holds every frame and position 2 is paths[2], the photo
    // the comparison was left on.
    ASSERT_EQ(h.app().nav().selection, std::optional<size_t>(2));
    h.press(keys::X);
    EXPECT_TRUE(h.app().edits().metas.at(paths[2]).reject);
    // at() throws for a photo without a record, so count() comes first: a photo that was never
    // touched passes too.
    EXPECT_FALSE(h.app().edits().metas.count(paths[0]) && h.app().edits().metas.at(paths[0]).reject);
}

TEST(Compare, KeepingOneRejectsTheOtherFramesOfTheOpenBurstOnly) {
    Harness h;
    const auto paths = shoot(h, 5, 2);
    // The frame to keep starts out rejected and rated, so the test can tell a record left alone
    // from one whose reject was cleared.
    h.edit_record(paths[4], [](ImageMeta& m) {
        m.reject = true;
        m.stars = 2;
    });
    h.app().open_burst(4);
    h.frame();
    // The filmstrip shows the burst and the button.
    EXPECT_TRUE(h.drew(std::string(txt::FILMSTRIP_BURST)));
    h.click(centre_of(txt::KEEP_THIS_PHOTO));
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(h.app().edits().metas.at(paths[i]).reject) << i;
    EXPECT_TRUE(h.app().edits().metas.at(paths[4]).reject) << "the kept photo is left as it was";
    EXPECT_EQ(h.app().edits().metas.at(paths[4]).stars, 2);
    // paths[5] is the first photo after the burst: it must not even get a record.
    EXPECT_FALSE(h.app().edits().metas.count(paths[5]));

    // List mode: no button.
    h.press(keys::ESCAPE);
    h.press(keys::ENTER);
    EXPECT_TRUE(h.drew(std::string(txt::FILMSTRIP_LIST)));
    EXPECT_FALSE(h.drew(std::string(txt::KEEP_THIS_PHOTO)));
}

TEST(Compare, KeepingAPhotoOutsideTheOpenBurstChangesNothing) {
    Harness h;
    const auto paths = shoot(h, 3, 3);
    h.app().open_burst(0);
    // The burst splits while it is open (a summary corrected): its first photo now stands alone,
    // so C compares the whole list, and the current photo can leave the burst still open.
    PhotoAppTestAccess::store_exif_summary(h.app(), paths[0], taken_at(T0 - 3'600'000));
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.press(keys::C);
    ASSERT_EQ(h.app().nav().mode, ViewMode::Compare);
    ASSERT_EQ(h.app().nav().compare_list.size(), paths.size());
    // From index 0, four steps reach paths[4], the second lone photo, which is outside the open
    // burst.
    for (int i = 0; i < 4; ++i) h.press(keys::RIGHT);
    ASSERT_EQ(h.app().current_photo(), paths[4]);
    const uint64_t generation = h.app().edits().generation;
    h.app().keep_current_photo();
    // An unchanged generation shows that nothing was written, not even a change that was then
    // undone.
    EXPECT_EQ(h.app().edits().generation, generation);
    EXPECT_TRUE(h.app().edits().metas.empty());
}

TEST(Filmstrip, DrawsOnlyTheItemsOnScreenAndKeepsTheCurrentOneInView) {
    Harness h;
    std::vector<std::string> names;
    // Counting from 100'000 gives every name six digits, so order by name and order by number
    // agree and index 7'000 is item 7001.
    for (int i = 0; i < 10'000; ++i) names.push_back(named('p', 100'000 + static_cast<size_t>(i)));
    h.set_photos(names);
    h.app().select(7'000);
    h.press(keys::ENTER);
    h.frame();
    const auto is_number = [](const std::string& t) {
        // The cast matters: isdigit is undefined for negative values, which the bytes of accented
        // text can be where char is signed.
        return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    const size_t numbers = std::count_if(h.texts().begin(), h.texts().end(), is_number);
    EXPECT_LT(numbers, 40u) << "only the items on screen";
    EXPECT_TRUE(h.drew("7001")) << "the current item is on screen";
    // Its range is the one the thumbnails decode first, while no grid is drawn.
    const auto [start, end] = h.app().images().caches().visible_range;
    EXPECT_LE(start, 7'000u);
    EXPECT_GT(end, 7'000u);
    EXPECT_LT(end - start, 40u);
    // A click on an item selects it.
    const auto* before = ui::text_log().find("6999");
    ASSERT_NE(before, nullptr);
    h.click(ImVec2(before->max.x + 20, before->max.y + 20));
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(6'998));
}
