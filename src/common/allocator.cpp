#include "common/allocator.h"

#include <malloc.h>

namespace tessaron {

void tune_allocator_for_pictures() {
    // Serve allocations up to 32 MiB from the heap, and give freed memory back only when more than
    // 64 MiB sits unused at its top.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace tessaron
