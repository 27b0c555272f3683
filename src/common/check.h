#pragma once
// Internal checks: a broken invariant is a programming error, reported and turned into an
// InternalError exception. Workers catch it and carry on with an error text ("panic during
// decode"); on the main thread it ends the program through the crash report.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace tessaron {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Clang 14 over libstdc++ 12 (the fuzzing build) has no std::source_location; this is the same
// thing made from the builtins it does have, which take the place of the call like the real one.
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE(),
                                            std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.line_ = line;
        where.column_ = column;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};
#endif

// Thrown after a failed internal check has been reported, so that a worker can catch it and turn
// it into an error text ("panic during decode") while the main thread lets it end the program.
class InternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Reports an internal failure at `where` (with an optional message) and throws InternalError.
[[noreturn]] void internal_failure(std::string_view message = {},
                                   SourceLocation where = SourceLocation::current());

// An internal check: when `ok` is false, reports and throws as internal_failure does.
inline void check(bool ok, std::string_view message = {},
                  SourceLocation where = SourceLocation::current()) {
    if (!ok) internal_failure(message, where);
}

// Where internal failures are reported. The default echoes the text to standard error; the crash
// reporter installs one that also appends a record to the crash report. `text` has no line end.
using InternalFailureReporter = void (*)(const std::string& text);
void set_internal_failure_reporter(InternalFailureReporter reporter);

}  // namespace tessaron
