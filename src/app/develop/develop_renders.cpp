// DevelopRenders: quick renders on the GUI thread, full and automatic renders and adjusted grid
// thumbnails on the pool, the preview analyses, the held slider edits, the repaints that make a
// waiting render show up, and the renders' share of the texture budget.
#include "app/develop/develop_renders.h"

#include <algorithm>

#include "app/photo_app.h"
#include "app/ui/texture_cache.h"
#include "develop/adjustments.h"
#include "develop/render_names.h"

namespace tessaron {

namespace {

// Adjusted grid thumbnails rendered at the same time at most: each job decodes a thumbnail.
constexpr size_t GRID_RENDERS_IN_FLIGHT = 4;

void release(TextureRegistry& textures, Texture& t) {
    if (t) textures.release(t);
    t = Texture{};
}

// Stores a render under `path` as the most recent, releasing the one it replaces and those that
// no longer fit the recency bound.
void store_render(TextureRegistry& textures, std::unordered_map<std::string, RenderedImage>& renders,
                  RecencyList& order, const std::string& path, RenderedImage render) {
    auto old = renders.find(path);
    if (old != renders.end()) release(textures, old->second.texture);
    renders[path] = std::move(render);
    for (const std::string& dropped : order.touch(path)) {
        auto it = renders.find(dropped);
        if (it == renders.end()) continue;
        release(textures, it->second.texture);
        renders.erase(it);
    }
}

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

}  // namespace

struct DevelopRenders::GridRender {
    std::string path;
    AdjustParams values;
    Result<RgbaImage> image = make_error("not rendered");
};

DevelopRenders::DevelopRenders(PhotoApp& app, TextureCache& previews) : app_(app), previews_(previews) {}

DevelopRenders::~DevelopRenders() = default;

const Texture* DevelopRenders::quick_render(const std::string& path, bool trust_full) {
    const AdjustParams values = app_.adjustments_of(path);
    if (values.is_zero()) return nullptr;
    auto full = state_.full_renders.find(path);
    const AdjustParams* full_values =
        trust_full && full != state_.full_renders.end() ? &full->second.values : nullptr;
    auto quick = state_.quick_renders.find(path);
    const AdjustParams* quick_values = quick != state_.quick_renders.end() ? &quick->second.values : nullptr;
    if (!needs_quick_render(values, full_values, quick_values)) {
        if (quick_values && same_render_values(*quick_values, values)) {
            state_.quick_order.touch(path);
            return &quick->second.texture;
        }
        return full_values ? &full->second.texture : nullptr;
    }
    auto pixels = app_.images().caches().preview_pixels.find(path);
    if (pixels == app_.images().caches().preview_pixels.end() || !pixels->second.small) return nullptr;
    RgbaImage image = apply_adjustments(*pixels->second.small, values);
    if (image.pixels.empty()) return nullptr;
    drop_render(app_.textures(), state_.quick_renders, state_.quick_order, path);
    make_render_room(texture_bytes(image.width, image.height));
    Texture t = app_.textures().create(quick_render_name(path, values), image);
    store_render(app_.textures(), state_.quick_renders, state_.quick_order, path, RenderedImage{values, t});
    return &state_.quick_renders[path].texture;
}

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
    const bool asked = pending != state_.grid_pending.end() && same_render_values(pending->second, values);
    const bool refused = failed != state_.grid_failed.end() && same_render_values(failed->second, values);
    // Only photos whose thumbnail decoded have pixels to render; the others show their card as is.
    if (!asked && !refused && state_.grid_pending.size() < GRID_RENDERS_IN_FLIGHT &&
        app_.images().caches().thumb_textures.count(path)) {
        if (!grid_receiver_.valid()) {
            auto [tx, rx] = make_channel<std::shared_ptr<GridRender>>();
            grid_sender_ = std::move(tx);
            grid_receiver_ = std::move(rx);
        }
        state_.grid_pending[path] = values;
        app_.services().run_in_pool([path, values, tx = grid_sender_, load = app_.services().load_thumbnail] {
            auto out = std::make_shared<GridRender>();
            out->path = path;
            out->values = values;
            DecodeResult thumb = decode_for_display(path, load);
            if (!thumb.image.ok()) {
                out->image = make_error(thumb.image.error());
            } else {
                RgbaImage image = apply_adjustments(thumb.image.value(), values);
                out->image = image.pixels.empty() ? Result<RgbaImage>(make_error("the thumbnail has no pixels"))
                                                  : Result<RgbaImage>(std::move(image));
            }
            tx.send(std::move(out));
        });
    }
    // An older render is closer to the truth than the plain thumbnail.
    return made != state_.grid_renders.end() ? &made->second.texture : nullptr;
}

PreviewAnalyses analyse_preview_pixels(const RgbaImage& preview) {
    return PreviewAnalyses{compute_histogram(preview), compute_blur_map(preview), compute_clip_maps(preview)};
}

void DevelopRenders::store_preview_analyses(const std::string& path, PreviewAnalyses analyses) {
    state_.analyses[path] = std::move(analyses);
    scheduler_.preview_arrived(path);
}

void DevelopRenders::drain() {
    while (full_receiver_.valid()) {
        auto r = full_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        FullRenderResult& msg = *r.value;
        // False for a failure (the scheduler remembers it) and for a job of an earlier folder.
        if (!scheduler_.full_render_finished(msg.path, msg.values, msg.ticket, msg.image.ok())) continue;
        drop_render(app_.textures(), state_.full_renders, state_.full_order, msg.path);
        make_render_room(texture_bytes(msg.image.value().width, msg.image.value().height));
        Texture t = app_.textures().create(full_render_name(msg.path, msg.values), msg.image.value());
        store_render(app_.textures(), state_.full_renders, state_.full_order, msg.path, RenderedImage{msg.values, t});
    }
    while (auto_receiver_.valid()) {
        auto r = auto_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        AutoRenderResult& msg = *r.value;
        const auto finished = scheduler_.auto_render_finished(msg.path, msg.ticket, msg.render.ok());
        for (const std::string& old : finished.released) {
            auto it = state_.auto_renders.find(old);
            if (it == state_.auto_renders.end()) continue;
            release(app_.textures(), it->second);
            state_.auto_renders.erase(it);
        }
        if (!finished.store) continue;
        const AutoRender& render = msg.render.value();
        Texture& slot = state_.auto_renders[msg.path];
        release(app_.textures(), slot);
        make_render_room(texture_bytes(render.image.width, render.image.height));
        slot = app_.textures().create(auto_render_name(msg.path), render.image);
        // "Auto" replaces what the user had set; the values reach the XMP sidecar like an edit.
        drop_render(app_.textures(), state_.quick_renders, state_.quick_order, msg.path);
        drop_render(app_.textures(), state_.full_renders, state_.full_order, msg.path);
        app_.set_adjustments(msg.path, render.values);
    }
    while (grid_receiver_.valid()) {
        auto r = grid_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        GridRender& msg = **r.value;
        auto pending = state_.grid_pending.find(msg.path);
        // Not asked for by this folder (it was reset since), or asked again with other values.
        if (pending == state_.grid_pending.end() || !same_render_values(pending->second, msg.values)) continue;
        state_.grid_pending.erase(pending);
        if (!msg.image.ok()) {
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
    state_.slider_active = false;
    return hand_over;
}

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
    if (cleared) drop_render(app_.textures(), state_.full_renders, state_.full_order, path);
}

const PreviewAnalyses* DevelopRenders::analyses_of(const std::string& path) const {
    auto it = state_.analyses.find(path);
    return it == state_.analyses.end() ? nullptr : &it->second;
}

void DevelopRenders::loupe_step() {
    full_render_due_.reset();
    if (app_.nav().mode != ViewMode::Loupe) return;
    const std::optional<std::string> shown = app_.current_photo();
    if (!shown) return;
    const std::string& path = *shown;
    quick_render(path);

    auto pixels = app_.images().caches().preview_pixels.find(path);
    std::shared_ptr<const RgbaImage> full_pixels =
        pixels != app_.images().caches().preview_pixels.end() ? pixels->second.full : nullptr;
    const Parallelism helpers{app_.services().run_in_pool, 1};

    const AdjustParams values = app_.adjustments_of(path);
    auto full = state_.full_renders.find(path);
    const auto step = scheduler_.full_render_step(
        path, values, full != state_.full_renders.end() ? &full->second.values : nullptr, state_.slider_active,
        app_.services().now());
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

    if (!state_.auto_correct) return;
    if (const auto ticket = scheduler_.auto_render_step(path, state_.auto_renders.count(path) != 0)) {
        if (!auto_receiver_.valid()) {
            auto [tx, rx] = make_channel<AutoRenderResult>();
            auto_sender_ = std::move(tx);
            auto_receiver_ = std::move(rx);
        }
        AutoRenderJob job{path, full_pixels, *ticket};
        app_.services().run_in_pool([job = std::move(job), tx = auto_sender_, load = preview_loader(app_.services().load_preview),
                               helpers] { tx.send(run_auto_render(job, load, helpers)); });
    }
}

void DevelopRenders::repaint(Repaint& r) const {
    if (r.kind == Repaint::Kind::Now) return;
    if (scheduler_.work_in_flight() || !state_.grid_pending.empty() || state_.edits_unsaved) {
        r.kind = Repaint::Kind::Now;
        return;
    }
    const std::optional<Clock::time_point> at = full_render_due_;
    if (!at) return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*at - app_.services().now());
    const auto within = std::max(std::chrono::milliseconds(1), wait);
    if (r.kind == Repaint::Kind::Within && r.within <= within) return;
    r.kind = Repaint::Kind::Within;
    r.within = within;
}

size_t DevelopRenders::render_bytes() const {
    size_t bytes = 0;
    for (const auto* renders : {&state_.quick_renders, &state_.full_renders, &state_.grid_renders})
        for (const auto& [path, render] : *renders) bytes += texture_bytes(render.texture);
    for (const auto& [path, t] : state_.auto_renders) bytes += texture_bytes(t);
    return bytes;
}

size_t DevelopRenders::preview_budget(size_t more) const {
    const size_t taken = app_.images().caches().thumb_bytes + render_bytes() + more;
    return taken >= PhotoApp::TEXTURE_BUDGET_BYTES ? 0 : PhotoApp::TEXTURE_BUDGET_BYTES - taken;
}

void DevelopRenders::make_render_room(size_t bytes) {
    // The automatic renders are few (the scheduler keeps four) and are not let go here.
    auto oldest = [](RecencyList& order) {
        const auto keys = order.keys();
        return keys.empty() ? std::optional<std::string>() : std::optional<std::string>(keys.front());
    };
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
    previews_.set_budget(preview_budget(bytes));
}

void DevelopRenders::reset() {
    for (auto* renders : {&state_.quick_renders, &state_.full_renders, &state_.grid_renders})
        for (auto& [path, render] : *renders) release(app_.textures(), render.texture);
    for (auto& [path, t] : state_.auto_renders) release(app_.textures(), t);
    const bool auto_correct = state_.auto_correct;
    state_ = {};
    state_.auto_correct = auto_correct;
    // Results of jobs still running are recognised as stale by the scheduler's tickets, and grid
    // renders by the emptied pending map.
    scheduler_.reset();
    full_render_due_.reset();
}

}  // namespace tessaron
