#pragma once
// Crash reporting: internal checks, escaped exceptions and fatal signals all append one record to
// the crash report and echo the crash text to standard error.
#include <filesystem>

#include "common/check.h"

namespace tessaron {

// Installs the process-wide reporter: remembers where reports go, hooks std::terminate and the
// fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). Call once, early, on the main thread,
// before other threads start. Stack overflows are reported on the calling thread (it gets an
// alternate signal stack); on other threads the kernel ends the process without a record.
// Before it is called, internal failures are only echoed to standard error.
void install_crash_reporter(const std::filesystem::path& report_path);

}  // namespace tessaron
