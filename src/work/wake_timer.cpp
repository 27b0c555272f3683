#include "work/wake_timer.h"

namespace tessaron {

WakeTimer::WakeTimer(std::function<void()> fire) : fire_(std::move(fire)) {
    thread_ = std::thread([this] { run(); });
}

WakeTimer::~WakeTimer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void WakeTimer::wake_after(std::chrono::nanoseconds delay) {
    {
        std::lock_guard lock(mutex_);
        due_ = Clock::now() + std::max(delay, std::chrono::nanoseconds::zero());
    }
    changed_.notify_one();
}

void WakeTimer::cancel() {
    std::lock_guard lock(mutex_);
    due_.reset();
}

void WakeTimer::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!due_) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point due = *due_;
        if (changed_.wait_until(lock, due) == std::cv_status::timeout && due_ == due && !stopping_) {
            due_.reset();
            // Called with the lock held: the destructor cannot pass its join while it runs, and a
            // new request made meanwhile waits for it.
            if (fire_) fire_();
        }
    }
}

}  // namespace tessaron
