#pragma once
// Operating-system services, one small interface with a Linux and a Windows implementation.
// Every error text is the operating system's own description of the failure.
// Call the file functions qualified (platform::copy_file): std::filesystem has functions of the same
// names, which argument-dependent lookup finds for fs::path arguments and makes the call ambiguous.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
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

// The list of recently opened folders: <user state folder>/tessaron/recent-folders (same folder
// as the crash report). None when no such folder can be found: then nothing is remembered.
std::optional<fs::path> recent_folders_path();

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

// Requests from outside to end the program: on Linux SIGTERM, SIGHUP and SIGINT (a logout, a
// shutdown, Ctrl+C in the terminal); on Windows the console's close and the end of the session.
// Call it first in main, before any other thread starts: on Linux the signals are then blocked
// in every thread and taken by a thread of its own, which calls `on_request` (on that thread,
// never in a signal handler) for the first request. A second request ends the program at once.
void watch_termination_requests(std::function<void()> on_request);

// Opens a web address or a folder with the desktop's default application, without waiting for
// it. Fails only when the opener itself cannot be started.
Status open_with_default_app(std::string_view url_or_path);

// What to do when the destination of a copy or a move already exists.
enum class Existing {
    fail,     // leave it alone and fail with the system's "file exists" text
    replace,  // replace it in one step (sidecars that follow their photo)
};

// Copies a file with its last-write time and permission bits. The copy is written under a hidden
// temporary name beside `to`, checked to hold as many bytes as the source, flushed to disk when
// `durable` (a move deletes its source next; a plain copy leaves the source, like cp, and skips
// the flush), and only then given its name; on any failure the temporary file is removed.
Status copy_file(const fs::path& from, const fs::path& to, Existing existing = Existing::fail, bool durable = true);

// Moves a file: a rename when both sides are on one volume, else a copy and a delete of the source,
// the delete only once the copy is complete, of the source's size and on disk.
Status move_file(const fs::path& from, const fs::path& to, Existing existing = Existing::fail);

// Renames a file within one volume, never replacing what `to` names (a symbolic link there counts
// as taken too). A cross-volume rename fails.
Status rename_no_replace(const fs::path& from, const fs::path& to);

// Creates `to` holding `bytes`, never replacing anything: written under a hidden temporary name
// in its folder, flushed, then renamed into place without replacing.
Status write_new_file(const fs::path& to, std::string_view bytes);

// Deletes a file (not a folder).
Status remove_file(const fs::path& p);

// True when the failure is "that name is taken" (the caller then tries the next free name).
bool is_name_taken(const Status& failure);

// What makes a file itself, whatever the path used to reach it: device and inode on Linux, volume
// serial and file index on Windows. Two paths with one identity are one file (a folder opened
// twice, or a case-only rename on a case-insensitive card).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
// None when the path does not exist or cannot be queried. Symbolic links are followed.
std::optional<FileIdentity> file_identity(const fs::path& p);

// This process's id, as written into the names and journals of files it leaves while it works.
uint64_t current_process_id();

// True when a process with this id runs now (someone else's counts too). A journal or a partial
// file whose process is gone belongs to nobody and may be finished or removed.
bool process_alive(uint64_t pid);

// Keeps two processes of this program (two windows on one folder) from interleaving their
// read-merge-write of the same sidecars: an advisory lock on the folder, held for the object's
// life (the sidecar writer takes it around a save pass). Other programs do not take it; the merge
// of changes found on disk covers them. Waits at most `patience`; a folder that cannot be opened
// or locked is not locked, so that a save never waits for ever nor is refused.
class FolderLock {
public:
    FolderLock(const fs::path& folder, std::chrono::milliseconds patience);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }

private:
    std::intptr_t handle_ = -1;  // the system's handle of what is locked; -1: none
    bool held_ = false;
};

// The file operations of the transfers behind one interface, so that a test can slip a decorator
// in between (a source that vanishes, a copy that stops short). The default forwards to the
// functions above.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual Status copy(const fs::path& from, const fs::path& to, Existing existing, bool durable = true) const {
        return copy_file(from, to, existing, durable);
    }
    virtual Status move(const fs::path& from, const fs::path& to, Existing existing) const {
        return move_file(from, to, existing);
    }
    virtual Status rename(const fs::path& from, const fs::path& to) const { return rename_no_replace(from, to); }
    virtual Status write_new(const fs::path& to, std::string_view bytes) const { return write_new_file(to, bytes); }
    virtual Status remove(const fs::path& p) const { return remove_file(p); }
};

const FileOps& system_file_ops();

// Deletes a file; success too when nothing is there.
Status remove_file_if_present(const fs::path& p);

// Makes `to` a second name of `from` (a hard link) or, where the volume has none, a copy of it
// flushed to disk; never replaces what `to` names (is_name_taken then) and never reads through a
// symbolic link at `from`. A failed copy leaves nothing at `to`.
Status link_or_copy_new(const fs::path& from, const fs::path& to);

// What a folder entry is.
enum class EntryKind {
    regular,
    folder,
    symbolic_link,
    other,    // FIFO, device, socket
    unknown,  // the volume did not say (only without Links::follow), or a link that leads nowhere
};

struct FolderEntry {
    std::string name;  // UTF-8; "." and ".." are never listed
    EntryKind kind = EntryKind::unknown;
};

// How list_folder reports symbolic links.
enum class Links {
    as_is,   // as symbolic_link, from the folder itself (no query per entry)
    follow,  // as what they lead to; an entry the volume did not type is looked at too
};

// The entries of a folder in the order the system gives them; none when it cannot be opened.
// Names that are not valid text on Windows (unpaired UTF-16 surrogates) are left out.
std::optional<std::vector<FolderEntry>> list_folder(const fs::path& folder, Links links = Links::as_is);

// Last-write time of a file, none when it cannot be read.
std::optional<fs::file_time_type> last_write_time(const fs::path& p);

// Creates a folder and every missing parent; success when it already exists.
Status create_folders(const fs::path& p);

// A memory card holding camera photos.
struct MemoryCard {
    std::string root;  // what the user recognises it by: "E:\" on Windows, the volume (mount folder) name on Linux
    fs::path dcim;     // its DCIM folder
};

// The memory cards present now: Windows drives D: to Z: with a DCIM folder at their root; on Linux
// the removable media mounted under /run/media/$USER and /media/$USER with a DCIM folder.
// Ordered by drive letter, or by the bytes of the DCIM path.
std::vector<MemoryCard> list_memory_cards();

// Where removable media are mounted: the folders whose direct children are looked at for a DCIM
// folder (Linux: /run/media/$USER and /media/$USER; Windows: the drive roots D:\ to Z:\ are
// fixed, and this list is empty).
std::vector<fs::path> removable_media_roots();

// The cards directly inside `media_roots` (Linux); tests pass temporary folders.
std::vector<MemoryCard> cards_under(const std::vector<fs::path>& media_roots);

}  // namespace tessaron::platform
