// Folder listing on Linux: readdir's own entry types, a query only where they say nothing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/platform.h"

namespace tessaron::platform {

namespace {

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regular;
    if (S_ISDIR(mode)) return EntryKind::folder;
    if (S_ISLNK(mode)) return EntryKind::symbolic_link;
    return EntryKind::other;
}

// DT_UNKNOWN stays apart from the default case, because list_folder has to tell an entry the
// volume left untyped from a socket or device it did type.
EntryKind kind_of_type(unsigned char type) {
    switch (type) {
        case DT_REG:
            return EntryKind::regular;
        case DT_DIR:
            return EntryKind::folder;
        case DT_LNK:
            return EntryKind::symbolic_link;
        case DT_UNKNOWN:
            return EntryKind::unknown;
        default:
            return EntryKind::other;
    }
}

}  // namespace

std::optional<std::vector<FolderEntry>> list_folder(const fs::path& folder, Links links) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<FolderEntry> entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind = kind_of_type(e->d_type);
        // Only links and untyped entries cost a query here; a plain file or folder keeps the type
        // readdir gave.
        if (links == Links::follow && (kind == EntryKind::symbolic_link || kind == EntryKind::unknown)) {
            struct stat st {};
            // With flags 0 fstatat follows links, so a link to a folder comes out as folder, and
            // one whose target is missing fails and becomes unknown. Looking the name up from
            // dirfd ties the query to the folder already open.
            kind = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 ? kind_of_mode(st.st_mode) : EntryKind::unknown;
        }
        // The name is copied because the view points into readdir's entry, which the next call may
        // overwrite.
        entries.push_back(FolderEntry{std::string(name), kind});
    }
    ::closedir(dir);
    return entries;
}

}  // namespace tessaron::platform
