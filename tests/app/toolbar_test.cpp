// The toolbar: search field, filter chips and view options, clicked and typed into like a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

// Toolbar geometry in the 1400 x 900 window: the strip right of the 260-point sidebar and left
// of the 320-point inspector, 44 to 84 from the top, with 14 points of margin.
constexpr float LEFT = 260 + 14;
constexpr float RIGHT = 1400 - 320 - 14;
constexpr float MID_Y = 44 + 20;
constexpr float SEARCH_W = 150;

// How many times the last frame drew this text (the sidebar shows some of the same words).
size_t times_drawn(const Harness& h, const std::string& text) {
    return static_cast<size_t>(std::count(h.texts().begin(), h.texts().end(), text));
}

float pill_w(std::string_view text) { return ui::measure_text(12.0f, text).x + 20; }

// Where the first chip starts: after the search field (and its clear pill), 8 points, the
// 1-point separator and 8 more points.
float chips_x(const PhotoApp& app) {
    float x = LEFT + SEARCH_W;
    if (!app.filters.search.empty()) x += 6 + pill_w("✕");
    return x + 8 + 1 + 8;
}

// The centre of the first chip's remove cross.
ImVec2 first_chip_cross(const PhotoApp& app, std::string_view text, bool dot = false) {
    const float w = pill_w(text) + 14 + (dot ? 10 : 0);
    return ImVec2(chips_x(app) + w - 10, MID_Y);
}

// The view options sit at the right end: the 26-point button, then the sort and grouping pills.
struct ViewOptions {
    ImVec2 button, sort, group;
};
ViewOptions view_options(const PhotoApp& app) {
    const char* sort_text = app.filters.sort == SortOrder::Rating ? "Notes ↓" : app.filters.sort == SortOrder::Date ? "Date" : "Nom";
    const float sort_w = pill_w(sort_text), group_w = pill_w("Grouper rafales");
    const float x = RIGHT - (26 + 6 + sort_w + 6 + group_w);
    return {ImVec2(x + 13, MID_Y), ImVec2(x + 32 + sort_w / 2, MID_Y), ImVec2(x + 38 + sort_w + group_w / 2, MID_Y)};
}

// Four photos: a.jpg 5 stars, b.jpg 3 stars Yellow rejected, c.jpg tagged, d.jpg nothing.
std::vector<std::string> four_photos(Harness& h) {
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    MetaMap m;
    m[p[0]].stars = 5;
    m[p[1]].stars = 3;
    m[p[1]].color = ColorLabel::Yellow;
    m[p[1]].reject = true;
    m[p[2]].tagged = true;
    PhotoAppTestAccess::show_photos(h.app(), p, m);
    return p;
}

}  // namespace

TEST(Toolbar, ChipTextsFollowTheFilters) {
    struct Case {
        std::function<void(PhotoApp&)> set;
        std::string text;
    };
    const Case cases[] = {
        {[](PhotoApp& a) { a.filters.min_rating_on = true; a.filters.min_rating = 3; }, "≥ 3★"},
        {[](PhotoApp& a) { a.filters.min_rating_on = true; a.filters.min_rating = 1; }, "≥ 1★"},
        {[](PhotoApp& a) { a.filters.min_rating_on = true; a.filters.min_rating = 5; }, "= 5★"},
        {[](PhotoApp& a) { a.filters.label_filter_on = true; a.filters.label_filter = 2; }, "Étiq. Jaune"},
        {[](PhotoApp& a) { a.filters.label_filter_on = true; a.filters.label_filter = 5; }, "Étiq. Violet"},
        {[](PhotoApp& a) { a.filters.reject_mode = RejectMode::HideRejected; }, "Masquer rejets"},
        {[](PhotoApp& a) { a.filters.reject_mode = RejectMode::OnlyRejected; }, "Rejets seuls"},
        {[](PhotoApp& a) { a.filters.tagged_only = true; }, "Taguées"},
    };
    for (const Case& c : cases) {
        Harness h;
        four_photos(h);
        h.frame();
        const size_t before = times_drawn(h, c.text);
        c.set(h.app());
        h.frame();
        EXPECT_EQ(times_drawn(h, c.text), before + 1) << c.text;
    }
}

TEST(Toolbar, LabelChipCarriesADotInTheLabelsColour) {
    Harness h;
    four_photos(h);
    h.app().filters.label_filter_on = true;
    h.app().filters.label_filter = 4;  // Blue: no other element of the toolbar uses that colour
    h.frame();
    EXPECT_TRUE(h.drew("Étiq. Bleu"));
    EXPECT_GT(h.vertices_of_colour("##toolbar", ui::color::LABELS[3]), 0u);
    h.app().filters.label_filter_on = false;
    h.frame();
    EXPECT_EQ(h.vertices_of_colour("##toolbar", ui::color::LABELS[3]), 0u);
}

TEST(Toolbar, AChipsRemoveCrossClearsItsFilterInTheSameFrame) {
    struct Case {
        std::string text;
        bool dot;
        std::function<void(PhotoApp&)> set;
        std::function<bool(const PhotoApp&)> still_on;
        size_t filtered;
    };
    const Case cases[] = {
        {"≥ 3★", false, [](PhotoApp& a) { a.filters.min_rating_on = true; a.filters.min_rating = 3; },
         [](const PhotoApp& a) { return a.filters.min_rating_on; }, 2},
        {"Étiq. Jaune", true, [](PhotoApp& a) { a.filters.label_filter_on = true; a.filters.label_filter = 2; },
         [](const PhotoApp& a) { return a.filters.label_filter_on; }, 1},
        {"Masquer rejets", false, [](PhotoApp& a) { a.filters.reject_mode = RejectMode::HideRejected; },
         [](const PhotoApp& a) { return a.filters.reject_mode != RejectMode::All; }, 3},
        {"Rejets seuls", false, [](PhotoApp& a) { a.filters.reject_mode = RejectMode::OnlyRejected; },
         [](const PhotoApp& a) { return a.filters.reject_mode != RejectMode::All; }, 1},
        {"Taguées", false, [](PhotoApp& a) { a.filters.tagged_only = true; }, [](const PhotoApp& a) { return a.filters.tagged_only; }, 1},
    };
    for (const Case& c : cases) {
        Harness h;
        four_photos(h);
        c.set(h.app());
        PhotoAppTestAccess::refresh_visible(h.app());
        ASSERT_EQ(h.app().nav().visible.size(), c.filtered) << c.text;
        h.frame();
        const size_t with_chip = times_drawn(h, c.text);
        // The click's last frame is its release: the filter goes and the list is rebuilt by the
        // end-of-frame check of that very frame.
        h.click(first_chip_cross(h.app(), c.text, c.dot));
        EXPECT_FALSE(c.still_on(h.app())) << c.text;
        EXPECT_EQ(h.app().nav().visible.size(), 4u) << c.text;
        h.frame();
        EXPECT_EQ(times_drawn(h, c.text), with_chip - 1) << c.text;
    }
}

TEST(Toolbar, ChipsOnlyRemoveTheirOwnFilter) {
    Harness h;
    four_photos(h);
    h.app().filters.min_rating_on = true;
    h.app().filters.min_rating = 3;
    h.app().filters.tagged_only = true;
    PhotoAppTestAccess::refresh_visible(h.app());
    h.frame();
    ASSERT_TRUE(h.drew("≥ 3★") && h.drew("Taguées"));
    // The second chip starts 6 points after the first.
    const float second = chips_x(h.app()) + pill_w("≥ 3★") + 14 + 6;
    h.click(ImVec2(second + pill_w("Taguées") + 14 - 10, MID_Y));
    EXPECT_FALSE(h.app().filters.tagged_only);
    EXPECT_TRUE(h.app().filters.min_rating_on);
    EXPECT_EQ(h.app().nav().visible.size(), 2u);
}

TEST(Toolbar, FiltersThatExcludeEverythingShowTheEmptyStateUntilCleared) {
    Harness h;
    four_photos(h);
    h.app().filters.min_rating_on = true;
    h.app().filters.min_rating = 5;
    h.app().filters.tagged_only = true;
    PhotoAppTestAccess::refresh_visible(h.app());
    h.frame();
    EXPECT_TRUE(h.drew("Aucune photo ne correspond aux filtres."));
    EXPECT_FALSE(h.drew("Ouvrez un dossier pour commencer.")) << "a folder is open";
    EXPECT_TRUE(h.drew("0 / 0"));
    EXPECT_FALSE(h.drew("a.jpg"));
    h.click(first_chip_cross(h.app(), "= 5★"));
    h.frame();
    EXPECT_FALSE(h.drew("Aucune photo ne correspond aux filtres."));
    EXPECT_TRUE(h.drew("c.jpg"));
    EXPECT_TRUE(h.drew("1 / 1"));
}

TEST(Toolbar, SearchRefreshesOnEveryEditAndTheCrossClearsIt) {
    Harness h;
    const auto p = four_photos(h);
    ExifSummary canon;
    canon.camera = "Canon EOS R5";
    PhotoAppTestAccess::store_exif_summary(h.app(), p[3], canon);
    h.frame();
    h.click(ImVec2(LEFT + SEARCH_W / 2, MID_Y));
    h.type("C");
    EXPECT_EQ(h.app().filters.search, "C");
    EXPECT_EQ(h.app().nav().visible.size(), 2u) << "c.jpg by name, d.jpg by camera";
    h.type("an");
    EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[3]}));
    h.frame();
    EXPECT_TRUE(h.drew("✕"));
    // The clear pill follows the field.
    h.click(ImVec2(LEFT + SEARCH_W + 6 + pill_w("✕") / 2, MID_Y));
    EXPECT_EQ(h.app().filters.search, "");
    EXPECT_EQ(h.app().nav().visible.size(), 4u);
    h.frame();
    EXPECT_FALSE(h.drew("✕"));
}

TEST(Toolbar, SortMenuChangesTheOrderInTheSameFrame) {
    Harness h;
    const auto p = four_photos(h);
    // Capture times that reverse the name order; the last photo has none yet.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        ExifSummary s;
        s.capture_ms = 1'700'000'000'000 - static_cast<int64_t>(i) * 60'000;
        PhotoAppTestAccess::store_exif_summary(h.app(), p[i], s);
    }
    h.frame();
    EXPECT_TRUE(h.drew("Nom"));
    // The pill opens the menu, which offers every order; a line of it sets the order.
    const auto choose = [&](const char* line) {
        h.click(view_options(h.app()).sort);
        h.frame();
        for (const char* offered : {"Nom", "Notes ↓", "Date"}) EXPECT_TRUE(h.drew(offered)) << offered;
        // The menu's line, under the pill (the inspector may show the same word).
        const ImVec2 pill = view_options(h.app()).sort;
        const ui::TextLog& log = ui::text_log();
        const ui::TextLog::Placement* at = nullptr;
        for (size_t i = 0; i < log.texts.size(); ++i)
            if (log.texts[i] == line && log.placements[i].min.y > pill.y + 4 && std::abs(log.placements[i].min.x - pill.x) < 200)
                at = &log.placements[i];
        ASSERT_NE(at, nullptr) << line;
        h.click(ImVec2((at->min.x + at->max.x) / 2, (at->min.y + at->max.y) / 2));
    };

    choose("Notes ↓");
    EXPECT_EQ(h.app().filters.sort, SortOrder::Rating);
    ASSERT_EQ(h.app().nav().visible.size(), 4u);
    EXPECT_EQ(file_name_of(h.app().nav().visible[0]), "a.jpg");
    EXPECT_EQ(file_name_of(h.app().nav().visible[1]), "b.jpg");
    h.frame();
    EXPECT_TRUE(h.drew("Notes ↓"));
    EXPECT_FALSE(h.drew("Nom"));

    choose("Date");
    EXPECT_EQ(h.app().filters.sort, SortOrder::Date);
    std::vector<std::string> names;
    for (const auto& path : h.app().nav().visible) names.emplace_back(file_name_of(path));
    EXPECT_EQ(names, (std::vector<std::string>{"c.jpg", "b.jpg", "a.jpg", "d.jpg"})) << "oldest first, no date last";
    h.frame();
    EXPECT_TRUE(h.drew("Date"));

    choose("Nom");
    EXPECT_EQ(h.app().filters.sort, SortOrder::Name);
}

TEST(Toolbar, GroupingPillShowsOnePhotoPerBurst) {
    Harness h;
    const auto p = four_photos(h);
    ExifSummary s;
    for (size_t i = 0; i < p.size(); ++i) {
        s.capture_ms = 1'700'000'000'000 + static_cast<int64_t>(i) * 300;  // one burst of four
        PhotoAppTestAccess::store_exif_summary(h.app(), p[i], s);
    }
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.frame();
    h.click(view_options(h.app()).group);
    EXPECT_TRUE(h.app().filters.group_bursts);
    EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[0]}));
    h.click(view_options(h.app()).group);
    EXPECT_FALSE(h.app().filters.group_bursts);
    EXPECT_EQ(h.app().nav().visible.size(), 4u);
}

TEST(Toolbar, DisplayOptionsButtonShowsItsHintAndOpensTheWindow) {
    Harness h;
    four_photos(h);
    h.frame();
    const ImVec2 button = view_options(h.app()).button;
    h.move_mouse(button);
    EXPECT_TRUE(h.drew("Affichage…"));
    EXPECT_FALSE(h.app().dialogs.show_display_options);
    h.click(button);
    EXPECT_TRUE(h.app().dialogs.show_display_options);
    h.frame();
    EXPECT_TRUE(h.drew("Libellé des vignettes :"));
}
