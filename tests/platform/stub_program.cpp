/*
 * Helpers for tests that start outside programs: they write an executable shell script, quote text
 * for it and poll for its effects.
 */
#include "stub_program.h"

#include <stdexcept>
#include <thread>

#include "testkit.h"

namespace platform_test {

void write_stub(const fs::path& folder, const std::string& name, const std::string& body) {
    fs::create_directories(folder);
    testkit::write_text(folder / name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(folder / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string shell_quoted(const std::string& text) {
    // Inside single quotes the shell takes every character literally except the closing quote, so
    // text containing one is refused.
    if (text.find('\'') != std::string::npos) throw std::invalid_argument("quote in " + text);
    return "'" + text + "'";
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // Looked at only after done() fails, so even a zero timeout asks once.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace platform_test
