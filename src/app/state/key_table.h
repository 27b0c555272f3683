#pragma once
// Every key binding of the window in one table: the key map dispatches from it and the shortcut
// sheet is drawn from it, so that the keys the sheet lists are the keys that act. No toolkit here:
// the table is plain data, and the lookup a plain function tests call directly.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/state/frame_input.h"

namespace tessaron {

// What a key does; the key map (photo_app_keys.cpp) turns each into PhotoApp's operations.
enum class KeyAction : uint8_t {
    // navigation
    next, previous, row_down, row_up, page_down, page_up, first, last, sharpest,
    // views
    grid, loupe, toggle_view, leave, compare, burst, pin, real_size, before, side_panels, fullscreen,
    thumbs_larger, thumbs_smaller, thumbs_wheel,
    // decisions
    stars, label, reject, tag, keep, undo, redo,
    // tools
    crop, rename, copy_settings, paste_settings, shortcuts, quit,
};

// The sheet's groups, in the order it shows them.
enum class KeyGroup : uint8_t { navigation, views, decisions, tools };
inline constexpr size_t KEY_GROUP_COUNT = 4;

// The views a binding acts in (a set of bits).
enum : uint8_t { IN_GRID = 1, IN_LOUPE = 2, IN_COMPARE = 4, IN_ALL = IN_GRID | IN_LOUPE | IN_COMPARE };

// A modifier's part in a chord: either state, held, or not held.
enum class Mod : uint8_t { any, held, free };

// One key (or a run of `count` consecutive key codes: the digits) with its modifiers.
struct KeyChord {
    int key = 0;  // 0: an unused slot of the row
    Mod shift = Mod::any;
    Mod ctrl = Mod::any;
    int count = 1;
    // The keypad's copies of the digit row and of Enter act but are not written on the sheet.
    bool on_sheet = true;
};

// Who acts on a binding: the key map on the press; the key map from the keys held (the before
// view lasts while its key is down); or code outside the key map (the mouse wheel, and keys whose
// action another part of the program carries out: the rows stand on the sheet, and their press is
// taken so that it never falls through to a key without modifiers).
enum class Dispatch : uint8_t { press, held, elsewhere };

struct KeyBinding {
    KeyAction action;
    KeyGroup group;
    uint8_t views;
    Dispatch dispatch;
    std::array<KeyChord, 3> chords;
    std::string_view description;
};

// The whole table, in the sheet's order within each group.
std::span<const KeyBinding> key_bindings();

// The binding a press belongs to, with its argument (the digit of a run: 0 for the first key).
// Among the chords that match, the one that asks most of the modifiers wins, so Ctrl+Shift+C
// copies the settings while C and Ctrl+C compare; the view is not looked at here.
struct KeyMatch {
    const KeyBinding* binding = nullptr;
    int argument = 0;
};
std::optional<KeyMatch> find_key_binding(const KeyPress& press);

// The first key of the binding of this action (the before view's key, read from the keys held).
int key_of(KeyAction action);

// How the sheet writes a chord: "Ctrl+⇧C", "⇧0-5", "Entrée", "Ctrl+molette".
std::string chord_text(const KeyChord& chord);
// A key's own name ("←", "Échap", "F2", "Z"), without modifiers.
std::string key_name(int key);

}  // namespace tessaron
