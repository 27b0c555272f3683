// The visible list: each filter, the search, both sort orders and burst leaders.
#include "catalog/visible_list.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessaron;

namespace {

using Names = std::vector<std::string>;

ImageMeta decided(uint8_t stars, std::optional<ColorLabel> color = std::nullopt, bool reject = false, bool tagged = false) {
    ImageMeta m;
    m.stars = stars;
    m.color = color;
    m.reject = reject;
    m.tagged = tagged;
    return m;
}

std::vector<ImageEntry> paths_of(const Names& names) {
    std::vector<ImageEntry> paths;
    for (const auto& n : names) paths.push_back("/photos/" + n);
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return path_less(a, b); });
    return paths;
}

Names names_of(const std::vector<std::string>& paths) {
    Names out;
    for (const auto& p : paths) out.emplace_back(file_name_of(p));
    return out;
}

struct Catalog {
    std::vector<ImageEntry> photos;
    MetaMap metas;
    ExifMap exif;
    BurstGroups bursts;

    Names visible(const FilterSettings& f) const {
        std::vector<std::string> out = {"stale entry that must go"};
        build_visible_list(photos, metas, exif, bursts, f, out);
        return names_of(out);
    }
};

// Five photos with something to filter on each.
//   a.jpg  3 stars, Red, tagged
//   b.jpg  5 stars, rejected
//   c.jpg  no record
//   d.jpg  1 star, Yellow, rejected, tagged
//   e.jpg  4 stars, Yellow
Catalog five_photos() {
    Catalog c;
    c.photos = paths_of({"c.jpg", "a.jpg", "e.jpg", "b.jpg", "d.jpg"});
    c.metas[c.photos[0]] = decided(3, ColorLabel::Red, false, true);
    c.metas[c.photos[1]] = decided(5, std::nullopt, true);
    c.metas[c.photos[3]] = decided(1, ColorLabel::Yellow, true, true);
    c.metas[c.photos[4]] = decided(4, ColorLabel::Yellow);
    return c;
}

}  // namespace

TEST(VisibleList, EachFilterAloneAndTogether) {
    struct Case {
        const char* what;
        std::function<void(FilterSettings&)> set;
        Names expected;
    };
    const Case cases[] = {
        {"no filter", [](FilterSettings&) {}, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {"at least 3 stars", [](FilterSettings& f) { f.min_rating_on = true; f.min_rating = 3; }, {"a.jpg", "b.jpg", "e.jpg"}},
        {"at least 5 stars", [](FilterSettings& f) { f.min_rating_on = true; f.min_rating = 5; }, {"b.jpg"}},
        {"minimum set but off", [](FilterSettings& f) { f.min_rating = 5; }, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {"Yellow label", [](FilterSettings& f) { f.label_filter_on = true; f.label_filter = 2; }, {"d.jpg", "e.jpg"}},
        {"Green label: nobody", [](FilterSettings& f) { f.label_filter_on = true; f.label_filter = 3; }, {}},
        {"hide rejects", [](FilterSettings& f) { f.reject_mode = RejectMode::HideRejected; }, {"a.jpg", "c.jpg", "e.jpg"}},
        {"rejects only", [](FilterSettings& f) { f.reject_mode = RejectMode::OnlyRejected; }, {"b.jpg", "d.jpg"}},
        {"tagged only", [](FilterSettings& f) { f.tagged_only = true; }, {"a.jpg", "d.jpg"}},
        {"tagged, rejected, Yellow", [](FilterSettings& f) {
             f.tagged_only = true;
             f.reject_mode = RejectMode::OnlyRejected;
             f.label_filter_on = true;
             f.label_filter = 2;
         }, {"d.jpg"}},
        {"tagged and at least 3 stars", [](FilterSettings& f) {
             f.tagged_only = true;
             f.min_rating_on = true;
             f.min_rating = 3;
         }, {"a.jpg"}},
    };
    const Catalog c = five_photos();
    for (const Case& k : cases) {
        FilterSettings f;
        k.set(f);
        EXPECT_EQ(c.visible(f), k.expected) << k.what;
    }
}

TEST(VisibleList, SortByRatingIsStableWithUnratedPhotosLastInNameOrder) {
    Catalog c;
    c.photos = paths_of({"B.jpg", "A.jpg", "x.jpg", "m.jpg", "k.jpg"});
    c.metas[c.photos[2]].stars = 2;  // k.jpg
    c.metas[c.photos[3]].stars = 4;  // m.jpg
    c.metas[c.photos[4]].stars = 2;  // x.jpg
    // A.jpg has a record with 0 stars, B.jpg none: both are unrated.
    c.metas[c.photos[0]].tagged = true;
    FilterSettings f;
    f.sort = SortOrder::Rating;
    EXPECT_EQ(c.visible(f), (Names{"m.jpg", "k.jpg", "x.jpg", "A.jpg", "B.jpg"}));
    f.sort = SortOrder::Name;
    EXPECT_EQ(c.visible(f), (Names{"A.jpg", "B.jpg", "k.jpg", "m.jpg", "x.jpg"}));
}

TEST(VisibleList, DateOrderTakesTheCaptureTimeThenTheFileTimeThenPutsTheUnknownLast) {
    Catalog c;
    c.photos = paths_of({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg"});
    const auto at = [&](const char* name) -> ExifSummary& { return c.exif["/photos/" + std::string(name)]; };
    at("a.jpg").capture_ms = 3000;
    at("b.jpg").capture_ms = 1000;
    // Only a file time: it stands in for the capture time, and sorts among the others by it.
    at("c.jpg").file_ms = 2000;
    // A capture time wins over a file time.
    at("d.jpg").capture_ms = 500;
    at("d.jpg").file_ms = 9000;
    // A summary with neither, and no summary yet (f.jpg): after every dated photo, in name order.
    at("e.jpg");
    // Same time as b.jpg: name order between them.
    at("g.jpg").capture_ms = 1000;
    FilterSettings f;
    f.sort = SortOrder::Date;
    EXPECT_EQ(c.visible(f), (Names{"d.jpg", "b.jpg", "g.jpg", "c.jpg", "a.jpg", "e.jpg", "f.jpg"}));
    // The order reads no record: a filter still applies on top of it.
    c.metas["/photos/b.jpg"].reject = true;
    f.reject_mode = RejectMode::HideRejected;
    EXPECT_EQ(c.visible(f), (Names{"d.jpg", "g.jpg", "c.jpg", "a.jpg", "e.jpg", "f.jpg"}));
    // A new star changes nothing in the date order.
    EXPECT_EQ(visible_change(ImageMeta{}, decided(4), f), VisibleChange::none);
}

TEST(VisibleList, SearchLooksAtNameIptcAndCameraInAnyCase) {
    Catalog c;
    c.photos = paths_of({"r5.jpg", "fort.jpg", "nikon.jpg", "plain.jpg", "notice.jpg", "Église.jpg"});
    // fort.jpg: the keyword Canonnade; r5.jpg: the camera Canon EOS R5.
    ExifSummary r5;
    r5.camera = "Canon EOS R5";
    r5.lens = "RF50mm F1.2 L USM";
    c.exif[c.photos[4]] = r5;
    ExifSummary z6;
    z6.camera = "NIKON Z 6";
    c.exif[c.photos[1]] = z6;
    IptcData fort;
    fort.keywords = {"Lyon", "Canonnade"};
    fort.city = "Saint-Étienne";
    c.metas[c.photos[0]].iptc = fort;
    IptcData notice;
    notice.copyright = "© Canon Europe";  // the copyright is not searched
    notice.headline = "Orage sur la plaine";
    c.metas[c.photos[2]].iptc = notice;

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
    for (const Case& k : cases) {
        FilterSettings f;
        f.search = k.search;
        EXPECT_EQ(c.visible(f), k.expected) << k.search;
    }
}

TEST(VisibleList, GroupingKeepsEachBurstsEarliestPhotoOnceGroupsExist) {
    Catalog c;
    c.photos = paths_of({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    FilterSettings f;
    f.group_bursts = true;
    EXPECT_EQ(c.visible(f), (Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg"})) << "no group known: nothing hidden";
    const int64_t t0 = 1'717'236'000'000;
    for (auto [i, ms] : {std::pair{1, t0}, std::pair{0, t0 + 300}, std::pair{2, t0 + 9000}}) {
        ExifSummary s;
        s.capture_ms = ms;
        c.exif[c.photos[static_cast<size_t>(i)]] = s;
    }
    group_bursts(c.photos, c.exif, c.bursts);
    EXPECT_EQ(c.visible(f), (Names{"b.jpg", "c.jpg"})) << "b leads a+b, c is alone, d has no capture time";
    f.group_bursts = false;
    EXPECT_EQ(c.visible(f), (Names{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

TEST(VisibleList, PositionIn) {
    const std::vector<std::string> list = {"x", "y", "z"};
    EXPECT_EQ(position_in(list, "z"), std::optional<size_t>(2));
    EXPECT_EQ(position_in(list, "w"), std::nullopt);
}

TEST(VisibleList, SearchLowerCasesEveryScript) {
    Catalog c;
    c.photos = paths_of({"Église.jpg", "moscou.jpg", "athenes.jpg", "istanbul.jpg", "izmir.jpg", "rue.jpg",
                         "fete.jpg", "\xC8\xBA.jpg" /* Ⱥ */});
    auto iptc = [&](const std::string& name) -> IptcData& {
        auto& m = c.metas["/photos/" + name];
        if (!m.iptc) m.iptc = IptcData{};
        return *m.iptc;
    };
    iptc("moscou.jpg").city = "МОСКВА";
    ExifSummary greek;
    greek.camera = "ΑΘΗΝΑ Ω-1";
    c.exif["/photos/athenes.jpg"] = greek;
    iptc("istanbul.jpg").keywords = {"İSTANBUL"};
    iptc("izmir.jpg").keywords = {"ılık"};  // dotless i, lower case already
    iptc("izmir.jpg").country = "\xC8\xBA";  // Ⱥ alone: shorter in bytes than its lower case
    iptc("rue.jpg").headline = "GROẞE STRAẞE";
    iptc("fete.jpg").caption = "🎉 Fête";
    struct Case {
        const char* search;
        Names expected;
    };
    const Case cases[] = {
        {"ÉGLISE", {"Église.jpg"}},
        {"москва", {"moscou.jpg"}},
        {"МоСкВа", {"moscou.jpg"}},
        {"αθηνα", {"athenes.jpg"}},
        {"ω-1", {"athenes.jpg"}},
        {"istanbul", {"istanbul.jpg"}},  // İ lowers to i
        {"ILIK", {}},                    // I lowers to i, which is not the dotless ı
        {"ılık", {"izmir.jpg"}},
        {"straße", {"rue.jpg"}},  // ẞ lowers to ß
        {"🎉", {"fete.jpg"}},
        {"FÊTE", {"fete.jpg"}},
        {"\xE2\xB1\xA5", {"izmir.jpg", "\xC8\xBA.jpg"}},  // ⱥ (3 bytes) finds Ⱥ (2 bytes)
    };
    for (const Case& k : cases) {
        FilterSettings f;
        f.search = k.search;
        EXPECT_EQ(c.visible(f), k.expected) << k.search;
    }
}

// A change of one record decides whether the list must be rebuilt: the answer must never be
// "none" where a rebuild would give another list.
TEST(VisibleList, WhatOneChangedRecordDoesToTheList) {
    auto meta = [](uint8_t stars, bool reject = false, bool tagged = false) {
        ImageMeta m;
        m.stars = stars;
        m.reject = reject;
        m.tagged = tagged;
        return m;
    };
    FilterSettings none, hide_rejects, only_rejects, min3, by_rating, searching, tagged;
    hide_rejects.reject_mode = RejectMode::HideRejected;
    only_rejects.reject_mode = RejectMode::OnlyRejected;
    min3.min_rating_on = true;
    min3.min_rating = 3;
    by_rating.sort = SortOrder::Rating;
    searching.search = "lyon";
    tagged.tagged_only = true;
    ImageMeta with_city = meta(0);
    with_city.iptc = IptcData{};
    with_city.iptc->city = "Lyon";
    struct Case {
        const char* what;
        ImageMeta before, after;
        FilterSettings filters;
        VisibleChange expected;
    };
    const Case cases[] = {
        {"stars, no filter", meta(0), meta(3), none, VisibleChange::none},
        {"same record", meta(2), meta(2), by_rating, VisibleChange::none},
        {"reject while hidden", meta(0), meta(0, true), hide_rejects, VisibleChange::leaves},
        {"un-reject while only rejects", meta(0, true), meta(0), only_rejects, VisibleChange::leaves},
        {"reject while only rejects", meta(0), meta(0, true), only_rejects, VisibleChange::rebuild},
        {"below the minimum", meta(4), meta(2), min3, VisibleChange::leaves},
        {"up to the minimum", meta(2), meta(3), min3, VisibleChange::rebuild},
        {"above the minimum still", meta(3), meta(5), min3, VisibleChange::none},
        {"stars under the rating order", meta(1), meta(2), by_rating, VisibleChange::rebuild},
        {"tag under the rating order", meta(1), meta(1, false, true), by_rating, VisibleChange::none},
        {"untag while tagged only", meta(0, false, true), meta(0), tagged, VisibleChange::leaves},
        {"IPTC while searching", meta(0), with_city, searching, VisibleChange::rebuild},
        {"stars while searching", meta(0), meta(1), searching, VisibleChange::none},
    };
    for (const Case& c : cases) EXPECT_EQ(visible_change(c.before, c.after, c.filters), c.expected) << c.what;
}
