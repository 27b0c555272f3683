#pragma once
// PhotoApp: the one application state. The GUI toolkit drives it once per frame on the main
// thread; workers never touch it, they only send messages through channels.
//
// Who may write what: panels write `view`, `filters`, `dialogs`, `inspector` and `loupe` directly
// (the frame picks filter changes up once, at its end); the large features are owner objects
// (images(), develop(), transfers(), ai()) changed through their own operations; everything with
// consequences (selection, view mode, open burst, decisions, folder) goes through the named
// operations below. The other groups are read through const accessors.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/develop/develop_renders.h"
#include "app/images/image_pipeline.h"
#include "app/local_ai/local_ai.h"
#include "app/state/app_services.h"
#include "app/state/app_state.h"
#include "app/state/decision_history.h"
#include "app/state/display_settings.h"
#include "app/state/frame_input.h"
#include "app/state/session_store.h"
#include "app/state/image_limits.h"
#include "app/transfers/transfer_desk.h"
#include "app/ui/textures.h"
#include "catalog/filter_settings.h"
#include "info/exif_reader_thread.h"
#include "store/folder_loader.h"
#include "store/sidecar_saver.h"
#include "common/channel.h"
#include "work/wake_timer.h"

namespace tessaron {

// The image memory's limits (state/image_limits.h) are PhotoApp's own: PhotoApp::THUMB_WINDOW.
class PhotoApp : public ImageLimits {
public:
    // How long the exit step waits for the open folder's sidecars when decisions made before
    // they were read are pending.
    static constexpr std::chrono::seconds EXIT_WAIT_FOR_SIDECARS{3};

    PhotoApp(std::unique_ptr<TextureRegistry> textures, AppServices services = AppServices::real());
    ~PhotoApp();
    PhotoApp(const PhotoApp&) = delete;
    PhotoApp& operator=(const PhotoApp&) = delete;

    // One frame: call between ImGui::NewFrame() and ImGui::Render().
    Repaint update(const FrameInput& input);
    // The window is closing: background work is stopped (never waited for) and every pending
    // decision is written. What could not be written, per folder; empty when all is on disk.
    struct Unsaved {
        std::string folder;
        std::string error;
        std::vector<std::string> photos;
    };
    std::vector<Unsaved> on_exit();
    // Ctrl+Q: the window closes the way its close button closes it, on_exit and all.
    bool quit_requested() const { return quit_requested_; }

    // ---- Folder ----
    void open_folder(const std::string& folder);
    // Opens what the user named on the command line or dropped on the window: a folder, or a photo
    // (its folder, with that photo selected). Anything else leaves the state as it is and says why
    // in the status bar.
    void open_path(const std::string& path);
    // Why the last open_path failed; empty once a folder opened.
    const std::string& open_error() const { return open_error_; }
    const RecentFolders& recent_folders() const { return recent_; }
    // Forgets a folder of the recent list (the sidebar's cross on a vanished folder).
    void remove_recent_folder(const std::string& path);
    // Starts the folder picker unless one is already open; its answer opens the folder.
    void start_folder_picker();
    // ---- The session kept across runs (state/session_store.h) ----
    // A start without a folder named: the last folder opens once the session file is read, if it
    // still exists.
    void reopen_last_folder() { session_.reopen_last_folder(); }
    // The window's place, each frame while it is neither full screen nor minimised.
    void set_window_place(const WindowPlace& place) { session_.set_window_place(place); }

    // ---- Selection and views ----
    // The current photo: the compared photo in the comparison view, else the photo at the burst
    // position when a burst is open in the loupe, else the selected photo of the visible list.
    std::optional<std::string> current_photo() const;
    void select(size_t visible_index);
    // Moves the selection (or the burst position, or the compared photo) by `step`, wrapping.
    void step(long step);
    void set_view(ViewMode mode);
    void open_loupe();
    void leave_loupe();
    // Opens the loupe on the visible photo at `visible_index`, with its burst when it has one.
    void open_burst(size_t visible_index);
    void toggle_compare();
    void leave_compare();
    // The photo menu's "⊞ Comparer la rafale": `path` becomes the selection (cleared when hidden),
    // then the comparison toggles.
    void compare_from_menu(const std::string& path);
    void enter_crop();
    void commit_crop();
    void cancel_crop();

    // ---- Decisions ----
    void set_stars(uint8_t n);
    void toggle_label(uint8_t n);
    void toggle_reject();
    void toggle_tag();
    // Replaces one photo's record, as a decision made elsewhere (a batch edit, an analysis):
    // counters follow, both sidecars are marked for saving and the visible list is refreshed.
    void set_record(const std::string& path, ImageMeta record);
    // Stores the crop of one photo (none, or the full frame: no crop) and marks its XMP sidecar.
    void set_crop(const std::string& path, std::optional<CropRect> crop);

    // ---- Undo and redo (state/photo_app_history.cpp) ----
    // The last decision undone (the last undone one redone): its photos go back to exactly what
    // they were, through the sidecar writer like any decision; the first of them is selected and
    // shown even when the filters hide it, and the status bar says what was undone.
    void undo();
    void redo();
    // The status bar's note on the last undo or redo; empty once it has been shown long enough.
    std::string history_note() const;
    // The decisions made while one lives are one step of the history, named `what` (a paste onto
    // many photos, an "Auto", an analysis's results).
    class OneStep {
    public:
        OneStep(PhotoApp& app, std::string_view what) : app_(app) { app_.history_.begin_step(std::string(what)); }
        ~OneStep() { app_.history_.end_step(); }
        OneStep(const OneStep&) = delete;
        OneStep& operator=(const OneStep&) = delete;

    private:
        PhotoApp& app_;
    };

    // ---- Sidecars ----
    // Hands every pending change to the sidecar writer and waits until it is written, at most
    // `timeout`. True when everything is on disk. The frame loop never calls it (the writer has
    // its own timer); for folder tests, benchmarks and the exit step.
    bool flush_sidecars(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The sidecar writer's last report: saved, or failing with the error and the photos whose
    // decisions are not on disk.
    const SaverStatus& save_status() const { return save_status_; }

    // ---- Images (app/images/) ----
    // Thumbnails, previews and their textures, the loupe's prefetch; the panels call its
    // operations (request_preview, set_visible_range, preview_texture_for_drawing).
    ImagePipeline& images() { return *images_; }
    const ImagePipeline& images() const { return *images_; }
    // Reads the photo's EXIF summary on the pool unless it is held or on its way
    // (state/photo_app_exif.cpp).
    void request_exif(const std::string& path);

    // ---- Develop and inspector (app/develop/, photo_app_develop.cpp, photo_app_iptc.cpp) ----
    // The develop renders, the preview analyses and the render scheduler.
    DevelopRenders& develop() { return *develop_; }
    const DevelopRenders& develop() const { return *develop_; }
    // The photo's adjustments; all zero when it has none.
    AdjustParams adjustments_of(const std::string& path) const;
    // A slider edit or "Réinitialiser" on one photo: all zero removes its entry and drops its full
    // render. Counted in the generation at once; the XMP sidecar is marked once no slider is held.
    void set_adjustments(const std::string& path, const AdjustParams& values);
    // The IPTC form applied to these photos: each non-empty field of `form` overwrites the photo's
    // own (keywords: the whole list), the rest is kept. One refresh for the whole batch.
    void apply_iptc(const std::vector<std::string>& paths, const IptcData& form);
    // The right-hand panel's folded sections and IPTC form; the panel writes them directly.
    InspectorState inspector;

    // ---- Loupe, crop tool and comparison ----
    // A slot clicked: its photo becomes the current one.
    void compare_pick(size_t list_index);
    // A filmstrip item of the open burst clicked: the burst position moves there, and the
    // selection to that photo when it is visible.
    void select_burst_position(size_t pos);
    // "✓ Garder cette photo" and K: every other photo of the open burst is rejected, then the view
    // moves to the next burst's first photo. Nothing happens without an open burst, or when the
    // current photo is not one of its photos.
    void keep_current_photo();
    // The comparison's order: sharpest first, or back to the order it was opened in.
    void order_compare_by_sharpness(bool on);
    // The loupe's zoom, pan, overlay toggles and crop tool; the panels write it directly, except
    // the crop tool's `open`, which only the crop and view transitions change.
    LoupeView loupe;
    // ---- Transfers: copy, move, export, batch rename, ingest (app/transfers/) ----
    // The transfer windows' open flags and choices, the running job and its operations.
    TransferDesk& transfers() { return *transfers_; }
    const TransferDesk& transfers() const { return *transfers_; }
    // The photos a batch operation works on (the IPTC form, the transfer windows), in the order
    // TargetScope gives, and the counts of the row that chooses them (state/photo_app_targets.cpp).
    std::vector<std::string> target_photos(TargetScope scope) const;
    TargetCounts target_counts() const;
    // ---- Local AI (local_ai/) ----
    // Server, models, pull, analyses and the "Console IA"; the panels call its operations.
    LocalAi& ai() { return *ai_; }
    const LocalAi& ai() const { return *ai_; }

    // ---- Read access to the state groups ----
    const FolderState& folder() const { return folder_; }
    const CatalogEdits& edits() const { return edits_; }
    const ExifState& exif() const { return exif_; }
    const BurstState& bursts() const { return bursts_; }
    const Navigation& nav() const { return nav_; }
    const CollectionCounts& collection_counts() const { return counts_; }
    const AppServices& services() const { return services_; }
    TextureRegistry& textures() { return *textures_; }

    // ---- State the panels write directly ----
    ViewState view;
    FilterSettings filters;
    Dialogs dialogs;

private:
    // The tests' and the benchmarks' way in (tests/app/support/photo_app_test_access.h), which
    // says what show_photos does.
    friend class PhotoAppTestAccess;
    void show_photos(std::vector<ImageEntry> photos, MetaMap records = {},
                     std::optional<std::string> shown_folder = std::nullopt, bool saves = false);
    void store_exif_summary(const std::string& path, ExifSummary summary);

    // The visible list rebuilt from the filters and the catalog; the bursts found again.
    void refresh_visible();
    void recompute_bursts();
    // The keys' own transitions (photo_app_navigation.cpp): PageUp/PageDown, Home/End, Left/Right
    // in the comparison, B (the current photo's burst), P (pin or unpin), S (the sharpest frame).
    void step_within(long step);
    void step_to_end(bool last);
    void compare_step(long by);
    void open_current_burst();
    void close_burst();
    void toggle_compare_pin();
    void jump_to_sharpest();

    // Frame steps.
    void drain_exif();
    void drain_folder_picker();
    void drain_loaded_sidecars();
    void drain_save_status();
    void submit_changes();
    void drain_recent_folders();
    void remember_folder(const std::string& folder);
    void save_recent_folders_later();
    void maybe_recompute_bursts();
    void handle_keys(const FrameInput& input);
    void handle_key(const KeyPress& key, size_t grid_columns, size_t grid_page_rows);
    // "Avancer après une décision" (photo_app_navigation.cpp): where a decision is made, taken
    // before it, and the move to the photo that followed it once it is made.
    struct DecisionPlace {
        std::optional<std::string> photo;
        std::optional<std::string> next;
    };
    DecisionPlace decision_place() const;
    void advance_after_decision(const DecisionPlace& place);
    bool quit_requested_ = false;
    // The visible list built anew, then `kept` (the photo current before) reselected while shown,
    // else the photo that took its place; one photo leaving the list; a folder's start.
    void reselect_after_refresh(const std::optional<std::string>& kept);
    void rebuild_visible_list();
    void drop_from_visible(const std::string& path);
    void reset_navigation();
    void select_first_visible();
    // After a keep: the loupe or the comparison moves on to the first photo of the next burst of
    // the visible list after `kept` (stays when there is none).
    void move_to_next_burst(const std::vector<std::string>& kept);
    void refresh_if_filters_changed();
    Repaint schedule_repaint() const;
    void draw_panels();
    void draw_windows();
    void stop_background_work();
    void reset_folder_state();
    // The one way a record changes (photo_app_edits.cpp): edited (created when missing), counted,
    // marked once; returns the record as it was, for refresh_after_edit or refresh_visible.
    ImageMeta edit_record(const std::string& path, const std::function<void(ImageMeta&)>& change);
    void refresh_after_edit(const std::string& path, const ImageMeta& before);
    // Marks one photo's record, develop values or crop as changed for the sidecar writer (one
    // generation step).
    enum class Changed { record, adjust, crop };
    void mark_changed(const std::string& path, Changed what, const ImageMeta* before = nullptr);
    // The same without counting it in the generation (a change counted when it was made).
    void note_for_writer(const std::string& path, Changed what, const ImageMeta* before = nullptr);
    // Undo and redo: the open folder's steps, what they put back goes through HistoryRestore
    // (photo_app_history.cpp), and the note the status bar shows.
    class HistoryRestore;
    void apply_history_step(bool redo_step);
    // Selects `path`, shown despite the filters when they hide it (photo_app_navigation.cpp).
    void reveal_photo(const std::string& path);
    DecisionHistory history_;
    struct HistoryNote {
        std::string text;
        Clock::time_point at{};
    } history_note_;
    // A channel per folder for the EXIF reads (state/photo_app_exif.cpp).
    void renew_exif_channel();

    // Develop (photo_app_develop.cpp): slider edits held while a slider was dragged go to the
    // writer now (the frame start, the folder changes, a transfer, the program ends).
    void hand_over_held_edits();
    std::unique_ptr<DevelopRenders> develop_;

    AppServices services_;
    std::unique_ptr<TextureRegistry> textures_;
    // Made before develop_, which shares its preview cache; released before textures_.
    std::unique_ptr<ImagePipeline> images_;

    FolderState folder_;
    CatalogEdits edits_;
    ExifState exif_;
    BurstState bursts_;
    Navigation nav_;
    CollectionCounts counts_;
    // The filters the visible list was last built with.
    FilterSettings applied_filters_;
    bool first_frame_done_ = false;

    // The sidecar writer thread (for the whole run) and what it last said; the reader of the open
    // folder's sidecars.
    std::unique_ptr<SidecarSaver> saver_;
    Receiver<SaverStatus> save_status_receiver_;
    SaverStatus save_status_;
    Receiver<LoadedFolder> loaded_receiver_;
    // Background work and its channels.
    std::shared_ptr<std::atomic<bool>> exif_cancel_;
    Sender<ExifMessage> exif_sender_;
    Receiver<ExifMessage> exif_receiver_;
    FolderPickPoll picker_;
    RecentFolders recent_;
    Receiver<RecentFolders> recent_receiver_;
    // Orders the writes of the recent list made on the pool: a later list never loses to an
    // earlier one that finished after it.
    struct RecentWrites;
    std::shared_ptr<RecentWrites> recent_writes_;
    std::string open_error_;
    DisplaySettingsStore display_settings_;
    SessionStore session_;
    // The folder the session remembers: the open one, unless it is only shown from memory.
    std::optional<std::string> session_folder() const;
    // ---- Transfers (app/transfers/, state/photo_app_transfers.cpp) ----
    // What the transfers hand back; only TransferDesk calls these.
    friend class TransferDesk;
    // Every decision so far, held slider edits included, to the writer before a job or a rename.
    void hand_over_changes();
    // A job's report: photos moved out of the open folder leave it, changed sidecars are read
    // again, the move journals go once those records are written (photo_app_transfers.cpp).
    void take_moved_photos(const std::vector<std::string>& moved, const std::vector<std::string>& sidecars,
                           const std::vector<std::string>& journals);
    // A rename's result: everything follows each photo to its new name, then the held changes go.
    // `back`: the rename was an undo or redo, which the history waits for.
    void take_renames(const RenameResult& result, bool back = false);
    void forget_moved_photos(const std::vector<std::string>& moved, const std::vector<std::string>& sidecars);
    void follow_renames(const RenameResult& result);
    // Made once the sidecar writer is, which outlives its jobs.
    std::unique_ptr<TransferDesk> transfers_;
    std::unique_ptr<LocalAi> ai_ = std::make_unique<LocalAi>(*this);
};

}  // namespace tessaron
