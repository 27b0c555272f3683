#include "transfer/journal_recovery.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "catalog/sidecar_store.h"
#include "common/utf8.h"
#include "transfer/destination.h"
#include "transfer/twins.h"

namespace tessaron {

namespace {

std::string shown(const fs::path& p) { return utf8_lossy(p.filename().string()); }

// Whether two files hold the same bytes, read side by side.
bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        const auto na = fa.gcount(), nb = fb.gcount();
        if (na != nb || !std::equal(ba.begin(), ba.begin() + na, bb.begin())) return false;
        if (na == 0) return fa.eof() && fb.eof();
    }
}

// A finished copy of this very file: the same size and last-write time (copies keep the time),
// and the same bytes. The journal may come from elsewhere (a folder unpacked from an archive): a
// source is given up only for a true copy of it, never because a journal says so.
bool same_content_stamp(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    const auto sa = fs::file_size(a, ec1), sb = fs::file_size(b, ec2);
    if (ec1 || ec2 || sa != sb) return false;
    const auto ta = platform::last_write_time(a), tb = platform::last_write_time(b);
    return ta && tb && *ta == *tb && same_bytes(a, b);
}

bool regular_file_at(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

std::optional<std::string> read_small_file(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    // A journal names at most the photos of one folder: far below this.
    constexpr uintmax_t MAX_JOURNAL_BYTES = uintmax_t{256} << 20;
    if (ec || size > MAX_JOURNAL_BYTES || !regular_file_at(p)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Moves records from one folder's .tessaron.json to another's (or within one), keyed by full
// path. A record already under the new path wins over the one that would come.
Status move_records(const fs::path& from_folder, const fs::path& to_folder,
                    const std::vector<std::pair<fs::path, fs::path>>& moves) {
    if (moves.empty()) return ok_status();
    LoadedSidecar from = load_sidecar(from_folder);
    if (from.unreadable) return make_error(std::string(FOLDER_SIDECAR_NAME) + " illisible");
    const bool same = from_folder == to_folder;
    LoadedSidecar other;
    if (!same) {
        other = load_sidecar(to_folder);
        if (other.unreadable) return make_error(std::string(FOLDER_SIDECAR_NAME) + " illisible");
    }
    LoadedSidecar& to = same ? from : other;
    // All taken out first: names may be swapped or rotated.
    std::vector<std::pair<std::string, decltype(from.entries)::node_type>> records;
    std::vector<std::pair<std::string, decltype(from.extras.members)::node_type>> extras;
    for (const auto& [old_path, new_path] : moves) {
        if (auto node = from.entries.extract(old_path.string()); !node.empty())
            records.emplace_back(new_path.string(), std::move(node));
        if (auto node = from.extras.members.extract(old_path.string()); !node.empty())
            extras.emplace_back(new_path.string(), std::move(node));
    }
    if (records.empty() && extras.empty()) return ok_status();
    for (auto& [key, node] : records)
        if (!to.entries.count(key)) to.entries.emplace(key, std::move(node.mapped()));
    for (auto& [key, node] : extras)
        if (!to.extras.members.count(key)) to.extras.members.emplace(key, std::move(node.mapped()));
    // What this program could not read whole is set aside before it is replaced.
    for (LoadedSidecar* s : {&from, &other}) {
        if (s == &other && same) continue;
        const fs::path& folder = s == &from ? from_folder : to_folder;
        if (s->needs_backup())
            if (auto backup = backup_folder_sidecar(folder); !backup) return make_error(backup.error());
    }
    // The destination first: a record is in two places for a moment, never in none.
    if (!same)
        if (Status s = write_sidecar(to_folder, SidecarContent{&to.entries, &to.extras, nullptr}); !s) return s;
    return write_sidecar(from_folder, SidecarContent{&from.entries, &from.extras, nullptr});
}

// Puts `from` at `wanted`, else at the first free numbered form of its name; never replaces.
Result<fs::path> place_without_replacing(const fs::path& from, const fs::path& wanted, const platform::FileOps& ops) {
    if (ops.rename(from, wanted).ok()) return wanted;
    return place_unique(wanted.parent_path(), wanted.filename().string(),
                        [&](const fs::path& candidate) { return ops.rename(from, candidate); });
}

// Sidecars of a rename's parked photos end in ".xmp".
bool is_sidecar_name(const std::string& name) {
    return name.size() > 4 && ascii_lower(name.substr(name.size() - 4)) == ".xmp";
}

struct FolderEntries {
    std::vector<std::string> rename_temporaries;  // photos, not sidecars
    std::vector<std::string> part_files;
};

FolderEntries scan_leftovers(const fs::path& folder) {
    FolderEntries found;
    const auto entries = platform::list_folder(folder);
    if (!entries) return found;
    for (const platform::FolderEntry& e : *entries) {
        const std::string& name = e.name;
        if (name[0] != '.') continue;
        if (is_rename_temporary(name) && !is_sidecar_name(name)) found.rename_temporaries.push_back(name);
        else if (name.rfind(PART_FILE_PREFIX, 0) == 0) found.part_files.push_back(name);
    }
    std::sort(found.rename_temporaries.begin(), found.rename_temporaries.end());
    return found;
}

// Puts a parked sidecar beside its photo. A copy made for a twin finds the original still there
// (same bytes): the copy is dropped.
void place_sidecar(const fs::path& parked, const fs::path& target, const platform::FileOps& ops, FolderRecovery& out) {
    if (!something_at(parked)) return;
    if (regular_file_at(target) && read_small_file(target) == read_small_file(parked)) {
        ops.remove(parked);
        return;
    }
    auto placed = place_without_replacing(parked, target, ops);
    if (!placed)
        out.errors.push_back(shown(target) + " : sidecar laissé sous " + shown(parked));
    else if (*placed != target)
        out.errors.push_back(shown(target) + " : sidecar placé sous " + shown(*placed));
}

// Finishes or rolls back a dead rename. Its second phase starts only once every photo is parked:
// when some photo already has its new name, every parked one goes on to its new name (else its old
// one, else a free form of the old one, as in the run); when none has, the run stopped in its
// first phase and every parked photo goes back to its old name. Sidecars follow their photos.
void recover_rename(const fs::path& folder, const RenameJournal& journal, const platform::FileOps& ops,
                    FolderRecovery& out) {
    enum class State { parked, done, untouched };
    std::vector<State> states;
    bool second_phase = false;
    for (const RenameJournalEntry& e : journal.entries) {
        const fs::path temporary = folder / e.temporary, wanted = folder / e.new_name;
        State state = State::untouched;
        if (something_at(temporary)) {
            state = State::parked;
        } else if (e.identity) {
            const auto id = platform::file_identity(wanted);
            if (id && *id == *e.identity) state = State::done;
        } else if (something_at(wanted)) {
            // A new name that was no photo's old name was free when the journal was written: what
            // is there now came from this rename.
            state = State::done;
        }
        second_phase = second_phase || state == State::done;
        states.push_back(state);
    }

    std::vector<std::pair<fs::path, fs::path>> records;
    size_t finished = 0, rolled_back = 0;
    for (size_t i = 0; i < journal.entries.size(); ++i) {
        const RenameJournalEntry& e = journal.entries[i];
        const fs::path old_path = folder / e.old_name, temporary = folder / e.temporary, wanted = folder / e.new_name;
        fs::path now = states[i] == State::done ? wanted : old_path;
        if (states[i] == State::parked) {
            if (second_phase && ops.rename(temporary, wanted).ok()) {
                now = wanted;
                ++finished;
            } else {
                auto placed = place_without_replacing(temporary, old_path, ops);
                if (!placed) {
                    out.errors.push_back(shown(old_path) + " : laissé sous " + shown(temporary) + " (" +
                                         placed.error() + ")");
                    continue;
                }
                now = *placed;
                ++rolled_back;
            }
        }
        place_sidecar(sidecar_of(temporary), sidecar_of(now), ops, out);
        if (now != old_path) records.emplace_back(old_path, now);
    }
    if (Status s = move_records(folder, folder, records); !s)
        out.errors.push_back(std::string(FOLDER_SIDECAR_NAME) + " : " + s.error());
    out.done.push_back("renommage interrompu repris : " + std::to_string(finished) + " terminé(s), " +
                       std::to_string(rolled_back) + " remis sous leur ancien nom");
}

void remove_dead_part_files(const fs::path& folder, const std::vector<std::string>& names,
                            const platform::FileOps& ops, FolderRecovery& out) {
    for (const std::string& name : names) {
        const auto owner = part_file_owner(name);
        if (!owner || platform::process_alive(*owner) || !regular_file_at(folder / name)) continue;
        if (ops.remove(folder / name).ok()) out.done.push_back(name + " : copie partielle supprimée");
    }
}

// Photos that arrived in the destination take their sidecar and record there; a photo found in
// both places (a copy finished, its source not yet deleted) is removed from the source.
void recover_move(const fs::path& folder, const ReadMoveJournal& journal, const platform::FileOps& ops,
                  FolderRecovery& out) {
    std::vector<std::pair<fs::path, fs::path>> records;
    std::set<fs::path> folders{folder};
    TwinIndex twins(folders);
    size_t arrived = 0;
    for (const auto& [name, m] : journal.photos) {
        const fs::path source = folder / name;
        const bool at_source = something_at(source), at_destination = regular_file_at(m.destination);
        if (!at_destination) continue;  // never left, or its copy was never placed
        if (at_source) {
            // Only a finished copy of this very photo lets the source go.
            if (!same_content_stamp(source, m.destination)) continue;
            if (!ops.remove(source).ok()) continue;
        }
        twins.left(source);
        ++arrived;
        if (journal.with_sidecars) {
            const fs::path from = sidecar_of(source), to = sidecar_of(m.destination);
            if (regular_file_at(from)) {
                const bool shared = !twins.others_sharing(source).empty();
                if (!something_at(to)) {
                    const Status s = shared ? ops.copy(from, to, platform::Existing::fail)
                                            : ops.move(from, to, platform::Existing::fail);
                    if (!s) out.errors.push_back(shown(to) + " : " + s.error());
                } else if (!shared && same_content_stamp(from, to)) {
                    ops.remove(from);
                }
            }
        }
        records.emplace_back(source, m.destination);
    }
    if (Status s = move_records(folder, journal.destination, records); !s)
        out.errors.push_back(std::string(FOLDER_SIDECAR_NAME) + " : " + s.error());
    remove_dead_part_files(journal.destination, scan_leftovers(journal.destination).part_files, ops, out);
    out.done.push_back("déplacement interrompu repris : " + std::to_string(arrived) + " photo(s) arrivée(s)");
}

}  // namespace

FolderRecovery recover_folder(const fs::path& folder, const platform::FileOps& ops) {
    FolderRecovery out;
    const fs::path rename_journal = folder / RENAME_JOURNAL_NAME;
    if (something_at(rename_journal)) {
        const auto text = read_small_file(rename_journal);
        const auto journal = text ? parse_rename_journal(*text) : std::nullopt;
        if (!journal) {
            out.errors.push_back(std::string(RENAME_JOURNAL_NAME) + " : illisible, laissé en place");
        } else if (platform::process_alive(journal->pid)) {
            out.journal_in_use = true;
        } else {
            recover_rename(folder, *journal, ops, out);
            ops.remove(rename_journal);
        }
    }
    const fs::path move_journal = folder / MOVE_JOURNAL_NAME;
    if (something_at(move_journal)) {
        const auto text = read_small_file(move_journal);
        const auto journal = text ? parse_move_journal(*text) : std::nullopt;
        if (!journal) {
            out.errors.push_back(std::string(MOVE_JOURNAL_NAME) + " : illisible, laissé en place");
        } else if (platform::process_alive(journal->pid)) {
            out.journal_in_use = true;
        } else {
            recover_move(folder, *journal, ops, out);
            ops.remove(move_journal);
        }
    }

    const FolderEntries leftovers = scan_leftovers(folder);
    // A running rename's temporaries are its own; with no journal alive, any is restored under a
    // visible name.
    for (const std::string& name : out.journal_in_use ? std::vector<std::string>{} : leftovers.rename_temporaries) {
        const fs::path from = folder / name;
        if (!regular_file_at(from)) continue;
        // ".ts_ren_<n>[_<k>].<ext>.tmp" (".tmp" alone from earlier versions): the photo's
        // extension survives in the name.
        std::string visible = name.substr(1);
        if (visible.size() > 4 && visible.ends_with(".tmp")) visible.resize(visible.size() - 4);
        auto placed = place_without_replacing(from, folder / visible, ops);
        if (!placed) {
            out.errors.push_back(utf8_lossy(name) + " : " + placed.error());
            continue;
        }
        out.done.push_back(utf8_lossy(name) + " : restauré sous " + shown(*placed));
        const fs::path sidecar = sidecar_of(from);
        if (regular_file_at(sidecar)) (void)place_without_replacing(sidecar, sidecar_of(*placed), ops);
    }
    remove_dead_part_files(folder, leftovers.part_files, ops, out);
    return out;
}

}  // namespace tessaron
