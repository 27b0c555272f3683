// Burst groups from capture times.
#include "catalog/burst_groups.h"

#include <gtest/gtest.h>

using namespace tessaron;

namespace {

constexpr int64_t T0 = 1'717'236'000'000;  // some morning, in milliseconds

using Groups = std::vector<std::vector<std::string>>;

struct Shot {
    std::string name;
    std::optional<int64_t> offset;  // from T0; none: a summary without capture time
};

// Holds the photos, their summaries and the groups together, so that a test can change exif and
// call group_bursts again on the same BurstGroups object.
struct Shoot {
    std::vector<ImageEntry> photos;
    std::unordered_map<std::string, ExifSummary> exif;
    BurstGroups groups;

    explicit Shoot(const std::vector<Shot>& shots) {
        for (const auto& s : shots) photos.push_back("/photos/" + s.name);
        // The cases list their shots in any order, so the photos are put in path order before
        // grouping. The equal-times case depends on it: b, a, c at 500 ms must come out as a, b,
        // c.
        std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) { return path_less(a, b); });
        for (const auto& s : shots) set("/photos/" + s.name, s.offset);
        group_bursts(photos, exif, groups);
    }
    void set(const std::string& path, std::optional<int64_t> offset) {
        ExifSummary e;
        // Without an offset the path still gets a summary, one with no capture_ms. That differs
        // from a path with no entry in exif, which the regrouping test makes by erasing.
        if (offset) e.capture_ms = T0 + *offset;
        exif[path] = e;
    }
    // Drops the folder but keeps the order of the groups and of the photos in each, so comparing
    // the result with a table row checks both orders.
    Groups names() const {
        Groups out;
        for (const auto& g : groups.groups) {
            out.emplace_back();
            for (const auto& p : g) out.back().emplace_back(file_name_of(p));
        }
        return out;
    }
    // The map agrees with the list.
    void expect_map_consistent(const char* what) const {
        // Counting the listed photos finds map entries that no group holds, such as leftovers of
        // an earlier grouping, which the look-ups in the loop would not notice. A photo listed in
        // two groups fails in the loop, as the map can give only one index.
        size_t mapped = 0;
        for (size_t g = 0; g < groups.groups.size(); ++g)
            for (const auto& p : groups.groups[g]) {
                EXPECT_EQ(groups.group_of.at(p), g) << what;
                ++mapped;
            }
        EXPECT_EQ(groups.group_of.size(), mapped) << what;
    }
};

}  // namespace

// In the capture order case the times sort to c 0, b 100, a 5000, d 5400. The gaps are 100, 4900
// and 400 ms, so only the middle one splits. In the case before 1970, set() adds T0 back, which
// leaves a at -90'000'000'000'000 ms and b 10 ms later.
TEST(BurstGroups, GroupsByGapsBetweenConsecutivePhotos) {
    struct Case {
        const char* what;
        std::vector<Shot> shots;
        Groups expected;
    };
    const Case cases[] = {
        {"900 ms gaps chain although first and last are 1.8 s apart",
         {{"a.jpg", 0}, {"b.jpg", 900}, {"c.jpg", 1800}},
         {{"a.jpg", "b.jpg", "c.jpg"}}},
        {"exactly 1000 ms splits", {{"a.jpg", 0}, {"b.jpg", 1000}}, {{"a.jpg"}, {"b.jpg"}}},
        {"999 ms joins", {{"a.jpg", 0}, {"b.jpg", 999}}, {{"a.jpg", "b.jpg"}}},
        {"equal times keep path order", {{"b.jpg", 500}, {"a.jpg", 500}, {"c.jpg", 500}}, {{"a.jpg", "b.jpg", "c.jpg"}}},
        {"capture order, not name order",
         {{"a.jpg", 5000}, {"b.jpg", 100}, {"c.jpg", 0}, {"d.jpg", 5400}},
         {{"c.jpg", "b.jpg"}, {"a.jpg", "d.jpg"}}},
        {"no capture time: in no group", {{"a.jpg", 0}, {"b.jpg", std::nullopt}, {"c.jpg", 300}}, {{"a.jpg", "c.jpg"}}},
        {"times before 1970 and far apart",
         {{"a.jpg", -T0 - 90'000'000'000'000}, {"b.jpg", -T0 - 90'000'000'000'000 + 10}, {"c.jpg", 0}},
         {{"a.jpg", "b.jpg"}, {"c.jpg"}}},
    };
    for (const Case& c : cases) {
        Shoot s(c.shots);
        EXPECT_EQ(s.names(), c.expected) << c.what;
        s.expect_map_consistent(c.what);
    }
}

TEST(BurstGroups, RegroupingReusesNothingOfTheOldGroups) {
    Shoot s({{"a.jpg", 0}, {"b.jpg", 5000}, {"c.jpg", 10'000}, {"d.jpg", 15'000}});
    // Gaps of 5000 ms put each photo in a group of its own, so the first step has to shrink four
    // groups to one.
    ASSERT_EQ(s.groups.groups.size(), 4u);
    struct Step {
        std::vector<std::optional<int64_t>> offsets;  // a, b, c, d; none: summary removed
        Groups expected;
    };
    const Step steps[] = {
        {{0, 100, 200, 300}, {{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}}},
        {{300, 200, 100, 0}, {{"d.jpg", "c.jpg", "b.jpg", "a.jpg"}}},
        {{0, std::nullopt, 9000, 9500}, {{"a.jpg"}, {"c.jpg", "d.jpg"}}},
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {}},
        {{0, 2000, 4000, 4001}, {{"a.jpg"}, {"b.jpg"}, {"c.jpg", "d.jpg"}}},
    };
    for (const Step& step : steps) {
        // s.photos was sorted to a, b, c, d, which is what lets offsets[i] belong to photos[i].
        for (size_t i = 0; i < s.photos.size(); ++i) {
            if (step.offsets[i]) s.set(s.photos[i], step.offsets[i]);
            else s.exif.erase(s.photos[i]);
        }
        group_bursts(s.photos, s.exif, s.groups);
        EXPECT_EQ(s.names(), step.expected);
        s.expect_map_consistent("after a regroup");
    }
}

// Photo c is alone in its group: it leads that group, yet it has no burst and is left out of
// burst_count. Photo d has no capture time, so it is in no group and is neither leader nor member.
TEST(BurstGroups, LookUps) {
    Shoot s({{"a.jpg", 0}, {"b.jpg", 300}, {"c.jpg", 9000}, {"d.jpg", std::nullopt}});
    ASSERT_NE(s.groups.burst_of("/photos/b.jpg"), nullptr);
    EXPECT_EQ(s.groups.burst_of("/photos/b.jpg")->size(), 2u);
    EXPECT_EQ(s.groups.burst_of("/photos/c.jpg"), nullptr) << "a group of one is no burst";
    EXPECT_EQ(s.groups.burst_of("/photos/d.jpg"), nullptr);
    EXPECT_TRUE(s.groups.is_leader("/photos/a.jpg"));
    EXPECT_FALSE(s.groups.is_leader("/photos/b.jpg"));
    EXPECT_TRUE(s.groups.is_leader("/photos/c.jpg"));
    EXPECT_FALSE(s.groups.is_leader("/photos/d.jpg"));
    EXPECT_EQ(s.groups.burst_count(), 1u);
}
