#include "transfer/transfer_job.h"

#include <chrono>
#include <deque>
#include <map>
#include <set>

#include "catalog/sidecar_store.h"
#include "common/utf8.h"
#include "transfer/destination.h"
#include "transfer/export.h"
#include "transfer/transfer_journal.h"
#include "transfer/twins.h"

namespace tessaron {

namespace {

using Clock = std::chrono::steady_clock;

// How long a saved-but-unreported batch of destination records may wait at most, between items.
constexpr auto RECORD_BATCH_INTERVAL = std::chrono::seconds(1);

std::string item_error(const std::string& file_name, const std::string& message) {
    return file_name + " : " + message;
}

// Records of the destination photos, saved in batches; messages wait until their record is saved.
// A batch that cannot be saved undoes its photos' moves (see Arrival) and turns their messages
// into errors: a photo counts as moved only once its record is in the destination too.
class RecordBatches {
public:
    RecordBatches(const fs::path& folder, const Sender<TransferProgress>& progress)
        : folder_(folder), progress_(progress), last_save_(Clock::now() - RECORD_BATCH_INTERVAL) {}

    // `undo`, for an item whose record is pending: what to do when its record cannot be saved;
    // returns the error text for the item.
    void report(TransferProgress message, std::optional<std::pair<fs::path, ImageMeta>> record,
                std::function<std::string(const std::string& why)> undo = {}) {
        if (record) pending_[record->first.string()] = std::move(record->second);
        waiting_.push_back({std::move(message), record ? std::move(undo) : nullptr});
        if (pending_.empty() || Clock::now() - last_save_ >= RECORD_BATCH_INTERVAL) flush();
    }

    void flush() {
        std::optional<std::string> failed;
        if (!pending_.empty()) {
            failed = save();
            pending_.clear();
            last_save_ = Clock::now();
        }
        for (auto& [message, undo] : waiting_) {
            if (failed && undo) {
                message.error = undo(*failed);
                message.source.reset();
                message.destination.reset();
            }
            progress_.send(std::move(message));
        }
        waiting_.clear();
    }

private:
    // None when saved, else the error.
    std::optional<std::string> save() {
        LoadedSidecar sidecar = load_sidecar(folder_);
        // A file this program cannot read is never replaced: its records would be lost.
        if (sidecar.unreadable) return std::string(FOLDER_SIDECAR_NAME) + " illisible dans la destination";
        if (sidecar.needs_backup())
            if (auto backup = backup_folder_sidecar(folder_); !backup)
                return std::string(FOLDER_SIDECAR_NAME) + " : " + backup.error();
        for (auto& [path, meta] : pending_) sidecar.entries[path] = std::move(meta);
        const Status s = write_sidecar(folder_, SidecarContent{&sidecar.entries, &sidecar.extras, nullptr});
        if (!s) return std::string(FOLDER_SIDECAR_NAME) + " : " + s.error();
        return std::nullopt;
    }

    struct Waiting {
        TransferProgress message;
        std::function<std::string(const std::string&)> undo;
    };
    fs::path folder_;
    const Sender<TransferProgress>& progress_;
    Clock::time_point last_save_;
    MetaMap pending_;
    std::deque<Waiting> waiting_;
};

std::string shown_folder(const fs::path& p) { return utf8_lossy(p.string()); }

// A moved photo that cannot be complete in the destination goes back where it was, with its
// sidecar; when it cannot, both places keep what they hold and the error says where each is.
// `sidecar`: the sidecar the job put in the destination, and whether it was moved there (else
// copied, its original still in the source).
std::string move_back(const fs::path& source, const fs::path& destination,
                      const std::optional<std::pair<fs::path, bool>>& sidecar, const std::string& why,
                      const platform::FileOps& ops) {
    const std::string name = utf8_lossy(source.filename().string());
    if (!ops.move(destination, source, platform::Existing::fail).ok())
        return item_error(name, why + " ; photo dans " + shown_folder(destination) + ", fiche dans " +
                                    shown_folder(source.parent_path()));
    if (sidecar) {
        const auto& [there, moved] = *sidecar;
        if (!moved)
            ops.remove(there);
        else if (!ops.move(there, sidecar_of(source), platform::Existing::fail).ok())
            return item_error(name, why + " ; photo remise dans le dossier source, fichier annexe dans " +
                                        shown_folder(there));
    }
    return item_error(name, why + " ; photo laissée dans le dossier source");
}

}  // namespace

Status copy_or_move(const fs::path& source, const fs::path& destination, bool is_move,
                    const platform::FileOps& ops) {
    if (is_move) return ops.move(source, destination, platform::Existing::fail);
    auto temporary = copy_to_temporary(source, destination.parent_path(), ops);
    if (!temporary) return make_error(temporary.error());
    Status placed = ops.rename(*temporary, destination);
    if (!placed) ops.remove(*temporary);
    return placed;
}

void run_transfer(const TransferJob& job, const Sender<TransferProgress>& progress, const std::atomic<bool>& cancel,
                  const platform::FileOps& ops) {
    const size_t total = job.items.size();
    const bool is_move = job.kind == TransferKind::Move;
    std::optional<TwinIndex> twins;
    if (is_move && job.include_xmp) {
        std::set<fs::path> folders;
        for (const auto& item : job.items) folders.insert(item.path.parent_path());
        twins.emplace(folders);
    }
    std::set<fs::path> sidecars_written;  // sidecars this job created: a twin's may replace them
    RecordBatches records(job.destination, progress);
    // One move journal per source folder, started before the first photo of that folder leaves.
    std::map<fs::path, std::unique_ptr<MoveJournal>> journals;
    std::optional<std::string> journal_error;
    const auto journal_of = [&](const fs::path& folder) -> MoveJournal* {
        auto it = journals.find(folder);
        if (it != journals.end()) return it->second.get();
        auto started = MoveJournal::start(folder, job.destination, job.include_xmp);
        if (!started) {
            journal_error = std::string(MOVE_JOURNAL_NAME) + " : " + started.error();
            return nullptr;
        }
        return journals.emplace(folder, std::move(*started)).first->second.get();
    };

    for (size_t i = 0; i < total; ++i) {
        if (cancel.load()) break;
        const TransferItem& item = job.items[i];
        const std::string raw_name = item.path.filename().string();
        TransferProgress message;
        message.done = i + 1;
        message.total = total;
        if (!is_valid_utf8(raw_name)) {
            message.error = item_error(utf8_lossy(raw_name), "nom de fichier invalide");
            records.report(std::move(message), std::nullopt);
            continue;
        }
        message.name = raw_name;

        if (job.kind == TransferKind::Export) {
            auto exported = export_item(item, job, i, ops);
            if (!exported) {
                message.error = item_error(raw_name, exported.error());
            } else {
                message.source = item.path;
                message.destination = *exported;
            }
            records.report(std::move(message), std::nullopt);
            continue;
        }

        MoveJournal* journal = nullptr;
        if (is_move) {
            journal = journal_of(item.path.parent_path());
            if (!journal) {
                // Without its journal an interrupted move could not be finished: nothing moves.
                message.error = item_error(raw_name, *journal_error);
                records.report(std::move(message), std::nullopt);
                continue;
            }
            // The writer stops writing this photo's sidecar before the photo leaves.
            if (job.leaving) job.leaving(item.path, true);
        }
        const auto stayed = [&] {
            if (is_move && job.leaving) job.leaving(item.path, false);
        };

        const fs::path source_sidecar = sidecar_of(item.path);
        const bool with_sidecar = job.include_xmp && something_at(source_sidecar);
        // A photo takes a name whose sidecar name is free too, or names a sidecar this job wrote
        // for its twin: another photo's sidecar is never replaced.
        const auto sidecar_free = [&](const fs::path& candidate) {
            if (!with_sidecar) return true;
            const fs::path s = sidecar_of(candidate);
            return !something_at(s) || sidecars_written.count(s) > 0;
        };
        Result<fs::path> placed =
            is_move ? place_unique(
                          job.destination, raw_name,
                          [&](const fs::path& candidate) {
                              if (Status s = journal->attempt(raw_name, candidate); !s) return s;
                              return copy_or_move(item.path, candidate, true, ops);
                          },
                          sidecar_free)
                    : copy_into(item.path, job.destination, raw_name, ops, sidecar_free);
        if (!placed) {
            message.error = item_error(raw_name, placed.error());
            stayed();
            records.report(std::move(message), std::nullopt);
            continue;
        }
        const fs::path destination = *placed;
        if (journal) (void)journal->placed(raw_name, destination);

        std::optional<std::pair<fs::path, bool>> sidecar_there;  // see move_back
        if (with_sidecar) {
            const fs::path target = sidecar_of(destination);
            const auto existing =
                sidecars_written.count(target) ? platform::Existing::replace : platform::Existing::fail;
            std::vector<fs::path> stays;
            if (is_move) {
                twins->left(item.path);
                stays = twins->others_sharing(item.path);
            }
            // A sidecar a remaining twin shares is copied: the twin keeps its develop and crop.
            const bool move_sidecar = is_move && stays.empty();
            const Status s = move_sidecar ? ops.move(source_sidecar, target, existing)
                                          : ops.copy(source_sidecar, target, existing);
            if (!s) {
                const std::string why = "fichier annexe " + utf8_lossy(target.filename().string()) + " : " + s.error();
                if (is_move) {
                    twins->arrived(item.path);
                    message.error = move_back(item.path, destination, std::nullopt, why, ops);
                    if (something_at(item.path)) stayed();
                } else {
                    message.error = item_error(raw_name, why);
                }
                records.report(std::move(message), std::nullopt);
                continue;
            }
            sidecars_written.insert(target);
            sidecar_there.emplace(target, move_sidecar);
            if (is_move) {
                message.sidecars_changed.push_back(item.path);
                message.sidecars_changed.insert(message.sidecars_changed.end(), stays.begin(), stays.end());
            }
        }

        message.source = item.path;
        message.destination = destination;
        std::optional<std::pair<fs::path, ImageMeta>> record;
        if (!item.meta.is_empty()) record.emplace(destination, item.meta);
        std::function<std::string(const std::string&)> undo;
        if (is_move) {
            undo = [&ops, &job, source = item.path, destination, sidecar_there](const std::string& why) {
                std::string error = move_back(source, destination, sidecar_there, why, ops);
                if (something_at(source) && job.leaving) job.leaving(source, false);
                return error;
            };
        } else {
            undo = [raw_name](const std::string& why) { return item_error(raw_name, why); };
        }
        records.report(std::move(message), std::move(record), std::move(undo));
    }
    records.flush();
    TransferProgress final_message;
    final_message.finished = true;
    final_message.total = total;
    for (auto& [folder, journal] : journals) {
        if (job.leave_journals)
            final_message.journals.push_back(journal->path());
        else
            ops.remove(journal->path());
    }
    journals.clear();
    progress.send(std::move(final_message));
}

TransferHandle& TransferHandle::operator=(TransferHandle&& other) noexcept {
    if (this != &other) {
        cancel();
        join();
        cancel_ = std::move(other.cancel_);
        progress_ = std::move(other.progress_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

TransferHandle::~TransferHandle() {
    cancel();
    join();
}

void TransferHandle::cancel() const {
    if (cancel_) cancel_->store(true);
}

void TransferHandle::join() {
    if (thread_.joinable()) thread_.join();
}

TransferHandle start_job(std::function<void(const Sender<TransferProgress>&, const std::atomic<bool>&)> body) {
    TransferHandle handle;
    auto [sender, receiver] = make_channel<TransferProgress>();
    handle.cancel_ = std::make_shared<std::atomic<bool>>(false);
    handle.progress_ = std::move(receiver);
    handle.thread_ = std::thread([body = std::move(body), sender = std::move(sender), cancel = handle.cancel_] {
        try {
            body(sender, *cancel);
        } catch (const std::exception& e) {
            // Already in the crash report (internal checks report before throwing); the frame
            // loop still gets an end, so the job does not look as if it ran for ever.
            TransferProgress final_message;
            final_message.error = e.what();
            final_message.finished = true;
            sender.send(std::move(final_message));
        }
    });
    return handle;
}

TransferHandle start_transfer(TransferJob job, const platform::FileOps& ops) {
    return start_job([job = std::move(job), &ops](const Sender<TransferProgress>& progress,
                                                  const std::atomic<bool>& cancel) {
        run_transfer(job, progress, cancel, ops);
    });
}

}  // namespace tessaron
