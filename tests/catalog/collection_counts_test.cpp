// The quick-collection counters: counted afresh, and kept in step one change at a time.
#include "catalog/collection_counts.h"

#include <gtest/gtest.h>

#include <random>

using namespace tessaron;

TEST(CollectionCounts, CountEveryPhotoOfTheFolder) {
    std::vector<ImageEntry> photos = {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"};
    MetaMap metas;
    metas["/p/a.jpg"].stars = 3;
    metas["/p/a.jpg"].tagged = true;
    metas["/p/b.jpg"].stars = 5;
    metas["/p/b.jpg"].reject = true;
    metas["/p/d.jpg"].stars = 1;
    metas["/p/d.jpg"].reject = true;
    metas["/p/d.jpg"].tagged = true;
    metas["/p/e.jpg"].stars = 4;
    metas["/elsewhere/gone.jpg"].stars = 5;  // a record for a file that left: not counted
    BurstGroups bursts;
    bursts.groups = {{"/p/a.jpg", "/p/b.jpg"}, {"/p/c.jpg"}};
    const CollectionCounts c = count_collections(photos, metas, bursts);
    EXPECT_EQ(c.kept, 2u);      // b 5 stars, e 4 stars
    EXPECT_EQ(c.tagged, 2u);    // a, d
    EXPECT_EQ(c.rejected, 2u);  // b, d
    EXPECT_EQ(c.bursts, 1u);    // a lone photo is no burst
    EXPECT_EQ(c.unrated, 1u);   // c has no record
    metas["/p/c.jpg"].reject = true;
    EXPECT_EQ(count_collections(photos, metas, bursts).unrated, 1u) << "a record with 0 stars is unrated too";
}

TEST(CollectionCounts, ChangesKeptInStepMatchACountAfresh) {
    std::vector<ImageEntry> photos;
    for (int i = 0; i < 40; ++i) photos.push_back("/p/" + std::to_string(i) + ".jpg");
    MetaMap metas;
    BurstGroups none;
    CollectionCounts kept = count_collections(photos, metas, none);
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        const std::string& p = photos[rng() % photos.size()];
        auto it = metas.find(p);
        const std::optional<ImageMeta> before = it == metas.end() ? std::nullopt : std::optional<ImageMeta>(it->second);
        ImageMeta& m = metas[p];
        switch (rng() % 3) {
            case 0: m.stars = static_cast<uint8_t>(rng() % 6); break;
            case 1: m.reject = !m.reject; break;
            case 2: m.tagged = !m.tagged; break;
        }
        kept.remove(before ? &*before : nullptr);
        kept.add(&m);
        ASSERT_EQ(kept, count_collections(photos, metas, none)) << "round " << round;
    }
}
