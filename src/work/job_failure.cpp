#include "work/job_failure.h"

#include <exception>
#include <string>

#include "common/check.h"

namespace tessaron {

namespace {

std::string describe_current_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "exception of unknown type";
    }
}

}  // namespace

void report_escaped_exception(std::string_view context, std::string_view subject) noexcept {
    try {
        try {
            throw;
        } catch (const InternalError&) {
            return;  // internal_failure reported it before throwing
        } catch (...) {
        }
        std::string text(context);
        if (!subject.empty()) {
            text += " ";
            text += subject;
        }
        text += ": ";
        text += describe_current_exception();
        // internal_failure is the one way to write a crash record; it throws once it has, and the
        // caller wants to carry on, so the throw ends here.
        internal_failure(text);
    } catch (...) {
    }
}

}  // namespace tessaron
