// Requests to end the program (SIGTERM, SIGHUP, SIGINT), taken by a thread of its own with
// sigwait: the program then saves and closes as from the window's close button, in ordinary code
// rather than in a signal handler, where almost nothing may be called.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace tessaron::platform {

void watch_termination_requests(std::function<void()> on_request) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    // Blocked here, before any other thread exists, so that every thread started later inherits
    // the mask and only the waiting thread below ever takes these signals. Programs we start get
    // an empty mask back (see child_process.cpp).
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread([set, on_request = std::move(on_request)] {
        bool asked = false;
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (asked) {
                // Asked twice: the user or the system no longer waits for the save.
                std::fprintf(stderr, "tessaron: signal %d received again, quitting at once\n", sig);
                _exit(128 + sig);
            }
            asked = true;
            if (on_request) on_request();
        }
    }).detach();
}

}  // namespace tessaron::platform
