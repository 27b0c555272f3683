#pragma once
// Background threads run at a lower priority than the window's thread, so that on a machine with
// few processors the frames and the exit step never wait behind them.
namespace tessaron {

enum class Background {
    // Work the user is waiting for (the thumbnails and previews on screen): only a little below
    // the window, so that other programs do not starve it.
    shown,
    // Bulk work over the whole folder (the EXIF summaries, the sidecars): well below.
    bulk,
};

// Lowers the calling thread's priority (nice 5 or 10 on Linux, where each thread has its own;
// below normal or lowest on Windows).
// Failing to lower it changes nothing else.
void lower_this_thread_priority(Background kind);

}  // namespace tessaron
