#pragma once
// The folder sidecar ".tessaron.json": every decision about the photos of one folder.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/image_meta.h"
#include "catalog/sidecar_text.h"
#include "platform/regular_file.h"
#include "common/result.h"

namespace tessaron {

inline constexpr const char* FOLDER_SIDECAR_NAME = ".tessaron.json";
inline constexpr const char* FOLDER_SIDECAR_BACKUP_NAME = ".tessaron.json.bak";

// A .tessaron.json larger than this is not read (and is backed up before it is replaced).
inline constexpr uint64_t FOLDER_SIDECAR_MAX_BYTES = uint64_t{1} << 30;

using MetaMap = std::unordered_map<std::string, ImageMeta>;

// What a file holds that this version does not understand (a later version's fields, records
// under keys that are not file names), kept as JSON text and written back as read (values kept;
// members of one object come back in name order).
struct SidecarExtras {
    std::string top_level;  // a JSON object of the unknown top-level members; empty when none
    // Full photo path -> a JSON object of the unknown members of its record.
    std::unordered_map<std::string, std::string> members;
    // Key -> JSON value of each record that is not a photo record: its key is not a plain file
    // name (empty, ".", "..", holding "/" or NUL) or its value is not an object.
    std::vector<std::pair<std::string, std::string>> records;

    bool empty() const { return top_level.empty() && members.empty() && records.empty(); }
};

struct LoadedSidecar {
    // Full photo path -> metadata. Empty when the file is missing, unreadable or invalid.
    MetaMap entries;
    SidecarExtras extras;
    // The file exists but could not be read or parsed at all: no decision was loaded.
    bool unreadable = false;
    // Some members had a wrong type (`"stars": "3"`): each read as its default, the rest of its
    // record and of the file as written.
    bool damaged = false;
    // What went wrong, one text per problem, for the status line.
    std::vector<std::string> problems;
    // The file as read (none: there was no file), to tell later whether another writer replaced it.
    std::optional<ContentStamp> stamp;
    // .tessaron.json is a symbolic link: read only when it leads inside the folder, never written.
    bool linked = false;

    // Unreadable or damaged: the file on disk holds something this program could not load, so
    // it must be backed up (backup_folder_sidecar) before the first write replaces it.
    bool needs_backup() const { return unreadable || damaged; }
};

LoadedSidecar load_sidecar(const std::filesystem::path& folder);

// Copies the folder's .tessaron.json (never a symbolic link: that is refused) to the first
// free name of ".tessaron.json.bak", ".tessaron.json.bak.1", ".tessaron.json.bak.2"...: an earlier
// backup is never overwritten. A hard link where the file system allows it, else a copy. Returns
// the backup's path; an error when no backup could be made (then nothing must be written). A
// missing .tessaron.json needs no backup: success with an empty path.
Result<std::filesystem::path> backup_folder_sidecar(const std::filesystem::path& folder);

// The entries and extras a save writes.
struct SidecarContent {
    const MetaMap* metas = nullptr;
    const SidecarExtras* extras = nullptr;                   // may be null
    const std::unordered_set<std::string>* keep = nullptr;  // paths written even with an empty record
    // The records' texts of the folder's last saves (may be null): a writer that saves the same
    // folder again and again keeps one, so a save formats only the records that changed.
    SidecarRecordTexts* texts = nullptr;
};

// The JSON text of .tessaron.json (pretty, two-space indent, no final line end), empty when there
// is nothing to write. Records with nothing to say are left out unless listed in `keep` or
// holding unknown members; names that are not valid text are left out; when two paths have the
// same file name, the first path in byte order is written (the same one every time). Entries are
// sorted by file name so that the file is stable from one save to the next.
std::string sidecar_json(const SidecarContent& content);
std::string sidecar_json(const MetaMap& metas);

// Rewrites the folder's sidecar; with nothing to write the file is deleted. The file is replaced
// atomically, keeping its mode; a .tessaron.json that is a symbolic link is neither written
// through nor replaced nor deleted (LINKED_TARGET). Returns the system's error text when the write
// or delete failed: the decisions are then not on disk. `written`, when given, receives the stamp
// of the file written (none when it was deleted).
Status write_sidecar(const std::filesystem::path& folder, const SidecarContent& content,
                     std::optional<ContentStamp>* written = nullptr);

// The records of this writer as they were before it changed them (none: no record), for the
// photos it changed since it last read or wrote .tessaron.json.
using RecordBases = std::unordered_map<std::string, std::optional<ImageMeta>>;

// Merges the records another writer left in .tessaron.json (`theirs`) into `ours`, photo by photo
// and field by field: for the photos of `changed_here`, the fields this writer changed since the
// base keep its values (a record it removed stays removed; one it changed that the other writer
// removed comes back); everything else is taken from theirs, records the other writer added or
// removed included. Returns the photos whose record in `ours` changed, sorted.
std::vector<std::string> merge_folder_records(MetaMap& ours, const RecordBases& changed_here, MetaMap theirs);

// write_sidecar of `metas` alone. `backup_unreadable`: the file on disk is one that failed to
// load: back it up first (backup_folder_sidecar), and write nothing when that fails.
Status save_sidecar(const std::filesystem::path& folder, const MetaMap& metas, bool backup_unreadable = false);

}  // namespace tessaron
