/*
 * Sets the calling thread's nice value on Linux, 5 for Background::shown and 10 otherwise, and
 * does nothing elsewhere.
 */
#include "common/thread_priority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tessaron {

void lower_this_thread_priority(Background kind) {
#if defined(__linux__)
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kind == Background::shown ? 5 : 10);
#else
    (void)kind;
#endif
}

}  // namespace tessaron
