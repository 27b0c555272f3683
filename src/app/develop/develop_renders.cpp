// DevelopRenders: quick renders on the GUI thread, full renders, adjusted grid thumbnails, edited
// histograms and "Auto"'s values on the pool, the preview analyses, the held slider edits, the
// repaints that make a waiting render show up, and the renders' share of the texture budget.
#include "app/develop/develop_renders.h"

#include <algorithm>

#include "app/develop/adjusted_histogram.h"
#include "app/ui/texts.h"
#include "app/photo_app.h"
#include "app/ui/texture_cache.h"
#include "develop/adjustments.h"
#include "develop/auto_params.h"
#include "develop/crop_geometry.h"
#include "develop/render_names.h"

namespace tessaron {

namespace {

// Adjusted grid thumbnails rendered at the same time at most: each job decodes a thumbnail.
constexpr size_t GRID_RENDERS_IN_FLIGHT = 4;

// Clears the handle as well as giving the texture back, so a second call on the same handle does
// nothing.
void release(TextureRegistry& textures, Texture& t) {
    if (t) textures.release(t);
    t = Texture{};
}

// Stores a render under `path` as the most recent, releasing the one it replaces and those that
// no longer fit the recency bound.
void store_render(TextureRegistry& textures, std::unordered_map<std::string, RenderedImage>& renders,
                  RecencyList& order, const std::string& path, RenderedImage render) {
    // The old texture has to go before the assignment below, which overwrites the handle needed to
    // release it.
    auto old = renders.find(path);
    if (old != renders.end()) release(textures, old->second.texture);
    renders[path] = std::move(render);
    // Touching makes `path` the newest key and yields the keys pushed past the bound. Their map
    // entries go with them, so that the list and the map keep covering the same photos.
    for (const std::string& dropped : order.touch(path)) {
        auto it = renders.find(dropped);
        if (it == renders.end()) continue;
        release(textures, it->second.texture);
        renders.erase(it);
    }
}

// Takes a photo out of both the recency list and the map, and does nothing for an unknown one.
// `path` must not refer to a key stored in `order`, since it is read again after the removal.
void drop_render(TextureRegistry& textures, std::unordered_map<std::string, RenderedImage>& renders,
                 RecencyList& order, const std::string& path) {
    order.remove(path);
    auto it = renders.find(path);
    if (it == renders.end()) return;
    release(textures, it->second.texture);
    renders.erase(it);
}

// Texture-ready pixels of a photo's preview, decoded on the calling thread (a pool job).
PreviewLoader preview_loader(const DecodeFunction& load) {
    return [load](const std::string& path) { return decode_for_display(path, load).image; };
}

// The given pixels, else the photo's preview decoded with `load`; null when that fails.
std::shared_ptr<const RgbaImage> pixels_or_loaded(std::shared_ptr<const RgbaImage> given, const std::string& path,
                                                  const PreviewLoader& load) {
    // Pixels already in memory are shared, not copied; only a null pointer costs a decode.
    if (given) return given;
    Result<RgbaImage> loaded = load(path);
    if (!loaded.ok()) return nullptr;
    return std::make_shared<const RgbaImage>(std::move(loaded).value());
}

// The crop the photo is shown with: none for the full frame or a rectangle that cannot be shown.
std::optional<CropRect> shown_crop(const PhotoApp& app, const std::string& path) {
    auto it = app.edits().crops.find(path);
    if (it == app.edits().crops.end() || it->second.is_full_frame()) return std::nullopt;
    return usable_crop(it->second);
}

}  // namespace

// What a grid job sends back to drain(). The values travel with the pixels because drain()
// compares them with the pending request before accepting the result.
struct DevelopRenders::GridRender {
    std::string path;
    AdjustParams values;
    Result<RgbaImage> image = make_error("not rendered");
};

// The answer to one press of "Auto". The ticket ties it to its request, and the values start as an
// error, so an answer that was never filled in counts as failed.
struct DevelopRenders::AutoValues {
    std::string path;
    uint64_t ticket = 0;
    Result<AdjustParams> values = make_error("not worked out");
};

// The answer of a histogram job. It carries the values and crop it was computed with, as
// shown_histogram() later needs both to tell whether the result still fits.
struct DevelopRenders::HistogramResult {
    std::string path;
    uint64_t ticket = 0;
    AdjustParams values;
    std::optional<CropRect> crop;
    std::optional<Histogram> histogram;  // none when the preview could not be read
};

DevelopRenders::DevelopRenders(PhotoApp& app, TextureCache& previews) : app_(app), previews_(previews) {}

// Defined here because the header only declares the structs carried by the channels; at this point
// they are complete types.
DevelopRenders::~DevelopRenders() = default;

const Texture* DevelopRenders::quick_render(const std::string& path, bool trust_full) {
    const AdjustParams values = app_.adjustments_of(path);
    if (values.is_zero()) return nullptr;
    auto full = state_.full_renders.find(path);
    // With `trust_full` off this stays null, so the full render neither spares a quick one nor
    // gets returned below.
    const AdjustParams* full_values =
        trust_full && full != state_.full_renders.end() ? &full->second.values : nullptr;
    auto quick = state_.quick_renders.find(path);
    const AdjustParams* quick_values = quick != state_.quick_renders.end() ? &quick->second.values : nullptr;
    if (!needs_quick_render(values, full_values, quick_values)) {
        // A quick render with the current values is preferred over the full one, and using it
        // keeps it recent.
        if (quick_values && same_render_values(*quick_values, values)) {
            state_.quick_order.touch(path);
            return &quick->second.texture;
        }
        return full_values ? &full->second.texture : nullptr;
    }
    auto pixels = app_.images().caches().preview_pixels.find(path);
    // Without the reduced copy the answer is null even if a quick render with older values is
    // still in the map.
    if (pixels == app_.images().caches().preview_pixels.end() || !pixels->second.small) return nullptr;
    RgbaImage image = apply_adjustments(*pixels->second.small, values);
    // Tested before anything is dropped, so a render that yields no pixels leaves the previous one
    // in place.
    if (image.pixels.empty()) return nullptr;
    // The replaced render goes first, so its bytes no longer count when room is made for the new
    // one. This ends the use of `quick` and `quick_values`, which pointed into the dropped entry.
    drop_render(app_.textures(), state_.quick_renders, state_.quick_order, path);
    make_render_room(texture_bytes(image.width, image.height));
    Texture t = app_.textures().create(quick_render_name(path, values), image);
    store_render(app_.textures(), state_.quick_renders, state_.quick_order, path, RenderedImage{values, t});
    // Points into the map. Inserting other photos does not move the entry, so the pointer holds
    // until this photo's render is dropped or the folder is reset.
    return &state_.quick_renders[path].texture;
}

// Returns the matching render if there is one. Otherwise it asks for one, unless the same values
// are already pending or have failed, and meanwhile returns the older render or null. A photo
// turned away because four requests are pending is asked for by a later call, once drain() has
// taken one out.
const Texture* DevelopRenders::adjusted_thumbnail(const std::string& path) {
    const AdjustParams values = app_.adjustments_of(path);
    if (values.is_zero()) return nullptr;
    auto made = state_.grid_renders.find(path);
    const bool current = made != state_.grid_renders.end() && same_render_values(made->second.values, values);
    if (current) {
        state_.grid_order.touch(path);
        return &made->second.texture;
    }
    auto pending = state_.grid_pending.find(path);
    auto failed = state_.grid_failed.find(path);
    // Only a request with the same values counts. After an edit the photo is asked for again, the
    // new values overwrite the pending entry, and drain() discards the result of the earlier job.
    const bool asked = pending != state_.grid_pending.end() && same_render_values(pending->second, values);
    const bool refused = failed != state_.grid_failed.end() && same_render_values(failed->second, values);
    // Only photos whose thumbnail decoded have pixels to render; the others show their card as is.
    if (!asked && !refused && state_.grid_pending.size() < GRID_RENDERS_IN_FLIGHT &&
        app_.images().caches().thumb_textures.count(path)) {
        // The channel is made at the first request and then kept. Until then the receiver is
        // invalid and drain() skips its loop.
        if (!grid_receiver_.valid()) {
            auto [tx, rx] = make_channel<std::shared_ptr<GridRender>>();
            grid_sender_ = std::move(tx);
            grid_receiver_ = std::move(rx);
        }
        // Recorded before the job starts, because drain() ignores a result that has no pending
        // entry.
        state_.grid_pending[path] = values;
        // The job holds copies of what it needs and no pointer to this object or its maps, so
        // state changes during the render cannot reach it.
        app_.services().run_in_pool([path, values, tx = grid_sender_, load = app_.services().load_thumbnail] {
            auto out = std::make_shared<GridRender>();
            out->path = path;
            out->values = values;
            DecodeResult thumb = decode_for_display(path, load);
            if (!thumb.image.ok()) {
                // A failed decode is sent back too; otherwise its pending entry would stay and
                // keep one of the four places taken.
                out->image = make_error(thumb.image.error());
            } else {
                RgbaImage image = apply_adjustments(thumb.image.value(), values);
                // An empty image becomes an error here, so that drain() files it as failed and
                // does not create a texture from it.
                out->image = image.pixels.empty() ? Result<RgbaImage>(make_error("the thumbnail has no pixels"))
                                                  : Result<RgbaImage>(std::move(image));
            }
            tx.send(std::move(out));
        });
    }
    // An older render is closer to the truth than the plain thumbnail.
    return made != state_.grid_renders.end() ? &made->second.texture : nullptr;
}

// The three results come from the same pixels and are stored as one unit, so the histogram and the
// maps cannot belong to different previews.
PreviewAnalyses analyse_preview_pixels(const RgbaImage& preview) {
    return PreviewAnalyses{compute_histogram(preview), compute_blur_map(preview), compute_clip_maps(preview)};
}

void DevelopRenders::store_preview_analyses(const std::string& path, PreviewAnalyses analyses) {
    state_.analyses[path] = std::move(analyses);
    // Made from the pixels this preview replaces.
    state_.edited_histograms.erase(path);
    state_.edited_histogram_order.remove(path);
    scheduler_.preview_arrived(path);
}

// Tries the best answer first: the plain histogram for an unedited photo, then the stored one if
// values and crop both match. Failing that it starts a job if none is running and returns the
// closest thing available, the photo's last edited histogram or the plain one.
const Histogram* DevelopRenders::shown_histogram(const std::string& path) {
    const PreviewAnalyses* plain = analyses_of(path);
    const AdjustParams values = app_.adjustments_of(path);
    const std::optional<CropRect> crop = shown_crop(app_, path);
    if (values.is_zero() && !crop) return plain ? &plain->histogram : nullptr;
    auto made = state_.edited_histograms.find(path);
    if (made != state_.edited_histograms.end()) {
        // Touched even when the values no longer match, since the outdated histogram is still what
        // gets shown below while a new one is computed.
        state_.edited_histogram_order.touch(path);
        if (same_render_values(made->second.values, values) && made->second.crop == crop) return &made->second.histogram;
    }
    // Worked out from the preview the plain histogram came from: not before it was decoded once,
    // and one at a time (a drag asks again with the values of the moment once the last answered).
    if (plain && !state_.histogram_in_flight) {
        if (!histogram_receiver_.valid()) {
            auto [tx, rx] = make_channel<HistogramResult>();
            histogram_sender_ = std::move(tx);
            histogram_receiver_ = std::move(rx);
        }
        auto pixels = app_.images().caches().preview_pixels.find(path);
        // The shared pointer keeps the pixels alive for the job even if the cache lets go of them.
        // Null makes the job decode the preview itself.
        std::shared_ptr<const RgbaImage> full =
            pixels != app_.images().caches().preview_pixels.end() ? pixels->second.full : nullptr;
        // This marker blocks further jobs until drain() receives the answer or reset() clears it.
        state_.histogram_in_flight = path;
        const uint64_t ticket = ++state_.histogram_ticket;
        app_.services().run_in_pool([path, values, crop, ticket, full, tx = histogram_sender_,
                                     load = preview_loader(app_.services().load_preview)] {
            HistogramResult out{path, ticket, values, crop, std::nullopt};
            try {
                if (auto preview = pixels_or_loaded(full, path, load))
                    out.histogram = adjusted_histogram(*preview, values, crop);
            } catch (...) {
                // Answered all the same, so that the next one can start.
            }
            tx.send(std::move(out));
        });
    }
    if (made != state_.edited_histograms.end()) return &made->second.histogram;
    return plain ? &plain->histogram : nullptr;
}

// Works as a switch. If the photo still shows the proposal, the values it replaced are put back;
// otherwise a request goes out and drain() applies the answer. The photo's values do not change at
// the time of asking.
void DevelopRenders::press_auto(const std::string& path) {
    AutoToggle& toggle = state_.auto_toggle;
    const AdjustParams current = app_.adjustments_of(path);
    // `before` is a copy of its own, so forgetting the record on the next line does not lose the
    // values to restore.
    if (const std::optional<AdjustParams> before = toggle.values_before(path, current)) {
        toggle.forget(path);
        const PhotoApp::OneStep step(app_, txt::STEP_AUTO);
        app_.set_adjustments(path, *before);
        return;
    }
    // The toggle remembers `current` with the request. drain() gets it back with the answer and
    // can tell whether the photo was edited in between.
    const std::optional<uint64_t> ticket = toggle.ask(path, current);
    if (!ticket) return;
    if (!auto_receiver_.valid()) {
        auto [tx, rx] = make_channel<AutoValues>();
        auto_sender_ = std::move(tx);
        auto_receiver_ = std::move(rx);
    }
    auto pixels = app_.images().caches().preview_pixels.find(path);
    std::shared_ptr<const RgbaImage> full =
        pixels != app_.images().caches().preview_pixels.end() ? pixels->second.full : nullptr;
    app_.services().run_in_pool(
        [path, ticket = *ticket, full, tx = auto_sender_, load = preview_loader(app_.services().load_preview)] {
            AutoValues out{path, ticket};
            try {
                if (auto preview = pixels_or_loaded(full, path, load))
                    out.values = auto_params(*preview);
                else
                    out.values = make_error("the preview could not be read");
            } catch (...) {
                // An exception is turned into an ordinary failed answer, so the request still gets
                // its reply and does not stay pending.
                out.values = make_error("the automatic values could not be worked out");
            }
            tx.send(std::move(out));
        });
}

// Worked out from the current values at each call, not from a stored flag, so a later edit shows
// in the button without having to be reported.
bool DevelopRenders::auto_on(const std::string& path) const {
    return state_.auto_toggle.is_on(path, app_.adjustments_of(path));
}

// Empties the four result channels without waiting: each loop stops at the first attempt that
// brings no value. A result is checked against the present state before it is stored, since edits
// or a folder change may have overtaken its job.
void DevelopRenders::drain() {
    while (full_receiver_.valid()) {
        auto r = full_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        FullRenderResult& msg = *r.value;
        // False for a failure (the scheduler remembers it) and for a job of an earlier folder.
        if (!scheduler_.full_render_finished(msg.path, msg.values, msg.ticket, msg.image.ok())) continue;
        // Dropping the photo's former full render first keeps it from being counted in the room
        // needed by its replacement, which could push out other photos' renders.
        drop_render(app_.textures(), state_.full_renders, state_.full_order, msg.path);
        make_render_room(texture_bytes(msg.image.value().width, msg.image.value().height));
        Texture t = app_.textures().create(full_render_name(msg.path, msg.values), msg.image.value());
        store_render(app_.textures(), state_.full_renders, state_.full_order, msg.path, RenderedImage{msg.values, t});
    }
    while (auto_receiver_.valid()) {
        auto r = auto_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        AutoValues& msg = *r.value;
        // Not awaited (another folder since), or failed: nothing changes.
        const std::optional<AdjustParams> at_press = state_.auto_toggle.answered(msg.path, msg.ticket);
        if (!at_press || !msg.values.ok()) continue;
        // Values the user set after the press win over the proposal.
        const AdjustParams now = app_.adjustments_of(msg.path);
        // For example, "Auto" is pressed at values A and a slider then moves the photo to B: the
        // answer worked out for A is dropped and B stays.
        if (!same_render_values(now, *at_press)) continue;
        // The clamped values are both recorded in the toggle and stored in the photo. Recording
        // the unclamped ones could make auto_on() find a difference as soon as one value passed
        // its limit.
        const AdjustParams proposed = clamped_to_ranges(msg.values.value());
        state_.auto_toggle.applied(msg.path, now, proposed);
        const PhotoApp::OneStep step(app_, txt::STEP_AUTO);
        app_.set_adjustments(msg.path, proposed);
    }
    while (histogram_receiver_.valid()) {
        auto r = histogram_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        HistogramResult& msg = *r.value;
        // Both tests are needed. If ticket 7 is running when the folder is reset, the counter
        // stays at 7 and only the empty marker rejects the answer; once a new job has taken ticket
        // 8, the number rejects it.
        if (msg.ticket != state_.histogram_ticket || !state_.histogram_in_flight) continue;
        // Cleared before the failure check, so a job without a result also lets the next one
        // start.
        state_.histogram_in_flight.reset();
        if (!msg.histogram) continue;
        // Stored even if the photo has been edited since: shown_histogram() compares the values
        // itself and uses an outdated entry as a stopgap, so the display follows a drag.
        state_.edited_histograms[msg.path] = EditedHistogram{msg.values, msg.crop, *msg.histogram};
        for (const std::string& dropped : state_.edited_histogram_order.touch(msg.path))
            state_.edited_histograms.erase(dropped);
    }
    while (grid_receiver_.valid()) {
        auto r = grid_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        GridRender& msg = **r.value;
        auto pending = state_.grid_pending.find(msg.path);
        // Not asked for by this folder (it was reset since), or asked again with other values.
        if (pending == state_.grid_pending.end() || !same_render_values(pending->second, msg.values)) continue;
        // The place is given back before success is looked at, so failed thumbnails do not use up
        // the limit on pending requests.
        state_.grid_pending.erase(pending);
        if (!msg.image.ok()) {
            // Remembering the values stops adjusted_thumbnail() from asking for the same failing
            // render again on each call. Other values are still tried.
            state_.grid_failed[msg.path] = msg.values;
            continue;
        }
        state_.grid_failed.erase(msg.path);
        drop_render(app_.textures(), state_.grid_renders, state_.grid_order, msg.path);
        make_render_room(texture_bytes(msg.image.value().width, msg.image.value().height));
        Texture t = app_.textures().create("manual::grid::" + msg.path + "::" + adjust_values_text(msg.values),
                                      msg.image.value());
        store_render(app_.textures(), state_.grid_renders, state_.grid_order, msg.path, RenderedImage{msg.values, t});
    }
}

bool DevelopRenders::start_frame() {
    // Slider edits reach the sidecar writer once the slider that made them is let go, so that a
    // drag costs one write.
    const bool hand_over = state_.edits_unsaved && !state_.slider_active;
    // Cleared after being read, and panels set it again while dragging. A slider last held in
    // frame 1 makes frame 2 return false; if no panel holds one in frame 2, frame 3 returns true.
    state_.slider_active = false;
    return hand_over;
}

// Empties the set and the flag together, so a second call returns nothing and start_frame() stops
// asking. The paths come in no particular order.
std::vector<std::string> DevelopRenders::take_held_edits() {
    std::vector<std::string> held(state_.held_edits.begin(), state_.held_edits.end());
    state_.held_edits.clear();
    state_.edits_unsaved = false;
    return held;
}

void DevelopRenders::note_edit(const std::string& path, bool cleared, Clock::time_point now) {
    state_.last_adjust_edit = now;
    scheduler_.note_edit(now);
    state_.held_edits.insert(path);
    state_.edits_unsaved = true;
    // Only the full render is dropped; quick_render() and adjusted_thumbnail() return null for
    // zero values before they look at their maps.
    if (cleared) drop_render(app_.textures(), state_.full_renders, state_.full_order, path);
}

// The pointer leads into the map: a new preview of the photo overwrites what it points to, and
// reset() ends its life.
const PreviewAnalyses* DevelopRenders::analyses_of(const std::string& path) const {
    auto it = state_.analyses.find(path);
    return it == state_.analyses.end() ? nullptr : &it->second;
}

void DevelopRenders::loupe_step() {
    // Cleared before the early returns, so that leaving the loupe does not leave behind a due time
    // for repaint() to act on.
    full_render_due_.reset();
    if (app_.nav().mode != ViewMode::Loupe) return;
    const std::optional<std::string> shown = app_.current_photo();
    if (!shown) return;
    const std::string& path = *shown;
    // Called for its effect, a current quick render in the map; the returned texture is not needed
    // here.
    quick_render(path);

    auto pixels = app_.images().caches().preview_pixels.find(path);
    std::shared_ptr<const RgbaImage> full_pixels =
        pixels != app_.images().caches().preview_pixels.end() ? pixels->second.full : nullptr;
    const Parallelism helpers{app_.services().run_in_pool, 1};

    const AdjustParams values = app_.adjustments_of(path);
    // Looked up only after quick_render(), which may drop full renders to make room and would
    // leave an earlier iterator dangling.
    auto full = state_.full_renders.find(path);
    const auto step = scheduler_.full_render_step(
        path, values, full != state_.full_renders.end() ? &full->second.values : nullptr, state_.slider_active,
        app_.services().now());
    // Kept for repaint(), which has to wake the program at that time if no input causes a frame.
    full_render_due_ = step.due;
    if (step.submit) {
        if (!full_receiver_.valid()) {
            auto [tx, rx] = make_channel<FullRenderResult>();
            full_sender_ = std::move(tx);
            full_receiver_ = std::move(rx);
        }
        FullRenderJob job{path, values, full_pixels, *step.submit};
        app_.services().run_in_pool([job = std::move(job), tx = full_sender_, load = preview_loader(app_.services().load_preview),
                               helpers] { tx.send(run_full_render(job, load, helpers)); });
    }
}

// Only ever makes the request in `r` more urgent: "now" is left alone, and a delay is replaced
// only by a shorter one.
void DevelopRenders::repaint(Repaint& r) const {
    if (r.kind == Repaint::Kind::Now) return;
    // Nobody knows when these jobs will answer, so frames keep coming until drain() has taken the
    // results in or the held edits are handed over.
    if (scheduler_.work_in_flight() || !state_.grid_pending.empty() || state_.edits_unsaved ||
        state_.auto_toggle.any_pending() || state_.histogram_in_flight) {
        r.kind = Repaint::Kind::Now;
        return;
    }
    const std::optional<Clock::time_point> at = full_render_due_;
    if (!at) return;
    // Rounded up so that the frame does not come just before the render is due: 2.3 ms becomes 3
    // ms. A time already past gives zero or less, which the next line raises to 1 ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*at - app_.services().now());
    const auto within = std::max(std::chrono::milliseconds(1), wait);
    if (r.kind == Repaint::Kind::Within && r.within <= within) return;
    r.kind = Repaint::Kind::Within;
    r.within = within;
}

// Added up afresh from the three maps at each call, so there is no running total to keep in step
// with stores and drops.
size_t DevelopRenders::render_bytes() const {
    size_t bytes = 0;
    for (const auto* renders : {&state_.quick_renders, &state_.full_renders, &state_.grid_renders})
        for (const auto& [path, render] : *renders) bytes += texture_bytes(render.texture);
    return bytes;
}

size_t DevelopRenders::preview_budget(size_t more) const {
    const size_t taken = app_.images().caches().thumb_bytes + render_bytes() + more;
    // The sizes are unsigned, so the comparison comes first: subtracting more than the budget
    // would wrap around to a huge number instead of leaving nothing.
    return taken >= PhotoApp::TEXTURE_BUDGET_BYTES ? 0 : PhotoApp::TEXTURE_BUDGET_BYTES - taken;
}

void DevelopRenders::make_render_room(size_t bytes) {
    // Returns a copy of the key, which drop_render() needs because it removes the original from
    // the list.
    auto oldest = [](RecencyList& order) {
        const auto keys = order.keys();
        return keys.empty() ? std::optional<std::string>() : std::optional<std::string>(keys.front());
    };
    // The new texture is counted in: with 60 MB held and 10 MB to come, renders are dropped until
    // at most 54 MB remain. When nothing is left to drop the loop ends, so a render larger than
    // the whole share is still let in.
    while (render_bytes() + bytes > RENDER_TEXTURE_BYTES) {
        if (auto p = oldest(state_.full_order))
            drop_render(app_.textures(), state_.full_renders, state_.full_order, *p);
        else if (auto g = oldest(state_.grid_order))
            drop_render(app_.textures(), state_.grid_renders, state_.grid_order, *g);
        else if (auto q = oldest(state_.quick_order))
            drop_render(app_.textures(), state_.quick_renders, state_.quick_order, *q);
        else
            break;
    }
    // The new texture is not in a map yet, so its size is passed separately; the previews shrink
    // by it before it is created.
    previews_.set_budget(preview_budget(bytes));
}

void DevelopRenders::reset() {
    // The textures must be released while the maps still hold their handles; assigning an empty
    // state only forgets them.
    for (auto* renders : {&state_.quick_renders, &state_.full_renders, &state_.grid_renders})
        for (auto& [path, render] : *renders) release(app_.textures(), render.texture);
    // Tickets keep counting across folders: a job of the folder left never matches.
    AutoToggle toggle = std::move(state_.auto_toggle);
    toggle.reset();
    const uint64_t histogram_ticket = state_.histogram_ticket;
    // This also discards the held slider edits, so take_held_edits() has to be called before a
    // reset if they are to reach the sidecar writer.
    state_ = {};
    state_.auto_toggle = std::move(toggle);
    state_.histogram_ticket = histogram_ticket;
    // Results of jobs still running are recognised as stale by the scheduler's tickets, and grid
    // renders by the emptied pending map.
    scheduler_.reset();
    full_render_due_.reset();
}

}  // namespace tessaron
