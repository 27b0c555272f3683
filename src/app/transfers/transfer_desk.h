#pragma once
// TransferDesk: copy, move, export, batch rename and ingest, as one member object of PhotoApp.
// It holds the transfer windows' open flags and choices, the running job and the rename thread,
// the folder picker of the windows, the memory-card watcher, the ingest source's scan and the
// rename planner. PhotoApp::update calls drain() and repaint() once a frame; the windows call
// the operations below through app.transfers().
//
// Jobs run on their own thread and report each photo over a channel drained once a frame. What
// they change on disk behind the sidecar writer's back comes back to the catalog only through
// PhotoApp's hand-over (hand_over_changes before, take_moved_photos and take_renames after): this
// object never writes PhotoApp's state.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/state/app_services.h"
#include "app/state/frame_input.h"
#include "app/transfers/transfer_state.h"
#include "transfer/cards.h"
#include "transfer/ingest.h"
#include "transfer/rename.h"
#include "transfer/transfer_job.h"
#include "common/channel.h"

namespace tessaron {

class PhotoApp;
class SidecarSaver;

class TransferDesk {
public:
    // `writer` is PhotoApp's sidecar writer, which outlives this object's jobs (stop() ends them
    // before the writer goes).
    TransferDesk(PhotoApp& app, SidecarSaver& writer);
    ~TransferDesk();
    TransferDesk(const TransferDesk&) = delete;
    TransferDesk& operator=(const TransferDesk&) = delete;

    // The windows' open flags and choices; the windows and the menus write them directly.
    TransferSettings& settings() { return settings_; }
    const TransferSettings& settings() const { return settings_; }
    const TransferStatus& status() const { return status_; }

    // Copies or moves (settings().move) the targets of settings().target into
    // settings().destination on the job thread, once the sidecar writer has put every decision on
    // disk; nothing while a job runs, without a destination, or when copy_move_blocked() says why
    // not.
    void start_copy_move();
    // Exports the targets of settings().export_target into settings().export_destination.
    void start_export();
    // Ingests the last scan's photos into settings().ingest_destination (and the backup).
    void start_ingest();
    // Asks the running job to stop after its current photo.
    void cancel();
    // The grey line that disables copy and move, or ingest; none when they may start.
    std::optional<std::string> copy_move_blocked() const;
    std::optional<std::string> ingest_blocked() const;

    // The batch rename's targets, and the plan of the current template (recomputed only when its
    // inputs change).
    std::vector<RenameTarget> rename_targets() const;
    const RenamePlan& rename_plan();
    // Of the plan's targets, those whose EXIF summary has not been read yet.
    size_t rename_unread_summaries();
    // Renames the targets on a thread of its own, once the writer has put every decision on disk;
    // when it ends (a later frame), records, caches and the photo list follow each photo to where
    // it really is. Nothing while a transfer or a rename runs.
    void run_batch_rename();
    // Undo or redo of a batch rename: each photo (where it is now) back to the other name, on the
    // rename's thread, by the same no-replace rules; refused as a whole when a name was taken
    // meanwhile. False when it cannot start (a transfer or a rename runs, the decisions are still
    // being read).
    bool run_rename_back(const std::vector<std::pair<std::string, std::string>>& moves);

    // Opens the folder picker for one of the windows' folders; its answer goes there.
    void pick_folder(TransferFolder which);
    bool picker_open() const { return static_cast<bool>(picker_); }
    // Makes `folder` the ingest source and scans it; a scan still running is dropped.
    void select_ingest_source(const std::string& folder);
    // Watches for memory cards under `media_roots` (the platform's mount roots when none) until
    // this object is destroyed.
    void watch_memory_cards(std::optional<std::vector<std::filesystem::path>> media_roots = std::nullopt,
                            std::chrono::milliseconds interval = CARD_POLL_INTERVAL);

    // ---- Frame steps (PhotoApp::update and its exit paths) ----
    // What came since the last frame, in this order: the picker's answer, the rename's result,
    // the running job's progress (a move's photos leave the folder; an ingest that ended without
    // error opens the folder of its last file), the card watcher's lists (a card inserted after
    // the first list opens the ingest window and scans it), the ingest source's scan.
    void drain();
    // Frames while a job, a rename, a scan or the picker runs, and a few to let the windows settle.
    void repaint(Repaint& r) const;
    // Leaving the folder: a rename still running belongs to it, and its records follow the new
    // names first (waits for the writer's flush and the renames themselves).
    void finish_rename() { drain_batch_rename(/*wait=*/true); }
    // Closing: the picker and the scan are dropped, the rename is waited for, and a running job is
    // cancelled, waited for and its last messages taken in.
    void stop();

private:
    void drain_progress();
    void drain_card_lists();
    void drain_source_scan();
    void drain_picker();
    // Takes the batch rename's result once it has come (`wait`: waits for it; leaving the folder
    // and closing, whose records must follow the new names first).
    void drain_batch_rename(bool wait);
    void start_transfer_job(TransferJob job, bool save_first);

    PhotoApp& app_;
    SidecarSaver& writer_;
    TransferSettings settings_;
    TransferStatus status_;
    TransferHandle job_;
    std::thread rename_thread_;
    bool renaming_back_ = false;  // the rename running is an undo or redo
    Receiver<RenameResult> rename_result_;
    Receiver<std::vector<CardEntry>> card_receiver_;
    CardTracker card_tracker_;
    SourceScan source_scan_;
    FolderPickPoll picker_;
    TransferFolder picker_for_ = TransferFolder::Destination;
    RenamePlanner rename_planner_;
    // What the shown rename plan was made from. Gathering 5,000 targets with their summaries
    // costs more than a frame should, so the window's plan is remade only when one of these
    // changes, and at least every RENAME_PLAN_REFRESH for changes they do not show (decisions
    // read from the sidecars, for one); the rename itself always plans afresh.
    struct RenamePlanInputs {
        TargetScope scope = TargetScope::Current;
        std::string name_template;
        uint32_t start = 0;
        uint64_t generation = 0;
        size_t summaries = 0, visible = 0, photos = 0;
        std::optional<std::string> folder, current;
        std::chrono::steady_clock::time_point made{};
        bool operator==(const RenamePlanInputs&) const = default;
    };
    static constexpr std::chrono::milliseconds RENAME_PLAN_REFRESH{250};
    std::optional<RenamePlanInputs> rename_plan_inputs_;
    const RenamePlan* rename_plan_shown_ = nullptr;
    size_t rename_unread_ = 0;
    // Frames still drawn after a job ended, so that the windows settle to their new size.
    int settle_frames_ = 0;
    std::unique_ptr<CardWatcher> card_watcher_;
};

}  // namespace tessaron
