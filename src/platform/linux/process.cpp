// Process ids: whether the owner of a leftover file still runs.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace tessaron::platform {

uint64_t current_process_id() { return static_cast<uint64_t>(::getpid()); }

bool process_alive(uint64_t pid) {
    if (pid == 0 || pid > 0x7fffffff) return false;
    // Signal 0 only asks whether the process exists; EPERM means it does (another user's).
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace tessaron::platform
