#pragma once
// What a background thread does with an exception that escaped the work it ran: the thread keeps
// going, and the failure still ends up in the crash report like any other internal failure.
#include <string_view>

namespace tessaron {

// Call only inside a catch block. An InternalError was already reported when it was raised; any
// other exception (a standard library failure, an allocation failure, a foreign throw) is
// reported here, described by `context`, `subject` (a photo path, say) and its own text.
// Never throws.
void report_escaped_exception(std::string_view context, std::string_view subject = {}) noexcept;

}  // namespace tessaron
