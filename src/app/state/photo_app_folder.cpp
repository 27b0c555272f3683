// PhotoApp: opening a folder (hand the old one's last changes to the writer, stop its work, list
// it, start reading its sidecars and decoding its thumbnails), taking in its sidecars when they
// have been read, and the in-memory photo lists of the tests and benchmarks.
#include "app/photo_app.h"
#include "info/exif_reader_thread.h"
#include "transfer/journal_recovery.h"
#include "work/decode_workers.h"

namespace tessaron {

void PhotoApp::stop_background_work() {
    images_->detach_decode_queue();
    if (exif_cancel_) {
        exif_cancel_->store(true);
        exif_cancel_.reset();
    }
    // A sidecar reader still at work answers nobody.
    loaded_receiver_.close();
}

void PhotoApp::reset_folder_state() {
    // Previews and EXIF summaries still on their way belong to the folder being left.
    images_->reset();
    develop_->reset();
    renew_exif_channel();
    folder_ = {};
    edits_ = {};
    exif_ = {};
    bursts_ = {};
    reset_navigation();
    counts_ = {};
    history_ = {};
    history_note_ = {};
    // The overlay toggles stay; the view of the folder's photo and its crop tool do not.
    loupe.photo.reset();
    loupe.crop = {};
}

void PhotoApp::open_folder(const std::string& new_folder) {
    // A rename still running belongs to this folder: its records follow the new names before the
    // folder is left (at most the writer's flush and the renames themselves).
    transfers_->finish_rename();
    // The old folder's last changes go to the writer before the new folder's opening does: it
    // writes them into the old folder, in that order. Its workers then wind down on their own.
    hand_over_held_edits();
    submit_changes();
    stop_background_work();
    reset_folder_state();

    // A rename or a move this folder's journal says was interrupted is finished before the
    // folder is listed and before the writer takes it over (a stat each when there is none).
    FolderRecovery recovery = recover_folder(new_folder);
    folder_.recovered = std::move(recovery.done);
    folder_.recovered.insert(folder_.recovered.end(), recovery.errors.begin(), recovery.errors.end());
    folder_.photos = list_folder_photos(new_folder);
    // The filters and the search this folder had last time.
    session_.folder_opening(new_folder, filters);
    // The folder is open even when it could not be listed.
    folder_.path = new_folder;
    remember_folder(new_folder);
    // Its sidecars are read off the GUI thread: the grid shows at once, the decisions when read.
    folder_.sidecars_loading = true;
    auto [loaded_tx, loaded_rx] = make_channel<LoadedFolder>();
    loaded_receiver_ = std::move(loaded_rx);
    spawn_folder_loader(new_folder, folder_.photos, std::move(loaded_tx));
    counts_ = count_collections(folder_.photos, edits_.metas, bursts_.groups);

    // The decode crew first, so that the refresh queues the visible photos in order.
    auto [tx, rx] = make_channel<DecodeResult>();
    auto queue = std::make_shared<DecodeQueue>();
    spawn_decode_workers(queue, tx, services_.load_thumbnail);
    images_->attach_decode_queue(std::move(queue), std::move(rx));
    // Every visible photo is queued, and counted as pending until it arrives.
    refresh_visible();
    select_first_visible();

    // The EXIF reader goes over every photo, in list order. Its handle is let go at once: the
    // thread is never waited for, the cancel flag stops it.
    exif_cancel_ = std::make_shared<std::atomic<bool>>(false);
    // With the file times, which the order by date falls back on.
    spawn_exif_reader(folder_.photos, exif_sender_, exif_cancel_, read_exif_summary_with_file_time);
}

void PhotoApp::drain_loaded_sidecars() {
    if (!folder_.sidecars_loading) return;
    auto r = loaded_receiver_.try_recv();
    if (r.status != RecvStatus::Value) return;
    LoadedFolder& loaded = *r.value;
    loaded_receiver_.close();
    folder_.sidecars_loading = false;
    folder_.sidecar_problems = std::move(loaded.problems);
    folder_.linked_sidecars = std::move(loaded.linked);

    // What the user changed while the sidecars were read is laid over what was read, field by
    // field, and handed to the writer with the rest of this frame's changes.
    CollectionCounts counts = loaded.counts;
    for (const auto& [path, edited] : edits_.while_loading) {
        if (edited.record.any()) {
            auto read = loaded.metas.find(path);
            counts.remove(read == loaded.metas.end() ? nullptr : &read->second);
            ImageMeta& merged = loaded.metas[path];
            edited.record.apply(edits_.metas[path], merged);
            counts.add(&merged);
        }
        if (edited.adjust) {
            if (auto mine = edits_.adjustments.find(path); mine != edits_.adjustments.end())
                loaded.adjusts.insert_or_assign(path, mine->second);
            else
                loaded.adjusts.erase(path);
        }
        if (edited.crop) {
            if (auto mine = edits_.crops.find(path); mine != edits_.crops.end())
                loaded.crops.insert_or_assign(path, mine->second);
            else
                loaded.crops.erase(path);
        }
    }
    edits_.while_loading.clear();
    edits_.metas = std::move(loaded.metas);
    edits_.adjustments = std::move(loaded.adjusts);
    edits_.crops = std::move(loaded.crops);
    counts.bursts = bursts_.groups.burst_count();
    counts_ = counts;
    saver_->open_folder(std::move(loaded.for_saver));
    submit_changes();
    // Only filters that read the records can change what the grid shows.
    if (applied_filters_.min_rating_on || applied_filters_.label_filter_on || applied_filters_.tagged_only ||
        applied_filters_.reject_mode != RejectMode::All || applied_filters_.sort == SortOrder::Rating || !applied_filters_.search.empty())
        refresh_visible();
}

void PhotoApp::show_photos(std::vector<ImageEntry> photos, MetaMap records, std::optional<std::string> shown_folder,
                           bool saves) {
    hand_over_held_edits();
    submit_changes();
    stop_background_work();
    reset_folder_state();
    folder_.path = std::move(shown_folder);
    folder_.in_memory = !saves || !folder_.path;
    folder_.photos = std::move(photos);
    edits_.metas = std::move(records);
    if (!folder_.in_memory) {
        // The writer takes these records as they are, as if read from the folder's sidecars.
        auto state = std::make_unique<SidecarFolderState>();
        state->folder = *folder_.path;
        state->photos = folder_.photos;
        state->metas = edits_.metas;
        saver_->open_folder(std::move(state));
    }
    counts_ = count_collections(folder_.photos, edits_.metas, bursts_.groups);
    refresh_visible();
}

}  // namespace tessaron
