// Tab hides the side panels, F and F11 ask for full screen, and both are kept across runs in the
// display settings file.
#include <gtest/gtest.h>

#include "app/state/display_settings.h"
#include "app/ui/layout.h"
#include "app/ui/texts.h"
#include "harness.h"
#include "testkit.h"

using namespace harness;

namespace {

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Takes the layout before, during and after hiding, so the second Tab can be checked against the
// starting width and not just against the flag.
TEST(DisplaySettings, TabHidesAndShowsTheSidePanels) {
    Harness h;
    h.set_photos({"a.jpg", "b.jpg"});
    h.frame();
    const float full_width = ImGui::GetIO().DisplaySize.x;
    const float central_with_panels = ui::panel_layout(h.app()).central.width();
    ASSERT_TRUE(h.drew(std::string(txt::SECTION_FOLDERS)));

    h.press(keys::TAB);
    EXPECT_TRUE(h.app().view.side_panels_hidden);
    const ui::PanelLayout hidden = ui::panel_layout(h.app());
    // Hidden panels give up all their space: both shrink to 0 and the central area gets the whole
    // display width.
    EXPECT_EQ(hidden.central.width(), full_width);
    EXPECT_EQ(hidden.sidebar.width(), 0.0f);
    EXPECT_EQ(hidden.inspector.width(), 0.0f);
    h.frame();
    EXPECT_FALSE(h.drew(std::string(txt::SECTION_FOLDERS)));
    EXPECT_FALSE(h.drew(std::string(txt::SECTION_HISTOGRAM)));

    h.press(keys::TAB);
    EXPECT_FALSE(h.app().view.side_panels_hidden);
    EXPECT_EQ(ui::panel_layout(h.app()).central.width(), central_with_panels);
    h.frame();
    EXPECT_TRUE(h.drew(std::string(txt::SECTION_FOLDERS)));
}

TEST(DisplaySettings, FAndF11RequestFullScreenAndBack) {
    Harness h;
    h.set_photos({"a.jpg"});
    // Each key is pressed twice, so full screen is off again before the next key is tried and both
    // start from the same state.
    for (int key : {keys::F, keys::F11}) {
        h.press(key);
        EXPECT_TRUE(h.app().view.fullscreen) << key;
        h.press(key);
        EXPECT_FALSE(h.app().view.fullscreen) << key;
    }
    // Neither changes the culling: F is not a rating or a mark.
    EXPECT_TRUE(h.app().edits().metas.empty());
}

// Two harnesses share one settings file, each in its own block: the first is gone before the
// second starts, so the second can learn the changed values only from the file.
TEST(DisplaySettings, AllAreKeptAcrossRuns) {
    testkit::TempDir tmp;
    // The test never creates the "state" folder, so the file can appear only if saving makes its
    // parent folder too.
    const auto file = tmp.path() / "state" / "display-settings";
    auto with_file = [&file](AppServices& s) { s.display_settings_file = file; };
    {
        Harness h(with_file, /*inline_jobs=*/true);
        h.frame();
        EXPECT_FALSE(h.app().view.side_panels_hidden);  // no file yet: the defaults
        h.press(keys::TAB);
        h.press(keys::F11);
        ASSERT_TRUE(std::filesystem::exists(file));
        // Comparing the whole text pins the order of the names, the 1/0 values and the last
        // newline. All four settings are written, though only two were changed.
        EXPECT_EQ(text_of(testkit::read_file(file)), "side_panels_hidden=1\nfullscreen=1\nkeep_zoom=1\nadvance_after_decision=0\n");
        // The display window's option is kept the same way.
        h.app().loupe.keep_zoom = false;
        // The option was set directly, without a key press, so a frame has to run before the
        // change reaches the file.
        h.frame();
        EXPECT_EQ(text_of(testkit::read_file(file)), "side_panels_hidden=1\nfullscreen=1\nkeep_zoom=0\nadvance_after_decision=0\n");
        // And so is the option that moves on after a decision.
        h.app().view.advance_after_decision = true;
        h.frame();
        EXPECT_EQ(text_of(testkit::read_file(file)), "side_panels_hidden=1\nfullscreen=1\nkeep_zoom=0\nadvance_after_decision=1\n");
    }
    {
        Harness h(with_file, /*inline_jobs=*/true);
        h.frame();
        EXPECT_TRUE(h.app().view.side_panels_hidden);
        EXPECT_TRUE(h.app().view.fullscreen);
        EXPECT_FALSE(h.app().loupe.keep_zoom);
        EXPECT_TRUE(h.app().view.advance_after_decision);
        // F turns off the full screen that F11 turned on in the first run: only that line goes
        // from 1 to 0.
        h.press(keys::F);
        EXPECT_EQ(text_of(testkit::read_file(file)), "side_panels_hidden=1\nfullscreen=0\nkeep_zoom=0\nadvance_after_decision=1\n");
    }
}

TEST(DisplaySettings, FileReading) {
    struct Case {
        const char* what;
        std::string text;
        DisplaySettings want;
    };
    // The wanted values are in the order side panels hidden, full screen, keep zoom, advance;
    // those left out take their defaults. In the damaged text, "fullscreen" has no value and "yes"
    // is not accepted, yet the final "fullscreen=1" counts even without a newline, giving {false,
    // true}.
    const std::vector<Case> cases = {
        {"both on", "side_panels_hidden=1\nfullscreen=1\n", {true, true}},
        {"zoom not kept", "keep_zoom=0\n", {false, false, false}},
        {"moving on after a decision", "advance_after_decision=1\n", {false, false, true, true}},
        {"written on Windows", "side_panels_hidden=1\r\nfullscreen=0\r\n", {true, false}},
        {"unknown names and damaged lines skipped", "zoom_kept=1\nfullscreen\nside_panels_hidden=yes\nfullscreen=1", {false, true}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_display_settings(c.text), c.want) << c.what;
    const DisplaySettings s{true, false};
    EXPECT_EQ(parse_display_settings(format_display_settings(s)), s);
}
