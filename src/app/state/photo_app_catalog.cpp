// PhotoApp: the visible list, burst groups and the save pass.
#include "app/photo_app.h"

namespace tessaron {

namespace {

// While EXIF summaries stream in, groups are rebuilt at most this often.
constexpr std::chrono::nanoseconds BURST_THROTTLE{500'000'000};

// Pending decisions wait at least this long after the previous save, so that a burst of key
// presses costs one write.
constexpr std::chrono::nanoseconds SAVE_INTERVAL{500'000'000};

}  // namespace

void PhotoApp::refresh_visible() {
    const std::optional<std::string> keep = current_photo();
    // The list before the refresh stays at hand (the next refresh reuses its strings): a selected
    // photo that leaves is replaced by the one that took its place.
    nav_.previous_visible.swap(nav_.visible);
    build_visible_list(folder_.photos, edits_.metas, exif_.summaries, bursts_.groups, filters, nav_.visible);
    applied_filters_ = filters;
    reselect_after_refresh(keep);
    queue_missing_thumbnails();
}

void PhotoApp::maybe_recompute_bursts() {
    if (!exif_.changed) return;
    const auto now = services_.now();
    if (now - bursts_.last_compute < BURST_THROTTLE) return;
    exif_.changed = false;
    bursts_.last_compute = now;
    recompute_bursts();
    if (filters.group_bursts) refresh_visible();
}

void PhotoApp::recompute_bursts() {
    group_bursts(folder_.photos, exif_.summaries, bursts_.groups);
    counts_.bursts = bursts_.groups.burst_count();
}

void PhotoApp::maybe_save() {
    if (!edits_.meta_dirty) return;
    if (services_.now() - edits_.last_save > SAVE_INTERVAL) flush_sidecars();
}

void PhotoApp::flush_sidecars() {
    if (folder_.in_memory) {
        edits_.meta_dirty = edits_.xmp_pending = false;
        return;
    }
    if (folder_.path) {
        save_sidecar(*folder_.path, edits_.metas, folder_.sidecar_unreadable);
        folder_.sidecar_unreadable = false;
    }
    edits_.meta_dirty = false;
    edits_.last_save = services_.now();
    if (edits_.xmp_pending) {
        xmp_writer_.write_all(folder_.photos, edits_.metas, edits_.adjustments, edits_.crops);
        edits_.xmp_pending = false;
    }
}

}  // namespace tessaron
