// Opening a folder: save the old one, stop its work, list, load sidecars, start the new work.
#include "app/photo_app.h"
#include "info/exif_reader_thread.h"
#include "work/decode_workers.h"
#include "xmp/xmp_import.h"

namespace tessaron {

void PhotoApp::stop_background_work() {
    if (decode_queue) {
        // Busy workers finish their photo; their results then find no receiver.
        decode_queue->stop_workers();
        decode_queue.reset();
    }
    thumb_receiver.close();
    if (exif_cancel) {
        exif_cancel->store(true);
        exif_cancel.reset();
    }
}

void PhotoApp::clear_folder_caches() {
    for (auto& [path, t] : thumb_textures) release_texture(t);
    thumb_textures.clear();
    thumb_errors.clear();
    for (auto& [path, p] : preview_textures) release_texture(p.texture);
    preview_textures.clear();
    preview_pending.clear();
    preview_pixels.clear();
    preview_small.clear();
    preview_lru.clear();
    exif_summaries.clear();
    exif_pending.clear();
    exif_changed = false;
    bursts.clear();
    burst_of.clear();
    open_burst.reset();
    burst_pos = 0;
    adjustments.clear();
    crops.clear();
    crop_mode = false;
    compare_list.clear();
    compare_index = 0;
    compare_first = 0;
    view = ViewMode::Grid;
    visible_range = {0, 0};
    thumbs_pending_count = 0;
}

void PhotoApp::open_folder(const std::string& new_folder) {
    // 1-2. Save what the old folder had pending, then let its workers wind down.
    flush_sidecars();
    stop_background_work();
    // 3. Every per-photo cache belongs to the old folder.
    clear_folder_caches();
    // 4-5. The photos, sorted by path.
    photos = list_folder_photos(new_folder);
    // 6. Folder sidecar.
    LoadedSidecar loaded = load_sidecar(new_folder);
    metas = std::move(loaded.entries);
    sidecar_unreadable = loaded.unreadable;
    // 7-8. Only adjustments imported from XMP sidecars remain.
    adjustments.clear();
    xmp_writer = XmpSidecarWriter();
    import_xmp_sidecars(photos, metas, adjustments, crops, &xmp_writer);
    // 9. The folder is open, even when it could not be listed.
    folder = new_folder;
    meta_dirty = false;
    xmp_pending = false;
    // 11 (before the refresh, so that it queues the visible photos in order). The decode crew.
    auto [tx, rx] = make_channel<DecodeResult>();
    thumb_receiver = std::move(rx);
    decode_queue = std::make_shared<DecodeQueue>();
    spawn_decode_workers(decode_queue, tx, services.load_thumbnail);
    // 10. The visible list; every visible photo waits for its thumbnail; the first is selected.
    selection.reset();
    refresh_visible();
    thumbs_pending_count = visible.size();
    selection = visible.empty() ? std::nullopt : std::optional<size_t>(0);
    // 12. The EXIF reader over every photo, in list order.
    exif_cancel = std::make_shared<std::atomic<bool>>(false);
    // The handle is let go at once: the thread is never waited for, the cancel flag stops it.
    spawn_exif_reader(photos, exif_sender, exif_cancel);
}

}  // namespace tessaron
