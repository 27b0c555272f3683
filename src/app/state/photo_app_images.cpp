// PhotoApp: thumbnails from the decode workers, loupe previews from the thread pool, and the
// bounded caches that hold them.
#include <algorithm>

#include "app/photo_app.h"
#include "work/preview_job.h"

namespace tessaron {

namespace {

// Nearest-neighbour reduction to at most `side` pixels on the long side (integer arithmetic).
std::shared_ptr<const RgbaImage> reduced_copy(const std::shared_ptr<const RgbaImage>& full, uint32_t side) {
    const uint32_t w = full->width, h = full->height, longest = std::max(w, h);
    if (longest <= side) return full;
    const float scale = static_cast<float>(side) / static_cast<float>(longest);
    const uint32_t nw = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(w) * scale));
    const uint32_t nh = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(h) * scale));
    auto out = std::make_shared<RgbaImage>();
    out->width = nw;
    out->height = nh;
    out->pixels.resize(static_cast<size_t>(nw) * nh * 4);
    for (uint32_t y = 0; y < nh; ++y) {
        const uint32_t sy = std::min<uint32_t>(h - 1, static_cast<uint32_t>(static_cast<uint64_t>(y) * h / nh));
        for (uint32_t x = 0; x < nw; ++x) {
            const uint32_t sx = std::min<uint32_t>(w - 1, static_cast<uint32_t>(static_cast<uint64_t>(x) * w / nw));
            std::copy_n(&full->pixels[(static_cast<size_t>(sy) * w + sx) * 4], 4,
                        &out->pixels[(static_cast<size_t>(y) * nw + x) * 4]);
        }
    }
    return out;
}

}  // namespace

void PhotoApp::drain_thumbnails() {
    caches_.thumb_arrived = false;
    if (!thumb_receiver_.valid()) return;
    for (size_t taken = 0; taken < THUMBS_PER_FRAME; ++taken) {
        auto r = thumb_receiver_.try_recv();
        if (r.status == RecvStatus::Empty) return;
        if (r.status == RecvStatus::Disconnected) {
            thumb_receiver_.close();
            return;
        }
        DecodeResult& msg = *r.value;
        caches_.thumb_arrived = true;
        if (msg.image.ok()) {
            auto old = caches_.thumb_textures.find(msg.path);
            if (old != caches_.thumb_textures.end()) release_texture(old->second);
            caches_.thumb_textures[msg.path] = textures_->create(msg.path, msg.image.value());
        } else {
            caches_.thumb_errors[msg.path] = msg.image.error();
        }
    }
}

void PhotoApp::count_pending_thumbnails() {
    size_t pending = 0;
    for (const auto& p : nav_.visible)
        if (!caches_.thumb_textures.count(p) && !caches_.thumb_errors.count(p)) ++pending;
    caches_.thumbs_pending_count = pending;
}

void PhotoApp::queue_missing_thumbnails() {
    if (!decode_queue_) return;
    std::vector<std::pair<std::string, uint64_t>> missing;
    for (size_t i = 0; i < nav_.visible.size(); ++i) {
        const std::string& p = nav_.visible[i];
        if (!caches_.thumb_textures.count(p) && !caches_.thumb_errors.count(p)) missing.emplace_back(p, i);
    }
    decode_queue_->replace_pending(std::move(missing));
}

void PhotoApp::set_visible_range(uint64_t start, uint64_t end) {
    caches_.visible_range = {start, end};
    if (decode_queue_) decode_queue_->set_visible(start, end);
}

void PhotoApp::request_preview(const std::string& path) {
    if (previews_.contains(path) || caches_.preview_pending.count(path)) return;
    caches_.preview_pending.insert(path);
    submit_preview_job(services_.run_in_pool, path, preview_sender_, services_.load_preview);
}

void PhotoApp::store_preview_pixels(const std::string& path, std::shared_ptr<const RgbaImage> full) {
    auto& order = caches_.preview_pixels_order;
    order.erase(std::remove(order.begin(), order.end(), path), order.end());
    order.push_back(path);
    PreviewPixels& kept = caches_.preview_pixels[path];
    kept.small = reduced_copy(full, PREVIEW_SMALL_SIDE);
    kept.full = std::move(full);
    while (order.size() > PREVIEW_PIXEL_CAPACITY) {
        caches_.preview_pixels.erase(order.front());
        order.erase(order.begin());
    }
}

void PhotoApp::drain_previews() {
    while (true) {
        auto r = preview_receiver_.try_recv();
        if (r.status != RecvStatus::Value) return;
        DecodeResult& msg = *r.value;
        caches_.preview_pending.erase(msg.path);
        // A failed preview is forgotten: the next request tries again.
        if (!msg.image.ok()) continue;
        auto full = std::make_shared<const RgbaImage>(std::move(msg.image.value()));
        Texture tex = textures_->create("preview::" + msg.path, *full);
        analyse_preview(msg.path, *full);
        store_preview_pixels(msg.path, std::move(full));
        previews_.insert(msg.path, tex);
    }
}

const Texture* PhotoApp::preview_texture_for_drawing(const std::string& path) { return previews_.use(path); }

void PhotoApp::prefetch_loupe() {
    if (nav_.mode != ViewMode::Loupe) return;
    // The shown photo and its list: the open burst, else the visible list.
    const std::vector<std::string>& list = nav_.open_burst ? *nav_.open_burst : nav_.visible;
    std::optional<size_t> pos;
    if (nav_.open_burst) {
        if (!nav_.open_burst->empty()) pos = std::min(nav_.burst_pos, nav_.open_burst->size() - 1);
    } else if (nav_.selection && *nav_.selection < nav_.visible.size()) {
        pos = *nav_.selection;
    }
    if (!pos) return;
    const std::string& shown = list[*pos];
    request_preview(shown);
    request_exif(shown);
    // The neighbours only once the shown photo is there: it comes first.
    if (!previews_.contains(shown)) return;
    for (long off : {1L, -1L, 2L, -2L}) {
        const long i = static_cast<long>(*pos) + off;
        if (i < 0 || i >= static_cast<long>(list.size())) continue;
        request_preview(list[static_cast<size_t>(i)]);
        request_exif(list[static_cast<size_t>(i)]);
    }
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
