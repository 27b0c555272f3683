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
#include "transfer/twins.h"

namespace tessaron {

namespace {

// Bound on the temporary names tried for one photo: a folder full of leftovers is not worth more.
constexpr uint32_t MAX_TEMPORARY_ATTEMPTS = 1000;

std::string display_name(const fs::path& p) { return utf8_lossy(p.filename().string()); }

// Identities of a set of paths, taken only when first needed (most plans never need them).
class LazyIdentities {
public:
    explicit LazyIdentities(std::vector<fs::path> paths) : paths_(std::move(paths)) {}
    bool contains(const platform::FileIdentity& id) {
        if (!filled_) {
            for (const auto& p : paths_)
                if (auto i = platform::file_identity(p)) ids_.insert({i->device, i->file});
            filled_ = true;
        }
        return ids_.count({id.device, id.file}) > 0;
    }

private:
    std::vector<fs::path> paths_;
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
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                names.insert(it->path().filename().string());
        }
    }
    bool exists(const fs::path& p) const {
        auto it = names_.find(p.parent_path().native());
        return it != names_.end() && it->second.count(p.filename().string()) > 0;
    }

private:
    std::unordered_map<std::string, std::unordered_set<std::string>> names_;
};

}  // namespace

std::string rename_temporary_name(size_t index, uint32_t attempt) {
    std::string name = ".ts_ren_";
    name += std::to_string(index);
    if (attempt > 0) {
        name += '_';
        name += std::to_string(attempt);
    }
    name += ".tmp";
    return name;
}

RenamePlan plan_rename(const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start) {
    RenamePlan plan;
    plan.entries.reserve(targets.size());
    std::unordered_set<std::string> targeted;
    std::vector<fs::path> target_paths, target_sidecars;
    for (const auto& t : targets) {
        targeted.insert(t.path.string());
        target_paths.push_back(t.path);
        target_sidecars.push_back(sidecar_of(t.path));
    }
    const FolderNames on_disk(targets);
    LazyIdentities photo_ids(target_paths);
    LazyIdentities sidecar_ids(target_sidecars);
    std::unordered_set<std::string> names_seen;

    for (size_t i = 0; i < targets.size(); ++i) {
        const RenameTarget& t = targets[i];
        const TemplateContext context{t.path, t.summary, sequence_number(start, i), t.stars};
        RenameEntry entry;
        entry.old_path = t.path;
        entry.name = sanitize_file_name(expand_template(templ, context));
        const auto extension = split_file_name(t.path.filename().string()).extension;
        entry.new_path = t.path.parent_path() / (extension ? entry.name + "." + *extension : entry.name);

        bool conflict = entry.name.empty() || !names_seen.insert(ascii_lower(entry.name)).second;
        if (!conflict && entry.new_path != entry.old_path) {
            if (!targeted.count(entry.new_path.string()) && on_disk.exists(entry.new_path)) {
                const auto id = platform::file_identity(entry.new_path);
                conflict = !id || !photo_ids.contains(*id);
            }
            const fs::path old_sidecar = sidecar_of(entry.old_path), new_sidecar = sidecar_of(entry.new_path);
            if (!conflict && new_sidecar != old_sidecar && on_disk.exists(new_sidecar) && on_disk.exists(old_sidecar)) {
                const auto id = platform::file_identity(new_sidecar);
                conflict = !id || !sidecar_ids.contains(*id);
            }
        }
        if (conflict) ++plan.conflicts;
        plan.entries.push_back(std::move(entry));
    }
    return plan;
}

const RenamePlan& RenamePlanner::plan(const std::vector<RenameTarget>& targets, std::string_view templ,
                                      uint32_t start) {
    if (!valid_ || start != start_ || templ != templ_ || targets != targets_) {
        plan_ = plan_rename(targets, templ, start);
        targets_ = targets;
        templ_ = templ;
        start_ = start;
        valid_ = true;
    }
    return plan_;
}

RenameResult run_rename(const std::vector<RenameTarget>& targets, std::string_view templ, uint32_t start,
                        const platform::FileOps& ops) {
    RenameResult result;
    const RenamePlan plan = plan_rename(targets, templ, start);
    if (plan.conflicts > 0) return result;
    result.started = true;

    struct Parked {
        size_t index;
        fs::path temporary;
        std::optional<fs::path> sidecar_temporary;
        bool sidecar_copied = false;
    };
    std::vector<Parked> parked;
    std::set<fs::path> folders;
    for (const auto& e : plan.entries) folders.insert(e.old_path.parent_path());
    TwinIndex twins(folders);
    const FolderNames on_disk(targets);
    std::set<fs::path> sidecars_left;  // originals copied for a twin, to remove once nobody uses them

    // Phase 1: every photo that changes name goes to a free hidden name beside it.
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const RenameEntry& e = plan.entries[i];
        if (e.new_path == e.old_path) continue;
        const fs::path folder = e.old_path.parent_path();
        const fs::path old_sidecar = sidecar_of(e.old_path);
        const bool has_sidecar = on_disk.exists(old_sidecar);
        Status moved = make_error("");
        fs::path temporary;
        for (uint32_t attempt = 0; attempt < MAX_TEMPORARY_ATTEMPTS; ++attempt) {
            temporary = folder / rename_temporary_name(i, attempt);
            // A leftover of an earlier run, or the user's own file of that name: taken, try the next.
            if (on_disk.exists(temporary) || (has_sidecar && on_disk.exists(sidecar_of(temporary)))) continue;
            moved = ops.rename(e.old_path, temporary);
            if (moved.ok() || !platform::is_name_taken(moved)) break;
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
    return result;
}

}  // namespace tessaron
