#pragma once
// The state groups PhotoApp is made of, one struct per concern. Each group that belongs to the
// open folder is reset with `= {}` when another folder opens.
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
#include "catalog/photo_list.h"
#include "catalog/sidecar_store.h"
#include "catalog/visible_list.h"
#include "common/image.h"
#include "develop/adjust_params.h"
#include "xmp/xmp_catalog.h"

namespace tessaron {

using Clock = std::chrono::steady_clock;

enum class ViewMode { Grid, Loupe, Compare };

// The open folder and its photos.
struct FolderState {
    std::optional<std::string> path;
    std::vector<ImageEntry> photos;  // all photos of the folder, sorted by path
    bool sidecar_unreadable = false; // its .tessaron.json failed to load
    bool in_memory = false;          // shown without a folder on disk: nothing is saved
};

// What the photographer decided, and what the save pass still has to write.
struct CatalogEdits {
    MetaMap metas;
    AdjustMap adjustments;
    CropMap crops;
    bool meta_dirty = false;   // .tessaron.json differs from the records
    bool xmp_pending = false;  // some XMP sidecar may differ from the records
    Clock::time_point last_save{};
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
};

// Floating windows, their fields, and the sidebar's folded sections.
struct Dialogs {
    bool show_display_options = false;
    bool show_ai_console = false;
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

}  // namespace tessaron
