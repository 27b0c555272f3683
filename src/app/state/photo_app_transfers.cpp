// PhotoApp: copy, move and export jobs, batch rename, the memory-card watcher and ingest.
//
// Jobs run on their own thread and report each photo over a channel drained once a frame. What
// they change on disk behind the sidecar writer's back (photos leaving the folder, sidecars moved
// or renamed) is handed to the writer with the new photo list, so it never writes a stale file.
#include <algorithm>
#include <set>

#include "app/photo_app.h"
#include "catalog/collection_counts.h"
#include "common/path_names.h"
#include "transfer/folder_checks.h"
#include "transfer/transfer_journal.h"
#include "transfer/twins.h"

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

// Moves the entry of `from` to `to` in any map keyed by path.
template <class Map>
void rekey(Map& map, const std::string& from, const std::string& to) {
    auto node = map.extract(from);
    if (node.empty()) return;
    node.key() = to;
    map.insert_or_assign(to, std::move(node.mapped()));
}

void rekey_set(std::unordered_set<std::string>& set, const std::string& from, const std::string& to) {
    if (set.erase(from)) set.insert(to);
}

}  // namespace

void PhotoApp::start_transfer_job(TransferJob job, bool save_first) {
    transfer_.running = job.kind;
    transfer_.done = 0;
    transfer_.total = job.items.size();
    transfer_.current.clear();
    transfer_.errors.clear();
    // Copy and move take the XMP sidecars on disk: the writer puts every decision there first.
    // The job thread waits for it, never the frame loop; the writer outlives the job (the job is
    // ended before the writer in ~PhotoApp).
    hand_over_held_edits();
    submit_changes();
    SidecarSaver* saver = save_first ? saver_.get() : nullptr;
    if (saver && job.kind == TransferKind::Move && folder_.path && !folder_.in_memory) {
        // The writer is told on the job's thread before each photo leaves, not a frame later.
        job.leaving = [saver](const fs::path& photo, bool leaving) {
            if (leaving)
                saver->photos_leaving({photo.string()});
            else
                saver->photos_stayed({photo.string()});
        };
        job.leave_journals = true;
    }
    transfer_job_ = start_job([saver, job = std::move(job)](const Sender<TransferProgress>& tx, const std::atomic<bool>& cancel) {
        if (saver) saver->flush_and_wait();
        run_transfer(job, tx, cancel);
    });
}

std::optional<std::string> PhotoApp::copy_move_blocked() const {
    if (!folder_.path || !transfers.destination) return std::nullopt;
    return copy_move_blocker(*folder_.path, *transfers.destination);
}

std::optional<std::string> PhotoApp::ingest_blocked() const {
    if (!transfers.ingest_backup || !transfers.ingest_destination || !transfers.ingest_backup_destination)
        return std::nullopt;
    return ingest_backup_blocker(*transfers.ingest_destination, *transfers.ingest_backup_destination);
}

void PhotoApp::start_copy_move() {
    if (transfer_.running || !transfers.destination || copy_move_blocked()) return;
    // A move hands the writer the folder's new photo list: the writer must hold the folder first.
    if (transfers.move && folder_.sidecars_loading) return;
    const auto targets = target_photos(*this, transfers.target);
    if (targets.empty()) return;
    TransferJob job;
    job.kind = transfers.move ? TransferKind::Move : TransferKind::Copy;
    job.items = items_of(targets, edits_.metas);
    job.destination = *transfers.destination;
    job.include_xmp = transfers.include_xmp;
    start_transfer_job(std::move(job), /*save_first=*/true);
}

void PhotoApp::start_export() {
    if (transfer_.running || !transfers.export_destination) return;
    const auto targets = target_photos(*this, transfers.export_target);
    if (targets.empty()) return;
    TransferJob job;
    job.kind = TransferKind::Export;
    job.items = items_of(targets, edits_.metas);
    job.destination = *transfers.export_destination;
    job.include_xmp = false;
    job.long_side = transfers.export_long_side;
    job.quality = static_cast<uint8_t>(std::clamp(dialogs.export_quality, 50, 100));
    start_transfer_job(std::move(job), /*save_first=*/false);
}

void PhotoApp::start_ingest() {
    if (transfer_.running || transfer_.ingest_scanning || transfer_.ingest_files.empty() ||
        !transfers.ingest_destination || ingest_blocked())
        return;
    IngestJob job;
    job.files.assign(transfer_.ingest_files.begin(), transfer_.ingest_files.end());
    job.destination = *transfers.ingest_destination;
    if (transfers.ingest_backup) {
        if (!transfers.ingest_backup_destination) return;
        job.backup = fs::path(*transfers.ingest_backup_destination);
    }
    job.subfolder_template = dialogs.ingest_folder_template;
    job.name_template = dialogs.ingest_name_template;
    job.start = transfers.ingest_start;
    transfer_.running = TransferKind::Ingest;
    transfer_.done = 0;
    transfer_.total = job.files.size();
    transfer_.current.clear();
    transfer_.errors.clear();
    transfer_.last_ingest_folder.reset();
    transfer_job_ = tessaron::start_ingest(std::move(job));
}

void PhotoApp::cancel_transfer() {
    if (transfer_.running) transfer_job_.cancel();
}

void PhotoApp::drain_transfer_progress() {
    drain_transfer_picker();
    drain_batch_rename(/*wait=*/false);
    if (transfer_settle_frames_ > 0) --transfer_settle_frames_;
    if (!transfer_.running) return;
    std::vector<std::string> moved, sidecars, journals;
    bool finished = false;
    auto& rx = transfer_job_.progress();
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
            transfer_.done = m.done;
            transfer_.total = m.total;
        }
        if (!m.name.empty()) transfer_.current = m.name;
        if (m.error) transfer_.errors.push_back(*m.error);
        for (const auto& s : m.sidecars_changed) sidecars.push_back(s.string());
        if (*transfer_.running == TransferKind::Move && m.source && m.destination) moved.push_back(m.source->string());
        if (*transfer_.running == TransferKind::Ingest && m.destination)
            transfer_.last_ingest_folder = m.destination->parent_path().string();
        for (const auto& j : m.journals) journals.push_back(j.string());
        if (m.finished) {
            finished = true;
            break;
        }
    }
    if (!moved.empty() || !sidecars.empty()) take_moved_photos(moved, sidecars);
    // The move's journals go once the writer has dropped the moved photos' records; those of a
    // folder no longer open stay for the next opening of that folder to finish.
    if (!journals.empty() && folder_.path && !folder_.in_memory) {
        SidecarChanges c;
        const fs::path open_journal = (fs::path(*folder_.path) / MOVE_JOURNAL_NAME).lexically_normal();
        for (const auto& j : journals)
            if (fs::path(j).lexically_normal() == open_journal) c.journals_done.push_back(j);
        if (!c.journals_done.empty()) saver_->submit(std::move(c));
    }
    if (!finished) return;
    const TransferKind kind = *transfer_.running;
    transfer_job_.join();
    transfer_job_ = TransferHandle();
    transfer_.running.reset();
    transfer_settle_frames_ = 2;
    if (kind == TransferKind::Ingest && transfers.ingest_open_after && transfer_.errors.empty() &&
        transfer_.last_ingest_folder) {
        const std::string folder = std::move(*transfer_.last_ingest_folder);
        transfer_.last_ingest_folder.reset();
        open_folder(folder);
    }
}

void PhotoApp::take_moved_photos(const std::vector<std::string>& moved, const std::vector<std::string>& all_sidecars) {
    // Only what belongs to the open folder: another folder may have been opened since the job
    // started, and the writer holds that one now.
    const std::unordered_set<std::string> listed(folder_.photos.begin(), folder_.photos.end());
    std::unordered_set<std::string> gone;
    for (const auto& p : moved)
        if (listed.count(p)) gone.insert(p);
    std::vector<std::string> sidecars;
    for (const auto& p : all_sidecars)
        if (listed.count(p)) sidecars.push_back(p);
    if (gone.empty() && sidecars.empty()) return;
    if (!gone.empty()) {
        std::erase_if(folder_.photos, [&](const std::string& p) { return gone.count(p) > 0; });
        for (const auto& p : gone) {
            edits_.metas.erase(p);
            edits_.adjustments.erase(p);
            edits_.crops.erase(p);
            edits_.unsubmitted.erase(p);
            edits_.while_loading.erase(p);
            exif_.summaries.erase(p);
            if (auto t = caches_.thumb_textures.find(p); t != caches_.thumb_textures.end()) {
                caches_.thumb_bytes -= texture_bytes(t->second);
                release_texture(t->second);
                caches_.thumb_textures.erase(t);
            }
            caches_.thumb_errors.erase(p);
            caches_.thumb_decoded.erase(p);
            caches_.thumb_window.erase(p);
        }
        counts_ = count_collections(folder_.photos, edits_.metas, bursts_.groups);
    }
    if (folder_.in_memory || !folder_.path) {
        if (!gone.empty()) refresh_visible();
        return;
    }
    // Whatever the frame decided goes first; then the writer forgets the photos that left (their
    // records leave .tessaron.json) and looks again at every sidecar the job touched.
    submit_changes();
    SidecarChanges c;
    for (const auto& p : gone) {
        c.metas.emplace_back(p, std::nullopt);
        c.adjusts.emplace_back(p, std::nullopt);
        c.crops.emplace_back(p, std::nullopt);
    }
    if (!gone.empty()) c.photos = folder_.photos;
    c.xmp_changed_elsewhere = sidecars;
    saver_->submit(std::move(c));
    if (!gone.empty()) refresh_visible();
}

std::vector<RenameTarget> PhotoApp::rename_targets() const {
    std::vector<RenameTarget> targets;
    for (const auto& p : target_photos(*this, transfers.rename_target)) {
        RenameTarget t;
        t.path = p;
        if (auto s = exif_.summaries.find(p); s != exif_.summaries.end()) t.summary = s->second;
        if (auto m = edits_.metas.find(p); m != edits_.metas.end()) t.stars = m->second.stars;
        targets.push_back(std::move(t));
    }
    return targets;
}

const RenamePlan& PhotoApp::rename_plan() {
    RenamePlanInputs now{transfers.rename_target, dialogs.rename_template, transfers.rename_start,
                         edits_.generation, exif_.summaries.size(), nav_.visible.size(), folder_.photos.size(),
                         folder_.path, current_photo(), {}};
    const auto clock = services_.now();
    if (rename_plan_shown_ && rename_plan_inputs_) {
        now.made = rename_plan_inputs_->made;
        if (now == *rename_plan_inputs_ && clock - now.made < RENAME_PLAN_REFRESH) return *rename_plan_shown_;
    }
    const auto targets = rename_targets();
    rename_unread_ = static_cast<size_t>(
        std::count_if(targets.begin(), targets.end(), [](const RenameTarget& t) { return !t.summary; }));
    now.made = clock;
    rename_plan_inputs_ = std::move(now);
    rename_plan_shown_ = &rename_planner_.plan(targets, dialogs.rename_template, transfers.rename_start);
    return *rename_plan_shown_;
}

size_t PhotoApp::rename_unread_summaries() {
    rename_plan();
    return rename_unread_;
}

void PhotoApp::run_batch_rename() {
    if (transfer_.running || transfer_.renaming || folder_.sidecars_loading) return;
    auto targets = rename_targets();
    if (targets.empty()) return;
    // The writer must not write a sidecar under an old name while the files change names: every
    // decision is put on disk first (on the rename's thread, never the frame loop's), and nothing
    // new is handed over until the rename is done (submit_changes holds back meanwhile).
    hand_over_held_edits();
    submit_changes();
    transfer_.renaming = true;
    auto [tx, rx] = make_channel<RenameResult>();
    rename_result_ = std::move(rx);
    // The rename's journal stays until the writer has put the records under the new names.
    const bool saves = folder_.path && !folder_.in_memory;
    rename_thread_ = std::thread([saver = saver_.get(), wake = services_.wake, targets = std::move(targets),
                                  name_template = dialogs.rename_template, start = transfers.rename_start,
                                  tx = std::move(tx), saves] {
        saver->flush_and_wait();
        tx.send(run_rename(targets, name_template, start, platform::system_file_ops(), /*leave_journal=*/saves));
        if (wake) wake();
    });
}

void PhotoApp::drain_batch_rename(bool wait) {
    if (!transfer_.renaming) return;
    std::optional<RenameResult> result;
    if (wait) {
        rename_thread_.join();
        if (auto r = rename_result_.try_recv(); r.status == RecvStatus::Value) result = std::move(*r.value);
    } else {
        auto r = rename_result_.try_recv();
        if (r.status == RecvStatus::Empty) return;
        if (r.status == RecvStatus::Value) result = std::move(*r.value);
        rename_thread_.join();
    }
    transfer_.renaming = false;
    transfer_settle_frames_ = 2;
    rename_plan_inputs_.reset();  // the files have new names
    if (!result) return;
    transfer_.rename_errors = result->errors;
    if (result->started) follow_renames(*result);
    // What was edited meanwhile now goes to the writer, under the new names.
    submit_changes();
}

void PhotoApp::follow_renames(const RenameResult& result) {
    const std::optional<std::string> kept = current_photo();
    std::unordered_map<std::string, std::string> renamed;
    for (const auto& [from_path, to_path] : result.moved) {
        const std::string from = from_path.string(), to = to_path.string();
        renamed[from] = to;
        rekey(edits_.metas, from, to);
        rekey(edits_.adjustments, from, to);
        rekey(edits_.crops, from, to);
        rekey(exif_.summaries, from, to);
        rekey(caches_.thumb_textures, from, to);
        rekey(caches_.thumb_errors, from, to);
        rekey_set(caches_.thumb_decoded, from, to);
        rekey_set(caches_.thumb_window, from, to);
        rekey_set(edits_.unsubmitted, from, to);
    }
    for (auto& p : folder_.photos)
        if (auto it = renamed.find(p); it != renamed.end()) p = it->second;
    ai_->follow_renames(renamed);
    std::sort(folder_.photos.begin(), folder_.photos.end());
    if (folder_.path && !folder_.in_memory) {
        SidecarChanges c;
        for (const auto& [from, to] : renamed) {
            c.metas.emplace_back(from, std::nullopt);
            c.adjusts.emplace_back(from, std::nullopt);
            c.crops.emplace_back(from, std::nullopt);
            auto m = edits_.metas.find(to);
            c.metas.emplace_back(to, m == edits_.metas.end() ? std::nullopt : std::optional<ImageMeta>(m->second));
            auto a = edits_.adjustments.find(to);
            c.adjusts.emplace_back(to, a == edits_.adjustments.end() ? std::nullopt : std::optional<AdjustParams>(a->second));
            auto k = edits_.crops.find(to);
            c.crops.emplace_back(to, k == edits_.crops.end() ? std::nullopt : std::optional<CropRect>(k->second));
        }
        c.photos = folder_.photos;
        for (const auto& s : result.sidecars_changed) c.xmp_changed_elsewhere.push_back(s.string());
        for (const auto& j : result.journals) c.journals_done.push_back(j.string());
        saver_->submit(std::move(c));
    }
    std::optional<std::string> now_kept = kept;
    if (kept)
        if (auto it = renamed.find(*kept); it != renamed.end()) now_kept = it->second;
    refresh_visible();
    if (now_kept) {
        auto it = std::find(nav_.visible.begin(), nav_.visible.end(), *now_kept);
        if (it != nav_.visible.end()) nav_.selection = static_cast<size_t>(it - nav_.visible.begin());
    }
}

void PhotoApp::pick_transfer_folder(TransferFolder which) {
    if (transfer_picker_) return;  // one dialog at a time
    transfer_picker_for_ = which;
    transfer_picker_ = services_.start_folder_picker();
}

void PhotoApp::drain_transfer_picker() {
    if (!transfer_picker_) return;
    auto answer = transfer_picker_();
    if (!answer) return;
    transfer_picker_ = nullptr;
    if (!*answer) return;
    const std::string& folder = **answer;
    switch (transfer_picker_for_) {
        case TransferFolder::Destination: transfers.destination = folder; break;
        case TransferFolder::ExportDestination: transfers.export_destination = folder; break;
        case TransferFolder::IngestSource: select_ingest_source(folder); break;
        case TransferFolder::IngestDestination: transfers.ingest_destination = folder; break;
        case TransferFolder::IngestBackup: transfers.ingest_backup_destination = folder; break;
    }
}

void PhotoApp::select_ingest_source(const std::string& folder) {
    transfers.ingest_source = folder;
    transfer_.ingest_files.clear();
    transfer_.ingest_scanning = true;
    // The scan before is dropped: its result is never taken in.
    source_scan_ = start_scan(folder);
}

void PhotoApp::drain_source_scan() {
    if (!transfer_.ingest_scanning) return;
    auto r = source_scan_.result.try_recv();
    if (r.status == RecvStatus::Empty) return;
    if (r.status == RecvStatus::Value) {
        std::vector<fs::path> files = std::move(*r.value);
        sort_ingest_files(files);
        transfer_.ingest_files.clear();
        for (const auto& f : files) transfer_.ingest_files.push_back(f.string());
    }
    transfer_.ingest_scanning = false;
    transfer_settle_frames_ = 2;
    source_scan_ = SourceScan();
}

void PhotoApp::watch_memory_cards(std::optional<std::vector<std::filesystem::path>> media_roots,
                                  std::chrono::milliseconds interval) {
    card_watcher_.reset();
    auto [tx, rx] = make_channel<std::vector<CardEntry>>();
    card_receiver_ = std::move(rx);
    card_tracker_ = CardTracker();
    card_watcher_ = std::make_unique<CardWatcher>(std::move(tx), std::move(media_roots), interval, services_.wake);
}

void PhotoApp::drain_card_lists() {
    if (!card_receiver_.valid()) return;
    for (auto r = card_receiver_.try_recv(); r.status == RecvStatus::Value; r = card_receiver_.try_recv()) {
        std::optional<CardEntry> inserted = card_tracker_.take(std::move(*r.value));
        transfer_.cards = card_tracker_.cards();
        transfer_.cards_seen = card_tracker_.seen();
        if (inserted) {
            dialogs.show_ingest = true;
            select_ingest_source(inserted->path.string());
        }
    }
}

void PhotoApp::transfer_repaint(Repaint& r) const {
    auto within = [&r](std::chrono::milliseconds d) {
        if (r.kind == Repaint::Kind::Now) return;
        if (r.kind == Repaint::Kind::Idle || r.within > d) {
            r.kind = Repaint::Kind::Within;
            r.within = d;
        }
    };
    if (transfer_settle_frames_ > 0) {
        r.kind = Repaint::Kind::Now;
        return;
    }
    if (transfer_.running || transfer_.renaming || transfer_.ingest_scanning || transfer_picker_)
        within(TRANSFER_REPAINT);
    if (dialogs.show_ingest && card_receiver_.valid()) within(INGEST_WINDOW_REPAINT);
}

void PhotoApp::finish_transfers() {
    transfer_picker_ = nullptr;
    source_scan_ = SourceScan();
    drain_batch_rename(/*wait=*/true);
    if (!transfer_.running) return;
    // A move reports a photo only once its record is saved in the destination: the job is told to
    // stop, waited for, and its last messages are taken in so the open folder loses what left it.
    transfer_job_.cancel();
    transfer_job_.join();
    const bool open_after = transfers.ingest_open_after;
    transfers.ingest_open_after = false;  // closing: no folder is opened now
    drain_transfer_progress();
    transfers.ingest_open_after = open_after;
    if (transfer_.running) {
        transfer_job_ = TransferHandle();
        transfer_.running.reset();
    }
}

}  // namespace tessaron
