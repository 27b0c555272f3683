#pragma once
// What the window hands the frame loop, and what the frame loop asks of the window's event wait.
#include <chrono>
#include <string>
#include <vector>

namespace tessaron {

struct Repaint {
    enum class Kind { Idle, Now, Within };
    Kind kind = Kind::Idle;
    std::chrono::milliseconds within{0};
};

// One key press, as the window reported it (GLFW key codes: letters and digits are their
// upper-case ASCII codes). Collected from key events, so that a press and release that both happen
// between two frames still count.
struct KeyPress {
    int key = 0;
    bool shift = false;
};

struct FrameInput {
    std::vector<KeyPress> keys;
    // Paths dropped on the window since the last frame (from the file manager).
    std::vector<std::string> dropped;
};

// Key codes the key map uses (the GLFW values).
namespace keys {
inline constexpr int SPACE = 32;
inline constexpr int DIGIT_0 = 48;
inline constexpr int C = 67, R = 82, T = 84, X = 88;
inline constexpr int ESCAPE = 256, ENTER = 257, KEYPAD_ENTER = 335;
inline constexpr int RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265;
inline constexpr int F2 = 291;
}  // namespace keys

}  // namespace tessaron
