// Thumbnails: what the decode workers send back, and what they should decode next.
#include "app/photo_app.h"

namespace tessaron {

// Turns worker results into textures and tells the decode queue what is still absent. A decoded
// path lands in thumb_textures, a failed one in thumb_errors, and both the pending count and the
// queued list skip a path found in either. So a failed decode is not queued again while its error
// stays recorded.
void PhotoApp::drain_thumbnails() {
    thumb_arrived = false;
    if (!thumb_receiver.valid()) return;
    // The cap bounds the texture uploads of one call; results beyond it stay in the channel for
    // the next call.
    for (size_t taken = 0; taken < THUMBS_PER_FRAME; ++taken) {
        auto r = thumb_receiver.try_recv();
        if (r.status == RecvStatus::Empty) return;
        if (r.status == RecvStatus::Disconnected) {
            thumb_receiver.close();
            return;
        }
        DecodeResult& msg = *r.value;
        thumb_arrived = true;
        if (msg.image.ok()) {
            auto old = thumb_textures.find(msg.path);
            // Released before the assignment below overwrites the handle held for this path.
            if (old != thumb_textures.end()) release_texture(old->second);
            thumb_textures[msg.path] = textures->create(msg.path, msg.image.value());
        } else {
            thumb_errors[msg.path] = msg.image.error();
        }
    }
}

void PhotoApp::count_pending_thumbnails() {
    size_t pending = 0;
    for (const auto& p : visible)
        if (!thumb_textures.count(p) && !thumb_errors.count(p)) ++pending;
    thumbs_pending_count = pending;
}

void PhotoApp::queue_missing_thumbnails() {
    if (!decode_queue) return;
    std::vector<std::pair<std::string, uint64_t>> missing;
    for (size_t i = 0; i < visible.size(); ++i)
        if (!thumb_textures.count(visible[i]) && !thumb_errors.count(visible[i])) missing.emplace_back(visible[i], i);
    decode_queue->replace_pending(std::move(missing));
}

void PhotoApp::set_visible_range(uint64_t start, uint64_t end) {
    visible_range = {start, end};
    if (decode_queue) decode_queue->set_visible(start, end);
}

}  // namespace tessaron
