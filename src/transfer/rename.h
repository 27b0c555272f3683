#pragma once
// Batch rename in place from a template, in two phases (every photo to a hidden temporary name,
// then each to its new name) so that names can be swapped or rotated. Every step is a rename that
// never replaces: a photo whose new name is taken when its turn comes goes back to its old name,
// or, if that was taken meanwhile, to the next free numbered form of it, and the result says so.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "info/exif_summary.h"
#include "platform/platform.h"

namespace tessaron {

namespace fs = std::filesystem;

struct RenameTarget {
    fs::path path;
    std::optional<ExifSummary> summary;  // absent while the EXIF reader has not got to it
    uint8_t stars = 0;
    bool operator==(const RenameTarget&) const = default;
};

struct RenameEntry {
    fs::path old_path;
    fs::path new_path;
    std::string name;  // the expanded, cleaned base name; empty shows "(nom vide)"
};

struct RenamePlan {
    std::vector<RenameEntry> entries;  // one per target, in target order
    size_t conflicts = 0;
};

// Conflicts: an empty name; a base name equal, ASCII case ignored, to an earlier one of the plan
// (whatever the extensions); a new path naming an existing file that is not itself one of the
// photos renamed (decided by file identity, so a case-only rename on a FAT card is no conflict);
// a sidecar that would land on the existing sidecar of a photo outside the plan.
RenamePlan plan_rename(const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start);

// The plan of the last inputs, recomputed only when they change (the dialog asks every frame).
class RenamePlanner {
public:
    const RenamePlan& plan(const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start);

private:
    std::vector<RenameTarget> targets_;
    std::string templ_;
    uint32_t start_ = 0;
    bool valid_ = false;
    RenamePlan plan_;
};

struct RenameResult {
    bool started = false;  // false: the plan had conflicts (or nothing to do) and nothing was touched
    // Every photo that changed path, old → where it really is now (its new name, or a numbered
    // form of its old one when both were taken). The caller moves its records along.
    std::vector<std::pair<fs::path, fs::path>> moved;
    std::vector<std::string> errors;  // "{} : {}" with the file name and the error text
    // Photos (old and new paths, and twins left with a copied sidecar) whose XMP sidecar changed:
    // the caller hands them to the sidecar writer (SidecarChanges::xmp_changed_elsewhere), whose
    // next pass reads them again instead of trusting what it last wrote.
    std::vector<fs::path> sidecars_changed;
    // With `leave_journal`: the rename journals still on disk. The caller removes them once the
    // records are written under the new names (until then, opening the folder after a crash moves
    // them).
    std::vector<fs::path> journals;
    // run_rename_back only: the names it could not give back (taken meanwhile, or the photo is no
    // longer where the rename put it); then nothing was touched.
    std::vector<std::string> refused;
};

// Re-plans; with a conflict does nothing. Otherwise writes the rename journal of each folder
// (nothing is touched when it cannot be written, or one exists), renames, sidecars along (a
// sidecar another photo still shares is copied, not moved), and removes the journals, or leaves
// them to the caller with `leave_journal`.
RenameResult run_rename(const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start,
                        const platform::FileOps& ops = platform::system_file_ops(), bool leave_journal = false);

// Puts photos back under other names in their folders (each pair: where the photo is now, the
// name it is to take), as run_rename does, journal and all. Refused as a whole, nothing touched,
// when a photo is not where the pair says, or a name to take is held by another file.
RenameResult run_rename_back(const std::vector<std::pair<fs::path, fs::path>>& pairs,
                             const platform::FileOps& ops = platform::system_file_ops(), bool leave_journal = false);

// The temporary name of phase 1 for entry `index`, attempt `attempt`, keeping the photo's
// extension (0: ".ts_ren_{index}.{extension}.tmp").
std::string rename_temporary_name(size_t index, uint32_t attempt, std::string_view extension = {});

}  // namespace tessaron
