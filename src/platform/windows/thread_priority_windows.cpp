// Thread priorities on Windows: each thread has its own, relative to the process's class.
#include "platform/thread_priority.h"
#include "platform/windows/win32.h"

namespace tessaron {

void lower_this_thread_priority(Background kind) {
    (void)SetThreadPriority(GetCurrentThread(),
                            kind == Background::shown ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_LOWEST);
}

}  // namespace tessaron
