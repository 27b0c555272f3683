// EXIF summaries: on-demand reads for the photo on screen, and what the reader threads send.
#include "app/photo_app.h"

namespace tessaron {

void PhotoApp::request_exif(const std::string& path) {
    if (exif_summaries.count(path) || exif_pending.count(path)) return;
    exif_pending.insert(path);
    services.run_in_pool([path, tx = exif_sender, read = services.read_exif] {
        tx.send(ExifMessage{path, read(path)});
    });
}

void PhotoApp::drain_exif() {
    while (true) {
        auto r = exif_receiver.try_recv();
        if (r.status != RecvStatus::Value) return;
        exif_pending.erase(r.value->path);
        exif_summaries[r.value->path] = std::move(r.value->summary);
        exif_changed = true;
    }
}

}  // namespace tessaron
