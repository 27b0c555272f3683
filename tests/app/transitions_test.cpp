// The named transitions, each driven once by real keys or clicks: however the user gets there,
// the state is the same.
#include <gtest/gtest.h>

#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

// The header's view switch: 183.5 points wide, its two segments centred on the header's middle
// line, ending 12 + 4 x 28 + 3 x item spacing + 4 + 1 + 4 points before the window's right edge.
ImVec2 view_switch_segment(int i) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = 1400 - 12 - 4 * 28 - 3 * spacing - 4 - 1 - 4;
    const float left = right - 183.5f;
    return ImVec2(left + 183.5f / 4 + static_cast<float>(i) * 183.5f / 2, 22);
}

// Ten photos; photos 3 to 5 are one burst.
std::vector<std::string> burst_folder(Harness& h) {
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg", "i.jpg", "j.jpg"});
    ExifSummary s;
    for (size_t i = 0; i < p.size(); ++i) {
        const bool in_burst = i >= 3 && i <= 5;
        s.capture_ms = 1'000'000 + (in_burst ? 3 * 60'000 + static_cast<int64_t>(i - 3) * 300 : static_cast<int64_t>(i) * 60'000);
        PhotoAppTestAccess::store_exif_summary(h.app(), p[i], s);
    }
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.frame();
    return p;
}

}  // namespace

TEST(Transitions, LeavingTheLoupeByKeyOrByTheHeaderSwitchGivesTheSameState) {
    struct Way {
        const char* what;
        std::function<void(Harness&)> leave;
    };
    const Way ways[] = {
        {"Escape", [](Harness& h) { h.press(keys::ESCAPE); }},
        {"Enter", [](Harness& h) { h.press(keys::ENTER); }},
        {"header Grille", [](Harness& h) { h.click(view_switch_segment(0)); }},
    };
    for (const Way& w : ways) {
        Harness h;
        burst_folder(h);
        h.app().open_burst(4);  // the middle of the burst
        h.press(keys::RIGHT);
        ASSERT_EQ(h.app().nav().mode, ViewMode::Loupe) << w.what;
        ASSERT_EQ(h.app().nav().burst_pos, 2u) << w.what;
        w.leave(h);
        EXPECT_EQ(h.app().nav().mode, ViewMode::Grid) << w.what;
        EXPECT_FALSE(h.app().nav().open_burst) << w.what;
        EXPECT_EQ(h.app().nav().burst_pos, 0u) << w.what;
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(5)) << w.what << ": the photo last shown";
        EXPECT_EQ(h.app().current_photo(), h.app().nav().visible[5]) << w.what;
    }
}

TEST(Transitions, OpeningTheLoupeByKeyByTheSwitchAndByDoubleClick) {
    Harness h;
    const auto p = burst_folder(h);
    h.press(keys::SPACE);  // open_loupe on the selection: no burst
    EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe);
    EXPECT_FALSE(h.app().nav().open_burst);
    h.press(keys::ESCAPE);
    h.click(view_switch_segment(1));  // set_view(Loupe)
    EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe);
    EXPECT_FALSE(h.app().nav().open_burst);
    h.click(view_switch_segment(0));
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
    // A double click on the second card of the burst (photo 4 is the second card of the second
    // row with three 200-point columns, grown to 258) opens the burst at that photo.
    h.double_click(ImVec2(260 + 8 + 266 + 100, 44 + 40 + 8 + 292 + 100));
    EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe);
    ASSERT_TRUE(h.app().nav().open_burst);
    EXPECT_EQ(*h.app().nav().open_burst, (std::vector<std::string>{p[3], p[4], p[5]}));
    EXPECT_EQ(h.app().nav().burst_pos, 1u);
    EXPECT_EQ(h.app().current_photo(), p[4]);
}

TEST(Transitions, SelectByClickAndStepByKey) {
    Harness h;
    burst_folder(h);
    h.click(ImVec2(260 + 8 + 532 + 100, 44 + 40 + 8 + 100));  // third card
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(2));
    h.press(keys::LEFT);
    h.press(keys::LEFT);
    h.press(keys::LEFT);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(9)) << "Left from the first wraps to the last";
}
