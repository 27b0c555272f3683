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

#include "app/develop/settings_clipboard.h"
#include "app/ui/textures.h"
#include "catalog/burst_groups.h"
#include "catalog/collection_counts.h"
#include "catalog/edited_fields.h"
#include "catalog/photo_list.h"
#include "catalog/sidecar_store.h"
#include "catalog/visible_list.h"
#include "common/image.h"
#include "app/state/target_scope.h"
#include "develop/adjust_params.h"
#include "develop/blur_map.h"
#include "develop/clip_maps.h"
#include "develop/crop_geometry.h"
#include "develop/histogram.h"
#include "develop/real_pixels.h"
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
    size_t compare_first = 0;  // with a pinned photo, counted among the others
    size_t compare_columns = 2;
    // The photo pinned as the reference: it keeps the first slot while the others step past it.
    std::optional<size_t> compare_pinned;
    // The comparison shows its photos sharpest first (order_compare_by_sharpness); it stays so
    // from one comparison to the next.
    bool compare_by_sharpness = false;
    // The count of sharpness scores arrived when the comparison was last ordered: scores that
    // arrive later order it again.
    uint64_t compare_ordered_at = 0;
    // A photo an undo or redo brought back although the filters hide it: kept in the list until
    // the filters change.
    std::optional<std::string> shown_anyway;
    FilterSettings shown_anyway_filters;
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
    // The folded sections of the sidebar and the inspector (ui::section_header): key → folded; a
    // key not in the map is unfolded.
    std::map<std::string, bool> collapsed_sections;
    // Tab: the sidebar and the inspector give their room to the central area. F or F11: the
    // window fills its screen (a request; the window does the switch). Both kept across runs.
    bool side_panels_hidden = false;
    bool fullscreen = false;
    // "Avancer après une décision": a rating, label, reject or tag typed moves on to the next
    // photo. Kept across runs with the two above.
    bool advance_after_decision = false;
};

// Floating windows and their fields.
struct Dialogs {
    bool show_display_options = false;
    // The shortcut sheet (? and F1; closed by the same keys or Escape).
    bool show_shortcuts = false;
    std::string caption_template = "{filename}";
};

// ---- Preview analyses and inspector (the develop renders: app/develop/develop_renders.h) ----

// What the preview decode works out from each preview, from its unadjusted pixels.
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

// The inspector's batch IPTC form, kept across frames and never filled from a photo.
struct IptcForm {
    std::string creator, copyright, title, caption, keywords, city, country;
};

// What the inspector keeps between frames; the panel writes it directly.
struct InspectorState {
    IptcForm iptc_form;
    TargetScope iptc_target = TargetScope::Displayed;
    // The develop settings copied and pasted (app/develop/settings_clipboard.h).
    SettingsClipboard settings;
};

// ---- Loupe and comparison ----

// The loupe's crop tool, all of its state. `open` is changed only by PhotoApp::enter_crop,
// commit_crop, cancel_crop and the view transitions (photo_app_navigation.cpp); the loupe's
// panels write the rest directly while it is open.
struct CropTool {
    bool open = false;
    CropRect edit;  // the rectangle being edited, over the whole picture; committed by commit_crop
    // The photo the tool was opened on, which `edit` belongs to: a commit stores it there, never on
    // a photo the loupe moved to since.
    std::string photo;
    // The aspect ratio (width over height, as displayed); none for "Libre".
    std::optional<float> ratio;
    CropDrag drag = CropDrag::none;  // the grip the pointer holds
};

// How the loupe shows its photo; the comparison view shares the zoom and the pan, so that the
// same detail is compared. Panels write it directly; the transitions reset it.
struct LoupeView {
    // The photo drawn last frame: another photo starts again at fit.
    std::optional<std::string> photo;
    float zoom = 1.0f;  // 1 shows the whole (cropped) picture, up to MAX_ZOOM
    Point2 pan;         // the picture's centre from the area's centre, in points
    CropTool crop;
    // The overlay toggles; they stay as set from photo to photo.
    bool show_blur = false;
    bool show_highlights = false;
    bool show_shadows = false;
    // What the loupe drew for `photo` last frame; read only (the stepping benchmark and the tests
    // tell from it whether a frame stayed dark).
    enum class Drawn : uint8_t { nothing, thumbnail, preview, render };
    Drawn drawn = Drawn::nothing;
    // How many frames the comparison showed at once when last drawn: more than the four of a
    // burst when narrow (portrait) frames fill a wide area at no smaller size; 0 before it drew.
    size_t compare_fits = 0;
    // The filmstrip's scroll, and the photo it last brought into view.
    float filmstrip_scroll = 0.0f;
    std::string filmstrip_revealed;

    // ---- Real pixels and the zoom kept while stepping ----
    // Another photo keeps the zoom and the place (the display window's option): the same real
    // scale, the same image-relative point at the centre. Off: every photo starts at fit.
    bool keep_zoom = true;
    // Z asked for fit <-> 1:1 (about the pointer); the loupe resolves it with its geometry.
    bool toggle_real_size = false;
    // How `fit_photo` sat in the loupe when last drawn, and in which toolkit frame: a step from
    // a photo drawn the frame before carries its view to the next one.
    FitGeometry fit;
    std::string fit_photo;
    int fit_frame = -1;
    // A view carried to a photo whose full size is not known yet: carried again from `view` once
    // it is, unless the zoom or the pan changed from `applied` meanwhile.
    struct Carried {
        ZoomPan view;
        FitGeometry from;
        std::optional<ZoomPan> applied;
    };
    std::optional<Carried> carried;
    // The press on the picture was a double click: its release does not zoom in again.
    bool double_press = false;
    // What the loupe showed of `photo` last frame (read only; tests and the zoom benchmark): the
    // real scale (screen pixels per file pixel, 0 when unknown), the full-resolution tiles the
    // view needs and how many of them were drawn.
    float shown_real_scale = 0.0f;
    size_t tiles_wanted = 0;
    size_t tiles_drawn = 0;
};

}  // namespace tessaron
