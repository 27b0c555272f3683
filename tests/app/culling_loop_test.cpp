// The culling loop: the key table the key map dispatches from and the shortcut sheet (? and F1) is
// drawn from, G and L, Ctrl+Q, and "Avancer après une décision" under each filter.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

#include "app/state/key_table.h"
#include "app/ui/draw.h"
#include "app/ui/key_caps.h"
#include "app/ui/texts.h"
#include "disk_folder.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

constexpr int64_t T0 = 1'717'236'000'000;

// Every key code the window can report (modifier keys aside), and "?", which the key queue makes
// a press of its own.
std::vector<int> every_key() {
    std::vector<int> all;
    for (int k = keys::SPACE; k < keys::LEFT_SHIFT; ++k) all.push_back(k);
    all.push_back(keys::QUESTION_MARK);
    return all;
}

struct Mods {
    bool shift, ctrl;
};
constexpr Mods EVERY_MODS[] = {{false, false}, {true, false}, {false, true}, {true, true}};

bool matches(const KeyChord& c, const KeyPress& p) {
    auto ok = [](Mod m, bool down) { return m == Mod::any || (m == Mod::held) == down; };
    return c.key != 0 && p.key >= c.key && p.key < c.key + c.count && ok(c.shift, p.shift) && ok(c.ctrl, p.ctrl);
}
int demands(const KeyChord& c) { return (c.shift != Mod::any) + (c.ctrl != Mod::any); }

std::vector<std::string> names(int count) {
    std::vector<std::string> n;
    // snprintf: GCC 12 warns falsely on chained string concatenation.
    for (int i = 0; i < count; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "P%d.jpg", i);
        n.emplace_back(buf);
    }
    return n;
}

std::string name_of(const std::optional<std::string>& path) {
    return path ? path->substr(path->rfind('/') + 1) : std::string("(none)");
}

// Photos 0-2 are one burst (100 ms apart), photo 3 stands alone a minute later.
std::vector<std::string> burst_and_one(Harness& h) {
    const std::vector<std::string> paths = h.set_photos({"B0.jpg", "B1.jpg", "B2.jpg", "L3.jpg"});
    for (size_t i = 0; i < paths.size(); ++i) {
        ExifSummary s;
        s.capture_ms = T0 + (i < 3 ? 100 * static_cast<int64_t>(i) : 60'000);
        PhotoAppTestAccess::store_exif_summary(h.app(), paths[i], s);
    }
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.frame();
    return paths;
}

// What a key may change: the place, the view, the decisions, the flags of windows and options.
auto observable(PhotoApp& app) {
    const auto& n = app.nav();
    const auto& t = app.transfers().settings();
    return std::make_tuple(n.selection, n.mode, n.open_burst, n.burst_pos, n.compare_list, n.compare_index,
                           n.compare_pinned, app.edits().generation, app.view.side_panels_hidden,
                           app.view.fullscreen, app.view.advance_after_decision, app.view.thumb_size,
                           app.dialogs.show_shortcuts, app.dialogs.show_display_options, t.show_rename,
                           t.show_copy_move, t.show_export, t.show_ingest, app.quit_requested(), app.loupe.crop.open,
                           app.loupe.zoom);
}

// Where the sheet window is, and whether `text` was drawn inside it at or below `below_y`.
struct Sheet {
    ImRect rect;
    const ui::TextLog& log = ui::text_log();
    std::optional<ImVec2> find(std::string_view text) const {
        for (size_t i = 0; i < log.texts.size() && i < log.placements.size(); ++i)
            if (log.texts[i] == text && rect.Contains(log.placements[i].min)) return log.placements[i].min;
        return std::nullopt;
    }
};

}  // namespace

TEST(KeyTable, EachPressBelongsToOneRowAndEachChordReachesItsOwn) {
    // No press is claimed by two rows at once: the most demanding chord that matches is unique.
    for (int key : every_key())
        for (const Mods m : EVERY_MODS) {
            const KeyPress p{key, m.shift, m.ctrl};
            int best = -1;
            std::vector<const KeyBinding*> rows;
            for (const KeyBinding& b : key_bindings())
                for (const KeyChord& c : b.chords) {
                    if (!matches(c, p)) continue;
                    if (demands(c) > best) rows.clear();
                    if (demands(c) >= best) {
                        best = demands(c);
                        if (std::find(rows.begin(), rows.end(), &b) == rows.end()) rows.push_back(&b);
                    }
                }
            EXPECT_LE(rows.size(), 1u) << "key " << key << " shift " << m.shift << " ctrl " << m.ctrl;
        }
    // Every key of every row reaches that row, with the key's place in its run as the argument: no
    // row hides another's key (a sheet line whose key does something else).
    for (const KeyBinding& b : key_bindings())
        for (const KeyChord& c : b.chords)
            for (int i = 0; c.key != 0 && i < c.count; ++i) {
                const KeyPress p{c.key + i, c.shift == Mod::held, c.ctrl == Mod::held};
                const auto found = find_key_binding(p);
                ASSERT_TRUE(found) << chord_text(c);
                EXPECT_EQ(found->binding, &b) << chord_text(c) << " " << b.description;
                EXPECT_EQ(found->argument, i) << chord_text(c);
            }
    // How the sheet writes a few chords.
    const std::pair<KeyChord, const char*> written[] = {
        {{keys::C, Mod::held, Mod::held}, "Ctrl+⇧C"}, {{keys::DIGIT_0, Mod::held, Mod::any, 6}, "⇧0-5"},
        {{keys::KEYPAD_0, Mod::free, Mod::any, 6}, "pavé 0-5"}, {{keys::F11}, "F11"},
        {{keys::MOUSE_WHEEL, Mod::any, Mod::held}, "Ctrl+molette"}, {{keys::LEFT}, "←"}, {{keys::QUESTION_MARK}, "?"},
    };
    for (const auto& [chord, text] : written) EXPECT_EQ(chord_text(chord), text);
}

TEST(ShortcutSheet, ListsEveryRowOfTheKeyTableUnderItsGroup) {
    Harness h;
    h.set_photos(names(3));
    h.frame();
    h.press(keys::F1);
    ASSERT_TRUE(h.app().dialogs.show_shortcuts);
    h.frame();
    ImGuiWindow* window = ImGui::FindWindowByName(std::string(txt::WINDOW_SHORTCUTS).c_str());
    ASSERT_NE(window, nullptr);
    Sheet sheet{window->Rect()};
    // The groups' titles, and each row under its own group's title: in the same column, below
    // it, and above the title of the group that follows it there.
    std::vector<ImVec2> titles;
    for (std::string_view title : txt::KEY_GROUP_TITLES) {
        const auto at = sheet.find(title);
        ASSERT_TRUE(at) << title;
        titles.push_back(*at);
    }
    for (const KeyBinding& b : key_bindings()) {
        const size_t g = static_cast<size_t>(b.group);
        const auto at = sheet.find(b.description);
        ASSERT_TRUE(at) << b.description;
        EXPECT_GT(at->y, titles[g].y) << b.description;
        EXPECT_GE(at->x, titles[g].x) << b.description;
        for (size_t other = 0; other < titles.size(); ++other)
            if (other != g && titles[other].y > titles[g].y && std::abs(titles[other].x - titles[g].x) < 1) {
                EXPECT_LT(at->y, titles[other].y) << b.description;
            }
        for (const KeyChord& c : b.chords)
            if (c.key != 0 && c.on_sheet) {
                EXPECT_TRUE(sheet.find(chord_text(c))) << chord_text(c);
            }
    }
    // The row of a key that acts in some views only says which.
    EXPECT_TRUE(sheet.find("(loupe, comparaison)"));
}

TEST(ShortcutSheet, OpensAndClosesWithQuestionMarkF1AndEscape) {
    Harness h;
    h.set_photos(names(3));
    h.frame();
    // "?" as a US keyboard sends it: Shift, the key of "/" and the character.
    Modifiers shift;
    shift.shift = true;
    const std::vector<KeyEvent> question = {KeyEvent::press(keys::LEFT_SHIFT), KeyEvent::press(keys::SLASH, shift),
                                            KeyEvent::character('?'), KeyEvent::release(keys::SLASH, shift),
                                            KeyEvent::release(keys::LEFT_SHIFT, shift)};
    h.send(question);
    EXPECT_TRUE(h.app().dialogs.show_shortcuts);
    h.send(question);
    EXPECT_FALSE(h.app().dialogs.show_shortcuts) << "the same key closes it";
    h.press(keys::F1);
    EXPECT_TRUE(h.app().dialogs.show_shortcuts);
    h.press(keys::F1);
    EXPECT_FALSE(h.app().dialogs.show_shortcuts);
    // Over the loupe, Escape closes the sheet only; the next one leaves the loupe.
    h.press(keys::ENTER);
    h.press(keys::F1);
    h.press(keys::ESCAPE);
    EXPECT_FALSE(h.app().dialogs.show_shortcuts);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe);
    h.press(keys::ESCAPE);
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
}

TEST(KeyMap, AKeyTheTableGivesNoActionInAViewDoesNothingThere) {
    // The key map acts only through the table: every other key, and every key in a view its row
    // does not name, leaves everything as it was. Keys carried out elsewhere are left out.
    Harness h;
    burst_and_one(h);
    h.app().select(1);
    struct View {
        const char* name;
        ViewMode mode;
        std::vector<KeyPress> to_get_there;
    };
    const View views[] = {{"grid", ViewMode::Grid, {}},
                          {"loupe", ViewMode::Loupe, {KeyPress{keys::ENTER}}},
                          {"comparison", ViewMode::Compare, {KeyPress{keys::C}}}};
    for (const View& v : views) {
        h.frame(v.to_get_there);
        ASSERT_EQ(h.app().nav().mode, v.mode) << v.name;
        const uint8_t bit = v.mode == ViewMode::Grid ? IN_GRID : v.mode == ViewMode::Loupe ? IN_LOUPE : IN_COMPARE;
        for (const Mods m : EVERY_MODS) {
            std::vector<KeyPress> idle;
            for (int key : every_key()) {
                const KeyPress p{key, m.shift, m.ctrl};
                const auto found = find_key_binding(p);
                if (!found || (found->binding->dispatch == Dispatch::press && !(found->binding->views & bit)))
                    idle.push_back(p);
            }
            ASSERT_GT(idle.size(), 200u);
            const auto before = observable(h.app());
            h.frame(idle);
            EXPECT_TRUE(before == observable(h.app())) << v.name << " shift " << m.shift << " ctrl " << m.ctrl;
        }
        h.press(keys::ESCAPE);
    }
}

TEST(Keyboard, GAndLSwitchViewsAsTheHeaderSays) {
    struct Case {
        const char* what;
        std::vector<KeyPress> before;
        int key;
        ViewMode mode;
        const char* current;
    };
    const Case cases[] = {
        {"G in the grid", {}, keys::G, ViewMode::Grid, "B1.jpg"},
        {"L in the grid", {}, keys::L, ViewMode::Loupe, "B1.jpg"},
        {"G in the loupe", {KeyPress{keys::ENTER}}, keys::G, ViewMode::Grid, "B1.jpg"},
        {"L in the loupe", {KeyPress{keys::ENTER}}, keys::L, ViewMode::Loupe, "B1.jpg"},
        // The open burst closes, as a click on the view switch closes it; the grid keeps the frame.
        {"G in the burst", {KeyPress{keys::B}, KeyPress{keys::RIGHT}}, keys::G, ViewMode::Grid, "B2.jpg"},
        {"L in the burst", {KeyPress{keys::B}}, keys::L, ViewMode::Loupe, "B1.jpg"},
        {"G in the comparison", {KeyPress{keys::C}, KeyPress{keys::RIGHT}}, keys::G, ViewMode::Grid, "B2.jpg"},
        {"L in the comparison", {KeyPress{keys::C}, KeyPress{keys::RIGHT}}, keys::L, ViewMode::Loupe, "B2.jpg"},
    };
    for (const Case& c : cases) {
        Harness h;
        burst_and_one(h);
        h.app().select(1);
        for (const KeyPress& k : c.before) h.frame({k});
        h.press(c.key);
        EXPECT_EQ(h.app().nav().mode, c.mode) << c.what;
        EXPECT_FALSE(h.app().nav().open_burst) << c.what;
        EXPECT_EQ(name_of(h.app().current_photo()), c.current) << c.what;
    }
}

TEST(Keyboard, CtrlQQuitsThroughTheExitPathWithEveryDecisionSaved) {
    DiskFolder f({"a.jpg", "b.jpg"});
    f.h.press(keys::DIGIT_0 + 4);
    f.h.press(keys::Q);
    EXPECT_FALSE(f.h.app().quit_requested()) << "Q alone does nothing";
    f.h.frame({KeyPress{keys::Q, false, true}});
    EXPECT_TRUE(f.h.app().quit_requested());
    // What the window does once the loop stops: the exit step writes everything.
    EXPECT_TRUE(f.h.app().on_exit().empty());
    const std::string sidecar = xmp_sidecar_path(f.paths[0]);
    ASSERT_TRUE(std::filesystem::exists(sidecar));
    EXPECT_EQ(read_xmp_values(testkit::read_text(sidecar)).rating, std::optional<int8_t>(4));
}

TEST(AutoAdvance, UnderEachFilterTheNextPhotoOrTheOneThatTookItsPlace) {
    // Six photos P0-P5, all passing the filter; the decision is typed on `from`. With the option,
    // the photo after it in the list it was typed on becomes current; without it, the photo stays
    // unless it left the list, and then the one that took its place does: never the first photo.
    struct Case {
        const char* what;
        std::function<void(ImageMeta&)> records;
        std::function<void(FilterSettings&)> filter;
        size_t from;
        KeyPress key;
        const char* on;
        const char* off;
    };
    const auto none = [](ImageMeta&) {};
    const Case cases[] = {
        {"no filter, a rating", none, [](FilterSettings&) {}, 2, KeyPress{keys::DIGIT_0 + 3}, "P3.jpg", "P2.jpg"},
        {"no filter, the last photo", none, [](FilterSettings&) {}, 5, KeyPress{keys::DIGIT_0 + 3}, "P5.jpg", "P5.jpg"},
        {"at least 2 stars, rated 1: it leaves", [](ImageMeta& m) { m.stars = 2; },
         [](FilterSettings& f) { f.min_rating_on = true, f.min_rating = 2; }, 2, KeyPress{keys::DIGIT_0 + 1}, "P3.jpg",
         "P3.jpg"},
        {"at least 2 stars, rated 4: it stays", [](ImageMeta& m) { m.stars = 2; },
         [](FilterSettings& f) { f.min_rating_on = true, f.min_rating = 2; }, 2, KeyPress{keys::DIGIT_0 + 4}, "P3.jpg",
         "P2.jpg"},
        {"red only, the label taken off", [](ImageMeta& m) { m.color = ColorLabel::Red; },
         [](FilterSettings& f) { f.label_filter_on = true, f.label_filter = 1; }, 2, KeyPress{keys::DIGIT_0 + 1, true},
         "P3.jpg", "P3.jpg"},
        {"red only, another label", [](ImageMeta& m) { m.color = ColorLabel::Red; },
         [](FilterSettings& f) { f.label_filter_on = true, f.label_filter = 1; }, 2, KeyPress{keys::DIGIT_0 + 3, true},
         "P3.jpg", "P3.jpg"},
        {"rejects hidden, a reject", none, [](FilterSettings& f) { f.reject_mode = RejectMode::HideRejected; }, 2,
         KeyPress{keys::X}, "P3.jpg", "P3.jpg"},
        {"rejects hidden, the last photo rejected", none,
         [](FilterSettings& f) { f.reject_mode = RejectMode::HideRejected; }, 5, KeyPress{keys::X}, "P4.jpg", "P4.jpg"},
        {"rejects only, one taken back", [](ImageMeta& m) { m.reject = true; },
         [](FilterSettings& f) { f.reject_mode = RejectMode::OnlyRejected; }, 2, KeyPress{keys::X}, "P3.jpg", "P3.jpg"},
        {"tagged only, a tag taken off", [](ImageMeta& m) { m.tagged = true; },
         [](FilterSettings& f) { f.tagged_only = true; }, 2, KeyPress{keys::T}, "P3.jpg", "P3.jpg"},
        {"tagged only, a rating", [](ImageMeta& m) { m.tagged = true; }, [](FilterSettings& f) { f.tagged_only = true; },
         2, KeyPress{keys::DIGIT_0 + 2}, "P3.jpg", "P2.jpg"},
        // Five stars take the photo to the head of the list: the move is still to the photo that
        // followed it, and without the option the photo stays current where it went.
        {"sorted by stars, a rating moves it", none, [](FilterSettings& f) { f.sort = SortOrder::Rating; }, 2,
         KeyPress{keys::DIGIT_0 + 5}, "P3.jpg", "P2.jpg"},
        {"searched, a tag", none, [](FilterSettings& f) { f.search.push_back('p'); }, 2, KeyPress{keys::T}, "P3.jpg", "P2.jpg"},
    };
    for (const Case& c : cases) {
        Harness h;
        for (const bool option : {true, false})
            for (const bool in_loupe : {false, true}) {
                // A fresh folder, records and filters for each run.
                h.app().filters = {};
                const std::vector<std::string> paths = h.set_photos(names(6));
                ASSERT_EQ(h.app().nav().mode, ViewMode::Grid);
                for (const std::string& p : paths) h.edit_record(p, c.records);
                c.filter(h.app().filters);
                h.frame();
                ASSERT_EQ(h.app().nav().visible, paths) << c.what;
                h.app().view.advance_after_decision = option;
                h.app().select(c.from);
                if (in_loupe) h.press(keys::ENTER);
                h.frame({c.key});
                EXPECT_EQ(name_of(h.app().current_photo()), option ? c.on : c.off)
                    << c.what << (option ? ", option on" : ", option off") << (in_loupe ? ", loupe" : ", grid");
                EXPECT_EQ(h.app().nav().mode, in_loupe ? ViewMode::Loupe : ViewMode::Grid) << c.what;
                if (in_loupe) h.press(keys::ESCAPE);
            }
    }
}

TEST(AutoAdvance, InTheOpenBurstAndTheComparisonTheNextFrame) {
    struct Case {
        const char* what;
        std::vector<KeyPress> open;
        KeyPress decision;
        const char* current;
    };
    const Case cases[] = {
        {"burst in the loupe", {KeyPress{keys::B}}, KeyPress{keys::DIGIT_0 + 2}, "B1.jpg"},
        {"burst in the loupe, its last frame", {KeyPress{keys::B}, KeyPress{keys::END}}, KeyPress{keys::X}, "B2.jpg"},
        {"comparison of the burst", {KeyPress{keys::C}}, KeyPress{keys::T}, "B1.jpg"},
        {"comparison, a label", {KeyPress{keys::C}, KeyPress{keys::RIGHT}}, KeyPress{keys::DIGIT_0 + 2, true},
         "B2.jpg"},
    };
    for (const Case& c : cases) {
        Harness h;
        burst_and_one(h);
        h.app().view.advance_after_decision = true;
        h.app().select(0);
        for (const KeyPress& k : c.open) h.frame({k});
        const std::optional<std::string> decided = h.app().current_photo();
        h.frame({c.decision});
        EXPECT_EQ(name_of(h.app().current_photo()), c.current) << c.what;
        EXPECT_TRUE(h.app().edits().metas.count(*decided)) << c.what << ": the decision went to the photo typed on";
    }
}

TEST(AutoAdvance, IsADisplayOptionOffByDefault) {
    Harness h;
    h.set_photos(names(2));
    EXPECT_FALSE(h.app().view.advance_after_decision);
    h.app().dialogs.show_display_options = true;
    h.frame();
    h.frame();
    // Its check box is the window's last row.
    const ImGuiWindow* w = ImGui::FindWindowByName(std::string(txt::WINDOW_DISPLAY).c_str());
    ASSERT_NE(w, nullptr);
    const float box = ImGui::GetFrameHeight();
    const ImVec2 at(w->DC.CursorStartPos.x + box / 2, w->Pos.y + w->Size.y - ImGui::GetStyle().WindowPadding.y - box / 2);
    h.click(at);
    EXPECT_TRUE(h.app().view.advance_after_decision);
    EXPECT_TRUE(h.app().loupe.keep_zoom) << "the row above stays as it was";
    h.click(at);
    EXPECT_FALSE(h.app().view.advance_after_decision);
}

TEST(StatusBar, HintsDrawTheirKeysAsKeyCaps) {
    Harness h;
    h.set_photos(names(2));
    h.frame();
    // Each key of the hint line stands in its own box, clear of the word before it: the word
    // ends before the box begins, and the box's padding keeps the key's text off its edge.
    // The status bar is the window's last 28 points (the inspector has hints "T" and "X" too).
    const ui::TextLog& log = ui::text_log();
    const float bar_top = ImGui::GetIO().DisplaySize.y - 28;
    auto in_bar = [&](std::string_view text) -> const ui::TextLog::Placement* {
        for (size_t i = 0; i < log.texts.size() && i < log.placements.size(); ++i)
            if (log.texts[i] == text && log.placements[i].min.y >= bar_top) return &log.placements[i];
        return nullptr;
    };
    for (size_t pair = 0; pair < std::size(txt::SHORTCUT_HELP) / 2; ++pair) {
        const auto* name = in_bar(txt::SHORTCUT_HELP[2 * pair]);
        const auto* key = in_bar(txt::SHORTCUT_HELP[2 * pair + 1]);
        ASSERT_TRUE(name && key) << txt::SHORTCUT_HELP[2 * pair];
        EXPECT_LE(name->max.x + ui::KEY_CAP_PADDING, key->min.x - 0.5f) << txt::SHORTCUT_HELP[2 * pair];
    }
    EXPECT_GT(h.vertices_of_colour("##status", ui::KEY_CAP_OUTLINE), 0u);
}
