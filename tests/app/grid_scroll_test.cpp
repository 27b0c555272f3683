// The grid follows the selection: whatever moved it (keys, the loupe, a filter, another folder),
// the selected card ends wholly on screen, reached with the least scrolling; the mouse wheel alone
// scrolls freely.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <functional>

#include "harness.h"

using namespace harness;

namespace {

// The 1400 x 900 window: the central area spans 84 to 748 vertically; the grid keeps 8 points
// of margin; 3 columns grown to fill the width (258-point squares); rows 258 + 34 apart, each card
// 258 + 26 high.
constexpr float TOP = 84, BOTTOM = 748, MARGIN = 8, PITCH_Y = 292, CARD_H = 284;

std::vector<std::string> numbered(size_t n, const char* pattern = "IMG_%04zu.jpg") {
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, pattern, i);
        names.emplace_back(buf);
    }
    return names;
}

float grid_scroll() {
    const ImGuiWindow* w = ImGui::FindWindowByName("##central");
    return w ? w->Scroll.y : -1.0f;
}

// Where the selected card is drawn, from the grid's scroll position.
struct Span {
    float top, bottom;
};
Span selected_card(Harness& h) {
    const size_t row = *h.app().nav().selection / 3;
    const float top = TOP + MARGIN + static_cast<float>(row) * PITCH_Y - grid_scroll();
    return {top, top + CARD_H};
}

::testing::AssertionResult selected_card_on_screen(Harness& h) {
    if (!h.app().nav().selection) return ::testing::AssertionFailure() << "nothing selected";
    const Span s = selected_card(h);
    if (s.top >= TOP && s.bottom <= BOTTOM) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "photo " << *h.app().nav().selection << " drawn from " << s.top << " to "
                                         << s.bottom << " (scroll " << grid_scroll() << ")";
}

}  // namespace

TEST(GridScroll, TheSelectedCardStaysOnScreenWhateverMovedIt) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> move;
    };
    const Case cases[] = {
        {"Right across rows", [](Harness& h) { for (int i = 0; i < 12; ++i) h.press(keys::RIGHT); }},
        {"Down", [](Harness& h) { for (int i = 0; i < 6; ++i) h.press(keys::DOWN); }},
        {"many keys in one frame", [](Harness& h) { h.frame(std::vector<KeyPress>(40, KeyPress{keys::RIGHT, false})); }},
        {"PageDown", [](Harness& h) { for (int i = 0; i < 5; ++i) h.press(keys::PAGE_DOWN); }},
        {"End, then Home", [](Harness& h) { h.press(keys::END); ASSERT_TRUE(selected_card_on_screen(h)); h.press(keys::HOME); }},
        {"Left from the first wraps to the last", [](Harness& h) { h.press(keys::LEFT); }},
        {"moves in the loupe, then back to the grid", [](Harness& h) {
             h.press(keys::ENTER);
             for (int i = 0; i < 30; ++i) h.press(keys::RIGHT);
             h.press(keys::ESCAPE);
         }},
        {"a rating that moves the photo in a sort by rating", [](Harness& h) {
             h.press(keys::END);
             h.app().filters.sort = SortOrder::Rating;
             h.frame();
             h.press(keys::LEFT);  // the 299th photo
             h.press(keys::DIGIT_0 + 5);  // now first
             ASSERT_EQ(h.app().nav().selection, std::optional<size_t>(0));
         }},
        {"a filter that moves the selected photo", [](Harness& h) {
             h.press(keys::END);
             h.app().filters.search = "IMG_02";  // 100 photos, the selected one the last
             h.frame();
         }},
        {"another folder", [](Harness& h) {
             h.press(keys::END);
             h.set_photos(numbered(50, "DSC_%04zu.jpg"));
             h.frame();
         }},
        {"a key after the wheel scrolled the selection away", [](Harness& h) {
             h.wheel(ImVec2(700, 400), -30);
             ASSERT_FALSE(selected_card_on_screen(h)) << "the wheel alone scrolls away from the selection";
             h.press(keys::DIGIT_0 + 2);
         }},
    };
    for (const Case& c : cases) {
        Harness h;
        h.set_photos(numbered(300));
        h.frame();
        c.move(h);
        h.frame();
        EXPECT_TRUE(selected_card_on_screen(h)) << c.what;
    }
}

TEST(GridScroll, ScrollsNoMoreThanNeeded) {
    Harness h;
    h.set_photos(numbered(300));
    h.frame();
    // Rows 0 and 1 fit in the 648 points between the margins: moving to row 1 scrolls nothing.
    h.press(keys::DOWN);
    EXPECT_EQ(grid_scroll(), 0.0f);
    // Row 2 comes in at the bottom edge: its card's bottom on the lower margin.
    h.press(keys::DOWN);
    EXPECT_FLOAT_EQ(grid_scroll(), 2 * PITCH_Y + CARD_H - (BOTTOM - TOP - 2 * MARGIN));
    const float scrolled = grid_scroll();
    // Back to row 1, still wholly shown: nothing moves; on to row 0, it comes in at the top.
    h.press(keys::UP);
    EXPECT_EQ(grid_scroll(), scrolled);
    h.press(keys::UP);
    EXPECT_EQ(grid_scroll(), 0.0f);
    // A click on a card already wholly shown moves nothing either.
    h.press(keys::DOWN);
    h.click(ImVec2(260 + 8 + 266 + 100, TOP + MARGIN + PITCH_Y + 100));
    h.frame();
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(4));
    EXPECT_EQ(grid_scroll(), 0.0f);
}

TEST(GridScroll, TheGridShowsItsScrollbar) {
    Harness h;
    h.set_photos(numbered(300));
    h.frame();
    h.frame();
    const ImGuiWindow* w = ImGui::FindWindowByName("##central");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ScrollbarY);
    // 100 rows: the last one's top 99 rows down, its 228 points, less the 648 points on screen.
    EXPECT_FLOAT_EQ(w->ScrollMax.y, 99 * PITCH_Y + 286 - (BOTTOM - TOP - 2 * MARGIN)) << "the whole list scrolls";
}
