/*
 * Turns a failed check into one text holding its place and message, passes that text to the
 * current reporter and then throws it as an InternalError. The reporter is an atomic pointer, so
 * it can be swapped while other threads report.
 */
#include "common/check.h"

#include <atomic>
#include <cstdio>

namespace tessaron {

namespace {

void echo_to_stderr(const std::string& text) {
    // stderr is unbuffered: the line is out before the failure is thrown.
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::atomic<InternalFailureReporter> g_reporter{echo_to_stderr};

}  // namespace

void set_internal_failure_reporter(InternalFailureReporter reporter) {
    // Null restores the echo, so the pointer called in internal_failure is never null.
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
