// Keyboard events that arrive faster than frames: whatever number of events one frame carries,
// the state afterwards is the state one event a frame gives, for the key map and for text fields.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

KeyPress key(int k, bool shift = false) { return KeyPress{k, shift}; }
// Relies on the digit row having consecutive key codes, so digit(3) is DIGIT_0 + 3.
KeyPress digit(int d, bool shift = false) { return KeyPress{keys::DIGIT_0 + d, shift}; }

std::vector<std::string> numbered(int count) {
    std::vector<std::string> n;
    for (int i = 0; i < count; ++i) {
        char buf[32];
        // Two padded digits keep name order equal to number order for up to 100 photos: IMG_02.jpg
        // sorts before IMG_10.jpg, which IMG_2.jpg would not.
        std::snprintf(buf, sizeof buf, "IMG_%02d.jpg", i);
        n.emplace_back(buf);
    }
    return n;
}

// What the keys can change: every photo's decisions, the selection, the view and the burst.
struct Snapshot {
    // One entry per photo in folder order, so a decision that lands on the wrong photo makes two
    // snapshots differ.
    std::vector<ImageMeta> records;
    std::optional<size_t> selection;
    ViewMode mode;
    std::optional<std::vector<std::string>> burst;
    size_t burst_pos;
    // Compares every member, so a field added here joins the comparison by itself.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(Harness& h) {
    Snapshot s{{}, h.app().nav().selection, h.app().nav().mode, h.app().nav().open_burst, h.app().nav().burst_pos};
    for (const auto& p : h.app().folder().photos) {
        auto it = h.app().edits().metas.find(p);
        // A photo without a record counts as a default one, so having no record and having an
        // untouched one compare equal.
        s.records.push_back(it == h.app().edits().metas.end() ? ImageMeta{} : it->second);
    }
    return s;
}

// Twelve photos, the 4th to 6th a burst.
void twelve_photos(Harness& h) {
    const auto p = h.set_photos(numbered(12));
    ExifSummary s;
    for (size_t i : {3, 4, 5}) {
        // Indices 3, 4 and 5 get 1,000,600, 1,000,800 and 1,001,000 ms, 200 ms apart; the other
        // photos get no capture time here.
        s.capture_ms = 1'000'000 + static_cast<int64_t>(i) * 200;
        PhotoAppTestAccess::store_exif_summary(h.app(), p[i], s);
    }
    // Has to follow the loop, because the grouping needs all three summaries in place.
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.frame();
}

}  // namespace

// Compares two runs of the same keys with each other rather than with fixed results; the next test
// pins down the actual ratings.
TEST(KeyEvents, ManyPressesInOneFrameEndAsOnePressAFrame) {
    struct Case {
        const char* what;
        std::vector<KeyPress> keys;
    };
    // Most cases mix keys that move the selection with keys that act on it, so order matters. In
    // the loupe case three RIGHT presses go from photo 0 to photo 3, the first of the burst,
    // before ENTER.
    const Case cases[] = {
        {"a digit then an arrow", {digit(3), key(keys::RIGHT)}},
        {"an arrow then a digit", {key(keys::RIGHT), digit(3)}},
        {"the same key twice", {key(keys::RIGHT), key(keys::RIGHT)}},
        {"reject twice", {key(keys::X), key(keys::X)}},
        {"rate and move along a row", {digit(3), key(keys::RIGHT), digit(3), key(keys::RIGHT), digit(5), key(keys::RIGHT)}},
        {"down a row, label, back", {key(keys::DOWN), digit(2, true), key(keys::UP), key(keys::X)}},
        {"into the loupe, along the burst and out", {key(keys::RIGHT), key(keys::RIGHT), key(keys::RIGHT), key(keys::ENTER),
                                                     key(keys::RIGHT), digit(4), key(keys::ESCAPE), key(keys::DOWN), digit(1)}},
        {"the keypad", {key(keys::KEYPAD_0 + 2), key(keys::RIGHT), key(keys::KEYPAD_0 + 5), key(keys::END), digit(1)}},
    };
    for (const Case& c : cases) {
        // New harnesses for each case, so ratings and selection from one case do not carry into
        // the next.
        Harness together, one_by_one;
        twelve_photos(together);
        twelve_photos(one_by_one);
        // The whole list goes into a single frame here, while the other harness gets one frame per
        // key.
        together.frame(c.keys);
        for (const KeyPress& k : c.keys) one_by_one.frame({k});
        EXPECT_EQ(snapshot(together), snapshot(one_by_one)) << c.what;
    }
}

TEST(KeyEvents, ADigitTypedBeforeAnArrowRatesThePhotoItWasTypedOn) {
    Harness h;
    twelve_photos(h);
    const auto& p = h.app().folder().photos;
    // Ten "3 →" pairs, all between two frames.
    std::vector<KeyPress> keys;
    // Each digit must act on the selection as it stands at that point in the list. If the moves
    // were applied first, all ten ratings would land on photo 10.
    for (int i = 0; i < 10; ++i) {
        keys.push_back(digit(3));
        keys.push_back(key(keys::RIGHT));
    }
    h.frame(keys);
    // Ten steps from photo 0 end on photo 10, which is selected but never rated, so photos 0 to 9
    // have 3 stars and photos 10 and 11 have none.
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(10));
    for (size_t i = 0; i < p.size(); ++i) {
        auto it = h.app().edits().metas.find(p[i]);
        EXPECT_EQ(it == h.app().edits().metas.end() ? 0 : it->second.stars, i < 10 ? 3 : 0) << p[i];
    }
}

namespace {

Modifiers ctrl_held() {
    Modifiers m;
    m.ctrl = true;
    return m;
}

// The events a keyboard sends for typed text: each key's press, its character and its release.
std::vector<KeyEvent> typed(const std::string& text) {
    std::vector<KeyEvent> e;
    for (char c : text) {
        // Letter keys use the uppercase code, while the character event keeps the case typed: 'a'
        // presses 65 and sends character 97. The cast keeps toupper() defined for negative chars.
        // Each byte becomes one character, so the text should be plain ASCII letters, digits and
        // spaces.
        const int k = c == ' ' ? keys::SPACE : std::toupper(static_cast<unsigned char>(c));
        e.push_back(KeyEvent::press(k));
        e.push_back(KeyEvent::character(static_cast<unsigned char>(c)));
        e.push_back(KeyEvent::release(k));
    }
    return e;
}

// Every repetition has its own release, unlike a held key, which sends several presses and one
// release.
std::vector<KeyEvent> tap(int k, int times = 1) {
    std::vector<KeyEvent> e;
    for (int i = 0; i < times; ++i) {
        e.push_back(KeyEvent::press(k));
        e.push_back(KeyEvent::release(k));
    }
    return e;
}

// Ctrl+key, with the Ctrl key's own press and release around it.
std::vector<KeyEvent> with_ctrl(int k) {
    // There is no character event, so the letter can act only as a shortcut. The Ctrl press itself
    // carries no modifier; the events after it do.
    return {KeyEvent::press(keys::LEFT_CONTROL), KeyEvent::press(k, ctrl_held()), KeyEvent::release(k, ctrl_held()),
            KeyEvent::release(keys::LEFT_CONTROL, ctrl_held())};
}

std::vector<KeyEvent> join(std::initializer_list<std::vector<KeyEvent>> parts) {
    std::vector<KeyEvent> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The search field: after the 260-point sidebar and 14 points of margin, 150 wide, on the
// toolbar's middle line.
const ImVec2 SEARCH_FIELD(260 + 14 + 75, 64);

}  // namespace

TEST(KeyEvents, TextFieldsGetEveryKeyAndCharacterInOrder) {
    struct Case {
        const char* what;
        std::vector<KeyEvent> events;
        std::string search;
    };
    // In the arrow case the cursor goes from behind "ab" to its start, so x gives "xab". In the
    // copy case END drops the selection and puts the cursor last, so the paste appends and gives
    // "abab"; pasting over the selection would leave "ab".
    const Case cases[] = {
        {"a burst of BackSpaces", join({typed("abcdef"), tap(keys::BACKSPACE, 3)}), "abc"},
        {"a BackSpace between characters", join({typed("ab"), tap(keys::BACKSPACE), typed("c")}), "ac"},
        {"a held BackSpace repeats", join({typed("abcd"), {KeyEvent::press(keys::BACKSPACE), KeyEvent::press(keys::BACKSPACE),
                                                            KeyEvent::press(keys::BACKSPACE), KeyEvent::release(keys::BACKSPACE)}}),
         "a"},
        {"arrows move the cursor", join({typed("ab"), tap(keys::LEFT, 2), typed("x")}), "xab"},
        {"a Ctrl whose release went to another window", join({{KeyEvent::press(keys::LEFT_CONTROL)}, typed("ab")}), "ab"},
        {"Ctrl+A selects everything", join({typed("photo"), with_ctrl(keys::A), typed("x")}), "x"},
        {"Ctrl+C then Ctrl+V", join({typed("ab"), with_ctrl(keys::A), with_ctrl(keys::C), tap(keys::END), with_ctrl(keys::V)}),
         "abab"},
        {"Ctrl+X then Ctrl+V", join({typed("ab"), with_ctrl(keys::A), with_ctrl(keys::X), typed("c"), with_ctrl(keys::V)}),
         "cab"},
    };
    for (const Case& c : cases) {
        // Indexed by the loop variable: 0 holds the run with all events sent together, 1 the run
        // with one event per send.
        std::string results[2];
        for (int one_by_one = 0; one_by_one < 2; ++one_by_one) {
            Harness h;
            h.set_photos({"a.jpg"});
            h.frame();
            h.click(SEARCH_FIELD);
            // Without focus the typed keys would go to the key map and the checks below would mean
            // nothing, so the test stops here.
            ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the click should focus the search field";
            if (one_by_one) {
                for (const KeyEvent& e : c.events) h.send({e});
            } else {
                h.send(c.events);
            }
            results[one_by_one] = h.app().filters.search;
            // Several cases type x, the key that rejects a photo outside a text field, so a press
            // leaking through would leave a record here.
            EXPECT_TRUE(h.app().edits().metas.empty()) << c.what << ": no key culls while typing";
        }
        EXPECT_EQ(results[0], c.search) << c.what << ", all between two frames";
        EXPECT_EQ(results[1], c.search) << c.what << ", one event a frame";
    }
}

TEST(KeyEvents, EnterLeavesTheFieldAndTheKeysAfterItCull) {
    for (bool one_by_one : {false, true}) {
        Harness h;
        const auto p = h.set_photos({"ab1.jpg", "ab2.jpg", "c.jpg"});
        h.frame();
        h.click(SEARCH_FIELD);
        // The search "ab" hides c.jpg, ENTER leaves the field, 3 rates ab1.jpg, RIGHT moves on and
        // 4 rates ab2.jpg. If the field kept the keyboard, the digits would end up in the search
        // text instead.
        const auto events = join({typed("ab"), tap(keys::ENTER), typed("3"), tap(keys::RIGHT), typed("4")});
        if (one_by_one) {
            for (const KeyEvent& e : events) h.send({e});
        } else {
            h.send(events);
        }
        EXPECT_EQ(h.app().filters.search, "ab") << one_by_one;
        EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[0], p[1]})) << one_by_one;
        // Stops the test before the at() calls below, which throw for a missing record.
        ASSERT_EQ(h.app().edits().metas.size(), 2u) << one_by_one;
        EXPECT_EQ(h.app().edits().metas.at(p[0]).stars, 3) << one_by_one;
        EXPECT_EQ(h.app().edits().metas.at(p[1]).stars, 4) << one_by_one;
    }
}

// What a key held down keeps doing (the loupe's before view) follows the presses and releases the
// queue hands out: auto-repeats do not add the key twice, modifiers never count, and a window that
// loses the keyboard (the release goes elsewhere) holds nothing.
TEST(KeyEvents, HeldKeysFollowPressesAndReleases) {
    // Needed only for its toolkit context; the queue under test is a separate one, not the app's.
    Harness h;
    ImGuiIO& io = ImGui::GetIO();
    KeyQueue q;
    // Pushes the events, begins one frame and returns the keys still held. The queue is shared
    // between calls, so the checks form one sequence and cannot be reordered.
    auto after = [&](std::vector<KeyEvent> events) {
        for (const KeyEvent& e : events) q.push(e);
        q.begin_frame(io);
        return q.held_keys();
    };
    using V = std::vector<int>;
    EXPECT_EQ(after({KeyEvent::press(keys::LEFT_SHIFT), KeyEvent::press(keys::BACKSLASH)}), V{keys::BACKSLASH});
    EXPECT_EQ(after({KeyEvent::press(keys::BACKSLASH), KeyEvent::press(keys::BACKSLASH)}), V{keys::BACKSLASH})
        << "auto-repeats";
    // BACKSLASH is still down from the checks before, and the list is in the order the keys were
    // pressed.
    EXPECT_EQ(after({KeyEvent::press(keys::R)}), (V{keys::BACKSLASH, keys::R}));
    EXPECT_EQ(after({KeyEvent::release(keys::BACKSLASH), KeyEvent::release(keys::LEFT_SHIFT)}), V{keys::R});
    EXPECT_EQ(after({KeyEvent::release(keys::R), KeyEvent::press(keys::BACKSLASH), KeyEvent::release(keys::BACKSLASH)}),
              V{}) << "a tap within one frame is not held afterwards";
    // Holds the key again, so that losing focus has something to clear.
    after({KeyEvent::press(keys::BACKSLASH)});
    // No release is pushed and no frame begins after this, so the call itself must empty the list.
    q.window_unfocused();
    EXPECT_EQ(q.held_keys(), V{});
}
