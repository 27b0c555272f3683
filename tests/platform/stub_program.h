#pragma once
// Stand-ins for the desktop programs the platform layer starts (zenity, kdialog, xdg-open): small
// /bin/sh scripts in a folder that the test puts first in PATH.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace platform_test {

namespace fs = std::filesystem;

// Writes an executable shell script `folder`/`name` running `body`.
void write_stub(const fs::path& folder, const std::string& name, const std::string& body);

// `text` quoted for the shell (no single quote inside).
std::string shell_quoted(const std::string& text);

// Polls `done` every 20 ms until it holds or `timeout` passes; its last answer.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace platform_test
