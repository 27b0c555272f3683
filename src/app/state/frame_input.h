#pragma once
// What the window hands the frame loop, and what the frame loop asks of the window's event wait.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct ImGuiIO;

namespace tessaron {

struct Repaint {
    enum class Kind { Idle, Now, Within };
    Kind kind = Kind::Idle;
    std::chrono::milliseconds within{0};
};

// One key press for the key map (GLFW key codes: letters and digits are their upper-case ASCII
// codes), with the Shift and Ctrl states it went down with. An auto-repeat of a held key is a press
// too.
struct KeyPress {
    int key = 0;
    bool shift = false;
    bool ctrl = false;
};

// The modifier keys held when a keyboard event happened.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool super = false;
};

// One keyboard event as the window reported it.
struct KeyEvent {
    enum class Kind : uint8_t { Press, Release, Char };
    Kind kind = Kind::Press;
    int key = 0;             // Press (auto-repeats included) and Release: the GLFW key code
    uint32_t codepoint = 0;  // Char: the character typed
    Modifiers mods;

    static KeyEvent press(int key, Modifiers mods = {}) { return KeyEvent{Kind::Press, key, 0, mods}; }
    static KeyEvent release(int key, Modifiers mods = {}) { return KeyEvent{Kind::Release, key, 0, mods}; }
    static KeyEvent character(uint32_t codepoint) { return KeyEvent{Kind::Char, 0, codepoint, {}}; }
};

struct FrameInput {
    // This frame's key presses for the key map, in the order they happened.
    std::vector<KeyPress> keys;
    // The keys (not modifiers) held down once this frame's events are taken: pressed for the key
    // map and not released since (KeyQueue::held_keys). For what lasts while a key is held.
    std::vector<int> held;
    // Paths dropped on the window since the last frame (from the file manager).
    std::vector<std::string> dropped;
};

// The keyboard events of the window, in arrival order, handed to the frame loop frame by frame.
//
// The toolkit (1.86) has no input queue: it only sees, at each NewFrame, which keys are down and
// the characters typed since the last frame, so two presses of one key between two frames count
// once, a press and release between two frames not at all, and the order of keys and characters
// within a frame is lost. Events therefore wait here and each frame takes its share:
//  - while no text field has focus, every waiting event: the key map handles the presses one by
//    one in arrival order, so a frame carrying many presses ends in the state that one press a
//    frame would give;
//  - while a text field has focus, the characters up to the next key the field acts on, and that
//    key: the field takes the characters of a frame before its keys, and one press of a key per
//    frame. The rest waits for the following frames, which the window runs at once while events
//    wait (`empty()`), so a burst of BackSpaces or a Ctrl+A followed by typing arrives whole and
//    in order, a few frames later.
// A press reaches the toolkit as a key that is down for exactly one frame, so the toolkit never
// repeats a key by itself; the window's own auto-repeat events are presses like any other.
class KeyQueue {
public:
    void push(const KeyEvent& e) { events_.push_back(e); }
    bool empty() const { return events_.empty(); }
    size_t size() const { return events_.size(); }

    // Call before the toolkit's NewFrame: takes this frame's share of the events, sets the
    // toolkit's keys, modifiers and characters from it, and returns the presses for the key map
    // (none while a text field has focus: no key culls then).
    std::vector<KeyPress> begin_frame(ImGuiIO& io);

    // The window lost the keyboard: the modifiers' releases go elsewhere, so none counts as down.
    void window_unfocused();

    // The keys pressed for the key map and not released in the events taken so far (modifiers
    // aside); a window that loses the keyboard holds none.
    const std::vector<int>& held_keys() const { return held_keys_; }

    // Whether a text field of the toolkit has the keyboard (as the last frame left it).
    static bool text_field_active();

private:
    void take_for_text_field(ImGuiIO& io);
    std::vector<KeyPress> take_for_key_map(ImGuiIO& io);
    void press_for_one_frame(ImGuiIO& io, int key);
    void note_modifier(const KeyEvent& e);

    std::deque<KeyEvent> events_;
    Modifiers held_;           // modifier keys down after the events taken so far
    std::vector<int> pressed_; // keys set down for the last frame, released at the next
    std::vector<int> held_keys_;
    void note_held(const KeyEvent& e);
};

// One mouse button event as the window reported it: when it arrived (seconds, on any steady clock)
// and where the pointer was then.
struct MouseEvent {
    enum class Kind : uint8_t { Press, Release };
    Kind kind = Kind::Press;
    int button = 0;  // 0 primary, 1 secondary, 2 middle
    double time = 0.0;
    float x = 0.0f, y = 0.0f;

    static MouseEvent press(int button, double time, float x, float y) { return {Kind::Press, button, time, x, y}; }
    static MouseEvent release(int button, double time, float x, float y) { return {Kind::Release, button, time, x, y}; }
};

// The mouse buttons' events in arrival order, handed to the toolkit frame by frame, with the
// clicks counted from the times the presses arrived.
//
// The toolkit (1.86) counts a double click from the times of the frames that saw the two presses,
// and sees at most one press of a button per frame: a frame slower than about half the
// double-click time loses double clicks, and two clicks between two frames count as one. Here a
// press and the release after it never share a frame, nor do two presses, so every press reaches
// the toolkit (the window runs the next frame at once while events wait); and a press counts as
// the second of a double click when it came within the toolkit's double-click time and distance
// of the press before it, whatever the frames took.
class MouseQueue {
public:
    void push(const MouseEvent& e) { events_.push_back(e); }
    bool empty() const { return events_.empty(); }

    // Call before the toolkit's NewFrame (after the window backend's): takes this frame's share of
    // the events and sets the toolkit's buttons from it, and the pointer to where a press happened.
    // Buttons without an event this frame are left as they are.
    void begin_frame(ImGuiIO& io);
    // Call right after NewFrame: for a button pressed this frame, the toolkit's click count (and
    // so its double click) becomes the one counted here.
    void after_new_frame(ImGuiIO& io) const;

private:
    static constexpr int BUTTONS = 3;
    std::deque<MouseEvent> events_;
    bool down_[BUTTONS] = {};
    // This frame's press of each button and its count (1 a click, 2 a double click...); 0: none.
    int clicks_now_[BUTTONS] = {};
    // The last press of each button and its count, which the next press may follow.
    std::optional<MouseEvent> last_press_[BUTTONS];
    int last_count_[BUTTONS] = {};
};

// Key codes the key map uses (the GLFW values).
namespace keys {
inline constexpr int SPACE = 32;
inline constexpr int DIGIT_0 = 48;
inline constexpr int A = 65, B = 66, C = 67, K = 75, P = 80, R = 82, T = 84, V = 86, X = 88, Y = 89, Z = 90;
inline constexpr int BACKSLASH = 92;
inline constexpr int ESCAPE = 256, ENTER = 257, TAB = 258, BACKSPACE = 259, INSERT = 260, DELETE = 261;
inline constexpr int RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265;
inline constexpr int PAGE_UP = 266, PAGE_DOWN = 267, HOME = 268, END = 269;
inline constexpr int F2 = 291;
inline constexpr int F = 70, S = 83, F11 = 300;
inline constexpr int G = 71, L = 76, Q = 81, F1 = 290;
inline constexpr int MINUS = 45, SLASH = 47, EQUAL = 61;
inline constexpr int KEYPAD_0 = 320, KEYPAD_9 = 329, KEYPAD_SUBTRACT = 333, KEYPAD_ADD = 334, KEYPAD_ENTER = 335;
inline constexpr int LEFT_SHIFT = 340, LEFT_CONTROL = 341, LEFT_ALT = 342, LEFT_SUPER = 343;
inline constexpr int RIGHT_SHIFT = 344, RIGHT_CONTROL = 345, RIGHT_ALT = 346, RIGHT_SUPER = 347;
// Not GLFW codes, beyond all of them. "?" sits on a different key in each keyboard layout, so the
// key map knows it by the character typed (KeyQueue makes the character a press); the mouse
// wheel stands in the key table for Ctrl+wheel.
inline constexpr int QUESTION_MARK = 0x10000 + '?';
inline constexpr int MOUSE_WHEEL = 0x10001;
}  // namespace keys

}  // namespace tessaron
