#include "transfer/rename.h"

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/utf8.h"
#include "transfer/destination.h"
#include "vars/file_name.h"
#include "vars/name_parts.h"
#include "vars/template.h"
#include "transfer/transfer_journal.h"
#include "transfer/twins.h"
#include "xmp/xmp_catalog.h"

namespace tessaron {

namespace {

// Bound on the temporary names tried for one photo: a folder full of leftovers is not worth more.
constexpr uint32_t MAX_TEMPORARY_ATTEMPTS = 1000;

std::string display_name(const fs::path& p) { return utf8_lossy(p.filename().string()); }

// Identities of the targets' photos or sidecars, taken only when first needed (most plans never
// need them).
class LazyIdentities {
public:
    LazyIdentities(const std::vector<RenameTarget>& targets, bool sidecars) : targets_(targets), sidecars_(sidecars) {}
    bool contains(const platform::FileIdentity& id) {
        if (!filled_) {
            for (const auto& t : targets_)
                if (auto i = platform::file_identity(sidecars_ ? sidecar_of(t.path) : t.path))
                    ids_.insert({i->device, i->file});
            filled_ = true;
        }
        return ids_.count({id.device, id.file}) > 0;
    }

private:
    const std::vector<RenameTarget>& targets_;
    bool sidecars_;
    bool filled_ = false;
    std::set<std::pair<uint64_t, uint64_t>> ids_;
};

// The names in the targets' folders, read once per plan: one directory read instead of a query per
// photo (the plan is rebuilt whenever the user types). Exact names: on a case-insensitive card a
// case-only rename finds its new name free here, which is what it is for the photo itself.
class FolderNames {
public:
    explicit FolderNames(const std::vector<RenameTarget>& targets) {
        for (const auto& t : targets) {
            const fs::path folder = t.path.parent_path();
            if (names_.count(folder.native())) continue;
            auto& names = names_[folder.native()];
            // The names as the folder gives them: a path object per entry would cost more than the read.
            auto entries = platform::list_folder(folder);
            if (!entries) continue;
            for (platform::FolderEntry& e : *entries) names.insert(std::move(e.name));
        }
    }
    using Names = std::unordered_set<std::string>;

    bool exists(const fs::path& p) const {
        const Names* names = in(p.parent_path());
        return names && names->count(p.filename().string()) > 0;
    }
    // The names of one folder, none when it could not be read.
    const Names* in(const fs::path& folder) const {
        auto it = names_.find(folder.native());
        return it == names_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<fs::path::string_type, Names> names_;
};

}  // namespace

std::string rename_temporary_name(size_t index, uint32_t attempt, std::string_view extension) {
    std::string name = RENAME_TEMPORARY_PREFIX;
    name += std::to_string(index);
    if (attempt > 0) {
        name += '_';
        name += std::to_string(attempt);
    }
    // The photo's extension stays in the name, so that a leftover found with no journal can be
    // given a visible name that is still a photo; a long one is left out to keep the name short.
    if (!extension.empty() && extension.size() <= 16) {
        name += '.';
        name += extension;
    }
    name += ".tmp";
    return name;
}

namespace {

// True when `path` is `folder`, one separator and `file_name`: then `folder` is its parent, and
// the parent need not be rebuilt (most targets share the previous one's folder).
bool is_directly_in(const fs::path& path, const fs::path& file_name, const fs::path& folder) {
    const auto& whole = path.native();
    const auto& name = file_name.native();
    const auto& dir = folder.native();
    return !dir.empty() && whole.size() == dir.size() + 1 + name.size() && whole.compare(0, dir.size(), dir) == 0 &&
           fs::path::value_type(whole[dir.size()]) == fs::path::preferred_separator &&
           whole.compare(dir.size() + 1, name.size(), name) == 0;
}

// Fills `plan` in place: the planner rebuilds its plan while the user types, and the entries of
// the previous plan lend their buffers to the new one.
void fill_plan(RenamePlan& plan, const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start) {
    plan.entries.resize(targets.size());
    plan.conflicts = 0;
    // Views into the targets' own paths, gathered only when a new name is found taken on disk
    // (typing a template mostly gives free names).
    std::unordered_set<std::basic_string_view<fs::path::value_type>> targeted;
    const auto is_targeted = [&](const fs::path& p) {
        if (targeted.empty()) {
            targeted.reserve(targets.size());
            for (const auto& t : targets) targeted.insert(t.path.native());
        }
        return targeted.count(p.native()) > 0;
    };
    const FolderNames on_disk(targets);
    LazyIdentities photo_ids(targets, false);
    LazyIdentities sidecar_ids(targets, true);
    std::unordered_set<std::string> names_seen;
    names_seen.reserve(targets.size());
    TemplateContext context;  // one, its fields reassigned for each target
    fs::path folder;
    const FolderNames::Names* folder_names = nullptr;

    for (size_t i = 0; i < targets.size(); ++i) {
        const RenameTarget& t = targets[i];
        context.path = t.path;
        context.summary = t.summary;
        context.seq = sequence_number(start, i);
        context.stars = t.stars;
        RenameEntry& entry = plan.entries[i];
        entry.old_path = t.path;
        entry.name = sanitize_file_name(expand_template(templ, context));
        const fs::path old_file_name = t.path.filename();
        const std::string old_name = old_file_name.string();
        const auto extension = split_file_name(old_name).extension;
        const std::string new_name = extension ? entry.name + "." + *extension : entry.name;
        if (!is_directly_in(t.path, old_file_name, folder)) {
            folder = t.path.parent_path();
            folder_names = on_disk.in(folder);
        }
        entry.new_path = folder;
        entry.new_path /= new_name;
        const auto exists = [&](const std::string& name) { return folder_names && folder_names->count(name) > 0; };

        bool conflict = entry.name.empty() || !names_seen.insert(ascii_lower(entry.name)).second;
        // Same folder: the path is unchanged exactly when the file name is.
        if (!conflict && new_name != old_name) {
            if (exists(new_name) && !is_targeted(entry.new_path)) {
                const auto id = platform::file_identity(entry.new_path);
                conflict = !id || !photo_ids.contains(*id);
            }
            // A sidecar's name is its photo's with the extension replaced: the folder stays.
            const std::string new_sidecar = xmp_sidecar_path(new_name);
            if (!conflict && exists(new_sidecar)) {
                const std::string old_sidecar = xmp_sidecar_path(old_name);
                if (new_sidecar != old_sidecar && exists(old_sidecar)) {
                    const auto id = platform::file_identity(folder / new_sidecar);
                    conflict = !id || !sidecar_ids.contains(*id);
                }
            }
        }
        if (conflict) ++plan.conflicts;
    }
}

}  // namespace

RenamePlan plan_rename(const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start) {
    RenamePlan plan;
    fill_plan(plan, targets, templ, start);
    return plan;
}

namespace {

// The planner's own comparison, cheaper than the targets' equality: paths compared as written, not
// component by component. Two spellings of one path count as a change, which costs one re-plan.
bool same_targets(const std::vector<RenameTarget>& a, const std::vector<RenameTarget>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].stars != b[i].stars || a[i].path.native() != b[i].path.native() || a[i].summary != b[i].summary)
            return false;
    return true;
}

}  // namespace

const RenamePlan& RenamePlanner::plan(const std::vector<RenameTarget>& targets, std::string_view templ,
                                      uint32_t start) {
    const bool targets_kept = valid_ && same_targets(targets, targets_);
    if (!targets_kept || start != start_ || templ != templ_) {
        fill_plan(plan_, targets, templ, start);
        if (!targets_kept) targets_ = targets;
        templ_ = templ;
        start_ = start;
        valid_ = true;
    }
    return plan_;
}

namespace {

// Carries out a plan without conflicts (run_rename, run_rename_back).
RenameResult run_plan(const RenamePlan& plan, const std::vector<RenameTarget>& targets, const platform::FileOps& ops,
                      bool leave_journal) {
    RenameResult result;

    struct Parked {
        size_t index;
        fs::path temporary;
        std::optional<fs::path> sidecar_temporary;
        bool sidecar_copied = false;
    };
    std::vector<Parked> parked;
    std::set<fs::path> folders;
    for (const auto& e : plan.entries) folders.insert(e.old_path.parent_path());
    const FolderNames on_disk(targets);

    // The temporary names are chosen first, so that the journal names them before any step.
    std::vector<fs::path> temporaries(plan.entries.size());
    std::map<fs::path, RenameJournal> journals;
    std::unordered_set<fs::path::string_type> old_paths;
    for (const auto& e : plan.entries)
        if (e.new_path != e.old_path) old_paths.insert(e.old_path.native());
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const RenameEntry& e = plan.entries[i];
        if (e.new_path == e.old_path) continue;
        const fs::path folder = e.old_path.parent_path();
        const std::string old_name = e.old_path.filename().string();
        const auto extension = split_file_name(old_name).extension;
        const bool has_sidecar = on_disk.exists(sidecar_of(e.old_path));
        for (uint32_t attempt = 0; attempt < MAX_TEMPORARY_ATTEMPTS; ++attempt) {
            temporaries[i] = folder / rename_temporary_name(i, attempt, extension ? *extension : std::string_view());
            // A leftover of an earlier run, or the user's own file of that name: taken, try the next.
            if (!on_disk.exists(temporaries[i]) && !(has_sidecar && on_disk.exists(sidecar_of(temporaries[i])))) break;
        }
        RenameJournal& journal = journals[folder];
        journal.pid = platform::current_process_id();
        journal.entries.push_back(
            {old_name, temporaries[i].filename().string(), e.new_path.filename().string(),
             old_paths.count(e.new_path.native()) || ascii_lower(old_name) == ascii_lower(e.new_path.filename().string())
                 ? platform::file_identity(e.old_path)
                 : std::nullopt});
    }
    std::vector<fs::path> journal_paths;
    for (const auto& [folder, journal] : journals) {
        if (Status s = write_rename_journal(folder, journal, ops); !s) {
            result.errors.push_back(std::string(RENAME_JOURNAL_NAME) + " : " + s.error());
            for (const fs::path& written : journal_paths) ops.remove(written);
            return result;
        }
        journal_paths.push_back(folder / RENAME_JOURNAL_NAME);
    }
    result.started = true;
    TwinIndex twins(folders);
    std::set<fs::path> sidecars_left;  // originals copied for a twin, to remove once nobody uses them

    // Phase 1: every photo that changes name goes to a free hidden name beside it.
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const RenameEntry& e = plan.entries[i];
        if (e.new_path == e.old_path) continue;
        const fs::path folder = e.old_path.parent_path();
        const fs::path old_sidecar = sidecar_of(e.old_path);
        const bool has_sidecar = on_disk.exists(old_sidecar);
        const auto extension = split_file_name(e.old_path.filename().string()).extension;
        Status moved = ops.rename(e.old_path, temporaries[i]);
        fs::path temporary = temporaries[i];
        // Taken since the folder was read: the next free names (a journal-less leftover if the
        // run stops now, which opening the folder restores all the same).
        for (uint32_t attempt = 1; !moved.ok() && platform::is_name_taken(moved) && attempt < MAX_TEMPORARY_ATTEMPTS;
             ++attempt) {
            temporary = folder / rename_temporary_name(i, attempt, extension ? *extension : std::string_view());
            if (something_at(temporary) || (has_sidecar && something_at(sidecar_of(temporary)))) continue;
            moved = ops.rename(e.old_path, temporary);
        }
        if (!moved.ok()) {
            result.errors.push_back(display_name(e.old_path) + " : " + moved.error());
            continue;
        }
        twins.left(e.old_path);
        Parked p{i, temporary, std::nullopt, false};
        if (has_sidecar) {
            const fs::path sidecar_temporary = sidecar_of(temporary);
            const std::vector<fs::path> sharing = twins.others_sharing(e.old_path);
            p.sidecar_copied = !sharing.empty();
            const Status s = p.sidecar_copied ? ops.copy(old_sidecar, sidecar_temporary, platform::Existing::fail)
                                              : ops.rename(old_sidecar, sidecar_temporary);
            if (s.ok()) p.sidecar_temporary = sidecar_temporary;
            if (p.sidecar_copied) sidecars_left.insert(old_sidecar);
            result.sidecars_changed.insert(result.sidecars_changed.end(), sharing.begin(), sharing.end());
        }
        parked.push_back(std::move(p));
    }

    // Phase 2: each to its new name; a blocked one back to its old name or a free form of it.
    for (const Parked& p : parked) {
        const RenameEntry& e = plan.entries[p.index];
        const fs::path folder = e.old_path.parent_path();
        fs::path final_path = e.new_path;
        Status placed = ops.rename(p.temporary, e.new_path);
        if (!placed.ok()) {
            result.errors.push_back(display_name(e.old_path) + " : " + placed.error());
            final_path = e.old_path;
            if (!ops.rename(p.temporary, e.old_path).ok()) {
                auto elsewhere = place_unique(folder, e.old_path.filename().string(),
                                              [&](const fs::path& c) { return ops.rename(p.temporary, c); });
                if (elsewhere) {
                    final_path = *elsewhere;
                    result.errors.push_back(display_name(e.old_path) + " : restauré sous " + display_name(final_path));
                } else {
                    final_path = p.temporary;
                    result.errors.push_back(display_name(e.old_path) + " : laissé sous " + display_name(p.temporary) +
                                            " (" + elsewhere.error() + ")");
                }
            }
        }
        if (p.sidecar_temporary) {
            const fs::path wanted = sidecar_of(final_path);
            if (!ops.rename(*p.sidecar_temporary, wanted).ok()) {
                auto elsewhere = place_unique(folder, wanted.filename().string(),
                                              [&](const fs::path& c) { return ops.rename(*p.sidecar_temporary, c); });
                result.errors.push_back(display_name(wanted) + " : sidecar " +
                                        (elsewhere ? "placé sous " + display_name(*elsewhere)
                                                   : "laissé sous " + display_name(*p.sidecar_temporary)));
            }
        }
        twins.arrived(final_path);
        if (final_path != e.old_path) result.moved.emplace_back(e.old_path, final_path);
        result.sidecars_changed.push_back(e.old_path);
        if (final_path != e.old_path) result.sidecars_changed.push_back(final_path);
    }

    // A sidecar copied for a twin that was itself renamed later in the plan has no photo left.
    for (const fs::path& sidecar : sidecars_left)
        if (twins.unused(sidecar) && something_at(sidecar)) ops.remove(sidecar);
    if (leave_journal)
        result.journals = std::move(journal_paths);
    else
        for (const fs::path& journal : journal_paths) ops.remove(journal);
    return result;
}

}  // namespace

RenameResult run_rename(const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start,
                        const platform::FileOps& ops, bool leave_journal) {
    const RenamePlan plan = plan_rename(targets, templ, start);
    if (plan.conflicts > 0) return {};
    return run_plan(plan, targets, ops, leave_journal);
}

RenameResult run_rename_back(const std::vector<std::pair<fs::path, fs::path>>& pairs, const platform::FileOps& ops,
                             bool leave_journal) {
    RenameResult result;
    std::vector<RenameTarget> targets;
    RenamePlan plan;
    std::unordered_set<fs::path::string_type> from_paths;
    for (const auto& [from, to] : pairs) {
        targets.push_back({from, std::nullopt, 0});
        plan.entries.push_back({from, to, to.stem().string()});
        from_paths.insert(from.native());
    }
    const FolderNames on_disk(targets);
    LazyIdentities photo_ids(targets, false);
    LazyIdentities sidecar_ids(targets, true);
    std::unordered_set<std::string> names_seen;
    for (const RenameEntry& e : plan.entries) {
        const fs::path& from = e.old_path;
        const fs::path& to = e.new_path;
        // Only within a folder, each photo still where it was put, each name wanted once.
        bool refused = from.parent_path() != to.parent_path() || !on_disk.exists(from) ||
                       !names_seen.insert(ascii_lower(to.filename().string())).second;
        // The name to go back to holds a file that is not one of these photos (a case-only change
        // finds the photo itself there): never replaced.
        if (!refused && on_disk.exists(to) && !from_paths.count(to.native())) {
            const auto id = platform::file_identity(to);
            refused = !id || !photo_ids.contains(*id);
        }
        const fs::path to_sidecar = sidecar_of(to);
        if (!refused && on_disk.exists(to_sidecar) && on_disk.exists(sidecar_of(from)) && to_sidecar != sidecar_of(from)) {
            const auto id = platform::file_identity(to_sidecar);
            refused = !id || !sidecar_ids.contains(*id);
        }
        if (refused) result.refused.push_back(display_name(to));
    }
    if (!result.refused.empty()) return result;
    return run_plan(plan, targets, ops, leave_journal);
}

}  // namespace tessaron
