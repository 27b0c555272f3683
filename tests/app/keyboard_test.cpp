// The key map, driven through whole frames with real key codes.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/ui/layout.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

KeyPress key(int k, bool shift = false) { return KeyPress{k, shift}; }
// Adds the digit to DIGIT_0, so d must stay within 0 to 9; with shift the same key labels instead
// of rating.
KeyPress digit(int d, bool shift = false) { return KeyPress{keys::DIGIT_0 + d, shift}; }

// IMG_0.jpg, IMG_1.jpg... (snprintf: GCC 12 warns falsely on chained string concatenation).
std::vector<std::string> names(int count, const char* pattern = "IMG_%d.jpg", int first = 0) {
    std::vector<std::string> n;
    for (int i = 0; i < count; ++i) {
        char buf[32];
        // The buffer's size bounds the write: a name longer than 31 characters would be cut short,
        // not overrun the array.
        std::snprintf(buf, sizeof buf, pattern, first + i);
        n.emplace_back(buf);
    }
    return n;
}
std::vector<std::string> ten_names() { return names(10); }

// Goes from position to path to record, because edits are keyed by path. A photo without a record
// yields a shared empty one, so callers can check for default values without at() throwing; it is
// static because a reference is returned. The index itself must be in range.
const ImageMeta& meta_of(Harness& h, size_t visible_index) {
    static const ImageMeta none;
    auto it = h.app().edits().metas.find(h.app().nav().visible.at(visible_index));
    return it == h.app().edits().metas.end() ? none : it->second;
}

}  // namespace

TEST(Keyboard, ArrowsWrapAroundAtBothEnds) {
    struct Case {
        const char* what;
        size_t from;
        int key;
        size_t to;
    };
    // Steps are taken modulo the ten photos: Down from 8 gives 8 + 3 = 11, which wraps to 1, and
    // Up from 2 gives -1, which wraps to 9. The column is not kept across the wrap.
    const Case cases[] = {
        {"Right from the tenth", 9, keys::RIGHT, 0}, {"Left from the first", 0, keys::LEFT, 9},
        {"Right in the middle", 4, keys::RIGHT, 5},  {"Left in the middle", 4, keys::LEFT, 3},
        // Up and Down move by the 3 columns of the 1400-point window, wrapping too.
        {"Down near the end", 8, keys::DOWN, 1},     {"Up near the start", 2, keys::UP, 9},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps the selection of one from reaching the next.
        Harness h;
        h.set_photos(ten_names());
        h.frame();
        h.app().select(c.from);
        h.press(c.key);
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.to)) << c.what;
    }
}

TEST(Keyboard, DownAndUpMoveByTheColumnsDrawn) {
    // The central area is the window minus 580 points; the grid keeps 8 points on each side and
    // a 12-point scrollbar, and a column takes 208 at least (the cards then grow to fill the
    // width): 1400 points show 3 columns, 1700 show 5, 2300 show 8.
    struct Case {
        float width;
        size_t columns;
    };
    // Worked through: 1400 - 580 - 16 - 12 = 792, and 792 / 208 gives 3 whole columns; 1700 leaves
    // 1092, which gives 5; 2300 leaves 1692, which gives 8.
    for (const Case c : {Case{1400, 3}, Case{1700, 5}, Case{2300, 8}}) {
        Harness h;
        // Must come before the frame, as ImGui takes the display size when a frame begins and the
        // columns follow from it.
        ImGui::GetIO().DisplaySize = ImVec2(c.width, 900);
        h.set_photos(names(40, "P%d.jpg", 100));
        h.frame();
        // Index 2 is in the first row at all three widths, so Down lands exactly one row below it.
        h.app().select(2);
        h.press(keys::DOWN);
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(2 + c.columns)) << c.width;
        // The card drawn right under the third one is the one Down went to.
        h.app().select(0);
        // The selection was just put back to the first photo, so a click that misses the card
        // leaves 0 and fails the check instead of passing on what Down had selected.
        h.frame();
        const ui::GridGeometry g = ui::grid_geometry(ui::panel_layout(h.app()).central, 200);
        // Aims inside the card at column three, row two: 260 and 84 are the left and top of the
        // central area, 8 its padding, two cell steps and one row height reach the card's corner,
        // and 100 goes well inside it.
        h.click(ImVec2(260 + 8 + 2 * (g.cell + ui::CELL_GAP) + 100, 84 + 8 + g.row_height + 100));
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(2 + c.columns)) << c.width;
        h.press(keys::UP);
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(2)) << c.width;
    }
}

TEST(Keyboard, PageKeysMoveAScreenfulAndHomeEndGoToTheEnds) {
    // 300 photos in 3 columns; 664 points of height hold 2 whole rows: a page is 6 photos.
    struct Case {
        const char* what;
        size_t from;
        int key;
        size_t to;
    };
    // Unlike the arrows, the page keys clamp: 297 + 6 = 303 stops at 299, and 3 - 6 = -3 stops at
    // 0. Away from the ends they move by the full six, 4 to 10 and back.
    const Case cases[] = {
        {"PageDown", 4, keys::PAGE_DOWN, 10},   {"PageUp", 10, keys::PAGE_UP, 4},
        {"PageDown stops at the last", 297, keys::PAGE_DOWN, 299},
        {"PageUp stops at the first", 3, keys::PAGE_UP, 0},
        {"Home", 150, keys::HOME, 0},           {"End", 150, keys::END, 299},
    };
    for (const Case& c : cases) {
        Harness h;
        h.set_photos(names(300));
        h.frame();
        h.app().select(c.from);
        h.press(c.key);
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.to)) << c.what;
    }
    // In the loupe, Home and End still go to the ends; the page keys have no screenful to move by.
    Harness h;
    h.set_photos(names(30));
    h.frame();
    h.app().select(12);
    h.press(keys::ENTER);
    // Photo 12 has more than a page of photos on either side, so a page key that still worked here
    // would visibly move the selection.
    h.press(keys::PAGE_DOWN);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(12));
    h.press(keys::END);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(29));
    h.press(keys::HOME);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0));
}

TEST(Keyboard, UpAndDownOnlyNavigateInTheGrid) {
    Harness h;
    h.set_photos(ten_names());
    h.frame();
    // Nothing was selected by hand: the first photo is already selected after the first frame, and
    // Enter opens it.
    h.press(keys::ENTER);
    ASSERT_EQ(h.app().nav().mode, ViewMode::Loupe);
    h.press(keys::DOWN);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0));
    // Right still moves by one, which shows that the loupe receives keys and that Down was ignored
    // on purpose.
    h.press(keys::RIGHT);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(1));
}

TEST(Keyboard, EveryPressActsInTheOrderTyped) {
    struct Case {
        const char* what;
        std::vector<KeyPress> keys;
        uint8_t stars;
        std::optional<ColorLabel> label;
        bool reject;
        bool tagged;
    };
    // Digits set a rating, so repeating one changes nothing, while X, T and Shift+digit toggle: an
    // odd number of presses leaves the mark on, an even number takes it off.
    const Case cases[] = {
        {"3 then 5 gives 5", {digit(3), digit(5)}, 5, std::nullopt, false, false},
        {"5 then 3 gives 3", {digit(5), digit(3)}, 3, std::nullopt, false, false},
        {"3 twice gives 3", {digit(3), digit(3)}, 3, std::nullopt, false, false},
        {"X twice rejects and takes it back", {key(keys::X), key(keys::X)}, 0, std::nullopt, false, false},
        {"X three times rejects", {key(keys::X), key(keys::X), key(keys::X)}, 0, std::nullopt, true, false},
        {"T twice tags and takes it back", {key(keys::T), key(keys::T)}, 0, std::nullopt, false, false},
        {"Shift+2 twice labels and takes it back", {digit(2, true), digit(2, true)}, 0, std::nullopt, false, false},
        {"rate, label, reject and tag", {key(keys::T), digit(4), key(keys::X), digit(1, true)}, 4, ColorLabel::Red, true, true},
        {"the keypad's digits rate and label", {key(keys::KEYPAD_0 + 4), key(keys::KEYPAD_0 + 3, true)}, 4, ColorLabel::Green,
         false, false},
        {"keypad 9 is not a rating", {key(keys::KEYPAD_0 + 2), key(keys::KEYPAD_9)}, 2, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        Harness h;
        h.set_photos({"a.jpg", "b.jpg"});
        h.frame();
        // The whole list goes into a single frame, so each press has to see the result of the one
        // before it; handling only one press per frame, or reading the old state for each, would
        // fail these cases.
        h.frame(c.keys);
        // Read through meta_of because marks taken back may leave the photo with no record at all.
        const ImageMeta& m = meta_of(h, 0);
        EXPECT_EQ(m.stars, c.stars) << c.what;
        EXPECT_EQ(m.color, c.label) << c.what;
        EXPECT_EQ(m.reject, c.reject) << c.what;
        EXPECT_EQ(m.tagged, c.tagged) << c.what;
        // Rating or marking does not advance to the next photo; the second photo is there so that
        // an advance would show.
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0)) << c.what;
    }
}

TEST(Keyboard, ShiftDigitTogglesTheLabel) {
    struct Case {
        std::optional<ColorLabel> before;
        int digit;
        std::optional<ColorLabel> after;
    };
    const Case cases[] = {
        {ColorLabel::Yellow, 2, std::nullopt},  // Shift+2 on Yellow: removed
        {ColorLabel::Red, 2, ColorLabel::Yellow},
        {std::nullopt, 5, ColorLabel::Purple}
    };
    for (const Case& c : cases) {
        Harness h;
        const auto paths = h.set_photos({"a.jpg"});
        h.edit_record(paths[0], [&](ImageMeta& r) { r.color = c.before; });
        // The stars give a wrong rating something to overwrite: in the Shift+5 case, a digit that
        // rated would turn 2 into 5.
        h.edit_record(paths[0], [&](ImageMeta& r) { r.stars = 2; });
        h.frame();
        h.press(keys::DIGIT_0 + c.digit, /*shift=*/true);
        EXPECT_EQ(h.app().edits().metas.at(paths[0]).color, c.after);
        EXPECT_EQ(h.app().edits().metas.at(paths[0]).stars, 2) << "Shift+digit labels, it does not rate";
    }
}

TEST(Keyboard, EscapeAndRDoNothingInTheGrid) {
    Harness h;
    const auto paths = h.set_photos(ten_names());
    h.frame();
    h.app().select(3);
    // Both keys run on the same harness, and the state is checked after each, so R is also tried
    // after an Escape that had nothing to leave.
    for (int k : {keys::ESCAPE, keys::R}) {
        h.press(k);
        EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
        EXPECT_FALSE(h.app().loupe.crop.open);
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(3));
        EXPECT_TRUE(h.app().edits().metas.empty());
    }
}

TEST(Keyboard, EnterAndEscapeMoveBetweenGridAndLoupe) {
    Harness h;
    h.set_photos(ten_names());
    h.frame();
    h.press(keys::SPACE);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe);
    h.press(keys::ESCAPE);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
    // Enter works both ways: the first press opens the loupe and the second returns to the grid.
    h.press(keys::ENTER);
    h.press(keys::ENTER);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
}

TEST(Keyboard, NavigationInsideAnOpenBurstWrapsAndFollowsInTheGrid) {
    Harness h;
    const auto paths = h.set_photos(ten_names());
    h.frame();
    // Photos 4 to 6 are one burst; the loupe opens on its last photo.
    ExifSummary s;
    // The capture times come out at 1,001,200, 1,001,500 and 1,001,800 ms, 300 ms apart. The other
    // seven photos get no summary here, so they stay outside the group.
    for (size_t i : {4, 5, 6}) {
        s.capture_ms = 1'000'000 + static_cast<int64_t>(i) * 300;
        PhotoAppTestAccess::store_exif_summary(h.app(), paths[i], s);
    }
    // Has to follow the stored summaries and precede open_burst, which takes its members from the
    // groups computed here.
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.app().open_burst(6);
    ASSERT_EQ(h.app().nav().open_burst, (std::vector<std::string>{paths[4], paths[5], paths[6]}));
    ASSERT_EQ(h.app().nav().burst_pos, 2u);
    // From the last position, 2, Right wraps to 0 within the burst, and the grid selection follows
    // to photo 4 instead of going on to photo 7.
    h.press(keys::RIGHT);
    EXPECT_EQ(h.app().nav().burst_pos, 0u);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(4));
    h.press(keys::LEFT);
    EXPECT_EQ(h.app().nav().burst_pos, 2u);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(6));
    // Rating acts on the photo at the burst position.
    h.press(keys::DIGIT_0 + 4);
    EXPECT_EQ(h.app().edits().metas.at(paths[6]).stars, 4);
}

TEST(Keyboard, KeysWhoseWindowsComeLaterLeaveTheStateWhole) {
    Harness h;
    const auto paths = h.set_photos(ten_names());
    h.frame();
    h.app().select(5);
    h.press(keys::F2);
    EXPECT_TRUE(h.app().transfers().settings().show_rename);
    h.press(keys::C);  // compare: nothing to compare yet
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(5));
    h.press(keys::ENTER);
    h.press(keys::R);  // crop in the loupe
    h.press(keys::R);
    // The second R has closed the crop tool, so this Escape leaves the loupe. With the tool still
    // open it would only close the tool, and the mode check below would fail.
    h.press(keys::ESCAPE);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
    EXPECT_EQ(h.app().nav().visible, paths);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(5));
    EXPECT_TRUE(h.app().edits().metas.empty());
}

TEST(Keyboard, NoFolderMeansNoAction) {
    Harness h;
    // With no photos there is nothing to select, so navigation, rating, marking and opening must
    // all cope with an empty selection.
    h.frame({key(keys::RIGHT), key(keys::DOWN), digit(3), digit(2, true), key(keys::X), key(keys::T), key(keys::ENTER)});
    EXPECT_FALSE(h.app().nav().selection);
    EXPECT_TRUE(h.app().edits().metas.empty());
}

TEST(Keyboard, NoKeyCullsWhileTheSearchFieldHasFocus) {
    Harness h;
    const auto paths = h.set_photos(ten_names());
    h.frame();
    // The search field: the toolbar starts after the 260-point sidebar, 14 points of margin;
    // the field is 150 wide, on the toolbar's middle line (44 + 20).
    h.click(ImVec2(260 + 14 + 75, 64));
    // An assertion that stops the test: without focus the keys below would go to the grid, and the
    // later failures would say nothing about the search field.
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the click should focus the search field";
    // The first photo is selected, so these keys do have a target: if they got through, it would
    // be rated, labelled, rejected and tagged, the selection would move, and the rename window
    // would open.
    h.frame({digit(3), digit(2, true), key(keys::X), key(keys::T), key(keys::RIGHT), key(keys::DOWN), key(keys::F2)});
    h.frame({key(keys::ENTER)});  // Enter leaves the field; it does not open the loupe
    EXPECT_TRUE(h.app().edits().metas.empty());
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0));
    EXPECT_FALSE(h.app().transfers().settings().show_rename);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
}
