// The sidebar: folder row, filter controls, collapsible sections and quick-collection counters,
// driven through real clicks in the headless toolkit context.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/draw.h"
#include "app/ui/fonts.h"
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/ui/texts.h"
#include "harness.h"
#include "testkit.h"
#include "photo_app_test_access.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;
namespace color = tessaron::ui::color;

namespace {

using Placement = tessaron::ui::TextLog::Placement;

// The first text `text` drawn inside the sidebar (the header's breadcrumb and the toolbar's chips
// can show the same words).
const Placement* placed(std::string_view text) {
    // The sidebar's rectangle is computed for a window of 1400 by 900, so the lookup holds only
    // while the harness draws at that size.
    const tessaron::ui::Rect r = tessaron::ui::compute_layout(ImVec2(1400, 900)).sidebar;
    const auto& log = tessaron::ui::text_log();
    // Texts and placements are parallel lists: entry i of one belongs to entry i of the other,
    // hence the bound on both.
    for (size_t i = 0; i < log.texts.size() && i < log.placements.size(); ++i) {
        const Placement& p = log.placements[i];
        // The text must match whole and its box lie entirely inside the panel; a text that sticks
        // out on one side is not found.
        if (log.texts[i] == text && p.min.x >= r.min.x && p.max.x <= r.max.x && p.min.y >= r.min.y && p.max.y <= r.max.y)
            return &p;
    }
    // Null means "not drawn in the sidebar", which the tests also use to check that something is
    // hidden. A non-null result points into the text log, so read it before drawing another frame.
    return nullptr;
}

ImVec2 centre(const Placement& p) { return ImVec2((p.min.x + p.max.x) / 2, (p.min.y + p.max.y) / 2); }

// The number drawn at the right end of the row whose label is `label`, if any.
std::optional<std::string> count_on_row(std::string_view label) {
    // A label that is not drawn and a row without a number both give nullopt, so a test that
    // expects no count has to check first that the label is there.
    const Placement* l = placed(label);
    if (!l) return std::nullopt;
    const auto& log = tessaron::ui::text_log();
    for (size_t i = 0; i < log.texts.size() && i < log.placements.size(); ++i) {
        const std::string& t = log.texts[i];
        const Placement& p = log.placements[i];
        // The log holds UTF-8 text such as "ÉTIQUETTE", whose bytes can be negative as plain char;
        // isdigit is only defined for unsigned char values, hence the parameter type.
        const bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
        // The number must start right of the label, end at x 260 at the latest, and have its
        // centre less than 2 points above or below the label's. That keeps out the counts of
        // neighbouring rows and numbers drawn further right in the window.
        if (digits && p.min.x > l->max.x && p.max.x <= 260 && std::fabs(centre(p).y - centre(*l).y) < 2.0f) return t;
    }
    return std::nullopt;
}

// The star filter's button n (1 to 5) and the label filter's box n (1 to 6): the rows start 14
// points in from the panel's edge, 2 points under their sub-heading.
ImVec2 star_button(int n) {
    const Placement* h = placed("NOTE");
    EXPECT_TRUE(h);
    // The stars are shapes and leave nothing in the text log, so their place is derived from the
    // heading: 20 points per star, plus 10 to reach the middle. With the heading at x 14, star 3
    // is clicked at 14 + 40 + 10 = 64. Without a heading the expectation above fails and the point
    // is (0, 0).
    return h ? ImVec2(h->min.x + 20.0f * static_cast<float>(n - 1) + 10, h->max.y + 2 + 10) : ImVec2();
}
ImVec2 label_box(int n) {
    const Placement* h = placed("ÉTIQUETTE");
    EXPECT_TRUE(h);
    // Same reckoning with a step of 24 points and a half-width of 11: with the heading at x 14,
    // box 6, the off control, is clicked at 14 + 120 + 11 = 145.
    return h ? ImVec2(h->min.x + 24.0f * static_cast<float>(n - 1) + 11, h->max.y + 2 + 11) : ImVec2();
}

// A missing text fails the assertion and returns from this helper only: the calling test goes on
// without the click, so its later checks may fail too.
void click_text(Harness& h, std::string_view text) {
    const Placement* p = placed(text);
    ASSERT_TRUE(p) << text;
    h.click(centre(*p));
}

// Vertex counts of one colour in the sidebar: the stars and the active label's outline are
// shapes, not texts.
size_t sidebar_vertices(Harness& h, ImU32 colour) { return h.vertices_of_colour("##sidebar", colour); }
constexpr ImU32 WHITE = IM_COL32(255, 255, 255, 255);

// A folder that exists only in the state: photos with chosen records, no files behind them.
std::vector<std::string> fake_folder(PhotoApp& app, size_t n, MetaMap records = {}) {
    // Returns the paths in index order, so that a test can name a photo by its index when it edits
    // records or compares the visible list.
    std::vector<std::string> photos;
    for (size_t i = 0; i < n; ++i) {
        const std::string number = std::to_string(1000 + i);  // fixed width keeps name order = index order
        photos.push_back("/nowhere/Séance/IMG_" + number + ".JPG");
    }
    PhotoAppTestAccess::show_photos(app, photos, std::move(records), "/nowhere/Séance");
    return photos;
}

// The labels exactly as drawn, star and accents included, since placed() compares whole strings.
const char* COLLECTIONS[] = {"Retenues (★≥4)", "Taguées", "Rejets", "Rafales", "Sans notation"};

}  // namespace

// The prompt text stands in both for "no folder" and for a folder whose name cannot be shown; the
// colour tells them apart, secondary for the first and primary as soon as a folder is set.
TEST(Sidebar, FolderRowNameColourAndCount) {
    struct Case {
        const char* what;
        std::optional<std::string> folder;
        size_t photos;
        std::string text;
        ImU32 colour;
        std::optional<std::string> count;
    };
    const Case cases[] = {
        {"no folder", std::nullopt, 0, "Ouvrir un dossier…", color::SECONDARY, std::nullopt},
        {"folder with photos", "/home/me/Séance 12", 3, "Séance 12", color::PRIMARY, "3"},
        {"trailing separator", "/home/me/Séance/", 1, "Séance", color::PRIMARY, "1"},
        // A folder whose listing failed still shows its name, without a count.
        {"folder without photos", "/home/me/vide", 0, "vide", color::PRIMARY, std::nullopt},
        {"root has no name", "/", 2, "Ouvrir un dossier…", color::PRIMARY, "2"},
        {"name not valid text", "/home/me/\xff\xfe", 1, "Ouvrir un dossier…", color::PRIMARY, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        std::vector<std::string> photos;
        // The photos lie under /x/, away from the folder of the case, so the name on the row can
        // only come from the folder's path.
        for (size_t i = 0; i < c.photos; ++i) photos.push_back("/x/" + std::to_string(i) + ".jpg");
        PhotoAppTestAccess::show_photos(h.app(), photos, {}, c.folder);
        h.frame();
        const Placement* p = placed(c.text);
        // Checked before the count, because count_on_row would also give nullopt for a label that
        // is missing.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->color, c.colour);
        EXPECT_EQ(count_on_row(c.text), c.count);
    }
}

TEST(Sidebar, NoFolderCountsNothing) {
    Harness h;
    h.frame();
    for (auto title : {"DOSSIERS", "FILTRES", "COLLECTIONS RAPIDES"}) EXPECT_TRUE(placed(title)) << title;
    // The collections show a 0 here, unlike the folder row, which shows no number at all without
    // photos.
    for (const char* row : COLLECTIONS) EXPECT_EQ(count_on_row(row), std::optional<std::string>("0")) << row;
}

TEST(Sidebar, FolderRowCountsAllPhotosNotTheVisibleOnes) {
    Harness h;
    const auto photos = fake_folder(h.app(), 120);
    // Every fourth photo, indices 0 to 116, gets five stars: 30 of the 120 pass the filter set
    // below.
    for (size_t i = 0; i < 30; ++i) h.edit_record(photos[i * 4], [&](ImageMeta& r) { r.stars = 5; });
    h.app().filters.min_rating_on = true;
    h.app().filters.min_rating = 5;
    // The filters were written straight into the state, not clicked, so the visible list has to be
    // rebuilt by hand before the frame.
    PhotoAppTestAccess::refresh_visible(h.app());
    h.frame();
    ASSERT_EQ(h.app().nav().visible.size(), 30u);
    EXPECT_TRUE(h.drew("1 / 30"));
    EXPECT_EQ(count_on_row("Séance"), std::optional<std::string>("120"));
}

TEST(Sidebar, FolderRowOpensThePickedFolder) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    const fs::path folder = dir / "Mariage";
    testkit::copy_folder_files(testkit::samples_dir() / "orientation", folder);
    // Counted from the copied folder, so the expected number follows the sample set; this relies
    // on each entry in it being listed as a photo.
    const size_t files = static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    int picks = 0;
    Harness h([&](AppServices& s) {
        s.start_folder_picker = picker_answering([&picks, folder] {
            ++picks;
            return std::optional<std::string>(folder.string());
        });
    });
    h.frame();
    click_text(h, "Ouvrir un dossier…");
    // The folder is not necessarily open when the click returns, so frames are run until its path
    // is set, for 5 seconds at most; the next frame then draws the row with it.
    ASSERT_TRUE(h.run_until([&] { return h.app().folder().path.has_value(); }, std::chrono::seconds(5)));
    h.frame();
    // One click must ask the picker exactly once.
    EXPECT_EQ(picks, 1);
    const Placement* p = placed("Mariage");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->color, color::PRIMARY);
    EXPECT_EQ(count_on_row("Mariage"), std::optional<std::string>(std::to_string(files)));
    EXPECT_FALSE(placed("Ouvrir un dossier…"));
}

TEST(Sidebar, StarFilterTogglesAndDrawsGoldStars) {
    Harness h;
    h.frame();
    EXPECT_EQ(sidebar_vertices(h, color::STAR_GOLD), 0u);
    // One gold star's vertices, to count the others by.
    h.click(star_button(1));
    ASSERT_TRUE(h.app().filters.min_rating_on);
    ASSERT_EQ(h.app().filters.min_rating, 1);
    h.frame();
    // The count of a single star is measured rather than written down, so the test does not depend
    // on how many vertices the star shape takes.
    const size_t one = sidebar_vertices(h, color::STAR_GOLD);
    ASSERT_GT(one, 0u);

    struct Step {
        int click;
        bool on;
        int value;  // when on
    };
    // The steps share one harness and build on each other, starting from the minimum of 1 set
    // above; their order matters.
    const Step steps[] = {
        {1, false, 0},  // the star of the current minimum turns the filter off
        {3, true, 3},   // off: the third star turns it on at 3
        {3, false, 0},  // and again turns it off
        {2, true, 2},
        {5, true, 5},   // another star moves the minimum
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "click star " << s.click);
        h.click(star_button(s.click));
        EXPECT_EQ(h.app().filters.min_rating_on, s.on);
        // While the filter is off, the 0 in the table is only a filler and the stored minimum is
        // not compared.
        if (s.on) {
            EXPECT_EQ(h.app().filters.min_rating, s.value);
        }
        h.frame();
        // All stars up to the minimum are gold: a minimum of 3 gives three times the vertices of
        // one star, and a filter that is off gives none.
        EXPECT_EQ(sidebar_vertices(h, color::STAR_GOLD), one * static_cast<size_t>(s.on ? s.value : 0));
    }
}

TEST(Sidebar, LabelBoxesSwitchAndTurnOff) {
    struct Case {
        const char* what;
        bool on;
        uint8_t value;
        int click;  // 6 is the off control
        bool expect_on;
        uint8_t expect_value;
    };
    // Box n stands for label value n: Red 1, Yellow 2, Green 3, Blue 4, Purple 5. Each case gets
    // its own harness, so no filter carries over from the case before.
    const Case cases[] = {
        {"Green active, click Green", true, 3, 3, false, 3},
        {"Green active, click Blue", true, 3, 4, true, 4},
        {"off, click Red", false, 1, 1, true, 1},
        {"off, click Purple", false, 1, 5, true, 5},
        {"Yellow active, off control", true, 2, 6, false, 2},
        {"off, off control", false, 4, 6, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.app().filters.label_filter_on = c.on;
        h.app().filters.label_filter = c.value;
        h.frame();
        // The active box, and only it, has the white outline.
        EXPECT_EQ(sidebar_vertices(h, WHITE) > 0, c.on);
        h.click(label_box(c.click));
        EXPECT_EQ(h.app().filters.label_filter_on, c.expect_on);
        // The label value is compared only when the filter should be on; in the cases that end
        // switched off, the table's value is not checked.
        if (c.expect_on) {
            EXPECT_EQ(h.app().filters.label_filter, c.expect_value);
        }
        h.frame();
        EXPECT_EQ(sidebar_vertices(h, WHITE) > 0, c.expect_on);
    }
}

TEST(Sidebar, RejectAndTagRowsRefreshTheGridInTheSameFrame) {
    Harness h;
    const auto photos = fake_folder(h.app(), 6);
    // Photos 1 and 4 are rejected, 4 and 5 tagged. With photo 4 in both groups, each combination
    // of the two filters used below gives a different list.
    h.edit_record(photos[1], [&](ImageMeta& r) { r.reject = true; });
    h.edit_record(photos[4], [&](ImageMeta& r) { r.reject = true; });
    h.edit_record(photos[4], [&](ImageMeta& r) { r.tagged = true; });
    h.edit_record(photos[5], [&](ImageMeta& r) { r.tagged = true; });
    PhotoAppTestAccess::refresh_visible(h.app());
    h.frame();

    struct Step {
        const char* row;
        RejectMode mode;
        bool tagged_only;
        std::vector<size_t> visible;  // indices into `photos`
    };
    // The steps add up: the reject mode and the tag filter are independent, so the tag filter
    // switched on in the third step still applies when the fourth shows all again, leaving photos
    // 4 and 5.
    const Step steps[] = {
        {"Masquer les rejets", RejectMode::HideRejected, false, {0, 2, 3, 5}},
        {"Rejets seulement", RejectMode::OnlyRejected, false, {1, 4}},
        {"Taguées seulement", RejectMode::OnlyRejected, true, {4}},
        {"Afficher tous", RejectMode::All, true, {4, 5}},
        {"Taguées seulement", RejectMode::All, false, {0, 1, 2, 3, 4, 5}},
    };
    ImGuiIO& io = ImGui::GetIO();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        const Placement* p = placed(s.row);
        ASSERT_TRUE(p);
        // The mouse is driven by hand, one frame each for hover, press and release, so that the
        // test can look at the state right after the release frame.
        io.MousePos = centre(*p);
        h.frame();
        io.MouseDown[0] = true;
        h.frame();
        // Taken after the press and before the release: the list has to differ from this one
        // below, which shows that the release frame made the change.
        const auto before = h.app().nav().visible;
        io.MouseDown[0] = false;
        h.frame();  // the click's frame: the setting and the visible list change together
        EXPECT_EQ(h.app().filters.reject_mode, s.mode);
        EXPECT_EQ(h.app().filters.tagged_only, s.tagged_only);
        std::vector<std::string> expected;
        for (size_t i : s.visible) expected.push_back(photos[i]);
        EXPECT_EQ(h.app().nav().visible, expected);
        EXPECT_NE(h.app().nav().visible, before);
        // One more frame, so that the row colours read below were drawn entirely with the new
        // settings.
        h.frame();
        // The chosen row is drawn selected, the other reject rows not.
        for (auto row : {"Afficher tous", "Masquer les rejets", "Rejets seulement"}) {
            const Placement* r = placed(row);
            ASSERT_TRUE(r);
            const bool selected = std::string_view(row) == (s.mode == RejectMode::All   ? "Afficher tous"
                                                           : s.mode == RejectMode::HideRejected ? "Masquer les rejets"
                                                                         : "Rejets seulement");
            EXPECT_EQ(r->color, selected ? color::PRIMARY : color::SECONDARY) << row;
        }
        EXPECT_EQ(placed("Taguées seulement")->color, s.tagged_only ? color::PRIMARY : color::SECONDARY);
    }
}

TEST(Sidebar, CollapsedFiltersStayInForce) {
    Harness h;
    const auto photos = fake_folder(h.app(), 4);
    // Photos 0 and 1 reach the minimum of 3 stars clicked below, but photo 1 is rejected; photo 2
    // has too few stars and photo 3 none. Only photo 0 passes both filters.
    h.edit_record(photos[0], [&](ImageMeta& r) { r.stars = 4; });
    h.edit_record(photos[1], [&](ImageMeta& r) { r.stars = 4; });
    h.edit_record(photos[1], [&](ImageMeta& r) { r.reject = true; });
    h.edit_record(photos[2], [&](ImageMeta& r) { r.stars = 1; });
    PhotoAppTestAccess::refresh_visible(h.app());
    h.frame();
    h.click(star_button(3));
    click_text(h, "Masquer les rejets");
    ASSERT_EQ(h.app().nav().visible, std::vector<std::string>{photos[0]});
    h.frame();
    const size_t gold = sidebar_vertices(h, color::STAR_GOLD);
    ASSERT_GT(gold, 0u);
    // The height with everything open: the heading must sit above it while the filters are folded
    // and return to exactly this value afterwards.
    const float collections_open_y = placed("COLLECTIONS RAPIDES")->min.y;

    click_text(h, "FILTRES");
    h.frame();
    EXPECT_TRUE(h.app().view.collapsed_sections.at("filtres"));
    for (auto hidden : {"NOTE", "ÉTIQUETTE", "REJETS", "TAG", "Afficher tous", "Masquer les rejets", "Taguées seulement"})
        EXPECT_FALSE(placed(hidden)) << hidden;
    EXPECT_EQ(sidebar_vertices(h, color::STAR_GOLD), 0u);
    EXPECT_TRUE(placed("FILTRES"));
    // The collections move up into the freed space.
    ASSERT_TRUE(placed("COLLECTIONS RAPIDES"));
    EXPECT_LT(placed("COLLECTIONS RAPIDES")->min.y, collections_open_y);
    // Still filtering, also after the next metadata change.
    EXPECT_EQ(h.app().nav().visible, std::vector<std::string>{photos[0]});
    // Five stars and no reject make photo 3 pass both filters. If folding had dropped them, this
    // refresh would bring back photos 1 and 2 as well.
    h.edit_record(photos[3], [&](ImageMeta& r) { r.stars = 5; });
    PhotoAppTestAccess::refresh_visible(h.app());
    EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{photos[0], photos[3]}));

    click_text(h, "FILTRES");
    h.frame();
    // Opening the section again leaves its entry in the map, set to false; at() would throw if it
    // had been erased.
    EXPECT_FALSE(h.app().view.collapsed_sections.at("filtres"));
    EXPECT_EQ(sidebar_vertices(h, color::STAR_GOLD), gold);  // three gold stars again
    ASSERT_TRUE(placed("Masquer les rejets"));
    EXPECT_EQ(placed("Masquer les rejets")->color, color::PRIMARY);
    EXPECT_EQ(placed("COLLECTIONS RAPIDES")->min.y, collections_open_y);
}

TEST(Sidebar, EachSectionCollapsesOnItsOwn) {
    Harness h;
    h.frame();
    // A section without an entry counts as open.
    EXPECT_TRUE(h.app().view.collapsed_sections.empty());  // all open, nothing recorded yet
    click_text(h, "DOSSIERS");
    h.frame();
    EXPECT_FALSE(placed("Ouvrir un dossier…"));
    EXPECT_TRUE(placed("NOTE"));
    click_text(h, "COLLECTIONS RAPIDES");
    h.frame();
    for (const char* row : COLLECTIONS) EXPECT_FALSE(placed(row)) << row;
    EXPECT_TRUE(placed("NOTE"));
    // The filters' heading was never clicked, so folding its two neighbours must not have recorded
    // anything for it.
    EXPECT_EQ(h.app().view.collapsed_sections.count("filtres"), 0u);
    // A folder change keeps the map.
    fake_folder(h.app(), 2);
    h.frame();
    // The new folder's row would read "Séance", but its section is still folded from before the
    // folder change.
    EXPECT_FALSE(placed("Séance"));
}

TEST(Sidebar, CollectionCountsCoverAllPhotos) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> bursts;  // indices into the photos
        std::string bursts_count;
    };
    const Case cases[] = {
        {"two bursts and a single", {{0, 1, 2}, {3}, {4, 5}}, "2"},
        {"a burst of one photo is not a burst", {{0}}, "0"},
        {"no capture times yet", {}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        const auto p = fake_folder(h.app(), 7);
        // The expected counts: four stars or more on 0 and 1, the reject of 1 notwithstanding;
        // tagged 0 and 6; rejected 1 and 5; without stars 3, 4 and 5, whether they have a record
        // or not.
        MetaMap m;
        m[p[0]].stars = 5;
        m[p[0]].tagged = true;
        m[p[1]].stars = 4;
        m[p[1]].reject = true;
        m[p[2]].stars = 3;
        m[p[4]].color = ColorLabel::Yellow;  // a record without stars
        m[p[5]].reject = true;
        m[p[6]].stars = 2;
        m[p[6]].tagged = true;
        // p[3] has no record at all.
        PhotoAppTestAccess::show_photos(h.app(), p, m, "/nowhere/Séance");
        // Each group a minute after the previous one, its photos 300 ms apart.
        for (size_t g = 0; g < c.bursts.size(); ++g)
            for (size_t k = 0; k < c.bursts[g].size(); ++k) {
                ExifSummary s;
                // For example photo 5 in the first case is the second of the third group:
                // 1,000,000 + 2 × 60,000 + 300 = 1,120,300 ms.
                s.capture_ms = 1'000'000 + static_cast<int64_t>(g) * 60'000 + static_cast<int64_t>(k) * 300;
                PhotoAppTestAccess::store_exif_summary(h.app(), p[static_cast<size_t>(c.bursts[g][k])], s);
            }
        // The bursts are derived from the capture times, so this has to come after all of them are
        // stored.
        PhotoAppTestAccess::recompute_bursts(h.app());
        // Filters that show a single photo change none of the counts.
        h.app().filters.tagged_only = true;
        h.app().filters.min_rating_on = true;
        h.app().filters.min_rating = 5;
        PhotoAppTestAccess::refresh_visible(h.app());
        h.frame();
        // Only photo 0 is both tagged and rated five, so a count taken from the visible list could
        // not reach 2 or 3.
        ASSERT_EQ(h.app().nav().visible.size(), 1u);
        EXPECT_EQ(count_on_row("Retenues (★≥4)"), std::optional<std::string>("2"));
        EXPECT_EQ(count_on_row("Taguées"), std::optional<std::string>("2"));
        EXPECT_EQ(count_on_row("Rejets"), std::optional<std::string>("2"));
        EXPECT_EQ(count_on_row("Rafales"), std::optional<std::string>(c.bursts_count));
        EXPECT_EQ(count_on_row("Sans notation"), std::optional<std::string>("3"));
    }
}

TEST(Sidebar, CollectionRowsAreNeverSelectedAndClicksChangeNothing) {
    Harness h;
    const auto p = fake_folder(h.app(), 3);
    // One reject and one tagged photo, so that a click on "Rejets" or "Taguées" that filtered
    // would shorten the visible list.
    h.edit_record(p[0], [&](ImageMeta& r) { r.reject = true; });
    h.edit_record(p[1], [&](ImageMeta& r) { r.tagged = true; });
    PhotoAppTestAccess::refresh_visible(h.app());
    h.frame();
    const auto visible = h.app().nav().visible;
    // All rows are clicked in the same harness, so a filter switched on by one of them would also
    // show up in the checks of the next.
    for (const char* row : COLLECTIONS) {
        SCOPED_TRACE(row);
        click_text(h, row);
        h.frame();
        EXPECT_EQ(placed(row)->color, color::SECONDARY);
        EXPECT_EQ(h.app().filters.reject_mode, RejectMode::All);
        EXPECT_FALSE(h.app().filters.tagged_only);
        EXPECT_FALSE(h.app().filters.min_rating_on);
        EXPECT_FALSE(h.app().filters.label_filter_on);
        EXPECT_EQ(h.app().nav().visible, visible);
    }
}

TEST(Sidebar, SubHeadingsAreLetterSpaced) {
    Harness h;
    h.frame();
    for (auto word : {"NOTE", "ÉTIQUETTE", "REJETS", "TAG"}) {
        const Placement* p = placed(word);
        ASSERT_TRUE(p) << word;
        EXPECT_EQ(p->color, color::HINT);
        const float natural = tessaron::ui::measure_text(10.5f, word).x;
        // size() counts bytes, and the É takes two in UTF-8: it would give 10 for a word of 9
        // letters. The other headings are plain ASCII, where bytes and letters agree.
        const size_t letters = std::string_view(word) == "ÉTIQUETTE" ? 9 : std::string_view(word).size();
        // The extra 0.7 points go between letters, not after the last one: "TAG" is wider by 2 ×
        // 0.7 = 1.4, "ÉTIQUETTE" by 8 × 0.7 = 5.6.
        EXPECT_NEAR(p->max.x - p->min.x, natural + 0.7f * static_cast<float>(letters - 1), 0.01f) << word;
        EXPECT_EQ(p->min.x, 14.0f) << word;
    }
}
