#pragma once
// PhotoApp: the one application state. The GUI toolkit drives it once per frame on the main
// thread; workers never touch it, they only send messages through channels.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/textures.h"
#include "catalog/image_meta.h"
#include "catalog/photo_list.h"
#include "catalog/sidecar_store.h"
#include "common/image.h"
#include "common/result.h"
#include "develop/adjust_params.h"
#include "info/exif_reader_thread.h"
#include "info/exif_summary.h"
#include "work/channel.h"
#include "work/decode_queue.h"
#include "work/decode_result.h"
#include "xmp/xmp_sidecar_writer.h"

namespace tessaron {

using Clock = std::chrono::steady_clock;

enum class ViewMode { Grid, Loupe, Compare };

// What the frame loop asks of the window's event wait after a frame.
struct Repaint {
    enum class Kind { Idle, Now, Within };
    Kind kind = Kind::Idle;
    std::chrono::milliseconds within{0};
};

// One key press of this frame, as the window reported it (GLFW key codes: letters and digits are
// their upper-case ASCII codes). Collected from key events, so that a press and release that both
// happen between two frames still count.
struct KeyPress {
    int key = 0;
    bool shift = false;
};

struct FrameInput {
    std::vector<KeyPress> keys;
};

// Key codes the key map uses (the GLFW values).
namespace keys {
inline constexpr int SPACE = 32;
inline constexpr int DIGIT_0 = 48;
inline constexpr int C = 67, R = 82, T = 84, X = 88;
inline constexpr int ESCAPE = 256, ENTER = 257, KEYPAD_ENTER = 335;
inline constexpr int RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265;
inline constexpr int F2 = 291;
}  // namespace keys

// Services the state uses from the outside world. The defaults are the real ones; tests replace
// them (a fake clock, a scripted folder picker, decoders that fail on purpose).
struct AppServices {
    std::function<Clock::time_point()> now;
    // Blocking folder picker, run on its own thread so the window keeps drawing meanwhile.
    std::function<std::optional<std::string>()> pick_folder;
    DecodeFunction load_thumbnail;
    DecodeFunction load_preview;
    std::function<ExifSummary(const std::string&)> read_exif;
    // Runs a short job off the GUI thread (the process-wide thread pool).
    std::function<void(std::function<void()>)> run_in_pool;

    static AppServices real();
};

// The quick-collection counters, over every photo of the folder (not only the visible ones).
struct CollectionCounts {
    size_t kept = 0;      // 4 or 5 stars
    size_t tagged = 0;
    size_t rejected = 0;
    size_t bursts = 0;    // burst groups of 2 or more photos
    size_t unrated = 0;   // 0 stars, photos without a record included
};

// A loupe preview kept as a texture, with the use clock value of its last use.
struct PreviewTexture {
    Texture texture;
    uint64_t stamp = 0;
};

class PhotoApp {
public:
    static constexpr size_t THUMBS_PER_FRAME = 32;
    static constexpr size_t PREVIEW_TEXTURE_CAPACITY = 24;
    static constexpr size_t PREVIEW_PIXEL_CAPACITY = 3;
    static constexpr uint32_t PREVIEW_SMALL_SIDE = 400;
    static constexpr float DEFAULT_THUMB_SIZE = 200.0f;

    PhotoApp(std::unique_ptr<TextureRegistry> textures, AppServices services = AppServices::real());
    ~PhotoApp();
    PhotoApp(const PhotoApp&) = delete;
    PhotoApp& operator=(const PhotoApp&) = delete;

    // One frame: call between ImGui::NewFrame() and ImGui::Render().
    Repaint update(const FrameInput& input);

    // The window is closing: stop background work and save what is pending, without waiting.
    void on_exit();

    // ---- Operations other parts call ----
    void open_folder(const std::string& folder);
    void refresh_visible();
    void flush_sidecars();
    void recompute_bursts();
    // Counted afresh on every call; cheap enough to call every frame.
    CollectionCounts collection_counts() const;
    void request_preview(const std::string& path);
    void request_exif(const std::string& path);
    // Starts the folder picker unless one is already open; its answer opens the folder.
    void start_folder_picker();

    // The current photo: the compared photo in the comparison view, else the photo at the burst
    // position when a burst is open in the loupe, else the selected photo of the visible list.
    std::optional<std::string> current_photo() const;

    // Culling actions on the current photo.
    void set_stars(uint8_t n);
    void toggle_label(uint8_t n);
    void toggle_reject();
    void toggle_tag();

    // Comparison view and crop tool entry points (the key map calls them).
    void toggle_compare();
    void leave_compare();
    void enter_crop();
    void commit_crop();

    // Reports the grid rows on screen to the decode queue (called by the grid every frame).
    void set_visible_range(uint64_t start, uint64_t end);

    // Preview texture look-up for drawing: advances the use clock, refreshes the stamp on a hit.
    const Texture* preview_texture_for_drawing(const std::string& path);

    // ---- State (read by panels and tests; written only on the GUI thread) ----
    AppServices services;
    std::unique_ptr<TextureRegistry> textures;

    // Folder
    std::optional<std::string> folder;
    std::vector<ImageEntry> photos;          // all photos of the folder, sorted by path
    std::vector<std::string> visible;        // filtered, sorted, grouped subset
    std::optional<size_t> selection;         // index into `visible`

    // Metadata
    MetaMap metas;
    bool meta_dirty = false;
    bool xmp_pending = false;
    Clock::time_point last_save{};
    bool sidecar_unreadable = false;  // the open folder's .tessaron.json failed to load
    XmpSidecarWriter xmp_writer;

    // Develop
    std::unordered_map<std::string, AdjustParams> adjustments;
    std::unordered_map<std::string, CropRect> crops;
    bool crop_mode = false;
    CropRect crop_edit;
    float loupe_zoom = 1.0f;

    // EXIF
    std::unordered_map<std::string, ExifSummary> exif_summaries;
    std::unordered_set<std::string> exif_pending;
    bool exif_changed = false;
    Clock::time_point last_burst_compute{};
    std::shared_ptr<std::atomic<bool>> exif_cancel;
    Sender<ExifMessage> exif_sender;
    Receiver<ExifMessage> exif_receiver;

    // Bursts
    std::vector<std::vector<std::string>> bursts;
    std::unordered_map<std::string, size_t> burst_of;
    bool group_bursts = false;
    std::optional<std::vector<std::string>> open_burst;
    size_t burst_pos = 0;

    // Caches
    std::unordered_map<std::string, Texture> thumb_textures;
    std::unordered_map<std::string, std::string> thumb_errors;
    std::unordered_map<std::string, PreviewTexture> preview_textures;
    uint64_t preview_clock = 0;
    std::unordered_set<std::string> preview_pending;
    std::unordered_map<std::string, std::shared_ptr<const RgbaImage>> preview_pixels;
    std::unordered_map<std::string, std::shared_ptr<const RgbaImage>> preview_small;
    std::vector<std::string> preview_lru;  // oldest first, at most PREVIEW_PIXEL_CAPACITY
    size_t thumbs_pending_count = 0;
    bool thumb_arrived = false;

    // View
    ViewMode view = ViewMode::Grid;
    float thumb_size = DEFAULT_THUMB_SIZE;
    std::vector<std::string> compare_list;
    size_t compare_index = 0;
    size_t compare_first = 0;
    size_t compare_columns = 2;

    // Filters and sort
    std::string search;
    bool min_rating_on = false;
    uint8_t min_rating = 1;
    bool label_filter_on = false;
    uint8_t label_filter = 1;
    int reject_mode = 0;  // 0 all, 1 hide rejected, 2 rejected only
    bool tagged_only = false;
    bool sort_by_rating = false;

    // Display options and windows
    std::string caption_template = "{filename}";
    bool show_display_options = false;
    bool show_ai_console = false;
    bool show_copy_move = false;
    bool show_export = false;
    bool show_rename = false;
    bool show_ingest = false;
    std::string rename_template = "{date}_{seq:4}";
    int export_quality = 85;
    std::string ingest_folder_template = "{date}";
    std::string ingest_name_template = "{filename}";

    // Sidebar
    std::map<std::string, bool> collapsed_sections;

    // Background work
    std::shared_ptr<DecodeQueue> decode_queue;
    Receiver<DecodeResult> thumb_receiver;
    Sender<DecodeResult> preview_sender;
    Receiver<DecodeResult> preview_receiver;
    bool first_frame_done = false;

    // Folder picker in progress: its answer arrives here.
    Receiver<std::optional<std::string>> picker_receiver;

    // Visible index range of the grid rows on screen, as last reported to the decode queue.
    std::pair<uint64_t, uint64_t> visible_range{0, 0};

private:
    void drain_thumbnails();
    void count_pending_thumbnails();
    void drain_previews();
    void drain_exif();
    void drain_folder_picker();
    void maybe_recompute_bursts();
    void handle_keys(const FrameInput& input);
    void prefetch_loupe();
    Repaint schedule_repaint() const;
    void maybe_save();
    void draw_panels();
    void draw_windows();

    void stop_background_work();
    void clear_folder_caches();
    void queue_missing_thumbnails();
    ImageMeta& meta_for_edit(const std::string& path);
    void after_culling_edit();
    void release_texture(Texture& t);
};

}  // namespace tessaron
