// PhotoApp: the visible list, burst groups, and handing decisions to the sidecar writer.
#include "app/photo_app.h"

#include <algorithm>

#include "catalog/photo_list.h"

namespace tessaron {

namespace {

// While EXIF summaries stream in, groups are rebuilt at most this often.
constexpr std::chrono::nanoseconds BURST_THROTTLE{500'000'000};

}  // namespace

void PhotoApp::refresh_visible() {
    const std::optional<std::string> keep = current_photo();
    rebuild_visible_list();
    applied_filters_ = filters;
    reselect_after_refresh(keep);
    images_->queue_missing_thumbnails();
}

void PhotoApp::refresh_after_edit(const std::string& path, const ImageMeta& before) {
    const ImageMeta& after = edits_.metas[path];
    switch (visible_change(before, after, applied_filters_)) {
        case VisibleChange::none:
            return;
        case VisibleChange::rebuild:
            refresh_visible();
            return;
        case VisibleChange::leaves:
            break;
    }
    // Only this photo leaves: no need to filter the whole folder again.
    drop_from_visible(path);
}

void PhotoApp::maybe_recompute_bursts() {
    if (!exif_.changed) return;
    const auto now = services_.now();
    if (now - bursts_.last_compute < BURST_THROTTLE) return;
    exif_.changed = false;
    bursts_.last_compute = now;
    recompute_bursts();
    // Grouping and the order by date read the summaries: the list settles as they arrive, the
    // current photo staying current.
    if (filters.group_bursts || applied_filters_.sort == SortOrder::Date) refresh_visible();
}

void PhotoApp::recompute_bursts() {
    group_bursts(folder_.photos, exif_.summaries, bursts_.groups);
    counts_.bursts = bursts_.groups.burst_count();
    images_->sharpness().want(bursts_.groups);
}

void PhotoApp::submit_changes() {
    if (edits_.unsubmitted.empty()) return;
    // Shown without a folder: nothing to save into. Still loading: the writer takes the folder
    // over when its sidecars have been read, and these changes with it.
    if (folder_.in_memory || !folder_.path) {
        edits_.unsubmitted.clear();
        return;
    }
    if (folder_.sidecars_loading) return;
    // A batch rename is changing names: these wait and then follow the new names.
    if (transfers_->status().renaming) return;
    SidecarChanges c;
    c.metas.reserve(edits_.unsubmitted.size());
    for (const std::string& path : edits_.unsubmitted) {
        auto m = edits_.metas.find(path);
        c.metas.emplace_back(path, m == edits_.metas.end() ? std::nullopt : std::optional<ImageMeta>(m->second));
        auto a = edits_.adjustments.find(path);
        c.adjusts.emplace_back(path, a == edits_.adjustments.end() ? std::nullopt : std::optional<AdjustParams>(a->second));
        auto k = edits_.crops.find(path);
        c.crops.emplace_back(path, k == edits_.crops.end() ? std::nullopt : std::optional<CropRect>(k->second));
    }
    edits_.unsubmitted.clear();
    c.outside_seen = edits_.outside_seen;
    saver_->submit(std::move(c));
}

bool PhotoApp::flush_sidecars(std::chrono::milliseconds timeout) {
    hand_over_held_edits();
    submit_changes();
    const bool saved = saver_->flush_and_wait(timeout);
    drain_save_status();
    return saved && edits_.unsubmitted.empty();
}

void PhotoApp::drain_save_status() {
    bool records_changed = false;
    for (auto r = save_status_receiver_.try_recv(); r.status == RecvStatus::Value; r = save_status_receiver_.try_recv()) {
        SaverStatus& status = *r.value;
        // Records another program or window changed on disk, as the writer merged them: laid over
        // the open folder's records as a load is, without counting as changes of this window. A
        // record changed in this frame keeps the user's change (the writer merges it field by
        // field). While names change (a rename) they wait for the writer's next report.
        const bool ours_open = folder_.path && *folder_.path == status.folder && !folder_.sidecars_loading &&
                               !folder_.in_memory && !transfers_->status().renaming;
        if (ours_open && !status.outside.empty()) {
            for (SaverStatus::OutsideRecord& o : status.outside) {
                if (edits_.unsubmitted.count(o.photo)) continue;
                // The counters count the folder's photos only (records may name files that left).
                const bool listed = std::binary_search(folder_.photos.begin(), folder_.photos.end(), o.photo,
                                                       [](const std::string& x, const std::string& y) { return path_less(x, y); });
                auto old = edits_.metas.find(o.photo);
                if (listed) counts_.remove(old == edits_.metas.end() ? nullptr : &old->second);
                if (o.meta) {
                    const ImageMeta& now = edits_.metas.insert_or_assign(o.photo, std::move(*o.meta)).first->second;
                    if (listed) counts_.add(&now);
                } else {
                    edits_.metas.erase(o.photo);
                    if (listed) counts_.add(nullptr);
                }
                if (o.adjust)
                    edits_.adjustments.insert_or_assign(o.photo, *o.adjust);
                else
                    edits_.adjustments.erase(o.photo);
                if (o.crop)
                    edits_.crops.insert_or_assign(o.photo, *o.crop);
                else
                    edits_.crops.erase(o.photo);
            }
            records_changed = true;
        }
        if (ours_open) edits_.outside_seen = std::max(edits_.outside_seen, status.outside_seq);
        status.outside.clear();
        save_status_ = std::move(status);
    }
    // Only filters that read the records can change what the grid shows.
    if (records_changed &&
        (applied_filters_.min_rating_on || applied_filters_.label_filter_on || applied_filters_.tagged_only ||
         applied_filters_.reject_mode != RejectMode::All || applied_filters_.sort == SortOrder::Rating ||
         !applied_filters_.search.empty()))
        refresh_visible();
}

}  // namespace tessaron
