#pragma once
// Background threads (decoders, the pool, the sidecar reader) run at a lower priority than the
// window's thread, so that on a machine with few processors the frames and the exit step never
// wait behind them.
namespace tessaron {

// Lowers the calling thread's priority (a nice value of 10 on Linux, where each thread has its
// own). Failing to lower it changes nothing else.
void lower_this_thread_priority();

}  // namespace tessaron
