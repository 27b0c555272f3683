/*
 * Holds the key bindings as one constant table and answers questions about it: which row a press
 * belongs to, which key an action has, and how a chord is written out. A press is compared with
 * each chord by key code range, then by Shift and Ctrl, and the most demanding match gives the row
 * and the offset within its run. The text functions build on each other, a chord's text being its
 * held modifiers followed by key names. Nothing here changes after compilation, so calls share no
 * mutable state and may come in any order.
 */
#include "app/state/key_table.h"

#include "app/ui/texts.h"

namespace tessaron {

namespace {

using G = KeyGroup;
using A = KeyAction;
using D = Dispatch;

// Both modifiers stay "any", so the chord makes no demands and yields to a matching chord that
// names a modifier: plain Z matches Ctrl+Z too, but the undo row wins.
constexpr KeyChord key(int k) { return KeyChord{k}; }
// Shift defaults to "free", not "any": this keeps Ctrl+Z from matching when Shift is down, where
// the redo row takes the press.
constexpr KeyChord ctrl(int k, Mod shift = Mod::free) { return KeyChord{k, shift, Mod::held}; }
// Works on its own copy of the chord and clears only the sheet flag, which the lookup never reads,
// so a hidden chord still matches presses.
constexpr KeyChord hidden(KeyChord c) {
    c.on_sheet = false;
    return c;
}
// The digits 0 to 5, with Shift or without.
constexpr KeyChord digits(int first, Mod shift) { return KeyChord{first, shift, Mod::any, 6}; }

// Modifiers are left free ("any") wherever the key has no other meaning with them, as the key map
// always did: a rating typed with Ctrl still held from a copy lands.
constexpr KeyBinding TABLE[] = {
    // Navigation
    {A::next, G::navigation, IN_ALL, D::press, {key(keys::RIGHT)}, txt::KEY_DO_NEXT},
    {A::previous, G::navigation, IN_ALL, D::press, {key(keys::LEFT)}, txt::KEY_DO_PREVIOUS},
    {A::row_down, G::navigation, IN_GRID, D::press, {key(keys::DOWN)}, txt::KEY_DO_ROW_DOWN},
    {A::row_up, G::navigation, IN_GRID, D::press, {key(keys::UP)}, txt::KEY_DO_ROW_UP},
    {A::page_down, G::navigation, IN_GRID, D::press, {key(keys::PAGE_DOWN)}, txt::KEY_DO_PAGE_DOWN},
    {A::page_up, G::navigation, IN_GRID, D::press, {key(keys::PAGE_UP)}, txt::KEY_DO_PAGE_UP},
    {A::first, G::navigation, IN_ALL, D::press, {key(keys::HOME)}, txt::KEY_DO_FIRST},
    {A::last, G::navigation, IN_ALL, D::press, {key(keys::END)}, txt::KEY_DO_LAST},
    {A::sharpest, G::navigation, IN_ALL, D::press, {key(keys::S)}, txt::KEY_DO_SHARPEST},
    // Views
    {A::grid, G::views, IN_ALL, D::press, {key(keys::G)}, txt::KEY_DO_GRID},
    {A::loupe, G::views, IN_ALL, D::press, {key(keys::L)}, txt::KEY_DO_LOUPE},
    {A::toggle_view, G::views, IN_ALL, D::press,
     {key(keys::ENTER), key(keys::SPACE), hidden(key(keys::KEYPAD_ENTER))}, txt::KEY_DO_TOGGLE_VIEW},
    {A::leave, G::views, IN_ALL, D::press, {key(keys::ESCAPE)}, txt::KEY_DO_LEAVE},
    {A::compare, G::views, IN_ALL, D::press, {key(keys::C)}, txt::KEY_DO_COMPARE},
    {A::burst, G::views, IN_ALL, D::press, {key(keys::B)}, txt::KEY_DO_BURST},
    {A::pin, G::views, IN_COMPARE, D::press, {key(keys::P)}, txt::KEY_DO_PIN},
    {A::real_size, G::views, IN_LOUPE, D::press, {key(keys::Z)}, txt::KEY_DO_REAL_SIZE},
    {A::before, G::views, IN_LOUPE, D::held, {key(keys::BACKSLASH)}, txt::KEY_DO_BEFORE},
    {A::side_panels, G::views, IN_ALL, D::press, {key(keys::TAB)}, txt::KEY_DO_SIDE_PANELS},
    {A::fullscreen, G::views, IN_ALL, D::press, {key(keys::F), key(keys::F11)}, txt::KEY_DO_FULLSCREEN},
    // The thumbnails' size (Ctrl+wheel is read by the grid itself, over its cards).
    {A::thumbs_larger, G::views, IN_GRID, D::press,
     {ctrl(keys::EQUAL, Mod::any), hidden(ctrl(keys::KEYPAD_ADD, Mod::any))}, txt::KEY_DO_THUMB_SIZE},
    {A::thumbs_smaller, G::views, IN_GRID, D::press,
     {ctrl(keys::MINUS, Mod::any), hidden(ctrl(keys::KEYPAD_SUBTRACT, Mod::any))}, txt::KEY_DO_THUMB_SIZE},
    {A::thumbs_wheel, G::views, IN_GRID, D::elsewhere, {ctrl(keys::MOUSE_WHEEL, Mod::any)}, txt::KEY_DO_THUMB_SIZE},
    // Decisions
    {A::stars, G::decisions, IN_ALL, D::press, {digits(keys::DIGIT_0, Mod::free), hidden(digits(keys::KEYPAD_0, Mod::free))},
     txt::KEY_DO_STARS},
    {A::label, G::decisions, IN_ALL, D::press, {digits(keys::DIGIT_0, Mod::held), hidden(digits(keys::KEYPAD_0, Mod::held))},
     txt::KEY_DO_LABEL},
    {A::reject, G::decisions, IN_ALL, D::press, {key(keys::X)}, txt::KEY_DO_REJECT},
    {A::tag, G::decisions, IN_ALL, D::press, {key(keys::T)}, txt::KEY_DO_TAG},
    {A::keep, G::decisions, IN_LOUPE | IN_COMPARE, D::press, {key(keys::K)}, txt::KEY_DO_KEEP},
    // The edit history carries these out.
    {A::undo, G::decisions, IN_ALL, D::press, {ctrl(keys::Z)}, txt::KEY_DO_UNDO},
    {A::redo, G::decisions, IN_ALL, D::press, {ctrl(keys::Z, Mod::held), ctrl(keys::Y, Mod::any)}, txt::KEY_DO_REDO},
    // Tools
    {A::crop, G::tools, IN_LOUPE, D::press, {key(keys::R)}, txt::KEY_DO_CROP},
    {A::rename, G::tools, IN_ALL, D::press, {key(keys::F2)}, txt::KEY_DO_RENAME},
    {A::copy_settings, G::tools, IN_ALL, D::press, {ctrl(keys::C, Mod::held)}, txt::KEY_DO_COPY_SETTINGS},
    {A::paste_settings, G::tools, IN_ALL, D::press, {ctrl(keys::V, Mod::held)}, txt::KEY_DO_PASTE_SETTINGS},
    {A::shortcuts, G::tools, IN_ALL, D::press, {key(keys::QUESTION_MARK), key(keys::F1)}, txt::KEY_DO_SHORTCUTS},
    {A::quit, G::tools, IN_ALL, D::press, {ctrl(keys::Q, Mod::any)}, txt::KEY_DO_QUIT},
};

// For "held" the comparison gives true and must equal the key's state; for "free" it gives false,
// so the modifier must be up.
bool mod_matches(Mod want, bool down) {
    return want == Mod::any || (want == Mod::held) == down;
}

// Counts the modifiers the chord fixes, 0 to 2. "free" counts as much as "held": Ctrl+Z for undo
// scores 2, as it also requires Shift up.
int demands(const KeyChord& c) { return (c.shift != Mod::any) + (c.ctrl != Mod::any); }

}  // namespace

// A view of the static table, not a copy: the rows stay valid for the whole run of the program.
std::span<const KeyBinding> key_bindings() { return TABLE; }

// Goes through the whole table without stopping at the first match, since a more demanding chord
// may stand in a later row. Ctrl+Shift+C meets the compare row first (score 0), then the copy row
// (score 2), which replaces it.
std::optional<KeyMatch> find_key_binding(const KeyPress& press) {
    std::optional<KeyMatch> best;
    // Below the lowest score, so that a chord with no demands can still become the first match.
    int best_demands = -1;
    for (const KeyBinding& b : TABLE)
        for (const KeyChord& c : b.chords) {
            // Unused slots have key 0 and would otherwise match a press with code 0. The range is
            // half open: a run of 6 from 48 takes 48 to 53, and 54 falls outside.
            if (c.key == 0 || press.key < c.key || press.key >= c.key + c.count) continue;
            if (!mod_matches(c.shift, press.shift) || !mod_matches(c.ctrl, press.ctrl)) continue;
            // The first of equally demanding chords wins; the table's test sees that there are none.
            if (demands(c) > best_demands) {
                // The pointer is into the static table, which works because the loop takes each
                // row by reference. The argument is the offset in the run: 51 in the run from 48
                // gives 3.
                best = KeyMatch{&b, press.key - c.key};
                best_demands = demands(c);
            }
        }
    return best;
}

// Looks at the first chord alone and drops its modifiers, so the order of a row's chords matters:
// toggle_view gives Enter, never Space.
int key_of(KeyAction action) {
    for (const KeyBinding& b : TABLE)
        if (b.action == action) return b.chords[0].key;
    // No row has this action; 0 is also the code of an unused slot, so it names no bound key.
    return 0;
}

// Named keys are settled by the switch; the rest fall through to the ranges below, and a code
// outside them still gets a text.
std::string key_name(int key) {
    switch (key) {
        case keys::RIGHT: return std::string(txt::KEY_RIGHT);
        case keys::LEFT: return std::string(txt::KEY_LEFT);
        case keys::DOWN: return std::string(txt::KEY_DOWN);
        case keys::UP: return std::string(txt::KEY_UP);
        case keys::PAGE_DOWN: return std::string(txt::KEY_PAGE_DOWN);
        case keys::PAGE_UP: return std::string(txt::KEY_PAGE_UP);
        case keys::HOME: return std::string(txt::KEY_HOME);
        case keys::END: return std::string(txt::KEY_END);
        case keys::ENTER: return std::string(txt::KEY_ENTER);
        case keys::KEYPAD_ENTER: return std::string(txt::KEY_KEYPAD) + std::string(txt::KEY_ENTER);
        case keys::SPACE: return std::string(txt::KEY_SPACE);
        case keys::ESCAPE: return std::string(txt::KEY_ESCAPE);
        case keys::TAB: return std::string(txt::KEY_TAB);
        // The = key shares its name with the keypad's plus, so the chord for larger thumbnails
        // reads as plus.
        case keys::EQUAL:
        case keys::KEYPAD_ADD: return std::string(txt::KEY_PLUS);
        case keys::MINUS:
        case keys::KEYPAD_SUBTRACT: return std::string(txt::KEY_MINUS);
        case keys::MOUSE_WHEEL: return std::string(txt::KEY_WHEEL);
        case keys::QUESTION_MARK: return std::string(txt::KEY_QUESTION);
        case keys::BACKSLASH: return "\\";
        default: break;
    }
    // Appended rather than "F" + number: GCC 12 warns falsely on a literal joined to a string.
    if (key >= keys::F1 && key <= keys::F1 + 24) return std::string("F").append(std::to_string(key - keys::F1 + 1));
    if (key >= keys::KEYPAD_0 && key <= keys::KEYPAD_9)
        return std::string(txt::KEY_KEYPAD) + static_cast<char>('0' + key - keys::KEYPAD_0);
    // Letters and digits: their GLFW codes are their upper-case ASCII codes.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    // For example Insert, which has no case above, comes out as "#260".
    return std::string("#").append(std::to_string(key));
}

std::string chord_text(const KeyChord& c) {
    std::string out;
    // Only "held" is written; "any" and "free" both leave no trace in the text.
    if (c.ctrl == Mod::held) out += txt::KEY_CTRL;
    if (c.shift == Mod::held) out += txt::KEY_SHIFT;
    out += key_name(c.key);
    if (c.count > 1) {
        // "0-5", "pavé 0-5": the last key's own character after the first's name.
        const std::string last = key_name(c.key + c.count - 1);
        // Takes a single byte, so a run has to end on a key whose name ends in an ASCII character,
        // as the digits do: the keypad run ends at 325, whose name ends in "5".
        out += txt::KEY_RUN;
        out += last.substr(last.size() - 1);
    }
    return out;
}

}  // namespace tessaron
