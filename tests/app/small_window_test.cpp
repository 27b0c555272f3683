// A 1024 x 700 window: every control of the toolbar and the sidebar stays within reach.
#include <gtest/gtest.h>

#include "app/ui/draw.h"
#include "harness.h"

using namespace harness;

namespace {

// In 1024 x 700 the toolbar spans 260 to 704 horizontally, from 44 down; the sidebar 44 to 548
// vertically (above the 124-point filmstrip and the 28-point status bar).
constexpr float TOOLBAR_LEFT = 260, TOOLBAR_RIGHT = 1024 - 320, SIDEBAR_BOTTOM = 700 - 28 - 124;

struct SmallWindow {
    Harness h;
    SmallWindow() {
        ImGui::GetIO().DisplaySize = ImVec2(1024, 700);
        h.set_photos({"a.jpg", "b.jpg", "c.jpg"});
        h.frame();
    }
    const ui::TextLog::Placement* placed(std::string_view text) const { return ui::text_log().find(text); }
    ImVec2 centre(std::string_view text) const {
        const auto* p = placed(text);
        return p ? ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2) : ImVec2(-1, -1);
    }
};

}  // namespace

TEST(SmallWindow, ToolbarWrapsAndEveryPillCanBeClicked) {
    SmallWindow w;
    auto& f = w.h.app().filters;
    // Every chip at once: with the view options they need more than one line.
    f.min_rating_on = true;
    f.min_rating = 1;
    f.label_filter_on = true;
    f.label_filter = 2;
    f.reject_mode = RejectMode::HideRejected;
    f.tagged_only = true;
    w.h.frame();
    w.h.frame();
    // ("Taguées" is also a row of the sidebar.)
    for (const char* text : {"≥ 1★", "Étiq. Jaune", "Masquer rejets", "Nom", "Grouper rafales"}) {
        const auto* p = w.placed(text);
        ASSERT_NE(p, nullptr) << text;
        EXPECT_GE(p->min.x, TOOLBAR_LEFT) << text;
        EXPECT_LE(p->max.x, TOOLBAR_RIGHT) << text;
    }
    const float last_line = w.placed("Grouper rafales")->max.y;
    EXPECT_GT(last_line, 84) << "the view options went to a second line";
    // Clicks reach the pills of the second line.
    w.h.click(w.centre("Grouper rafales"));
    EXPECT_TRUE(w.h.app().filters.group_bursts);
    w.h.click(w.centre("Nom"));
    w.h.frame();  // the menu settles where it fits the window
    w.h.click(w.centre("Notes ↓"));
    EXPECT_EQ(w.h.app().filters.sort, SortOrder::Rating);
}

TEST(SmallWindow, GridStartsUnderAWrappedToolbar) {
    SmallWindow w;
    // Filters that every photo passes, whose chips fill the first line.
    w.h.app().filters.min_rating_on = true;
    w.h.app().filters.min_rating = 0;
    w.h.app().filters.reject_mode = RejectMode::HideRejected;
    w.h.app().filters.search = "jpg";
    w.h.frame();
    w.h.frame();
    const auto* options = w.placed("Grouper rafales");
    const auto* caption = w.placed("a.jpg");
    ASSERT_NE(options, nullptr);
    ASSERT_NE(caption, nullptr);
    ASSERT_GT(options->min.y, 84) << "the view options went to a second line";
    // The first card's caption is 200 points under the grid's top; the grid starts under the
    // toolbar's last line.
    EXPECT_GT(caption->min.y - 200, options->max.y);
}

TEST(SmallWindow, SidebarScrollsToItsLastRow) {
    SmallWindow w;
    const auto* last = w.placed("Sans notation");
    ASSERT_NE(last, nullptr);
    ASSERT_GT(last->max.y, SIDEBAR_BOTTOM) << "the last row starts out of the sidebar";
    w.h.wheel(ImVec2(130, 300), -10);
    last = w.placed("Sans notation");
    ASSERT_NE(last, nullptr);
    EXPECT_LE(last->max.y, SIDEBAR_BOTTOM);
}
