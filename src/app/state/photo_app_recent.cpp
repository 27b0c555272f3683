// PhotoApp: opening what the command line or a drop names, and the recent folders list, which is
// read and written on the pool so that the GUI thread never waits for its file.
#include <filesystem>
#include <mutex>

#include "app/photo_app.h"
#include "app/ui/texts.h"
#include "catalog/recent_folders.h"

namespace tessaron {

namespace fs = std::filesystem;

struct PhotoApp::RecentWrites {
    std::mutex mutex;
    uint64_t next = 0;     // sequence number of the next write asked for
    uint64_t written = 0;  // of the last write done
};

void PhotoApp::open_path(const std::string& given) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(given), ec);
    if (ec) path = given;
    path = path.lexically_normal();
    if (path.has_filename() == false && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();  // "/photos/" names the folder "/photos"
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        open_error_ = std::string(txt::OPEN_MISSING) + given;
        return;
    }
    if (fs::is_directory(st)) {
        const fs::directory_iterator probe(path, ec);
        if (ec) {
            open_error_ = std::string(txt::OPEN_UNREADABLE) + given;
            return;
        }
        open_folder(path.string());
        return;
    }
    if (!fs::is_regular_file(st) || !is_supported_photo(path.string())) {
        open_error_ = std::string(txt::OPEN_NOT_A_PHOTO) + given;
        return;
    }
    open_folder(path.parent_path().string());
    if (auto i = position_in(nav_.visible, path.string())) select(*i);
}

void PhotoApp::remember_folder(const std::string& folder) {
    open_error_.clear();
    note_recent_folder(recent_.paths, folder);
    recent_.vanished.erase(folder);
    // Before the file is read, only this session's folders are known: they join the loaded list
    // when it arrives, and the file is written then.
    if (recent_.loaded) save_recent_folders_later();
}

void PhotoApp::remove_recent_folder(const std::string& path) {
    std::erase(recent_.paths, path);
    recent_.vanished.erase(path);
    if (recent_.loaded) save_recent_folders_later();
}

void PhotoApp::save_recent_folders_later() {
    if (!services_.recent_folders_file) return;
    if (!recent_writes_) recent_writes_ = std::make_shared<RecentWrites>();
    uint64_t seq;
    {
        std::lock_guard lock(recent_writes_->mutex);
        seq = ++recent_writes_->next;
    }
    services_.run_in_pool([writes = recent_writes_, seq, file = *services_.recent_folders_file, list = recent_.paths] {
        std::lock_guard lock(writes->mutex);
        if (seq <= writes->written) return;
        // A lost list costs the user nothing but a shortcut: a failed write is not reported.
        (void)save_recent_folders(file, list);
        writes->written = seq;
    });
}

void PhotoApp::drain_recent_folders() {
    if (!recent_receiver_.valid()) return;
    auto r = recent_receiver_.try_recv();
    if (r.status == RecvStatus::Empty) return;
    recent_receiver_.close();
    RecentFolders loaded = r.status == RecvStatus::Value ? std::move(*r.value) : RecentFolders{};
    // Folders opened before the list arrived come first, most recent first.
    std::vector<std::string> merged = std::move(loaded.paths);
    for (auto it = recent_.paths.rbegin(); it != recent_.paths.rend(); ++it) {
        note_recent_folder(merged, *it);
        loaded.vanished.erase(*it);
    }
    const bool changed = !recent_.paths.empty();
    recent_.paths = std::move(merged);
    recent_.vanished = std::move(loaded.vanished);
    recent_.loaded = true;
    if (changed) save_recent_folders_later();
}

}  // namespace tessaron
