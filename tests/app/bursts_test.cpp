// Burst groups as the application keeps them: their half-second throttle while EXIF summaries
// stream in, and grouping in the visible list and the grid.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/panels/panels.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

// Feeds capture times to the app and checks which groups, visible photos and grid cards come out.
// Times enter by two routes: shoot stores the summaries and regroups at once, for tests that need
// finished groups, while two tests send messages to the EXIF inbox and let frames take them in, so
// that arrival order and the throttle count. Tests that switch filters.group_bursts once the
// groups are computed call refresh_visible before they read the visible list.
constexpr int64_t T0 = 1'717'236'000'000;  // some morning, in milliseconds

using Groups = std::vector<std::vector<std::string>>;

// Keeps the order of the groups and of the photos inside each, so a comparison with a Groups
// literal checks order as well as membership.
Groups group_names(const PhotoApp& app) {
    Groups out;
    for (const auto& g : app.bursts().groups.groups) {
        out.emplace_back();
        for (const auto& p : g) out.back().emplace_back(file_name_of(p));
    }
    return out;
}

// A nullopt gives a summary that has arrived but holds no time, which is not the same as a photo
// whose summary is still to come.
ExifSummary taken_at(std::optional<int64_t> ms) {
    ExifSummary s;
    s.capture_ms = ms;
    return s;
}

// A capture time offset from T0 for each photo; nullopt: a summary without capture time.
struct Shot {
    std::string name;
    std::optional<int64_t> offset;
};

// Stores summaries under "/photos/" plus the name, so it relies on set_photos using that folder by
// default. Regroups directly, without waiting for the throttle, and draws no frame: callers
// refresh the list or run a frame themselves.
std::vector<std::string> shoot(Harness& h, const std::vector<Shot>& shots) {
    std::vector<std::string> names;
    for (const auto& s : shots) names.push_back(s.name);
    const auto paths = h.set_photos(names);
    for (const auto& s : shots)
        PhotoAppTestAccess::store_exif_summary(h.app(), "/photos/" + s.name, taken_at(s.offset ? std::optional<int64_t>(T0 + *s.offset) : std::nullopt));
    PhotoAppTestAccess::recompute_bursts(h.app());
    return paths;
}

}  // namespace

TEST(Bursts, RecomputedAtMostTwiceASecondWhileSummariesArrive) {
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg"});
    h.app().filters.group_bursts = true;
    // Goes through the inbox, so nothing changes until the next frame takes the message in.
    auto arrive = [&](size_t i, int64_t offset) { PhotoAppTestAccess::exif_inbox(h.app()).send(ExifMessage{p[i], taken_at(T0 + offset)}); };

    arrive(0, 0);
    h.frame();
    EXPECT_EQ(group_names(h.app()), (Groups{{"a.jpg"}})) << "the first summary groups at once";
    // b.jpg and c.jpg have no capture time yet, so they are in no group and the grouped list
    // leaves them out.
    EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[0]})) << "grouping on: the list follows";

    // Two time scales are at work: the 200 ms here are the app's clock, which the throttle reads,
    // while the 300 ms below are between capture times and put b.jpg in the burst of a.jpg.
    h.clock.advance(std::chrono::milliseconds(200));
    arrive(1, 300);
    h.frame();
    EXPECT_EQ(group_names(h.app()), (Groups{{"a.jpg"}})) << "200 ms later: waits";
    // The flag has to survive the wait: no further message comes, so it is what makes a later
    // frame regroup.
    EXPECT_TRUE(h.app().exif().changed);
    // 200 + 299 = 499 ms since the first grouping; the wait counts from there, not from the
    // arrival of b.jpg.
    h.clock.advance(std::chrono::milliseconds(299));
    h.frame();
    EXPECT_EQ(group_names(h.app()), (Groups{{"a.jpg"}})) << "499 ms: still waits";
    h.clock.advance(std::chrono::milliseconds(1));
    h.frame();
    EXPECT_EQ(group_names(h.app()), (Groups{{"a.jpg", "b.jpg"}})) << "500 ms: regrouped";
    EXPECT_FALSE(h.app().exif().changed);

    // Nothing new: no more work however long the wait.
    h.clock.advance(std::chrono::seconds(5));
    // Taken after the clock moved and before the frame: a regrouping in that frame would be
    // stamped five seconds later and fail the comparison.
    const auto last = h.app().bursts().last_compute;
    h.frame();
    EXPECT_EQ(h.app().bursts().last_compute, last);
}

TEST(Bursts, GroupingShowsTheEarliestPhotoOfEachBurst) {
    Harness h;
    // A five-photo burst whose earliest frame is not first by name, a lone photo, and a photo
    // whose summary has no capture time.
    const auto p = shoot(h, {{"b1.jpg", 100}, {"b2.jpg", 0}, {"b3.jpg", 200}, {"b4.jpg", 300}, {"b5.jpg", 400},
                             {"lone.jpg", 60'000}, {"untimed.jpg", std::nullopt}});
    auto& app = h.app();
    app.filters.group_bursts = true;
    PhotoAppTestAccess::refresh_visible(app);
    std::vector<std::string> names;
    for (const auto& v : app.nav().visible) names.emplace_back(file_name_of(v));
    // The five b photos lie within 400 ms and collapse into b2.jpg, at offset 0; lone.jpg, a
    // minute on, is a group of one. untimed.jpg is in no group, so it is missing until grouping
    // goes off and all seven return.
    EXPECT_EQ(names, (std::vector<std::string>{"b2.jpg", "lone.jpg"}));
    app.filters.group_bursts = false;
    PhotoAppTestAccess::refresh_visible(app);
    EXPECT_EQ(app.nav().visible.size(), 7u);
}

TEST(Bursts, WithoutAnyGroupGroupingHidesNothing) {
    Harness h;
    shoot(h, {{"a.jpg", std::nullopt}, {"b.jpg", std::nullopt}});
    h.app().filters.group_bursts = true;
    PhotoAppTestAccess::refresh_visible(h.app());
    // With no capture time at all there is no group, and a list built from groups alone would be
    // empty. Both photos stay, unlike untimed.jpg in the test above, which is hidden because other
    // photos do form groups.
    EXPECT_EQ(h.app().nav().visible.size(), 2u);
}

TEST(Bursts, GroupingOnWhileSummariesLoadShowsPhotosAsTheyArrive) {
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg"});
    h.app().filters.group_bursts = true;
    PhotoAppTestAccess::exif_inbox(h.app()).send(ExifMessage{p[0], taken_at(T0)});
    h.frame();
    EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[0]})) << "b and c have no capture time yet";
    // c.jpg was taken 10 s after a.jpg, so it starts a group of its own. The clock then moves a
    // full second, past the throttle, so that one frame is enough to regroup.
    PhotoAppTestAccess::exif_inbox(h.app()).send(ExifMessage{p[2], taken_at(T0 + 10'000)});
    h.clock.advance(std::chrono::seconds(1));
    h.frame();
    EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[0], p[2]}));
}

TEST(Bursts, GroupedCardsShowThePileAndTheCount) {
    // Must equal the colours the grid draws with, since pile and badge are recognised by counting
    // vertices of these colours.
    const ImU32 pile_back = ui::rgb(27, 30, 34), badge = ui::rgb(0, 0, 0, 160);
    // The badge drawn for a five-photo burst alone, then beside a lone photo: the lone photo
    // adds neither pile nor badge.
    size_t badge_alone = 0, pile_alone = 0;
    // The order matters: the pass without the lone photo fills badge_alone and pile_alone, which
    // the second pass compares against.
    for (bool with_lone_photo : {false, true}) {
        Harness h;
        std::vector<Shot> shots = {{"a.jpg", 0}, {"b.jpg", 100}, {"c.jpg", 200}, {"d.jpg", 300}, {"e.jpg", 400}};
        if (with_lone_photo) shots.push_back({"z.jpg", 90'000});
        shoot(h, shots);
        h.frame();
        // "5" is also a count of the sidebar and a filmstrip number; the badge adds one more in
        // the grid.
        const auto fives = [&] {
            // Layout and log are read again at each call, so the same lambda serves before and
            // after grouping. Only a "5" lying wholly inside the central panel counts.
            const ui::Rect grid = ui::panel_layout(h.app()).central;
            const auto& log = ui::text_log();
            size_t n = 0;
            for (size_t i = 0; i < log.texts.size() && i < log.placements.size(); ++i)
                n += log.texts[i] == "5" && log.placements[i].min.y >= grid.min.y && log.placements[i].max.y <= grid.max.y &&
                     log.placements[i].min.x >= grid.min.x && log.placements[i].max.x <= grid.max.x;
            return n;
        };
        const auto fives_off = fives();
        EXPECT_EQ(h.vertices_of_colour("##central", badge), 0u) << "grouping off: no badge";
        // The grid may use this colour for other things too, so the count with grouping off is
        // subtracted from the one with grouping on. The badge colour needs no such baseline: it
        // was just checked to be absent.
        const size_t pile_off = h.vertices_of_colour("##central", pile_back);
        h.app().filters.group_bursts = true;
        PhotoAppTestAccess::refresh_visible(h.app());
        h.frame();
        EXPECT_EQ(fives(), fives_off + 1);
        const size_t badge_on = h.vertices_of_colour("##central", badge);
        const size_t pile_on = h.vertices_of_colour("##central", pile_back) - pile_off;
        EXPECT_GT(badge_on, 0u);
        EXPECT_GT(pile_on, 0u);
        if (!with_lone_photo) {
            badge_alone = badge_on;
            pile_alone = pile_on;
        } else {
            EXPECT_EQ(badge_on, badge_alone);
            EXPECT_EQ(pile_on, pile_alone);
        }
    }
}
