/*
 * Tests a timer that calls a function once when a requested delay has passed. The callbacks count
 * in an atomic because they may run on another thread; the tests poll for expected firings and
 * sleep briefly to notice unwanted ones.
 */
#include "work/wake_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "wait.h"

namespace {

using namespace std::chrono_literals;
using tessaron::WakeTimer;

TEST(WakeTimer, FiresOnceForEachRequestWhoseTimeCame) {
    std::atomic<int> fired{0};
    WakeTimer timer([&] { ++fired; });
    timer.wake_after(0ms);
    ASSERT_TRUE(worktest::wait_until([&] { return fired == 1; }));
    timer.wake_after(-5s);  // already due
    ASSERT_TRUE(worktest::wait_until([&] { return fired == 2; }));
    // Leaves time for an unwanted repeat to show up before the count is read.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fired, 2) << "a request fires once";
}

TEST(WakeTimer, ALaterRequestReplacesAndCancelDrops) {
    std::atomic<int> fired{0};
    WakeTimer timer([&] { ++fired; });
    timer.wake_after(1h);
    timer.wake_after(1ms);  // replaces the hour
    ASSERT_TRUE(worktest::wait_until([&] { return fired == 1; }));
    timer.wake_after(1ms);
    timer.cancel();
    timer.wake_after(1h);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fired, 1);
}

TEST(WakeTimer, NeverFiresOnceDestroyed) {
    // The function's captures die with the owner: a pending request must die with the timer
    // rather than call into freed state later.
    std::atomic<int> fired_after_destruction{0};
    std::vector<std::shared_ptr<std::atomic<bool>>> gone_flags;
    for (int i = 0; i < 20; ++i) {
        auto gone = std::make_shared<std::atomic<bool>>(false);
        gone_flags.push_back(gone);
        auto timer = std::make_unique<WakeTimer>([gone, &fired_after_destruction] {
            // The flag is shared by pointer, so even a late call could read it; it turns true only
            // after the timer's destructor has returned.
            if (*gone) ++fired_after_destruction;
        });
        timer->wake_after(std::chrono::microseconds(i * 50));
        // Odd rounds destroy the timer shortly before it is due, for example after about 760 of
        // 950 microseconds when i is 19; even rounds destroy it right away.
        if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(i * 40));
        timer.reset();
        *gone = true;
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(fired_after_destruction, 0);
}

}  // namespace
