// ImagePipeline: thumbnails from the decode workers, previews from the thread pool, the loupe's
// prefetch, and the bounded caches that hold them.
#include "app/images/image_pipeline.h"

#include <malloc.h>

#include <algorithm>

#include "app/photo_app.h"
#include "app/state/rekey.h"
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

using L = ImageLimits;

}  // namespace

ImagePipeline::ImagePipeline(PhotoApp& app, TextureRegistry& textures)
    : app_(app),
      textures_(textures),
      previews_(textures, L::TEXTURE_BUDGET_BYTES),
      tiles_(app.services(), textures, previews_),
      sharpness_(app.services()) {
    renew_preview_channel();
}

ImagePipeline::~ImagePipeline() {
    detach_decode_queue();
    tiles_.reset();
    release_thumbnails();
    previews_.clear();
}

void ImagePipeline::renew_preview_channel() {
    // A channel per folder: closing the old receiving end drops whatever the old folder's preview
    // jobs still send, so none of it lands in the new folder's caches.
    auto [ps, pr] = make_channel<PreviewArrival>();
    preview_sender_ = std::move(ps);
    preview_receiver_ = std::move(pr);
}

void ImagePipeline::reset() {
    tiles_.reset();
    release_thumbnails();
    previews_.clear();
    renew_preview_channel();
    caches_ = {};
    sharpness_.reset();
}

void ImagePipeline::attach_decode_queue(std::shared_ptr<DecodeQueue> queue, Receiver<DecodeResult> results) {
    detach_decode_queue();
    decode_queue_ = std::move(queue);
    thumb_receiver_ = std::move(results);
}

void ImagePipeline::detach_decode_queue() {
    if (decode_queue_) {
        // Busy workers finish their photo; their results then find no receiver.
        decode_queue_->stop_workers();
        decode_queue_.reset();
    }
    thumb_receiver_.close();
}

void ImagePipeline::release_texture(Texture& t) {
    if (t) textures_.release(t);
    t = Texture{};
}

void ImagePipeline::drain() {
    drain_thumbnails();
    if (caches_.thumb_arrived) count_pending_thumbnails();
    drain_previews();
    sharpness_.drain();
    tiles_.drain();
}

void ImagePipeline::repaint(Repaint& r) const {
    if (r.kind == Repaint::Kind::Now) return;
    // A preview that failed before is tried again only when frames come anyway: it must not keep
    // the loop busy while its retry runs.
    const bool preview_awaited =
        std::any_of(caches_.preview_pending.begin(), caches_.preview_pending.end(),
                    [this](const std::string& p) { return !caches_.preview_failures.count(p); });
    if (caches_.thumbs_pending_count > 0 || !caches_.thumbs_redecoding.empty() || preview_awaited ||
        caches_.thumb_arrived || tiles_.awaiting()) {
        r.kind = Repaint::Kind::Now;
        return;
    }
    // The shown photo's preview is requested once it has rested: a frame must come then even
    // without input.
    if (!caches_.resting_photo.empty() && !previews_.contains(caches_.resting_photo)) {
        const auto rested_for = app_.services().now() - caches_.resting_since;
        if (rested_for < L::PREVIEW_REST) {
            const auto within = std::max(std::chrono::milliseconds(1),
                                         std::chrono::ceil<std::chrono::milliseconds>(L::PREVIEW_REST - rested_for));
            if (r.kind == Repaint::Kind::Within && r.within <= within) return;
            r.kind = Repaint::Kind::Within;
            r.within = within;
        }
    }
}

void ImagePipeline::forget_photo(const std::string& p) {
    if (auto t = caches_.thumb_textures.find(p); t != caches_.thumb_textures.end()) {
        caches_.thumb_bytes -= texture_bytes(t->second);
        release_texture(t->second);
        caches_.thumb_textures.erase(t);
    }
    caches_.thumb_errors.erase(p);
    caches_.thumb_decoded.erase(p);
    caches_.thumb_window.erase(p);
    sharpness_.forget(p);
}

void ImagePipeline::follow_rename(const std::string& from, const std::string& to) {
    rekey(caches_.thumb_textures, from, to);
    rekey(caches_.thumb_errors, from, to);
    rekey_set(caches_.thumb_decoded, from, to);
    rekey_set(caches_.thumb_window, from, to);
    sharpness_.follow_rename(from, to);
}

void ImagePipeline::release_thumbnails() {
    for (auto& [path, t] : caches_.thumb_textures) release_texture(t);
    caches_.thumb_textures.clear();
    caches_.thumb_bytes = 0;
}

void ImagePipeline::store_thumbnail(const std::string& path, const RgbaImage& image) {
    auto old = caches_.thumb_textures.find(path);
    const size_t old_bytes = old == caches_.thumb_textures.end() ? 0 : texture_bytes(old->second);
    const size_t bytes = texture_bytes(image.width, image.height);
    if (!caches_.thumb_window.count(path) || caches_.thumb_bytes - old_bytes + bytes > L::THUMB_TEXTURE_BYTES) return;
    if (old != caches_.thumb_textures.end()) {
        release_texture(old->second);
        caches_.thumb_textures.erase(old);
        caches_.thumb_bytes -= old_bytes;
    }
    // The previews make room first, so that the textures never exceed the budget, not even while
    // this one is created.
    previews_.set_budget(app_.develop().preview_budget(bytes));
    caches_.thumb_textures[path] = textures_.create(path, image);
    caches_.thumb_bytes += bytes;
}

void ImagePipeline::drain_thumbnails() {
    caches_.thumb_arrived = false;
    if (!thumb_receiver_.valid()) return;
    // At most THUMBS_PER_FRAME textures are made a frame; results that only mark a photo as
    // decoded (far from the screen) cost next to nothing and are taken in by the thousand, so
    // that the workers' pixels never pile up in the channel while a big folder decodes.
    size_t uploads = 0;
    for (size_t taken = 0; uploads < L::THUMBS_PER_FRAME && taken < L::THUMB_RESULTS_PER_FRAME; ++taken) {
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
    previews_.set_budget(app_.develop().preview_budget());
}

void ImagePipeline::count_pending_thumbnails() {
    size_t pending = 0;
    for (const auto& p : app_.nav().visible)
        if (!caches_.thumb_decoded.count(p) && !caches_.thumb_errors.count(p)) ++pending;
    // The folder's decoding is over: the workers' freed pixel buffers go back to the system
    // rather than staying in their threads' allocation arenas.
    if (caches_.thumbs_pending_count > 0 && pending == 0) malloc_trim(0);
    caches_.thumbs_pending_count = pending;
}

// The window: THUMB_WINDOW photos (more only when more are on screen) centred on the rows on
// screen, shifted inward at either end of the list. Before the grid reported anything, the top.
void ImagePipeline::update_thumb_window(bool requeue) {
    const uint64_t count = app_.nav().visible.size();
    uint64_t s = std::min<uint64_t>(caches_.visible_range.first, count);
    uint64_t e = std::min<uint64_t>(caches_.visible_range.second, count);
    if (e < s) e = s;
    const uint64_t on_screen = e - s;
    const uint64_t total = std::min<uint64_t>(count, std::max<uint64_t>(L::THUMB_WINDOW, on_screen));
    uint64_t ws = s - std::min<uint64_t>(s, (total - std::min(total, on_screen)) / 2);
    if (ws + total > count) ws = count - total;
    const uint64_t we = ws + total;

    caches_.thumb_window_range = {ws, we};
    caches_.thumb_window.clear();
    for (uint64_t i = ws; i < we; ++i) caches_.thumb_window.insert(app_.nav().visible[i]);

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
    previews_.set_budget(app_.develop().preview_budget());

    // Photos of the window decoded before but without a texture now: again, from the disk cache.
    if (!requeue || !decode_queue_) return;
    std::vector<std::pair<std::string, uint64_t>> again;
    for (uint64_t i = ws; i < we; ++i) {
        const std::string& p = app_.nav().visible[i];
        if (caches_.thumb_textures.count(p) || !caches_.thumb_decoded.count(p) || caches_.thumb_errors.count(p)) continue;
        if (caches_.thumbs_redecoding.insert(p).second) again.emplace_back(p, i);
    }
    decode_queue_->add_pending(std::move(again));
}

void ImagePipeline::queue_missing_thumbnails() {
    update_thumb_window(/*requeue=*/false);
    if (!decode_queue_) return;
    // Every visible photo not decoded yet, and those of the window whose texture was let go.
    std::vector<std::pair<std::string, uint64_t>> missing;
    size_t never_decoded = 0;
    caches_.thumbs_redecoding.clear();
    for (size_t i = 0; i < app_.nav().visible.size(); ++i) {
        const std::string& p = app_.nav().visible[i];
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

void ImagePipeline::set_visible_range(uint64_t start, uint64_t end) {
    if (caches_.visible_range == std::pair<uint64_t, uint64_t>{start, end}) return;
    caches_.visible_range = {start, end};
    if (decode_queue_) decode_queue_->set_visible(start, end);
    update_thumb_window(/*requeue=*/true);
}

void ImagePipeline::request_preview(const std::string& path) {
    // Wanted elsewhere too (the grid, the comparison, the histogram, an AI analysis): a decode the
    // loupe queued for it is no longer skipped when the loupe moves on.
    caches_.loupe_prefetches.erase(path);
    submit_preview(path, nullptr);
}

void ImagePipeline::request_loupe_preview(const std::string& path) {
    if (caches_.preview_pending.count(path)) return;
    auto skip = std::make_shared<std::atomic<bool>>(false);
    submit_preview(path, skip);
    if (caches_.preview_pending.count(path)) caches_.loupe_prefetches[path] = std::move(skip);
}

void ImagePipeline::submit_preview(const std::string& path, std::shared_ptr<std::atomic<bool>> skip) {
    if (previews_.contains(path) || caches_.preview_pending.count(path)) return;
    if (auto failed = caches_.preview_failures.find(path); failed != caches_.preview_failures.end()) {
        if (app_.services().now() - failed->second < L::PREVIEW_RETRY) return;
    }
    caches_.preview_pending.insert(path);
    // The job decodes and analyses the preview; a skipped job sends nothing: the frame loop
    // forgot it as pending when it raised the flag.
    // The file's full size comes with its preview (a header read of a file just read), so that
    // the loupe knows the real scale without a job of its own.
    app_.services().run_in_pool([path, skip = std::move(skip), tx = preview_sender_, load = app_.services().load_preview,
                                 probe = tiles_.prober()] {
        if (skip && skip->load()) return;
        PreviewArrival arrival{decode_for_display(path, load), std::nullopt};
        if (arrival.decoded.image.ok()) arrival.analyses = analyse_preview_pixels(arrival.decoded.image.value());
        const bool decoded = arrival.decoded.image.ok();
        tx.send(std::move(arrival));
        if (decoded) probe(path);
    });
}

void ImagePipeline::drop_far_loupe_prefetches(const std::vector<std::string>& list, size_t pos) {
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

bool ImagePipeline::shown_photo_rested(const std::string& path) {
    const auto now = app_.services().now();
    if (caches_.resting_photo != path) {
        caches_.resting_photo = path;
        caches_.resting_since = now;
    }
    return now - caches_.resting_since >= L::PREVIEW_REST;
}

void ImagePipeline::request_preview_once_rested(const std::string& path) {
    if (shown_photo_rested(path)) request_preview(path);
}

void ImagePipeline::store_preview_pixels(const std::string& path, std::shared_ptr<const RgbaImage> full) {
    auto& order = caches_.preview_pixels_order;
    order.erase(std::remove(order.begin(), order.end(), path), order.end());
    order.push_back(path);
    PreviewPixels& kept = caches_.preview_pixels[path];
    kept.small = reduced_copy(full, L::PREVIEW_SMALL_SIDE);
    kept.full = std::move(full);
    while (order.size() > L::PREVIEW_PIXEL_CAPACITY) {
        caches_.preview_pixels.erase(order.front());
        order.erase(order.begin());
    }
}

void ImagePipeline::drain_previews() {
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
            caches_.preview_failures[msg.path] = app_.services().now();
            continue;
        }
        caches_.preview_failures.erase(msg.path);
        auto full = std::make_shared<const RgbaImage>(std::move(msg.image.value()));
        if (r.value->analyses) app_.develop().store_preview_analyses(msg.path, std::move(*r.value->analyses));
        store_preview_pixels(msg.path, full);
        // Room is made before the texture exists; a preview larger than the whole budget is shown
        // as its thumbnail.
        if (!previews_.make_room(texture_bytes(full->width, full->height))) continue;
        previews_.insert(msg.path, textures_.create("preview::" + msg.path, *full));
    }
    // Each preview decode goes through a full-size picture (up to 96 MB for 24 megapixels) on a
    // pool thread; once freed it would stay in that thread's allocation arena. Given back to the
    // system at most once a second while previews arrive.
    const auto now = app_.services().now();
    if (arrived && now - caches_.last_memory_trim >= std::chrono::seconds(1)) {
        caches_.last_memory_trim = now;
        malloc_trim(0);
    }
}

const Texture* ImagePipeline::preview_texture_for_drawing(const std::string& path) { return previews_.use(path); }

void ImagePipeline::prefetch_loupe() {
    const Navigation& nav = app_.nav();
    if (nav.mode != ViewMode::Loupe) return;
    // The shown photo and its list: the open burst, else the visible list.
    const std::vector<std::string>& list = nav.open_burst ? *nav.open_burst : nav.visible;
    std::optional<size_t> pos;
    if (nav.open_burst) {
        if (!nav.open_burst->empty()) pos = std::min(nav.burst_pos, nav.open_burst->size() - 1);
    } else if (nav.selection && *nav.selection < nav.visible.size()) {
        pos = *nav.selection;
        // The grid is not drawn: the thumbnails kept follow the selection, so that the loupe has
        // the enlarged thumbnail to show at once.
        const auto [ws, we] = caches_.thumb_window_range;
        if (*pos < ws || *pos >= we) set_visible_range(*pos, *pos + 1);
    }
    if (!pos) return;
    const std::string& shown = list[*pos];
    app_.request_exif(shown);
    // Zoomed in, the neighbours' full sizes (a header read each) are known before a step, so
    // that the zoom kept while stepping lands at once at the real scale. At fit the loupe asks
    // for the shown photo's alone, once its preview is here.
    if (app_.loupe.zoom > MIN_ZOOM + 0.001f) {
        for (long off : {1L, -1L}) {
            const long i = static_cast<long>(*pos) + off;
            if (i >= 0 && i < static_cast<long>(list.size())) tiles_.request_full_size(list[static_cast<size_t>(i)]);
        }
    }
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
        app_.request_exif(list[static_cast<size_t>(i)]);
    }
}

}  // namespace tessaron
