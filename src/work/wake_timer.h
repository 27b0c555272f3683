#pragma once
// A thread that calls one function when a time comes: the frame loop's alarm clock for work that
// runs only inside frames (an idle window draws none). Owned by its user and stopped with it, so
// the function is never called once its owner is gone.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tessaron {

class WakeTimer {
public:
    using Clock = std::chrono::steady_clock;
    // `fire` runs on the timer's thread, once for each `wake_after` whose time came.
    explicit WakeTimer(std::function<void()> fire);
    // Stops the thread; a pending wake-up is dropped, and `fire` is not running once this returns.
    ~WakeTimer();
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    // Calls `fire` after `delay` (at once when not positive), replacing any earlier request.
    void wake_after(std::chrono::nanoseconds delay);
    // Drops the pending request, if any.
    void cancel();

private:
    void run();
    std::function<void()> fire_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> due_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tessaron
