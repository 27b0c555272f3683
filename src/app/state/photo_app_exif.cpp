// PhotoApp: the EXIF summaries, read on the pool for the photos the loupe shows and by the
// folder's reader thread, on a channel made anew for each folder.
#include "app/photo_app.h"

namespace tessaron {

void PhotoApp::renew_exif_channel() {
    // Closing the old receiving end drops whatever the old folder's EXIF reads still send, so
    // none of it lands in the new folder's summaries.
    auto [es, er] = make_channel<ExifMessage>();
    exif_sender_ = std::move(es);
    exif_receiver_ = std::move(er);
}

void PhotoApp::request_exif(const std::string& path) {
    if (exif_.summaries.count(path) || exif_.pending.count(path)) return;
    exif_.pending.insert(path);
    services_.run_in_pool([path, tx = exif_sender_, read = services_.read_exif] {
        tx.send(ExifMessage{path, read(path)});
    });
}

void PhotoApp::drain_exif() {
    while (true) {
        auto r = exif_receiver_.try_recv();
        if (r.status != RecvStatus::Value) return;
        exif_.pending.erase(r.value->path);
        store_exif_summary(r.value->path, std::move(r.value->summary));
    }
}

void PhotoApp::store_exif_summary(const std::string& path, ExifSummary summary) {
    exif_.summaries[path] = std::move(summary);
    exif_.changed = true;
}

}  // namespace tessaron
