// PhotoApp: opening a folder (save the old one, stop its work, list, load sidecars, start the new
// work), and the in-memory photo lists of the tests and benchmarks.
#include "app/photo_app.h"
#include "info/exif_reader_thread.h"
#include "work/decode_workers.h"
#include "xmp/xmp_import.h"

namespace tessaron {

void PhotoApp::stop_background_work() {
    detach_decode_queue();
    if (exif_cancel_) {
        exif_cancel_->store(true);
        exif_cancel_.reset();
    }
}

void PhotoApp::attach_decode_queue(std::shared_ptr<DecodeQueue> queue, Receiver<DecodeResult> results) {
    detach_decode_queue();
    decode_queue_ = std::move(queue);
    thumb_receiver_ = std::move(results);
}

void PhotoApp::detach_decode_queue() {
    if (decode_queue_) {
        // Busy workers finish their photo; their results then find no receiver.
        decode_queue_->stop_workers();
        decode_queue_.reset();
    }
    thumb_receiver_.close();
}

void PhotoApp::reset_folder_state() {
    release_thumbnails();
    previews_.clear();
    // Previews and EXIF summaries still on their way belong to the folder being left.
    renew_result_channels();
    folder_ = {};
    edits_ = {};
    exif_ = {};
    bursts_ = {};
    caches_ = {};
    nav_ = {};
    counts_ = {};
    view.crop_edit = {};
}

void PhotoApp::open_folder(const std::string& new_folder) {
    // What the old folder had pending is saved before anything of it is dropped; its workers
    // then wind down on their own.
    flush_sidecars();
    stop_background_work();
    reset_folder_state();

    folder_.photos = list_folder_photos(new_folder);
    LoadedSidecar loaded = load_sidecar(new_folder);
    edits_.metas = std::move(loaded.entries);
    folder_.sidecar_unreadable = loaded.unreadable;
    xmp_writer_ = XmpSidecarWriter();
    import_xmp_sidecars(folder_.photos, edits_.metas, edits_.adjustments, edits_.crops, &xmp_writer_);
    // The folder is open even when it could not be listed.
    folder_.path = new_folder;
    remember_folder(new_folder);
    counts_ = count_collections(folder_.photos, edits_.metas, bursts_.groups);

    // The decode crew first, so that the refresh queues the visible photos in order.
    auto [tx, rx] = make_channel<DecodeResult>();
    auto queue = std::make_shared<DecodeQueue>();
    spawn_decode_workers(queue, tx, services_.load_thumbnail);
    attach_decode_queue(std::move(queue), std::move(rx));
    refresh_visible();
    caches_.thumbs_pending_count = nav_.visible.size();
    nav_.selection = nav_.visible.empty() ? std::nullopt : std::optional<size_t>(0);

    // The EXIF reader goes over every photo, in list order. Its handle is let go at once: the
    // thread is never waited for, the cancel flag stops it.
    exif_cancel_ = std::make_shared<std::atomic<bool>>(false);
    spawn_exif_reader(folder_.photos, exif_sender_, exif_cancel_);
}

void PhotoApp::show_photos(std::vector<ImageEntry> photos, MetaMap records, std::optional<std::string> shown_folder,
                           bool saves) {
    stop_background_work();
    reset_folder_state();
    folder_.path = std::move(shown_folder);
    folder_.in_memory = !saves;
    xmp_writer_ = XmpSidecarWriter();
    folder_.photos = std::move(photos);
    edits_.metas = std::move(records);
    counts_ = count_collections(folder_.photos, edits_.metas, bursts_.groups);
    refresh_visible();
}

}  // namespace tessaron
