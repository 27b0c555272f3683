#include "common/check.h"

#include <unistd.h>

#include <atomic>

namespace tessaron {

namespace {

void echo_to_stderr(const std::string& text) {
    std::string line = text + "\n";
    const char* data = line.data();
    size_t size = line.size();
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

std::atomic<InternalFailureReporter> g_reporter{echo_to_stderr};

}  // namespace

void set_internal_failure_reporter(InternalFailureReporter reporter) {
    g_reporter.store(reporter ? reporter : echo_to_stderr);
}

void internal_failure(std::string_view message, SourceLocation where) {
    std::string text = std::string("internal failure at ") + where.file_name() + ":" + std::to_string(where.line()) +
                       ":" + std::to_string(where.column());
    if (!message.empty()) text += ":\n" + std::string(message);
    g_reporter.load()(text);
    throw InternalError(text);
}

}  // namespace tessaron
