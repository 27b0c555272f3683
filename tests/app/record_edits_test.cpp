// Every way a decision changes a record (the culling keys, set_record, keeping one frame of a
// burst, the IPTC form) goes through one edit: each photo it changes counts one step of the edit
// generation, is queued for the sidecar writer, and the collection counters stay what a fresh
// count gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/collection_counts.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

constexpr int64_t T0 = 1'717'236'000'000;

ExifSummary taken_at(int64_t ms) {
    ExifSummary s;
    s.capture_ms = ms;
    return s;
}

// b0, b1, b2 100 ms apart (one burst), then z0, z1, z2 a minute apart each.
std::vector<std::string> shoot(Harness& h) {
    const auto paths = h.set_photos({"b0.jpg", "b1.jpg", "b2.jpg", "z0.jpg", "z1.jpg", "z2.jpg"});
    for (size_t i = 0; i < paths.size(); ++i)
        PhotoAppTestAccess::store_exif_summary(h.app(), paths[i], taken_at(T0 + (i < 3 ? 100 : 60'000) * static_cast<int64_t>(i)));
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.frame();
    return paths;
}

}  // namespace

TEST(RecordEdits, EachChangedPhotoCountsOnceIsQueuedAndKeepsTheCountersTrue) {
    struct Case {
        const char* what;
        // Run before the measured edit, followed by a frame (which empties the queue).
        std::function<void(PhotoApp&, const std::vector<std::string>&)> setup;
        std::function<void(PhotoApp&, const std::vector<std::string>&)> edit;
        size_t changed;  // photos whose record the edit changes
    };
    auto none = [](PhotoApp&, const std::vector<std::string>&) {};
    ImageMeta five_tagged;
    five_tagged.stars = 5;
    five_tagged.tagged = true;
    ImageMeta rejected;
    rejected.reject = true;
    IptcData creator;
    creator.creator = "Anne";
    const Case cases[] = {
        {"stars", [](PhotoApp& a, auto&) { a.select(3); }, [](PhotoApp& a, auto&) { a.set_stars(4); }, 1},
        {"label", [](PhotoApp& a, auto&) { a.select(3); }, [](PhotoApp& a, auto&) { a.toggle_label(2); }, 1},
        {"reject", [](PhotoApp& a, auto&) { a.select(4); }, [](PhotoApp& a, auto&) { a.toggle_reject(); }, 1},
        {"tag", [](PhotoApp& a, auto&) { a.select(5); }, [](PhotoApp& a, auto&) { a.toggle_tag(); }, 1},
        {"a record set from elsewhere", none,
         [&](PhotoApp& a, const std::vector<std::string>& p) { a.set_record(p[4], five_tagged); }, 1},
        {"keep one of a burst of three", [](PhotoApp& a, auto&) { a.open_burst(0); },
         [](PhotoApp& a, auto&) { a.keep_current_photo(); }, 2},
        {"keep one, a frame already rejected",
         [&](PhotoApp& a, const std::vector<std::string>& p) {
             a.set_record(p[2], rejected);
             a.open_burst(0);
         },
         [](PhotoApp& a, auto&) { a.keep_current_photo(); }, 1},
        {"the IPTC form on three photos", none,
         [&](PhotoApp& a, const std::vector<std::string>& p) { a.apply_iptc({p[0], p[3], p[5]}, creator); }, 3},
    };
    for (const Case& c : cases) {
        Harness h;
        const auto paths = shoot(h);
        c.setup(h.app(), paths);
        h.frame();
        ASSERT_TRUE(h.app().edits().unsubmitted.empty()) << c.what;
        const MetaMap before = h.app().edits().metas;
        const uint64_t generation = h.app().edits().generation;

        c.edit(h.app(), paths);

        const CatalogEdits& e = h.app().edits();
        size_t changed = 0;
        for (const std::string& p : paths) {
            const auto was = before.find(p);
            const auto now = e.metas.find(p);
            const bool differs = (was == before.end()) != (now == e.metas.end()) ||
                                 (now != e.metas.end() && !(was->second == now->second));
            if (!differs) continue;
            ++changed;
            EXPECT_EQ(e.unsubmitted.count(p), 1u) << c.what << ": " << p << " queued for the writer";
        }
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(e.unsubmitted.size(), c.changed) << c.what << ": only the changed photos are queued";
        EXPECT_EQ(e.generation - generation, c.changed) << c.what << ": one generation step per photo";
        EXPECT_EQ(h.app().collection_counts(), count_collections(h.app().folder().photos, e.metas, h.app().bursts().groups))
            << c.what;
    }
}
