#pragma once
// Operating-system services, one small interface with a Linux and a Windows implementation.
// Every error text is the operating system's own description of the failure.
// Call the file functions qualified (platform::copy_file): std::filesystem has functions of the same
// names, which argument-dependent lookup finds for fs::path arguments and makes the call ambiguous.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// no picker program exists, it failed, or what it answered is not an existing folder.
// Blocks: the GUI thread uses FolderPickerTask instead.
std::optional<fs::path> pick_folder();

// The folder picker running on its own thread, so that the frame loop keeps drawing while the
// dialog is open. Destroying the task before it answered closes the dialog where the platform
// allows it (Linux) and never waits for it.
class FolderPickerTask {
public:
    FolderPickerTask();
    ~FolderPickerTask();
    FolderPickerTask(const FolderPickerTask&) = delete;
    FolderPickerTask& operator=(const FolderPickerTask&) = delete;

    // None while the dialog is open; then, on this and every later call, pick_folder's answer.
    std::optional<std::optional<fs::path>> poll();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Opens a web address or a folder with the desktop's default application, without waiting for
// it. Fails only when the opener itself cannot be started.
Status open_with_default_app(std::string_view url_or_path);

// What to do when the destination of a copy or a move already exists.
enum class Existing {
    fail,     // leave it alone and fail with the system's "file exists" text
    replace,  // replace it in one step (sidecars that follow their photo)
};

// Copies a file with its last-write time. The copy appears under `to` only once it is complete.
Status copy_file(const fs::path& from, const fs::path& to, Existing existing = Existing::fail);

// Moves a file: a rename when both sides are on one volume, else a copy and a delete of the source.
Status move_file(const fs::path& from, const fs::path& to, Existing existing = Existing::fail);

// Last-write time of a file, none when it cannot be read.
std::optional<fs::file_time_type> last_write_time(const fs::path& p);

// Creates a folder and every missing parent; success when it already exists.
Status create_folders(const fs::path& p);

// A memory card holding camera photos.
struct MemoryCard {
    std::string root;  // what the user recognises it by: "E:\" on Windows, the mount point on Linux
    fs::path dcim;     // its DCIM folder
};

// The memory cards present now: Windows drives D: to Z: with a DCIM folder at their root; on Linux
// the removable media mounted under /media/$USER and /run/media/$USER with a DCIM folder.
// Ordered by drive letter, or by mount point.
std::vector<MemoryCard> list_memory_cards();

}  // namespace tessaron::platform
