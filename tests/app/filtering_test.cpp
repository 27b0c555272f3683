// The visible list: each filter, the search, both sort orders, the selection across refreshes, the
// thumbnail requests it queues, and the quick-collection counters.
#include <gtest/gtest.h>

#include "harness.h"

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
        auto& m = h.app().metas;
        m[paths[0]] = decided(3, 1, false, true);
        m[paths[1]] = decided(5, std::nullopt, true);
        m[paths[3]] = decided(1, 2, true, true);
        m[paths[4]] = decided(4, 2);
        h.app().refresh_visible();
    }
    std::vector<std::string> visible_after(const std::function<void(PhotoApp&)>& set) {
        set(h.app());
        h.app().refresh_visible();
        return names_of(h.app().visible);
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST(Filtering, EachFilterAloneAndTogether) {
    struct Case {
        const char* what;
        std::function<void(PhotoApp&)> set;
        Names expected;
    };
    const Case cases[] = {
        {"no filter", [](PhotoApp&) {}, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {"at least 3 stars", [](PhotoApp& a) { a.min_rating_on = true; a.min_rating = 3; }, {"a.jpg", "b.jpg", "e.jpg"}},
        {"at least 5 stars", [](PhotoApp& a) { a.min_rating_on = true; a.min_rating = 5; }, {"b.jpg"}},
        {"minimum set but off", [](PhotoApp& a) { a.min_rating = 5; }, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {"Yellow label", [](PhotoApp& a) { a.label_filter_on = true; a.label_filter = 2; }, {"d.jpg", "e.jpg"}},
        {"Green label: nobody", [](PhotoApp& a) { a.label_filter_on = true; a.label_filter = 3; }, {}},
        {"hide rejects", [](PhotoApp& a) { a.reject_mode = 1; }, {"a.jpg", "c.jpg", "e.jpg"}},
        {"rejects only", [](PhotoApp& a) { a.reject_mode = 2; }, {"b.jpg", "d.jpg"}},
        {"tagged only", [](PhotoApp& a) { a.tagged_only = true; }, {"a.jpg", "d.jpg"}},
        {"tagged, rejected, Yellow", [](PhotoApp& a) {
             a.tagged_only = true;
             a.reject_mode = 2;
             a.label_filter_on = true;
             a.label_filter = 2;
         }, {"d.jpg"}},
        {"tagged and at least 3 stars", [](PhotoApp& a) {
             a.tagged_only = true;
             a.min_rating_on = true;
             a.min_rating = 3;
         }, {"a.jpg"}},
    };
    for (const Case& c : cases) {
        FilterFixture f;
        EXPECT_EQ(f.visible_after(c.set), c.expected) << c.what;
    }
}

TEST(Filtering, SortByRatingIsStableWithUnratedPhotosLastInNameOrder) {
    Harness h;
    const auto paths = h.set_photos({"B.jpg", "A.jpg", "x.jpg", "m.jpg", "k.jpg"});
    auto& m = h.app().metas;
    m[h.app().photos[2]].stars = 2;  // k.jpg
    m[h.app().photos[3]].stars = 4;  // m.jpg
    m[h.app().photos[4]].stars = 2;  // x.jpg
    // A.jpg has a record with 0 stars, B.jpg none: both are unrated.
    m[h.app().photos[0]].tagged = true;
    h.app().sort_by_rating = true;
    h.app().refresh_visible();
    EXPECT_EQ(names_of(h.app().visible), (Names{"m.jpg", "k.jpg", "x.jpg", "A.jpg", "B.jpg"}));
    h.app().sort_by_rating = false;
    h.app().refresh_visible();
    EXPECT_EQ(names_of(h.app().visible), (Names{"A.jpg", "B.jpg", "k.jpg", "m.jpg", "x.jpg"}));
}

TEST(Filtering, SearchLooksAtNameIptcAndCameraInAnyCase) {
    Harness h;
    const auto paths = h.set_photos({"r5.jpg", "fort.jpg", "nikon.jpg", "plain.jpg", "notice.jpg", "Église.jpg"});
    auto& app = h.app();
    // fort.jpg: the keyword Canonnade; r5.jpg: the camera Canon EOS R5.
    ExifSummary r5;
    r5.camera = "Canon EOS R5";
    r5.lens = "RF50mm F1.2 L USM";
    app.exif_summaries[app.photos[4]] = r5;
    ExifSummary z6;
    z6.camera = "NIKON Z 6";
    app.exif_summaries[app.photos[1]] = z6;
    IptcData fort;
    fort.keywords = {"Lyon", "Canonnade"};
    fort.city = "Saint-Étienne";
    app.metas[app.photos[0]].iptc = fort;
    IptcData notice;
    notice.copyright = "© Canon Europe";  // the copyright is not searched
    notice.headline = "Orage sur la plaine";
    app.metas[app.photos[2]].iptc = notice;

    struct Case {
        const char* search;
        Names expected;
    };
    const Case cases[] = {
        {"canon", {"fort.jpg", "r5.jpg"}},
        {"CANON", {"fort.jpg", "r5.jpg"}},
        {"CaNoN", {"fort.jpg", "r5.jpg"}},
        {"nikon", {"nikon.jpg"}},  // the file name and the camera of the same photo
        {"rf50", {"r5.jpg"}},      // the lens
        {"ORAGE", {"notice.jpg"}},
        {"europe", {}},
        {"ÉTIENNE", {"fort.jpg"}},  // non-ASCII capitals lowered too
        {"église", {"Église.jpg"}},
        {".JPG", {"fort.jpg", "nikon.jpg", "notice.jpg", "plain.jpg", "r5.jpg", "Église.jpg"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        app.search = c.search;
        app.refresh_visible();
        EXPECT_EQ(names_of(app.visible), c.expected) << c.search;
    }
}

TEST(Filtering, SelectionStaysOnItsPhotoOrFallsBackToTheFirst) {
    FilterFixture f;
    auto& app = f.h.app();
    app.selection = 4;  // e.jpg
    f.visible_after([](PhotoApp& a) { a.reject_mode = 1; });
    ASSERT_EQ(names_of(app.visible), (Names{"a.jpg", "c.jpg", "e.jpg"}));
    EXPECT_EQ(app.selection, std::optional<size_t>(2)) << "e.jpg is still visible and stays selected";
    f.visible_after([](PhotoApp& a) { a.tagged_only = true; });
    EXPECT_EQ(app.selection, std::optional<size_t>(0)) << "e.jpg left the list: the first photo is selected";
    f.visible_after([](PhotoApp& a) { a.search = "nothing matches"; });
    EXPECT_FALSE(app.selection);
    f.visible_after([](PhotoApp& a) { a.search.clear(); });
    EXPECT_EQ(app.selection, std::optional<size_t>(0));
}

TEST(Filtering, RejectingTheSelectedPhotoWhileRejectsAreHiddenSelectsTheFirst) {
    Harness h;
    h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    h.app().reject_mode = 1;
    h.app().refresh_visible();
    h.frame();
    h.app().selection = 2;  // c.jpg
    h.press(keys::X);
    EXPECT_EQ(names_of(h.app().visible), (Names{"a.jpg", "b.jpg", "d.jpg"}));
    EXPECT_EQ(h.app().selection, std::optional<size_t>(0));
    EXPECT_TRUE(h.drew("1 / 3"));
}

TEST(Filtering, RefreshQueuesMissingThumbnailsInVisibleOrder) {
    Harness h;
    const auto paths = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    auto& app = h.app();
    app.metas[paths[0]].stars = 1;
    app.metas[paths[3]].stars = 5;
    app.metas[paths[4]].stars = 3;
    app.thumb_textures[paths[4]] = Texture{reinterpret_cast<void*>(77), 10, 10, paths[4]};
    app.thumb_errors[paths[1]] = "broken";
    app.sort_by_rating = true;
    // A pool without workers: what it was asked for can be taken back in its own order, which
    // with nothing on screen is the list order.
    app.decode_queue = std::make_shared<DecodeQueue>();
    app.refresh_visible();
    ASSERT_EQ(names_of(app.visible), (Names{"d.jpg", "e.jpg", "a.jpg", "b.jpg", "c.jpg"}));
    std::vector<std::string> queued;
    while (app.decode_queue->pending_count() > 0) queued.push_back(*app.decode_queue->next_request());
    EXPECT_EQ(names_of(queued), (Names{"d.jpg", "a.jpg", "c.jpg"})) << "neither thumbnail nor failure, visible order";
    app.decode_queue->stop_workers();
    app.decode_queue.reset();
}

TEST(Filtering, QuickCollectionsCountEveryPhotoOfTheFolder) {
    FilterFixture f;
    auto& app = f.h.app();
    app.tagged_only = true;  // counters ignore the filters
    app.refresh_visible();
    ExifSummary s;
    const auto t = [&](const std::string& p, int64_t ms) {
        s.capture_ms = ms;
        app.exif_summaries[p] = s;
    };
    t(f.paths[0], 1000);
    t(f.paths[1], 1500);  // a burst of two
    t(f.paths[2], 9000);  // a lone photo is no burst
    app.recompute_bursts();
    const CollectionCounts c = app.collection_counts();
    EXPECT_EQ(c.kept, 2u);      // b 5 stars, e 4 stars
    EXPECT_EQ(c.tagged, 2u);    // a, d
    EXPECT_EQ(c.rejected, 2u);  // b, d
    EXPECT_EQ(c.bursts, 1u);
    EXPECT_EQ(c.unrated, 1u);   // c has no record
    app.metas[f.paths[2]] = decided(0, std::nullopt, true);
    EXPECT_EQ(app.collection_counts().unrated, 1u) << "a record with 0 stars is unrated too";
    EXPECT_EQ(app.collection_counts().rejected, 3u);
}
