// PhotoApp's construction, its frame loop and its exit step.
#include <imgui.h>

#include <algorithm>
#include <thread>

#include "app/photo_app.h"
#include "app/ui/palette.h"
#include "catalog/recent_folders.h"

namespace tessaron {

PhotoApp::PhotoApp(std::unique_ptr<TextureRegistry> texture_registry, AppServices app_services)
    : services_(std::move(app_services)),
      textures_(std::move(texture_registry)) {
    images_ = std::make_unique<ImagePipeline>(*this, *textures_);
    develop_ = std::make_unique<DevelopRenders>(*this, images_->shared_previews());
    renew_exif_channel();
    // The sidecar writer: its reports wake an idle window, so that a failed write shows at once.
    auto [ss, sr] = make_channel<SaverStatus>();
    save_status_receiver_ = std::move(sr);
    saver_ = std::make_unique<SidecarSaver>(std::move(ss), services_.wake);
    transfers_ = std::make_unique<TransferDesk>(*this, *saver_);
    // The recent folders list, read off the GUI thread; whether each still exists is checked there
    // too, once.
    if (services_.recent_folders_file) {
        auto [rs, rr] = make_channel<RecentFolders>();
        recent_receiver_ = std::move(rr);
        services_.run_in_pool([file = *services_.recent_folders_file, tx = std::move(rs)] {
            RecentFolders r;
            r.paths = load_recent_folders(file);
            for (const auto& p : r.paths) {
                std::error_code ec;
                if (!std::filesystem::is_directory(p, ec)) r.vanished.insert(p);
            }
            tx.send(std::move(r));
        });
    } else {
        recent_.loaded = true;
    }
    display_settings_.load(services_);
    session_.load(services_);
}

PhotoApp::~PhotoApp() {
    transfers_->stop();
    stop_background_work();
    // The writer's destructor writes whatever was handed over; changes of the last frame too.
    hand_over_held_edits();
    submit_changes();
    saver_.reset();
    images_->reset();
}

Repaint PhotoApp::update(const FrameInput& input) {
    if (!first_frame_done_) {
        ui::apply_theme();
        first_frame_done_ = true;
    }
    // What the workers sent since the last frame.
    images_->drain();
    // A comparison ordered by sharpness orders again as its frames' scores arrive (the current
    // photo stays current).
    if (nav_.mode == ViewMode::Compare && nav_.compare_by_sharpness &&
        images_->sharpness().arrivals() != nav_.compare_ordered_at)
        order_compare_by_sharpness(true);
    develop_->drain();
    display_settings_.drain(view, loupe);
    if (const auto last = session_.drain(view, filters, session_folder())) open_folder(*last);
    drain_exif();
    drain_folder_picker();
    drain_recent_folders();
    drain_loaded_sidecars();
    drain_save_status();
    // Transfer jobs, then the card watcher's lists, then the ingest source's scan.
    transfers_->drain();
    // The local AI's step; its descriptions go to the writer once it holds this folder and no
    // rename moves the photos.
    if (SidecarChanges c = ai_->drain(!folder_.sidecars_loading && !transfers_->status().renaming); !c.empty())
        saver_->submit(std::move(c));
    if (!input.dropped.empty()) open_path(input.dropped.front());
    maybe_recompute_bursts();
    handle_keys(input);
    images_->prefetch_loupe();
    // No slider was held last frame: the next develop change is a step of its own.
    if (!develop_->state().slider_active) history_.end_gesture();
    if (develop_->start_frame()) hand_over_held_edits();
    draw_panels();
    draw_windows();
    // Tab, F and the display window's zoom option are kept across runs.
    display_settings_.follow(services_, view, loupe);
    // So are the filters, the order, the folded sections, the sizes and the folder.
    session_.follow(services_, view, filters, session_folder());
    // The panels only changed the filter settings; the visible list follows once, in this frame.
    refresh_if_filters_changed();
    // The loupe photo's renders, once the inspector has said whether a slider is held.
    develop_->loupe_step();
    // This frame's decisions go to the writer thread, which writes them on its own timer whether
    // or not another frame is ever drawn.
    submit_changes();
    // Decided once the panels have run: they too start work (the grid asks for the selected
    // photo's preview), and its result must not wait for the next input.
    return schedule_repaint();
}

std::vector<PhotoApp::Unsaved> PhotoApp::on_exit() {
    // Decisions made while the folder's sidecars are still being read can only be written once
    // they have been: the reader gets a little time to finish.
    const auto give_up = Clock::now() + EXIT_WAIT_FOR_SIDECARS;
    while (folder_.sidecars_loading && !edits_.unsubmitted.empty() && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        drain_loaded_sidecars();
    }
    transfers_->stop();
    stop_background_work();
    ai_->stop();
    picker_ = nullptr;
    std::vector<Unsaved> unsaved;
    if (folder_.sidecars_loading && !edits_.unsubmitted.empty()) {
        // Decisions made before the folder's sidecars were read have nowhere to go yet: they are
        // reported, never written over sidecars that were not read.
        Unsaved u{*folder_.path, std::string(), {edits_.unsubmitted.begin(), edits_.unsubmitted.end()}};
        std::sort(u.photos.begin(), u.photos.end());
        unsaved.push_back(std::move(u));
    }
    flush_sidecars();
    session_.save_now(services_, view, filters, session_folder());
    for (const auto& left : save_status_.left_behind) unsaved.push_back({left.folder, left.error, left.unsaved});
    if (save_status_.state == SaverStatus::State::failed)
        unsaved.push_back({save_status_.folder, save_status_.error, save_status_.unsaved});
    return unsaved;
}

std::optional<std::string> PhotoApp::session_folder() const {
    if (folder_.in_memory) return std::nullopt;
    return folder_.path;
}

Repaint PhotoApp::schedule_repaint() const {
    Repaint r;
    // Summaries on their way, or arrived and not yet grouped into bursts.
    if (!exif_.pending.empty() || exif_.changed) {
        r.kind = Repaint::Kind::Now;
        return r;
    }
    // Thumbnails and previews awaited, or the shown photo about to have rested.
    images_->repaint(r);
    if (r.kind == Repaint::Kind::Now) return r;
    if (folder_.sidecars_loading || picker_ || recent_receiver_.valid() || session_.loading()) {
        // The folder's sidecars, the folder picker's answer and the recent list only need
        // noticing, not a busy loop.
        const auto noticed = std::chrono::milliseconds(100);
        if (r.kind == Repaint::Kind::Idle || r.within > noticed) {
            r.kind = Repaint::Kind::Within;
            r.within = noticed;
        }
    }
    develop_->repaint(r);
    transfers_->repaint(r);
    ai_->repaint(r);
    return r;
}

void PhotoApp::refresh_if_filters_changed() {
    if (filters != applied_filters_) refresh_visible();
}

void PhotoApp::start_folder_picker() {
    if (picker_) return;  // one dialog at a time
    picker_ = services_.start_folder_picker();
}

void PhotoApp::drain_folder_picker() {
    if (!picker_) return;
    auto answer = picker_();
    if (!answer) return;
    picker_ = nullptr;
    if (*answer) open_folder(**answer);
}

}  // namespace tessaron
