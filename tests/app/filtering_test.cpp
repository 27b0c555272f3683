// The visible list as the application keeps it: the selection across refreshes, the thumbnail
// requests it queues, and the quick-collection counters kept in step.
#include <gtest/gtest.h>

#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

// A record with these decisions (the other fields at their defaults).
ImageMeta decided(uint8_t stars, std::optional<uint8_t> color = std::nullopt, bool reject = false, bool tagged = false) {
    ImageMeta m;
    m.stars = stars;
    if (color) m.color = label_from_number(*color);
    m.reject = reject;
    m.tagged = tagged;
    return m;
}

std::vector<std::string> names_of(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.emplace_back(file_name_of(p));
    return out;
}

// Five photos with something to filter on each.
//   a.jpg  3 stars, Red, tagged
//   b.jpg  5 stars, rejected
//   c.jpg  no record
//   d.jpg  1 star, Yellow, rejected, tagged
//   e.jpg  4 stars, Yellow
struct FilterFixture {
    Harness h;
    std::vector<std::string> paths = h.set_photos({"c.jpg", "a.jpg", "e.jpg", "b.jpg", "d.jpg"});
    FilterFixture() {
        h.app().set_record(paths[0], decided(3, 1, false, true));
        h.app().set_record(paths[1], decided(5, std::nullopt, true));
        h.app().set_record(paths[3], decided(1, 2, true, true));
        h.app().set_record(paths[4], decided(4, 2));
    }
    std::vector<std::string> visible_after(const std::function<void(PhotoApp&)>& set) {
        set(h.app());
        PhotoAppTestAccess::refresh_visible(h.app());
        return names_of(h.app().nav().visible);
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST(Filtering, SelectionStaysOnItsPhotoOrFallsBackToTheFirst) {
    FilterFixture f;
    auto& app = f.h.app();
    app.select(4);  // e.jpg
    f.visible_after([](PhotoApp& a) { a.filters.reject_mode = RejectMode::HideRejected; });
    ASSERT_EQ(names_of(app.nav().visible), (Names{"a.jpg", "c.jpg", "e.jpg"}));
    EXPECT_EQ(app.nav().selection, std::optional<size_t>(2)) << "e.jpg is still visible and stays selected";
    f.visible_after([](PhotoApp& a) { a.filters.tagged_only = true; });
    EXPECT_EQ(app.nav().selection, std::optional<size_t>(0)) << "e.jpg left the list: the one before it is selected";
    f.visible_after([](PhotoApp& a) { a.filters.search = "nothing matches"; });
    EXPECT_FALSE(app.nav().selection);
    f.visible_after([](PhotoApp& a) { a.filters.search.clear(); });
    EXPECT_EQ(app.nav().selection, std::optional<size_t>(0));
}

TEST(Filtering, APhotoThatLeavesTheListGivesTheSelectionToTheOneInItsPlace) {
    struct Case {
        const char* what;
        Names photos;
        size_t selected;
        std::optional<std::string> now_selected;
        const char* position;
    };
    const Case cases[] = {
        {"in the middle: the next one", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 2, "d.jpg", "3 / 3"},
        {"the first: the next one", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 0, "b.jpg", "1 / 3"},
        {"the last: the one before", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 3, "c.jpg", "3 / 3"},
        {"the only one: nothing", {"a.jpg"}, 0, std::nullopt, "0 / 0"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.set_photos(c.photos);
        h.app().filters.reject_mode = RejectMode::HideRejected;
        PhotoAppTestAccess::refresh_visible(h.app());
        h.frame();
        h.app().select(c.selected);
        h.press(keys::X);
        std::optional<std::string> now;
        if (h.app().nav().selection) now = std::string(file_name_of(h.app().nav().visible.at(*h.app().nav().selection)));
        EXPECT_EQ(now, c.now_selected) << c.what;
        EXPECT_TRUE(h.drew(c.position)) << c.what;
    }
}

TEST(Filtering, WhenSeveralPhotosLeaveTheNextOneStillShownIsSelected) {
    FilterFixture f;
    auto& app = f.h.app();
    // By name: a.jpg, b.jpg (rejected), c.jpg, d.jpg (rejected), e.jpg.
    app.select(3);  // d.jpg
    f.visible_after([](PhotoApp& a) { a.filters.reject_mode = RejectMode::HideRejected; });
    ASSERT_EQ(names_of(app.nav().visible), (Names{"a.jpg", "c.jpg", "e.jpg"}));
    EXPECT_EQ(app.nav().selection, std::optional<size_t>(2)) << "e.jpg came after d.jpg";
    // Sorted by rating, e.jpg (4 stars) comes first and a.jpg (3) second; tagged only keeps a.jpg.
    f.visible_after([](PhotoApp& a) { a.filters.sort = SortOrder::Rating; });
    ASSERT_EQ(names_of(app.nav().visible), (Names{"e.jpg", "a.jpg", "c.jpg"}));
    ASSERT_EQ(app.nav().selection, std::optional<size_t>(0));
    f.visible_after([](PhotoApp& a) { a.filters.tagged_only = true; });
    EXPECT_EQ(names_of(app.nav().visible), (Names{"a.jpg"}));
    EXPECT_EQ(app.nav().selection, std::optional<size_t>(0));
}

TEST(Filtering, RefreshQueuesMissingThumbnailsInVisibleOrder) {
    Harness h;
    const auto paths = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    auto& app = h.app();
    h.edit_record(paths[0], [&](ImageMeta& r) { r.stars = 1; });
    h.edit_record(paths[3], [&](ImageMeta& r) { r.stars = 5; });
    h.edit_record(paths[4], [&](ImageMeta& r) { r.stars = 3; });
    // A queue without workers: what it was asked for can be taken back in its own order, which
    // with nothing on screen is the list order. e.jpg arrives decoded, b.jpg fails.
    auto queue = std::make_shared<DecodeQueue>();
    auto [tx, rx] = make_channel<DecodeResult>();
    PhotoAppTestAccess::attach_decode_queue(app, queue, std::move(rx));
    tx.send(DecodeResult{paths[4], RgbaImage{2, 2, std::vector<uint8_t>(16, 255)}});
    tx.send(DecodeResult{paths[1], make_error("broken")});
    h.frame();
    app.filters.sort = SortOrder::Rating;
    PhotoAppTestAccess::refresh_visible(app);
    ASSERT_EQ(names_of(app.nav().visible), (Names{"d.jpg", "e.jpg", "a.jpg", "b.jpg", "c.jpg"}));
    std::vector<std::string> queued;
    while (queue->pending_count() > 0) queued.push_back(*queue->next_request());
    EXPECT_EQ(names_of(queued), (Names{"d.jpg", "a.jpg", "c.jpg"})) << "neither thumbnail nor failure, visible order";
    PhotoAppTestAccess::detach_decode_queue(app);
}

TEST(Filtering, CollectionCountersFollowDecisionsAndBursts) {
    FilterFixture f;
    auto& app = f.h.app();
    app.filters.tagged_only = true;  // counters ignore the filters
    f.h.frame();
    EXPECT_EQ(app.collection_counts().kept, 2u);      // b 5 stars, e 4 stars
    EXPECT_EQ(app.collection_counts().tagged, 2u);    // a, d
    EXPECT_EQ(app.collection_counts().rejected, 2u);  // b, d
    EXPECT_EQ(app.collection_counts().unrated, 1u);   // c has no record
    ExifSummary s;
    s.capture_ms = 1000;
    PhotoAppTestAccess::store_exif_summary(app, f.paths[0], s);
    s.capture_ms = 1500;
    PhotoAppTestAccess::store_exif_summary(app, f.paths[1], s);
    PhotoAppTestAccess::recompute_bursts(app);
    EXPECT_EQ(app.collection_counts().bursts, 1u);
    // Reject the selected photo (a.jpg, tagged) by key: the counters follow at once.
    f.h.press(keys::X);
    EXPECT_EQ(app.collection_counts().rejected, 3u);
    f.h.edit_record(f.paths[2], [](ImageMeta& r) { r.reject = true; });
    EXPECT_EQ(app.collection_counts().unrated, 1u) << "c gains a record with 0 stars: still unrated";
    EXPECT_EQ(app.collection_counts().rejected, 4u);
    EXPECT_EQ(app.collection_counts(), count_collections(app.folder().photos, app.edits().metas, app.bursts().groups));
}
