// The grid's thumbnail size: Ctrl with plus or minus and Ctrl with the wheel choose it within its
// range, the columns fill the width, and Up and Down move by the columns drawn.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>

#include "app/ui/draw.h"
#include "app/ui/layout.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

std::vector<std::string> numbered(size_t n) {
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "IMG_%04zu.jpg", i);
        names.emplace_back(buf);
    }
    return names;
}

void hold_ctrl(Harness& h, bool down) {
    const Modifiers ctrl{false, down, false, false};
    h.send({down ? KeyEvent::press(keys::LEFT_CONTROL, ctrl) : KeyEvent::release(keys::LEFT_CONTROL, ctrl)});
}

void ctrl_key(Harness& h, int key) {
    const Modifiers ctrl{false, true, false, false};
    h.send({KeyEvent::press(keys::LEFT_CONTROL, ctrl), KeyEvent::press(key, ctrl), KeyEvent::release(key, ctrl),
            KeyEvent::release(keys::LEFT_CONTROL, Modifiers{})});
}

// The 1400 x 900 window: the grid's cards start at (268, 92) and may reach 792 points to the
// right, where the scrollbar begins.
constexpr float GRID_LEFT = 260 + 8, GRID_TOP = 84 + 8, GRID_WIDTH = 792;

float grid_scroll() {
    const ImGuiWindow* w = ImGui::FindWindowByName("##central");
    return w ? w->Scroll.y : -1.0f;
}

}  // namespace

TEST(ThumbSize, CtrlPlusAndMinusStepWithinTheRange) {
    Harness h;
    h.set_photos(numbered(20));
    h.frame();
    struct Case {
        const char* what;
        int key;
        int times;
        float size;
    };
    const Case cases[] = {
        {"Ctrl and = (the plus key)", keys::EQUAL, 1, 220},
        {"the keypad's plus", keys::KEYPAD_ADD, 2, 260},
        {"Ctrl and -", keys::MINUS, 1, 240},
        {"the keypad's minus", keys::KEYPAD_SUBTRACT, 1, 220},
        {"never past the largest", keys::EQUAL, 12, 400},
        {"never under the smallest", keys::MINUS, 20, 120},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.times; ++i) ctrl_key(h, c.key);
        EXPECT_EQ(h.app().view.thumb_size, c.size) << c.what;
    }
    // Without Ctrl the keys size nothing, and no decision is taken either.
    h.press(keys::EQUAL);
    h.press(keys::KEYPAD_ADD);
    EXPECT_EQ(h.app().view.thumb_size, 120.0f);
    EXPECT_TRUE(h.app().edits().metas.empty());
    // In the loupe they leave the grid's size alone.
    h.press(keys::ENTER);
    ASSERT_EQ(h.app().nav().mode, ViewMode::Loupe);
    ctrl_key(h, keys::EQUAL);
    EXPECT_EQ(h.app().view.thumb_size, 120.0f);
}

TEST(ThumbSize, ColumnsFillTheWidthAndDownMovesByThem) {
    struct Case {
        float size;
        size_t columns;
        float cell;
    };
    // 792 points hold n cards of the size and their n - 1 gaps of 8; the cards then grow to fill
    // them, but no taller than the 648-point view leaves for a card and its caption (the largest
    // size's single column).
    const Case cases[] = {{120, 6, 125}, {200, 3, 258}, {260, 2, 392}, {280, 2, 392}, {400, 1, 622}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.size);
        Harness h;
        h.app().view.thumb_size = c.size;
        h.set_photos(numbered(40));
        h.frame();
        const ui::GridGeometry g = ui::grid_geometry(ui::panel_layout(h.app()).central, c.size);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.cell, c.cell);
        const float row_width = static_cast<float>(c.columns) * (g.cell + ui::CELL_GAP) - ui::CELL_GAP;
        EXPECT_LE(row_width, GRID_WIDTH);
        // Down goes to the card drawn under the first one.
        h.app().select(0);
        h.press(keys::DOWN);
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.columns));
        h.press(keys::UP);
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0));
        // Unless held back by the height, a click just left of the scrollbar lands on the last
        // card of the first row: no band is left empty at the right.
        if (row_width > GRID_WIDTH - static_cast<float>(c.columns)) {
            h.click(ImVec2(GRID_LEFT + GRID_WIDTH - 4, GRID_TOP + 40));
            EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.columns - 1));
        }
        // The cards are drawn that size: the captions of the second row's first two cards (none
        // of them selected) start one pitch apart.
        if (c.columns > 1) {
            h.frame();
            const auto caption = [](size_t i) {
                char name[32];
                std::snprintf(name, sizeof name, "IMG_%04zu.jpg", i);
                return ui::text_log().find(name);
            };
            const ui::TextLog::Placement* first = caption(c.columns);
            const ui::TextLog::Placement* second = caption(c.columns + 1);
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->min.x - first->min.x, c.cell + ui::CELL_GAP);
        }
    }
}

TEST(ThumbSize, CtrlWheelResizesAndKeepsTheSelectedCardInView) {
    Harness h;
    h.set_photos(numbered(90));
    h.frame();
    const ImVec2 over_grid(GRID_LEFT + 300, GRID_TOP + 300);
    // The wheel alone scrolls and keeps the size.
    h.wheel(over_grid, -2.0f);
    EXPECT_GT(grid_scroll(), 0.0f);
    EXPECT_EQ(h.app().view.thumb_size, 200.0f);
    h.app().select(45);
    h.frame();
    struct Case {
        float wheel;
        int turns;
        float size;
    };
    for (const Case c : {Case{1, 1, 220}, Case{-1, 3, 160}, Case{-1, 5, 120}, Case{1, 20, 400}}) {
        SCOPED_TRACE(c.size);
        hold_ctrl(h, true);
        for (int i = 0; i < c.turns; ++i) h.wheel(over_grid, c.wheel);
        hold_ctrl(h, false);
        h.frame();
        EXPECT_EQ(h.app().view.thumb_size, c.size);
        // The selected card is wholly on screen in the new columns.
        const ui::GridGeometry g = ui::grid_geometry(ui::panel_layout(h.app()).central, c.size);
        const float top = static_cast<float>(45 / g.columns) * g.row_height - grid_scroll();
        EXPECT_GE(top, 0.0f);
        EXPECT_LE(top + g.card_height, g.view_height);
    }
    // Over another panel, Ctrl+wheel does not size the grid.
    hold_ctrl(h, true);
    h.wheel(ImVec2(100, 400), -1.0f);
    hold_ctrl(h, false);
    EXPECT_EQ(h.app().view.thumb_size, 400.0f);
}
