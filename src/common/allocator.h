#pragma once

namespace tessaron {

// Decoded pictures are large (a thumbnail is 0.4 MB, a preview up to 15 MB) and are allocated on
// one thread and freed on another, thousands of times. By default glibc hands each of them back
// to the system and faults the pages in again for the next one; keeping them in the heap makes a
// warm thumbnail several times cheaper. Call once at start-up, before any thread starts.
void tune_allocator_for_pictures();

}  // namespace tessaron
