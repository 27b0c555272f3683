#include "app/photo_app.h"

#include <imgui.h>

#include "app/palette.h"
#include "app/panels.h"

namespace tessaron {

PhotoApp::PhotoApp(std::unique_ptr<TextureRegistry> texture_registry, AppServices app_services)
    : services(std::move(app_services)), textures(std::move(texture_registry)) {
    // Channels that live for the whole run.
    auto [ps, pr] = make_channel<DecodeResult>();
    preview_sender = std::move(ps);
    preview_receiver = std::move(pr);
    auto [es, er] = make_channel<ExifMessage>();
    exif_sender = std::move(es);
    exif_receiver = std::move(er);
}

PhotoApp::~PhotoApp() {
    stop_background_work();
    for (auto& [path, t] : thumb_textures) release_texture(t);
    for (auto& [path, p] : preview_textures) release_texture(p.texture);
}

Repaint PhotoApp::update(const FrameInput& input) {
    // 1. Theme, once.
    if (!first_frame_done) {
        ui::apply_theme();
        first_frame_done = true;
    }
    // 2-3. Thumbnails, then the pending count when any arrived.
    drain_thumbnails();
    if (thumb_arrived) count_pending_thumbnails();
    // 4. Loupe previews.
    drain_previews();
    // 5-6. Develop results: filled by the develop work when it exists.
    // 7. EXIF summaries.
    drain_exif();
    // 8-10. Transfers, memory cards, card scan: filled by the transfer work when it exists.
    // 11. Local AI step: filled by the AI work when it exists.
    // The folder picker's answer, when one was started from a button.
    drain_folder_picker();
    // 12. Bursts, throttled.
    maybe_recompute_bursts();
    // 13. Keyboard.
    handle_keys(input);
    // 14. Loupe prefetch.
    prefetch_loupe();
    // 16. Rate-limited save.
    maybe_save();
    // 17-18. Panels and floating windows.
    draw_panels();
    draw_windows();
    // 15. Repaint scheduling, decided once the panels have run: they too start work (the grid
    // asks for the selected photo's preview), and its result must not wait for the next input.
    return schedule_repaint();
}

void PhotoApp::on_exit() {
    stop_background_work();
    flush_sidecars();
}

Repaint PhotoApp::schedule_repaint() const {
    Repaint r;
    if (thumbs_pending_count > 0 || !preview_pending.empty() || !exif_pending.empty() || exif_changed ||
        thumb_arrived) {
        r.kind = Repaint::Kind::Now;
    } else if (picker_receiver.valid()) {
        // The folder picker's answer only needs noticing, not a busy loop.
        r.kind = Repaint::Kind::Within;
        r.within = std::chrono::milliseconds(100);
    }
    return r;
}

void PhotoApp::maybe_save() {
    if (!meta_dirty) return;
    if (services.now() - last_save > std::chrono::nanoseconds(500'000'000)) flush_sidecars();
}

void PhotoApp::flush_sidecars() {
    if (folder) {
        save_sidecar(*folder, metas, sidecar_unreadable);
        sidecar_unreadable = false;
    }
    meta_dirty = false;
    last_save = services.now();
    if (xmp_pending) {
        xmp_writer.write_all(photos, metas, adjustments, crops);
        xmp_pending = false;
    }
}

std::optional<std::string> PhotoApp::current_photo() const {
    if (view == ViewMode::Compare) {
        if (compare_index < compare_list.size()) return compare_list[compare_index];
        return std::nullopt;
    }
    if (open_burst && !open_burst->empty()) return (*open_burst)[std::min(burst_pos, open_burst->size() - 1)];
    if (selection && *selection < visible.size()) return visible[*selection];
    return std::nullopt;
}

void PhotoApp::release_texture(Texture& t) {
    if (t) textures->release(t);
    t = Texture{};
}

void PhotoApp::start_folder_picker() {
    if (picker_receiver.valid()) return;  // one dialog at a time
    auto [tx, rx] = make_channel<std::optional<std::string>>();
    picker_receiver = std::move(rx);
    std::thread([pick = services.pick_folder, tx = std::move(tx)]() mutable { tx.send(pick()); }).detach();
}

void PhotoApp::drain_folder_picker() {
    if (!picker_receiver.valid()) return;
    auto r = picker_receiver.try_recv();
    if (r.status == RecvStatus::Empty) return;
    picker_receiver.close();
    if (r.status == RecvStatus::Value && *r.value) open_folder(**r.value);
}

}  // namespace tessaron
