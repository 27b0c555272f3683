// The order by capture time in the window: it settles as the summaries arrive without taking the
// selection away from the photo the user is on, and a renamed photo keeps its place by date.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "harness.h"
#include "photo_app_test_access.h"
#include "testkit.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names_of(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.emplace_back(file_name_of(p));
    return names;
}

ExifSummary taken_at(int64_t minute) {
    ExifSummary s;
    s.capture_ms = 1'700'000'000'000 + minute * 60'000;
    return s;
}

}  // namespace

TEST(SortByDate, SummariesArrivingReorderWithoutMovingTheSelectionOff) {
    // The summaries are the test's own: the pool's jobs are held, so that no read of these
    // made-up paths comes back late over a summary stored here.
    auto held = std::make_shared<std::vector<std::function<void()>>>();
    Harness h([held](AppServices& s) { s.run_in_pool = [held](std::function<void()> job) { held->push_back(std::move(job)); }; });
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    h.app().filters.sort = SortOrder::Date;
    h.frame();
    // No summary yet: name order.
    EXPECT_EQ(names_of(h.app().nav().visible), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    h.app().select(2);  // c.jpg
    // c.jpg turns out to be the oldest, d.jpg next; a and b have no time yet.
    PhotoAppTestAccess::store_exif_summary(h.app(), p[2], taken_at(1));
    PhotoAppTestAccess::store_exif_summary(h.app(), p[3], taken_at(2));
    h.clock.advance(std::chrono::seconds(1));
    h.frame();
    EXPECT_EQ(names_of(h.app().nav().visible), (std::vector<std::string>{"c.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    ASSERT_TRUE(h.app().current_photo());
    EXPECT_EQ(*h.app().current_photo(), p[2]) << "the selection follows the photo, not its old place";
    // The rest arrive: a photo with only a file time sorts by it among the others.
    ExifSummary file_only;
    file_only.file_ms = 1'700'000'000'000 + 90'000;  // between c and d
    PhotoAppTestAccess::store_exif_summary(h.app(), p[0], file_only);
    PhotoAppTestAccess::store_exif_summary(h.app(), p[1], taken_at(0));
    h.clock.advance(std::chrono::seconds(1));
    h.frame();
    EXPECT_EQ(names_of(h.app().nav().visible), (std::vector<std::string>{"b.jpg", "c.jpg", "a.jpg", "d.jpg"}));
    EXPECT_EQ(*h.app().current_photo(), p[2]);
    // Down, Right and the like now walk the date order.
    h.press(keys::RIGHT);
    EXPECT_EQ(*h.app().current_photo(), p[0]);
}

TEST(SortByDate, ARenamedPhotoKeepsItsPlaceByDate) {
    testkit::TempDir dir;
    // Files without EXIF data, whose modification times run against their names: the folder's
    // reader notes those times, and the order by date falls back on them.
    const std::map<std::string, int64_t> minute = {{"z.jpg", 1}, {"y.jpg", 2}, {"x.jpg", 3}};
    for (const auto& [name, m] : minute) {
        testkit::write_text(dir / name, "not really a photo");
        const auto when = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(taken_at(m).capture_ms.value()));
        fs::last_write_time(dir / name, std::chrono::file_clock::from_sys(when));
    }
    Harness h({}, /*inline_jobs=*/true);
    h.app().filters.sort = SortOrder::Date;
    h.app().open_folder(dir.path().string());
    ASSERT_TRUE(h.run_until([&] {
        // The order by date settles at most twice a second, by the program's clock: the summaries
        // may arrive over several frames (a slow machine, the sanitizers), so the clock moves on.
        h.clock.advance(std::chrono::milliseconds(600));
        return !h.app().folder().sidecars_loading && h.app().exif().summaries.size() == 3 && !h.app().exif().changed;
    }));
    h.frame();
    ASSERT_EQ(names_of(h.app().nav().visible), (std::vector<std::string>{"z.jpg", "y.jpg", "x.jpg"}));
    // Renaming only the newest photo to a name that sorts first.
    h.app().select(2);
    h.app().transfers().settings().rename_target = TargetScope::Current;
    h.app().transfers().settings().rename_template = "a_first";
    h.app().transfers().run_batch_rename();
    ASSERT_TRUE(h.run_until([&] { return !h.app().transfers().status().renaming; }));
    h.frame();
    ASSERT_TRUE(fs::exists(dir / "a_first.jpg"));
    EXPECT_EQ(names_of(h.app().nav().visible), (std::vector<std::string>{"z.jpg", "y.jpg", "a_first.jpg"}));
    // By name, it does go first.
    h.app().filters.sort = SortOrder::Name;
    h.frame();
    EXPECT_EQ(names_of(h.app().nav().visible), (std::vector<std::string>{"a_first.jpg", "y.jpg", "z.jpg"}));
}
