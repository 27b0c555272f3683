#pragma once
// Crash reporting: internal checks, escaped exceptions and fatal signals all append one record to
// the crash report and echo the crash text to standard error.
#include <filesystem>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessaron {

// Thrown after a failed internal check has been reported, so that a worker can catch it and turn
// it into an error text ("panic during decode") while the main thread lets it end the program.
class InternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Reports an internal failure at `where` (with an optional message) and throws InternalError.
[[noreturn]] void internal_failure(std::string_view message = {},
                                   std::source_location where = std::source_location::current());

// An internal check: when `ok` is false, reports and throws as internal_failure does.
inline void check(bool ok, std::string_view message = {},
                  std::source_location where = std::source_location::current()) {
    if (!ok) internal_failure(message, where);
}

// Installs the process-wide reporter: remembers where reports go, hooks std::terminate and the
// fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). Call once, early, on the main thread.
void install_crash_reporter(const std::filesystem::path& report_path);

}  // namespace tessaron
