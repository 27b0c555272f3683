#pragma once
// Key chords as the window reports them: Ctrl and Shift pressed around the key and released after
// it, one frame for them all (what a user's Ctrl+Z or Ctrl+Shift+Z sends).
#include <vector>

#include "harness.h"

namespace harness {

inline void keys_down(Harness& h, const std::vector<KeyPress>& presses) {
    std::vector<KeyEvent> events;
    for (const KeyPress& k : presses) {
        Modifiers m;
        m.shift = k.shift;
        m.ctrl = k.ctrl;
        if (k.ctrl) events.push_back(KeyEvent::press(keys::LEFT_CONTROL));
        if (k.shift) events.push_back(KeyEvent::press(keys::LEFT_SHIFT));
        events.push_back(KeyEvent::press(k.key, m));
        events.push_back(KeyEvent::release(k.key, m));
        if (k.shift) events.push_back(KeyEvent::release(keys::LEFT_SHIFT, m));
        if (k.ctrl) events.push_back(KeyEvent::release(keys::LEFT_CONTROL));
    }
    h.send(events);
    h.frame();
}

}  // namespace harness
