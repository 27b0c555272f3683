#include "transfer/transfer_job.h"

#include <chrono>
#include <deque>
#include <map>
#include <set>

#include "catalog/sidecar_store.h"
#include "common/utf8.h"
#include "transfer/destination.h"
#include "transfer/export.h"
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
class RecordBatches {
public:
    RecordBatches(const fs::path& folder, const Sender<TransferProgress>& progress)
        : folder_(folder), progress_(progress), last_save_(Clock::now() - RECORD_BATCH_INTERVAL) {}

    void report(TransferProgress message, std::optional<std::pair<fs::path, ImageMeta>> record) {
        if (record) pending_[record->first.string()] = std::move(record->second);
        waiting_.push_back(std::move(message));
        if (pending_.empty() || Clock::now() - last_save_ >= RECORD_BATCH_INTERVAL) flush();
    }

    void flush() {
        if (!pending_.empty()) {
            LoadedSidecar sidecar = load_sidecar(folder_);
            for (auto& [path, meta] : pending_) sidecar.entries[path] = std::move(meta);
            save_sidecar(folder_, sidecar.entries, sidecar.unreadable);
            pending_.clear();
            last_save_ = Clock::now();
        }
        for (auto& message : waiting_) progress_.send(std::move(message));
        waiting_.clear();
    }

private:
    fs::path folder_;
    const Sender<TransferProgress>& progress_;
    Clock::time_point last_save_;
    MetaMap pending_;
    std::deque<TransferProgress> waiting_;
};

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
            auto exported = export_item(item.path, job, ops);
            if (!exported) {
                message.error = item_error(raw_name, exported.error());
            } else {
                message.source = item.path;
                message.destination = *exported;
            }
            records.report(std::move(message), std::nullopt);
            continue;
        }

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
                          [&](const fs::path& candidate) { return copy_or_move(item.path, candidate, true, ops); },
                          sidecar_free)
                    : copy_into(item.path, job.destination, raw_name, ops, sidecar_free);
        if (!placed) {
            message.error = item_error(raw_name, placed.error());
            records.report(std::move(message), std::nullopt);
            continue;
        }
        const fs::path destination = *placed;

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
            if (s.ok()) sidecars_written.insert(target);  // failures here are not the photo's
            if (is_move) {
                message.sidecars_changed.push_back(item.path);
                message.sidecars_changed.insert(message.sidecars_changed.end(), stays.begin(), stays.end());
            }
        }

        message.source = item.path;
        message.destination = destination;
        std::optional<std::pair<fs::path, ImageMeta>> record;
        if (!item.meta.is_empty()) record.emplace(destination, item.meta);
        records.report(std::move(message), std::move(record));
    }
    records.flush();
    TransferProgress final_message;
    final_message.finished = true;
    final_message.total = total;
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
