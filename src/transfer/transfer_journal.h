#pragma once
// Journals that let a batch rename or a move interrupted at any moment (a kill, a crash, a power
// cut) be finished or rolled back the next time its folder is opened, so that no photo stays
// under a hidden name and no record stays behind its photo.
//
// A rename writes ".tessaron-rename.json" in its folder before its first step: its process id and,
// per photo, the old, temporary and new names ({"pid": n, "entries": [[old, temporary, new], …]};
// arrays rather than objects: the journal is flushed to disk before the first step, and every
// byte of it is waited for). The records themselves are not copied into it: the
// writer has put every decision into ".tessaron.json" before the first step and holds new ones
// back, so the records to move are those of the old names there.
// A move appends to ".tessaron-move.json" in its source folder, one JSON object a line: first its
// process id and destination, then a line before each attempt to place a photo and one once it
// is placed. Both journals are removed once the records are on disk under the new names.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/platform.h"

namespace tessaron {

namespace fs = std::filesystem;

inline constexpr const char* RENAME_JOURNAL_NAME = ".tessaron-rename.json";
inline constexpr const char* MOVE_JOURNAL_NAME = ".tessaron-move.json";
// Hidden names of a rename's first phase, and of a copy being written.
inline constexpr const char* RENAME_TEMPORARY_PREFIX = ".ts_ren_";
inline constexpr const char* PART_FILE_PREFIX = ".tessaron-part-";

struct RenameJournalEntry {
    std::string old_name;  // file names in the journal's folder, bytes as on disk
    std::string temporary;
    std::string new_name;
    // The photo's identity, kept when its new name is another photo's old one (a swap or a
    // rotation) or its old one but for case (a card that ignores case): then names alone cannot
    // tell whether this step happened.
    std::optional<platform::FileIdentity> identity;
    bool operator==(const RenameJournalEntry&) const = default;
};

struct RenameJournal {
    uint64_t pid = 0;
    std::vector<RenameJournalEntry> entries;
};

// The journal's text, and the journal read back (none when the text is not one).
std::string rename_journal_text(const RenameJournal& journal);
std::optional<RenameJournal> parse_rename_journal(const std::string& text);

// Creates the folder's rename journal, flushed to disk; fails when one exists (another rename of
// this folder runs, or an interrupted one was not recovered).
Status write_rename_journal(const fs::path& folder, const RenameJournal& journal,
                            const platform::FileOps& ops = platform::system_file_ops());

// The move journal of one source folder, appended to as the job goes. Each line is written to the
// system before the step it announces, so a killed process leaves every line it wrote.
class MoveJournal {
public:
    // Creates the journal in `source_folder`; fails when one exists or it cannot be written.
    static Result<std::unique_ptr<MoveJournal>> start(const fs::path& source_folder, const fs::path& destination,
                                                      bool with_sidecars);
    ~MoveJournal();
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;

    // Before trying to place `source_name` at `destination_path`.
    Status attempt(const std::string& source_name, const fs::path& destination_path);
    // The photo is at `destination_path` and gone from the source.
    Status placed(const std::string& source_name, const fs::path& destination_path);

    const fs::path& path() const { return path_; }

private:
    MoveJournal(fs::path path, std::ofstream out) : path_(std::move(path)), out_(std::move(out)) {}
    Status line(const std::string& text);
    fs::path path_;
    std::ofstream out_;
};

// A move journal as read back: the last line about each photo (none when the text has no header).
// A line cut short by a kill is skipped: that step did not happen.
struct MoveJournalLine {
    std::string source;    // file name in the journal's folder
    fs::path destination;  // where it was tried or placed
    bool placed = false;
};
struct ReadMoveJournal {
    uint64_t pid = 0;
    fs::path destination;
    bool with_sidecars = true;
    std::map<std::string, MoveJournalLine> photos;  // by source name
};
std::optional<ReadMoveJournal> parse_move_journal(const std::string& text);

// ".ts_ren_<n>…": a name of a rename's first phase.
bool is_rename_temporary(const std::string& file_name);

// The process id in a partial copy's name (".tessaron-part-<pid>-<n>.tmp"), none for other names.
std::optional<uint64_t> part_file_owner(const std::string& file_name);

}  // namespace tessaron
