// Where the program keeps its own files on Linux: the XDG base folders.
#include <cstdlib>

#include "platform/platform.h"

namespace tessaron::platform {

namespace {

// An XDG base folder: the variable when it holds an absolute path (relative values are to be
// ignored), else HOME + the standard default.
std::optional<fs::path> xdg_base(const char* variable, const char* home_relative) {
    if (const char* v = std::getenv(variable); v && *v && fs::path(v).is_absolute()) return fs::path(v);
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / home_relative;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> thumbnail_cache_dir() {
    auto base = xdg_base("XDG_CACHE_HOME", ".cache");
    if (!base) return std::nullopt;
    return *base / "tessaron" / "v3";
}

fs::path crash_report_path() {
    auto base = xdg_base("XDG_STATE_HOME", ".local/state");
    return (base ? *base : fs::path(".")) / "tessaron" / "crash.log";
}

std::optional<fs::path> recent_folders_path() {
    auto base = xdg_base("XDG_STATE_HOME", ".local/state");
    if (!base) return std::nullopt;
    return *base / "tessaron" / "recent-folders";
}

}  // namespace tessaron::platform
