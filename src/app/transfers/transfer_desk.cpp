// TransferDesk: the copy, move, export and ingest jobs, the windows' folder picker, the card
// watcher and the ingest source's scan, and the frame steps. The batch rename is in
// transfer_desk_rename.cpp.
#include "app/transfers/transfer_desk.h"

#include <algorithm>

#include "app/photo_app.h"
#include "store/sidecar_saver.h"
#include "transfer/folder_checks.h"

namespace tessaron {

namespace {

// Repaint while a job runs or a source is scanned, to show progress without input.
constexpr std::chrono::milliseconds TRANSFER_REPAINT{100};
// The ingest window shows the cards coming and going.
constexpr std::chrono::milliseconds INGEST_WINDOW_REPAINT{500};

std::vector<TransferItem> items_of(const std::vector<std::string>& paths, const MetaMap& metas) {
    std::vector<TransferItem> items;
    items.reserve(paths.size());
    for (const auto& p : paths) {
        auto it = metas.find(p);
        items.push_back({p, it == metas.end() ? ImageMeta{} : it->second});
    }
    return items;
}

}  // namespace

TransferDesk::TransferDesk(PhotoApp& app, SidecarSaver& writer) : app_(app), writer_(writer) {}

// PhotoApp has called stop() by now: no job or rename thread is left. The card watcher's thread
// stops with it.
TransferDesk::~TransferDesk() = default;

void TransferDesk::start_transfer_job(TransferJob job, bool save_first) {
    status_.running = job.kind;
    status_.done = 0;
    status_.total = job.items.size();
    status_.current.clear();
    status_.errors.clear();
    // Copy and move take the XMP sidecars on disk: the writer puts every decision there first.
    // The job thread waits for it, never the frame loop; the writer outlives the job (the job is
    // ended before the writer in ~PhotoApp).
    app_.hand_over_changes();
    SidecarSaver* saver = save_first ? &writer_ : nullptr;
    const FolderState& folder = app_.folder();
    if (saver && job.kind == TransferKind::Move && folder.path && !folder.in_memory) {
        // The writer is told on the job's thread before each photo leaves, not a frame later.
        job.leaving = [saver](const fs::path& photo, bool leaving) {
            if (leaving)
                saver->photos_leaving({photo.string()});
            else
                saver->photos_stayed({photo.string()});
        };
        job.leave_journals = true;
    }
    job_ = start_job([saver, job = std::move(job)](const Sender<TransferProgress>& tx, const std::atomic<bool>& cancel) {
        if (saver) saver->flush_and_wait();
        run_transfer(job, tx, cancel);
    });
}

std::optional<std::string> TransferDesk::copy_move_blocked() const {
    const auto& folder = app_.folder().path;
    if (!folder || !settings_.destination) return std::nullopt;
    return copy_move_blocker(*folder, *settings_.destination);
}

std::optional<std::string> TransferDesk::ingest_blocked() const {
    if (!settings_.ingest_backup || !settings_.ingest_destination || !settings_.ingest_backup_destination)
        return std::nullopt;
    return ingest_backup_blocker(*settings_.ingest_destination, *settings_.ingest_backup_destination);
}

void TransferDesk::start_copy_move() {
    if (status_.running || !settings_.destination || copy_move_blocked()) return;
    // A move hands the writer the folder's new photo list: the writer must hold the folder first.
    if (settings_.move && app_.folder().sidecars_loading) return;
    const auto targets = app_.target_photos(settings_.target);
    if (targets.empty()) return;
    TransferJob job;
    job.kind = settings_.move ? TransferKind::Move : TransferKind::Copy;
    job.items = items_of(targets, app_.edits().metas);
    job.destination = *settings_.destination;
    job.include_xmp = settings_.include_xmp;
    start_transfer_job(std::move(job), /*save_first=*/true);
}

void TransferDesk::start_export() {
    if (status_.running || !settings_.export_destination) return;
    const auto targets = app_.target_photos(settings_.export_target);
    if (targets.empty()) return;
    TransferJob job;
    job.kind = TransferKind::Export;
    job.items = items_of(targets, app_.edits().metas);
    // Each item carries its photo's develop values and crop as the catalog holds them now (the
    // loupe's picture), whether or not they have reached the sidecar yet.
    if (settings_.export_apply_edits) {
        const CropMap& crops = app_.edits().crops;
        for (TransferItem& item : job.items) {
            const std::string path = item.path.string();
            item.adjustments = app_.adjustments_of(path);
            if (auto it = crops.find(path); it != crops.end()) item.crop = it->second;
        }
    }
    job.destination = *settings_.export_destination;
    job.include_xmp = false;
    job.apply_edits = settings_.export_apply_edits;
    job.include_gps = settings_.export_include_gps;
    job.name_template = settings_.export_name_template;
    job.long_side = settings_.export_long_side;
    job.quality = static_cast<uint8_t>(std::clamp(settings_.export_quality, 50, 100));
    start_transfer_job(std::move(job), /*save_first=*/false);
}

void TransferDesk::start_ingest() {
    if (status_.running || status_.ingest_scanning || status_.ingest_files.empty() || !settings_.ingest_destination ||
        ingest_blocked())
        return;
    IngestJob job;
    job.files.assign(status_.ingest_files.begin(), status_.ingest_files.end());
    job.destination = *settings_.ingest_destination;
    if (settings_.ingest_backup) {
        if (!settings_.ingest_backup_destination) return;
        job.backup = fs::path(*settings_.ingest_backup_destination);
    }
    job.subfolder_template = settings_.ingest_folder_template;
    job.name_template = settings_.ingest_name_template;
    job.start = settings_.ingest_start;
    status_.running = TransferKind::Ingest;
    status_.done = 0;
    status_.total = job.files.size();
    status_.current.clear();
    status_.errors.clear();
    status_.last_ingest_folder.reset();
    job_ = tessaron::start_ingest(std::move(job));
}

void TransferDesk::cancel() {
    if (status_.running) job_.cancel();
}

void TransferDesk::drain() {
    drain_progress();
    drain_card_lists();
    drain_source_scan();
}

void TransferDesk::drain_progress() {
    drain_picker();
    drain_batch_rename(/*wait=*/false);
    if (settle_frames_ > 0) --settle_frames_;
    if (!status_.running) return;
    std::vector<std::string> moved, sidecars, journals;
    bool finished = false;
    auto& rx = job_.progress();
    for (;;) {
        auto r = rx.try_recv();
        if (r.status == RecvStatus::Empty) break;
        if (r.status == RecvStatus::Disconnected) {
            finished = true;
            break;
        }
        TransferProgress& m = *r.value;
        // The final message only says the job ended: the counters keep the last item's.
        if (!m.finished) {
            status_.done = m.done;
            status_.total = m.total;
        }
        if (!m.name.empty()) status_.current = m.name;
        if (m.error) status_.errors.push_back(*m.error);
        for (const auto& s : m.sidecars_changed) sidecars.push_back(s.string());
        if (*status_.running == TransferKind::Move && m.source && m.destination) moved.push_back(m.source->string());
        if (*status_.running == TransferKind::Ingest && m.destination)
            status_.last_ingest_folder = m.destination->parent_path().string();
        for (const auto& j : m.journals) journals.push_back(j.string());
        if (m.finished) {
            finished = true;
            break;
        }
    }
    if (!moved.empty() || !sidecars.empty() || !journals.empty()) app_.take_moved_photos(moved, sidecars, journals);
    if (!finished) return;
    const TransferKind kind = *status_.running;
    job_.join();
    job_ = TransferHandle();
    status_.running.reset();
    settle_frames_ = 2;
    if (kind == TransferKind::Ingest && settings_.ingest_open_after && status_.errors.empty() &&
        status_.last_ingest_folder) {
        const std::string folder = std::move(*status_.last_ingest_folder);
        status_.last_ingest_folder.reset();
        app_.open_folder(folder);
    }
}

void TransferDesk::pick_folder(TransferFolder which) {
    if (picker_) return;  // one dialog at a time
    picker_for_ = which;
    picker_ = app_.services().start_folder_picker();
}

void TransferDesk::drain_picker() {
    if (!picker_) return;
    auto answer = picker_();
    if (!answer) return;
    picker_ = nullptr;
    if (!*answer) return;
    const std::string& folder = **answer;
    switch (picker_for_) {
        case TransferFolder::Destination: settings_.destination = folder; break;
        case TransferFolder::ExportDestination: settings_.export_destination = folder; break;
        case TransferFolder::IngestSource: select_ingest_source(folder); break;
        case TransferFolder::IngestDestination: settings_.ingest_destination = folder; break;
        case TransferFolder::IngestBackup: settings_.ingest_backup_destination = folder; break;
    }
}

void TransferDesk::select_ingest_source(const std::string& folder) {
    settings_.ingest_source = folder;
    status_.ingest_files.clear();
    status_.ingest_scanning = true;
    // The scan before is dropped: its result is never taken in.
    source_scan_ = start_scan(folder);
}

void TransferDesk::drain_source_scan() {
    if (!status_.ingest_scanning) return;
    auto r = source_scan_.result.try_recv();
    if (r.status == RecvStatus::Empty) return;
    if (r.status == RecvStatus::Value) {
        std::vector<fs::path> files = std::move(*r.value);
        sort_ingest_files(files);
        status_.ingest_files.clear();
        for (const auto& f : files) status_.ingest_files.push_back(f.string());
    }
    status_.ingest_scanning = false;
    settle_frames_ = 2;
    source_scan_ = SourceScan();
}

void TransferDesk::watch_memory_cards(std::optional<std::vector<std::filesystem::path>> media_roots,
                                      std::chrono::milliseconds interval) {
    card_watcher_.reset();
    auto [tx, rx] = make_channel<std::vector<CardEntry>>();
    card_receiver_ = std::move(rx);
    card_tracker_ = CardTracker();
    card_watcher_ = std::make_unique<CardWatcher>(std::move(tx), std::move(media_roots), interval, app_.services().wake);
}

void TransferDesk::drain_card_lists() {
    if (!card_receiver_.valid()) return;
    for (auto r = card_receiver_.try_recv(); r.status == RecvStatus::Value; r = card_receiver_.try_recv()) {
        std::optional<CardEntry> inserted = card_tracker_.take(std::move(*r.value));
        status_.cards = card_tracker_.cards();
        status_.cards_seen = card_tracker_.seen();
        if (inserted) {
            settings_.show_ingest = true;
            select_ingest_source(inserted->path.string());
        }
    }
}

void TransferDesk::repaint(Repaint& r) const {
    auto within = [&r](std::chrono::milliseconds d) {
        if (r.kind == Repaint::Kind::Now) return;
        if (r.kind == Repaint::Kind::Idle || r.within > d) {
            r.kind = Repaint::Kind::Within;
            r.within = d;
        }
    };
    if (settle_frames_ > 0) {
        r.kind = Repaint::Kind::Now;
        return;
    }
    if (status_.running || status_.renaming || status_.ingest_scanning || picker_) within(TRANSFER_REPAINT);
    if (settings_.show_ingest && card_receiver_.valid()) within(INGEST_WINDOW_REPAINT);
}

void TransferDesk::stop() {
    picker_ = nullptr;
    source_scan_ = SourceScan();
    drain_batch_rename(/*wait=*/true);
    if (!status_.running) return;
    // A move reports a photo only once its record is saved in the destination: the job is told to
    // stop, waited for, and its last messages are taken in so the open folder loses what left it.
    job_.cancel();
    job_.join();
    const bool open_after = settings_.ingest_open_after;
    settings_.ingest_open_after = false;  // closing: no folder is opened now
    drain_progress();
    settings_.ingest_open_after = open_after;
    if (status_.running) {
        job_ = TransferHandle();
        status_.running.reset();
    }
}

}  // namespace tessaron
