// PhotoApp: thumbnails from the decode workers, loupe previews from the thread pool, and the
// bounded caches that hold them.
#include <malloc.h>

#include <algorithm>

#include "app/photo_app.h"
#include "work/decode_result.h"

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

void PhotoApp::renew_result_channels() {
    // A channel per folder: closing the old receiving end drops whatever the old folder's preview
    // jobs and EXIF reads still send, so none of it lands in the new folder's caches.
    auto [ps, pr] = make_channel<PreviewArrival>();
    preview_sender_ = std::move(ps);
    preview_receiver_ = std::move(pr);
    auto [es, er] = make_channel<ExifMessage>();
    exif_sender_ = std::move(es);
    exif_receiver_ = std::move(er);
}

void PhotoApp::release_thumbnails() {
    for (auto& [path, t] : caches_.thumb_textures) release_texture(t);
    caches_.thumb_textures.clear();
    caches_.thumb_bytes = 0;
}

void PhotoApp::store_thumbnail(const std::string& path, const RgbaImage& image) {
    auto old = caches_.thumb_textures.find(path);
    const size_t old_bytes = old == caches_.thumb_textures.end() ? 0 : texture_bytes(old->second);
    const size_t bytes = texture_bytes(image.width, image.height);
    if (!caches_.thumb_window.count(path) || caches_.thumb_bytes - old_bytes + bytes > THUMB_TEXTURE_BYTES) return;
    if (old != caches_.thumb_textures.end()) {
        release_texture(old->second);
        caches_.thumb_textures.erase(old);
        caches_.thumb_bytes -= old_bytes;
    }
    // The previews make room first, so that the textures never exceed the budget, not even while
    // this one is created.
    previews_.set_budget(develop_->preview_budget(bytes));
    caches_.thumb_textures[path] = textures_->create(path, image);
    caches_.thumb_bytes += bytes;
}

void PhotoApp::drain_thumbnails() {
    caches_.thumb_arrived = false;
    if (!thumb_receiver_.valid()) return;
    // At most THUMBS_PER_FRAME textures are made a frame; results that only mark a photo as
    // decoded (far from the screen) cost next to nothing and are taken in by the thousand, so
    // that the workers' pixels never pile up in the channel while a big folder decodes.
    size_t uploads = 0;
    for (size_t taken = 0; uploads < THUMBS_PER_FRAME && taken < THUMB_RESULTS_PER_FRAME; ++taken) {
        auto r = thumb_receiver_.try_recv();
        if (r.status == RecvStatus::Empty) break;
        if (r.status == RecvStatus::Disconnected) {
            thumb_receiver_.close();
            break;
        }
        DecodeResult& msg = *r.value;
        caches_.thumb_arrived = true;
        caches_.thumbs_redecoding.erase(msg.path);
        if (msg.image.ok()) {
            caches_.thumb_decoded.insert(msg.path);
            // Far from the screen only the disk cache keeps it; the window asks for it again.
            if (caches_.thumb_window.count(msg.path)) {
                store_thumbnail(msg.path, msg.image.value());
                ++uploads;
            }
        } else {
            caches_.thumb_errors[msg.path] = msg.image.error();
        }
    }
    previews_.set_budget(develop_->preview_budget());
}

void PhotoApp::count_pending_thumbnails() {
    size_t pending = 0;
    for (const auto& p : nav_.visible)
        if (!caches_.thumb_decoded.count(p) && !caches_.thumb_errors.count(p)) ++pending;
    // The folder's decoding is over: the workers' freed pixel buffers go back to the system
    // rather than staying in their threads' allocation arenas.
    if (caches_.thumbs_pending_count > 0 && pending == 0) malloc_trim(0);
    caches_.thumbs_pending_count = pending;
}

// The window: THUMB_WINDOW photos (more only when more are on screen) centred on the rows on
// screen, shifted inward at either end of the list. Before the grid reported anything, the top.
void PhotoApp::update_thumb_window(bool requeue) {
    const uint64_t count = nav_.visible.size();
    uint64_t s = std::min<uint64_t>(caches_.visible_range.first, count);
    uint64_t e = std::min<uint64_t>(caches_.visible_range.second, count);
    if (e < s) e = s;
    const uint64_t on_screen = e - s;
    const uint64_t total = std::min<uint64_t>(count, std::max<uint64_t>(THUMB_WINDOW, on_screen));
    uint64_t ws = s - std::min<uint64_t>(s, (total - std::min(total, on_screen)) / 2);
    if (ws + total > count) ws = count - total;
    const uint64_t we = ws + total;

    caches_.thumb_window_range = {ws, we};
    caches_.thumb_window.clear();
    for (uint64_t i = ws; i < we; ++i) caches_.thumb_window.insert(nav_.visible[i]);

    // Textures that left the window are let go at once.
    for (auto it = caches_.thumb_textures.begin(); it != caches_.thumb_textures.end();) {
        if (caches_.thumb_window.count(it->first)) {
            ++it;
            continue;
        }
        caches_.thumb_bytes -= texture_bytes(it->second);
        release_texture(it->second);
        it = caches_.thumb_textures.erase(it);
    }
    previews_.set_budget(develop_->preview_budget());

    // Photos of the window decoded before but without a texture now: again, from the disk cache.
    if (!requeue || !decode_queue_) return;
    std::vector<std::pair<std::string, uint64_t>> again;
    for (uint64_t i = ws; i < we; ++i) {
        const std::string& p = nav_.visible[i];
        if (caches_.thumb_textures.count(p) || !caches_.thumb_decoded.count(p) || caches_.thumb_errors.count(p)) continue;
        if (caches_.thumbs_redecoding.insert(p).second) again.emplace_back(p, i);
    }
    decode_queue_->add_pending(std::move(again));
}

void PhotoApp::queue_missing_thumbnails() {
    update_thumb_window(/*requeue=*/false);
    if (!decode_queue_) return;
    // Every visible photo not decoded yet, and those of the window whose texture was let go.
    std::vector<std::pair<std::string, uint64_t>> missing;
    size_t never_decoded = 0;
    caches_.thumbs_redecoding.clear();
    for (size_t i = 0; i < nav_.visible.size(); ++i) {
        const std::string& p = nav_.visible[i];
        if (caches_.thumb_textures.count(p) || caches_.thumb_errors.count(p)) continue;
        if (!caches_.thumb_decoded.count(p)) {
            ++never_decoded;
        } else if (caches_.thumb_window.count(p)) {
            caches_.thumbs_redecoding.insert(p);
        } else {
            continue;
        }
        missing.emplace_back(p, i);
    }
    // Queued work keeps the frames coming until it arrives, whether or not an input event follows.
    caches_.thumbs_pending_count = never_decoded;
    decode_queue_->replace_pending(std::move(missing));
}

void PhotoApp::set_visible_range(uint64_t start, uint64_t end) {
    if (caches_.visible_range == std::pair<uint64_t, uint64_t>{start, end}) return;
    caches_.visible_range = {start, end};
    if (decode_queue_) decode_queue_->set_visible(start, end);
    update_thumb_window(/*requeue=*/true);
}

void PhotoApp::request_preview(const std::string& path) {
    // Wanted elsewhere too (the grid, the comparison, the histogram, an AI analysis): a decode the
    // loupe queued for it is no longer skipped when the loupe moves on.
    caches_.loupe_prefetches.erase(path);
    submit_preview(path, nullptr);
}

void PhotoApp::request_loupe_preview(const std::string& path) {
    if (caches_.preview_pending.count(path)) return;
    auto skip = std::make_shared<std::atomic<bool>>(false);
    submit_preview(path, skip);
    if (caches_.preview_pending.count(path)) caches_.loupe_prefetches[path] = std::move(skip);
}

void PhotoApp::submit_preview(const std::string& path, std::shared_ptr<std::atomic<bool>> skip) {
    if (previews_.contains(path) || caches_.preview_pending.count(path)) return;
    if (auto failed = caches_.preview_failures.find(path); failed != caches_.preview_failures.end()) {
        if (services_.now() - failed->second < PREVIEW_RETRY) return;
    }
    caches_.preview_pending.insert(path);
    // The job decodes and analyses the preview; a skipped job sends nothing: the frame loop
    // forgot it as pending when it raised the flag.
    services_.run_in_pool([path, skip = std::move(skip), tx = preview_sender_, load = services_.load_preview] {
        if (skip && skip->load()) return;
        PreviewArrival arrival{decode_for_display(path, load), std::nullopt};
        if (arrival.decoded.image.ok()) arrival.analyses = analyse_preview_pixels(arrival.decoded.image.value());
        tx.send(std::move(arrival));
    });
}

void PhotoApp::drop_far_loupe_prefetches(const std::vector<std::string>& list, size_t pos) {
    auto& queued = caches_.loupe_prefetches;
    for (auto it = queued.begin(); it != queued.end();) {
        bool near = false;
        for (size_t i = pos >= 2 ? pos - 2 : 0; i <= pos + 2 && i < list.size(); ++i) near |= list[i] == it->first;
        if (near) {
            ++it;
            continue;
        }
        // Already started, its result still comes and is kept like any other.
        it->second->store(true);
        caches_.preview_pending.erase(it->first);
        it = queued.erase(it);
    }
}

bool PhotoApp::shown_photo_rested(const std::string& path) {
    const auto now = services_.now();
    if (caches_.resting_photo != path) {
        caches_.resting_photo = path;
        caches_.resting_since = now;
    }
    return now - caches_.resting_since >= PREVIEW_REST;
}

void PhotoApp::request_preview_once_rested(const std::string& path) {
    if (shown_photo_rested(path)) request_preview(path);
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
    bool arrived = false;
    while (true) {
        auto r = preview_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        arrived = true;
        DecodeResult& msg = r.value->decoded;
        caches_.preview_pending.erase(msg.path);
        caches_.loupe_prefetches.erase(msg.path);
        if (!msg.image.ok()) {
            // Remembered for the folder's life: a photo without a usable preview (a corrupt file,
            // a RAW without an embedded JPEG) is not decoded again every frame while it is shown.
            caches_.preview_failures[msg.path] = services_.now();
            continue;
        }
        caches_.preview_failures.erase(msg.path);
        auto full = std::make_shared<const RgbaImage>(std::move(msg.image.value()));
        if (r.value->analyses) develop_->store_preview_analyses(msg.path, std::move(*r.value->analyses));
        store_preview_pixels(msg.path, full);
        // Room is made before the texture exists; a preview larger than the whole budget is shown
        // as its thumbnail.
        if (!previews_.make_room(texture_bytes(full->width, full->height))) continue;
        previews_.insert(msg.path, textures_->create("preview::" + msg.path, *full));
    }
    // Each preview decode goes through a full-size picture (up to 96 MB for 24 megapixels) on a
    // pool thread; once freed it would stay in that thread's allocation arena. Given back to the
    // system at most once a second while previews arrive.
    const auto now = services_.now();
    if (arrived && now - caches_.last_memory_trim >= std::chrono::seconds(1)) {
        caches_.last_memory_trim = now;
        malloc_trim(0);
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
        // The grid is not drawn: the thumbnails kept follow the selection, so that the loupe has
        // the enlarged thumbnail to show at once.
        const auto [ws, we] = caches_.thumb_window_range;
        if (*pos < ws || *pos >= we) set_visible_range(*pos, *pos + 1);
    }
    if (!pos) return;
    const std::string& shown = list[*pos];
    request_exif(shown);
    // Decodes queued for photos stepped away from, fast keys included, give way to the new ones.
    drop_far_loupe_prefetches(list, *pos);
    // Skipping quickly through the loupe (key repeat) decodes nothing: the photo must have rested
    // first. Then the neighbours are asked for at once, behind the shown photo, not once its
    // preview is there: a preview takes longer than a step at a few photos a second, so waiting
    // would start each neighbour's decode only after it is reached, and none would ever show in
    // time. Previews already held are not decoded again, so stepping one way costs one new
    // decode a step, and a pause at most five.
    if (!shown_photo_rested(shown)) return;
    request_loupe_preview(shown);
    for (long off : {1L, -1L, 2L, -2L}) {
        const long i = static_cast<long>(*pos) + off;
        if (i < 0 || i >= static_cast<long>(list.size())) continue;
        request_loupe_preview(list[static_cast<size_t>(i)]);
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
