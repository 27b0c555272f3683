#pragma once
// What only the headless tests and the benchmarks may do to a PhotoApp: show photos without a
// folder on disk, hand EXIF summaries in as the reader threads would, connect thumbnail decoding
// to a queue of their own, rebuild the visible list, store a crop and see whether the folder
// picker is open. PhotoApp names this class its friend; the program never includes this header.
// Header-only, so that the benchmarks reach it through tessaron_headless as the tests do.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/photo_app.h"
#include "transfer/rename.h"

namespace tessaron {

class PhotoAppTestAccess {
public:
    // Shows these photos, with these records, as if the folder `shown_folder` held them: nothing
    // is read from disk, no background work starts, and nothing is saved unless `saves` (then the
    // sidecars go into `shown_folder`).
    static void show_photos(PhotoApp& app, std::vector<ImageEntry> photos, MetaMap records = {},
                            std::optional<std::string> shown_folder = std::nullopt, bool saves = false) {
        app.show_photos(std::move(photos), std::move(records), std::move(shown_folder), saves);
    }
    // Stores a summary as the EXIF reader would.
    static void store_exif_summary(PhotoApp& app, const std::string& path, ExifSummary summary) {
        app.store_exif_summary(path, std::move(summary));
    }
    // Connects thumbnail decoding to a queue whose results arrive on `results` (to watch what gets
    // queued, or to deliver results themselves; open_folder makes its own). The queue may be
    // null: results are then only received. Detaching stops the queue's workers.
    static void attach_decode_queue(PhotoApp& app, std::shared_ptr<DecodeQueue> queue, Receiver<DecodeResult> results) {
        app.images_->attach_decode_queue(std::move(queue), std::move(results));
    }
    static void detach_decode_queue(PhotoApp& app) { app.images_->detach_decode_queue(); }
    // Where the EXIF reader threads send their summaries.
    static Sender<ExifMessage> exif_inbox(const PhotoApp& app) { return app.exif_sender_; }
    // The visible list and the bursts rebuilt at once, as the frame does when something changed
    // (after show_photos, or to time them).
    static void refresh_visible(PhotoApp& app) { app.refresh_visible(); }
    // A rename job's result, as the transfer desk hands it over.
    static void take_renames(PhotoApp& app, const RenameResult& result) { app.take_renames(result); }
    static void recompute_bursts(PhotoApp& app) { app.recompute_bursts(); }
    // A crop stored as the crop tool's "Appliquer" would.
    static void set_crop(PhotoApp& app, const std::string& path, std::optional<CropRect> crop) {
        app.set_crop(path, crop);
    }
    static bool folder_picker_open(const PhotoApp& app) { return static_cast<bool>(app.picker_); }
    // What the undo history holds, in bytes (the benchmark's memory figure).
    static size_t history_bytes(const PhotoApp& app) { return app.history_.memory_bytes(); }
};

}  // namespace tessaron
