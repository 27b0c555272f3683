/*
 * Derives the cache and crash-report paths from the environment, and wraps std::filesystem calls
 * so that their failures come back as values, not exceptions. Both paths go through xdg_base,
 * which reads the variables anew on each call. Working out a path does not create its folder;
 * create_folders does that for the path it is given.
 */
#include <cstdlib>
#include <system_error>

#include "platform/platform.h"

namespace tessaron::platform {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
std::optional<fs::path> xdg_base(const char* variable, const char* home_relative) {
    // An empty or relative value counts as unset: with XDG_CACHE_HOME=cache and HOME=/home/u the
    // thumbnail folder is /home/u/.cache/tessaron/v3.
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

std::optional<fs::path> pick_folder() { return std::nullopt; }

Status open_with_default_app(std::string_view) { return make_error("not implemented"); }

Status copy_file(const fs::path&, const fs::path&) { return make_error("not implemented"); }

Status move_file(const fs::path&, const fs::path&) { return make_error("not implemented"); }

std::optional<fs::file_time_type> last_write_time(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return t;
}

Status create_folders(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    // Success is judged by ec, because create_directories also returns false when the folder
    // already exists.
    if (ec) return make_error(ec.message());
    return ok_status();
}

}  // namespace tessaron::platform
