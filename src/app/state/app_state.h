#pragma once
// The state groups PhotoApp is made of, one struct per concern. Each group that belongs to the
// open folder is reset with `= {}` when another folder opens.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/ui/textures.h"
#include "catalog/burst_groups.h"
#include "catalog/collection_counts.h"
#include "catalog/edited_fields.h"
#include "catalog/photo_list.h"
#include "catalog/sidecar_store.h"
#include "catalog/visible_list.h"
#include "common/image.h"
#include "app/ui/target_scope.h"
#include "transfer/cards.h"
#include "transfer/transfer_job.h"
#include "develop/adjust_params.h"
#include "develop/blur_map.h"
#include "develop/clip_maps.h"
#include "develop/crop_geometry.h"
#include "develop/histogram.h"
#include "develop/recency_list.h"
#include "develop/render_scheduler.h"
#include "work/decode_result.h"
#include "xmp/xmp_catalog.h"

namespace tessaron {

using Clock = std::chrono::steady_clock;

enum class ViewMode { Grid, Loupe, Compare };

// The open folder and its photos.
struct FolderState {
    std::optional<std::string> path;
    std::vector<ImageEntry> photos;  // all photos of the folder, sorted by path
    bool in_memory = false;          // shown without a folder on disk: nothing is saved
    // Its sidecars are being read off the GUI thread: the grid shows, the decisions come later.
    bool sidecars_loading = false;
    // What reading its sidecars met (damaged .tessaron.json, XMP sidecars left alone), one text
    // each.
    std::vector<std::string> sidecar_problems;
    // Its sidecars that are symbolic links: read only when they lead inside the folder, never
    // written.
    std::vector<std::string> linked_sidecars;
    // What opening it finished or restored of an interrupted rename or move, one text each.
    std::vector<std::string> recovered;
};

// What the photographer decided, and what is still to be handed to the sidecar writer.
struct CatalogEdits {
    MetaMap metas;
    AdjustMap adjustments;
    CropMap crops;
    // Photos whose record, develop values or crop changed since the end of the last frame, when
    // the changes are handed to the writer thread (kept while the folder's sidecars load).
    std::unordered_set<std::string> unsubmitted;
    // Counts every change marked for the writer in this folder (tests and panels can tell that
    // something was decided, whether or not it has been handed over yet).
    uint64_t generation = 0;
    // Changes made while the folder's sidecars were still being read: laid over the records
    // read when they arrive.
    struct EditedWhileLoading {
        EditedFields record;
        bool adjust = false;
        bool crop = false;
    };
    std::unordered_map<std::string, EditedWhileLoading> while_loading;
    // The last batch of records the writer found changed on disk (by another program or window)
    // and that were laid over these: told to the writer with every hand-over.
    uint64_t outside_seen = 0;
};

// EXIF summaries: read by the folder's reader thread, or on demand for the photo on screen.
struct ExifState {
    ExifMap summaries;
    std::unordered_set<std::string> pending;  // on-demand reads in flight
    bool changed = false;                     // summaries arrived since the last burst pass
};

struct BurstState {
    BurstGroups groups;
    Clock::time_point last_compute{};
};

// The last few decoded previews, as pixels: the full one for analyses and renders, a reduced copy
// for quick renders.
struct PreviewPixels {
    std::shared_ptr<const RgbaImage> full;
    std::shared_ptr<const RgbaImage> small;
};

// Decoded pictures of the open folder. The preview textures themselves live in PhotoApp's
// texture cache.
struct ImageCaches {
    // Thumbnail textures, kept only for the photos of `thumb_window`; the disk cache holds the rest.
    std::unordered_map<std::string, Texture> thumb_textures;
    size_t thumb_bytes = 0;  // what thumb_textures take
    std::unordered_map<std::string, std::string> thumb_errors;
    // Photos whose thumbnail was decoded at least once in this folder: its textures may have been
    // let go since, but the thumbnail is in the disk cache and counts as done.
    std::unordered_set<std::string> thumb_decoded;
    // The photos near the rows on screen, whose thumbnails are kept as textures, and their range
    // of list indexes.
    std::unordered_set<std::string> thumb_window;
    std::pair<uint64_t, uint64_t> thumb_window_range{0, 0};
    // Thumbnails queued again because the window came back to them; frames keep coming until
    // they are here.
    std::unordered_set<std::string> thumbs_redecoding;
    std::unordered_set<std::string> preview_pending;
    // Previews that failed, and when: tried again at most every PREVIEW_RETRY.
    std::unordered_map<std::string, Clock::time_point> preview_failures;
    // Preview decodes the loupe asked for, not taken up by anyone else, with the flag that skips
    // the decode if it is raised before a pool thread starts the job.
    std::unordered_map<std::string, std::shared_ptr<std::atomic<bool>>> loupe_prefetches;
    // The photo shown (the selection in the grid, the photo in the loupe) and since when: its
    // preview is decoded only once it has rested there.
    std::string resting_photo;
    Clock::time_point resting_since{};
    Clock::time_point last_memory_trim{};  // when freed decode buffers were last given back
    std::unordered_map<std::string, PreviewPixels> preview_pixels;
    std::vector<std::string> preview_pixels_order;  // oldest first
    size_t thumbs_pending_count = 0;
    bool thumb_arrived = false;  // a thumbnail arrived this frame
    // Visible index range of the grid rows on screen, as last reported to the decode queue.
    std::pair<uint64_t, uint64_t> visible_range{0, 0};
};

// Where the user is: the visible list and its selection, the view mode, the burst open in the
// loupe and the comparison. Changed only through PhotoApp's transitions.
struct Navigation {
    std::vector<std::string> visible;  // filtered, sorted, grouped subset of the photos
    std::optional<size_t> selection;   // index into `visible`
    std::vector<std::string> previous_visible;  // `visible` before the last refresh
    ViewMode mode = ViewMode::Grid;
    std::optional<std::vector<std::string>> open_burst;
    size_t burst_pos = 0;
    std::vector<std::string> compare_list;
    size_t compare_index = 0;
    size_t compare_first = 0;
    size_t compare_columns = 2;
    bool crop_mode = false;
};

// The folders opened last, most recent first, as the sidebar lists them. Loaded off the GUI
// thread at start; `vanished` are those that no longer existed then.
struct RecentFolders {
    std::vector<std::string> paths;
    std::unordered_set<std::string> vanished;
    bool loaded = false;
};

// Display settings the panels change directly.
struct ViewState {
    static constexpr float DEFAULT_THUMB_SIZE = 200.0f;
    float thumb_size = DEFAULT_THUMB_SIZE;
    float loupe_zoom = 1.0f;
    CropRect crop_edit;
    // The grid scrolls the selected card into view when this is set (a key acted, the grid came
    // back from the loupe or the comparison) and whenever the selection, the list or the columns
    // changed since it last did; the mouse wheel alone leaves the selection where it is.
    bool reveal_selection = true;
    struct GridShown {
        std::optional<size_t> selection;
        std::string path;
        size_t count = 0;
        size_t columns = 0;
        bool operator==(const GridShown&) const = default;
    } grid_revealed;
};

// Floating windows, their fields, and the sidebar's folded sections.
struct Dialogs {
    bool show_display_options = false;
    bool show_copy_move = false;
    bool show_export = false;
    bool show_rename = false;
    bool show_ingest = false;
    std::string caption_template = "{filename}";
    std::string rename_template = "{date}_{seq:4}";
    int export_quality = 85;
    std::string ingest_folder_template = "{date}";
    std::string ingest_name_template = "{filename}";
    std::map<std::string, bool> collapsed_sections;
};

// ---- Transfers: copy, move, export, batch rename and ingest ----

// The settings of the transfer windows, kept while the program runs; the windows write them.
struct TransferSettings {
    bool move = false;  // "Déplacer" rather than "Copier"
    TargetScope target = TargetScope::Displayed;
    bool include_xmp = true;
    std::optional<std::string> destination;
    TargetScope export_target = TargetScope::Displayed;
    std::optional<std::string> export_destination;
    uint32_t export_long_side = 2048;  // 0: the size as decoded
    uint32_t rename_start = 1;
    TargetScope rename_target = TargetScope::Displayed;
    std::optional<std::string> ingest_source;
    std::optional<std::string> ingest_destination;
    uint32_t ingest_start = 1;
    bool ingest_backup = false;
    std::optional<std::string> ingest_backup_destination;
    bool ingest_open_after = true;
};

// Which setting a folder picker opened by a transfer window answers for.
enum class TransferFolder { Destination, ExportDestination, IngestSource, IngestDestination, IngestBackup };

// The running transfer job (copy, move, export or ingest) as the frame loop last heard of it,
// and what the last job and the last rename reported.
struct TransferStatus {
    std::optional<TransferKind> running;
    size_t done = 0;
    size_t total = 0;
    std::string current;              // the file name of the last item reported
    std::vector<std::string> errors;  // of the last job, oldest first
    std::vector<std::string> rename_errors;
    // A batch rename runs on its own thread: the writer's decisions go to disk first, then the
    // files change names. Changes made meanwhile wait for it, and then follow the new names.
    bool renaming = false;
    // Cards: the last list the watcher sent, and whether one came at all.
    std::vector<CardEntry> cards;
    bool cards_seen = false;
    bool ingest_scanning = false;
    std::vector<std::string> ingest_files;  // the last scan's photos, in ingest order
    // The folder of the last file the current or last ingest copied.
    std::optional<std::string> last_ingest_folder;
};

// ---- Develop and inspector ----

// A photo rendered with its adjustments, and the values it was rendered with.
struct RenderedImage {
    AdjustParams values;
    Texture texture;
};

// What drain_previews works out from each preview as it arrives, from the unadjusted pixels.
struct PreviewAnalyses {
    Histogram histogram;
    BlurMap blur;
    ClipMaps clips;
};
// A preview as its pool job sends it: decoded, and analysed there too, since the analyses of a
// 2400 x 1600 picture cost several milliseconds the frame that receives it should not pay.
struct PreviewArrival {
    DecodeResult decoded;
    std::optional<PreviewAnalyses> analyses;  // with a decoded picture only
};
PreviewAnalyses analyse_preview_pixels(const RgbaImage& preview);

// Develop renders and preview analyses of the open folder's photos. Every texture here is
// released when its entry goes; the recency lists bound the render maps, since a full render
// holds up to 23 MB of texture.
struct DevelopState {
    // The GRID_RENDERS_KEPT most recently drawn adjusted thumbnails.
    static constexpr size_t GRID_RENDERS_KEPT = 256;

    std::unordered_map<std::string, RenderedImage> quick_renders;  // reduced preview copy
    std::unordered_map<std::string, RenderedImage> full_renders;   // full preview, on the pool
    std::unordered_map<std::string, Texture> auto_renders;         // automatic correction
    std::unordered_map<std::string, RenderedImage> grid_renders;   // thumbnail pixels, on the pool
    RecencyList quick_order{QUICK_RENDERS_KEPT};
    RecencyList full_order{FULL_RENDERS_KEPT};
    RecencyList grid_order{GRID_RENDERS_KEPT};
    // Thumbnail renders in flight: path → the values they were asked with.
    std::unordered_map<std::string, AdjustParams> grid_pending;
    // Thumbnail renders that failed: path → the values, not asked again with those values.
    std::unordered_map<std::string, AdjustParams> grid_failed;
    // Histograms, blur and clipping maps: replaced by each new preview, not bounded by the
    // preview caches (they are small).
    std::unordered_map<std::string, PreviewAnalyses> analyses;
    std::optional<Clock::time_point> last_adjust_edit;
    // Set while an adjustment slider is dragged; cleared at the start of every frame.
    bool slider_active = false;
    // Photos whose slider edits are not yet handed to the sidecar writer: they wait until no
    // slider is held, so that a drag costs one write.
    std::unordered_set<std::string> held_edits;
    bool edits_unsaved = false;
    // The loupe's "Auto" toggle.
    bool auto_correct = false;
};

// The inspector's batch IPTC form, kept across frames and never filled from a photo.
struct IptcForm {
    std::string creator, copyright, title, caption, keywords, city, country;
};

// What the inspector keeps between frames; the panel writes it directly.
struct InspectorState {
    // Section id → folded; a missing id is unfolded.
    std::map<std::string, bool> collapsed_sections;
    IptcForm iptc_form;
    TargetScope iptc_target = TargetScope::Displayed;
};

// ---- Loupe and comparison ----

// How the loupe shows its photo; the comparison view shares the zoom and the pan, so that the
// same detail is compared. Panels write it directly; the transitions reset it.
struct LoupeView {
    // The photo drawn last frame: another photo starts again at fit.
    std::optional<std::string> photo;
    float zoom = 1.0f;  // 1 shows the whole (cropped) picture, up to MAX_ZOOM
    Point2 pan;         // the picture's centre from the area's centre, in points
    // The crop tool's aspect ratio (width over height, as displayed); none for "Libre".
    std::optional<float> crop_ratio;
    CropDrag crop_drag = CropDrag::none;
    // The overlay toggles; they stay as set from photo to photo ("Auto" is DevelopState's).
    bool show_blur = false;
    bool show_highlights = false;
    bool show_shadows = false;
    // What the loupe drew for `photo` last frame; read only (the stepping benchmark and the tests
    // tell from it whether a frame stayed dark).
    enum class Drawn : uint8_t { nothing, thumbnail, preview, render };
    Drawn drawn = Drawn::nothing;
    // The filmstrip's scroll, and the photo it last brought into view.
    float filmstrip_scroll = 0.0f;
    std::string filmstrip_revealed;
};

}  // namespace tessaron
