#pragma once
// Operating-system services, one small interface with a Linux and a Windows implementation.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessaron::platform {

namespace fs = std::filesystem;

// Folder of the thumbnail disk cache: <user cache folder>/tessaron/v3 ($XDG_CACHE_HOME, else
// ~/.cache on Linux; the local application-data folder on Windows). None when neither exists:
// then there is no thumbnail cache at all.
std::optional<fs::path> thumbnail_cache_dir();

// Path of the crash report: <user state folder>/tessaron/crash.log ($XDG_STATE_HOME, else
// ~/.local/state on Linux; the local application-data folder on Windows), falling back to
// ./tessaron/crash.log when no such folder can be found.
fs::path crash_report_path();

// Shows the native folder picker and waits for the user's answer. None when the user cancelled,
// no picker program exists or it failed. Blocks: call it off the GUI thread.
std::optional<fs::path> pick_folder();

// Opens a web address or a folder with the desktop's default application, without waiting.
Status open_with_default_app(std::string_view url_or_path);

// Copies a file, keeping its last-write time; never overwrites `to` when it exists.
Status copy_file(const fs::path& from, const fs::path& to);

// Moves a file: a rename when both sides are on one volume, else copy and delete.
Status move_file(const fs::path& from, const fs::path& to);

// Last-write time of a file, none when it cannot be read.
std::optional<fs::file_time_type> last_write_time(const fs::path& p);

// Creates a folder and every missing parent; success when it already exists.
Status create_folders(const fs::path& p);

}  // namespace tessaron::platform
