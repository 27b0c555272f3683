#pragma once
// Waiting for other threads in tests. The deadline is not a speed check: it only turns a hang
// (a worker that never wakes, a message that never comes) into a failed test.
#include <chrono>
#include <thread>
#include <vector>

#include "common/channel.h"

namespace worktest {

inline constexpr std::chrono::seconds HANG_LIMIT{30};

// Polls `done` until it returns true; false when the limit passes first.
template <class F>
bool wait_until(F done) {
    const auto deadline = std::chrono::steady_clock::now() + HANG_LIMIT;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Takes `count` messages from `rx`, polling as the frame loop does. Returns fewer when the
// channel disconnects or the limit passes first.
template <class T>
std::vector<T> receive(tessaron::Receiver<T>& rx, size_t count) {
    std::vector<T> got;
    wait_until([&] {
        while (got.size() < count) {
            auto r = rx.try_recv();
            if (r.status == tessaron::RecvStatus::Disconnected) return true;
            if (r.status == tessaron::RecvStatus::Empty) return false;
            got.push_back(std::move(*r.value));
        }
        return true;
    });
    return got;
}

}  // namespace worktest
