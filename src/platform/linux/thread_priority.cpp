// Thread priorities on Linux: each thread has its own nice value.
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessaron {

void lower_this_thread_priority(Background kind) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kind == Background::shown ? 5 : 10);
}

}  // namespace tessaron
