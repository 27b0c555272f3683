#pragma once
// ImagePipeline: the open folder's pictures, as one owner object of PhotoApp. It holds the
// thumbnails (the decode queue and its results, the window of thumbnails kept as textures around
// the rows on screen), the previews (their decodes on the pool, the channel they come back on,
// the texture cache bounded by bytes, the last few previews as pixels, failures and their
// retries), the loupe's prefetch of the shown photo and its neighbours, and the loupe's
// full-resolution tiles (TileCache, which keeps its textures in the previews' cache).
//
// It decides nothing about the catalog: it reads the visible list and the view through PhotoApp's
// const accessors and asks for EXIF summaries through PhotoApp::request_exif. The texture budget
// is shared with the develop renders: DevelopRenders is given the preview cache at construction
// and both shrink the previews' budget before they create a texture. Panels reach this object
// through `app.images()`.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/images/sharpness_scores.h"
#include "app/images/tile_cache.h"
#include "app/state/app_state.h"
#include "app/state/frame_input.h"
#include "app/state/image_limits.h"
#include "app/ui/texture_cache.h"
#include "app/ui/textures.h"
#include "common/channel.h"
#include "work/decode_queue.h"
#include "work/decode_result.h"

namespace tessaron {

class PhotoApp;

// Decoded pictures of the open folder, as the pipeline keeps them (the preview textures are in
// its texture cache). Read by the panels, the develop renders and the local AI.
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

class ImagePipeline {
public:
    // `app` and `textures` must outlive this object.
    ImagePipeline(PhotoApp& app, TextureRegistry& textures);
    ~ImagePipeline();
    ImagePipeline(const ImagePipeline&) = delete;
    ImagePipeline& operator=(const ImagePipeline&) = delete;

    // ---- For the panels ----
    // Asks for a photo's preview on the pool, unless it is held, on its way, or failed less than
    // PREVIEW_RETRY ago.
    void request_preview(const std::string& path);
    // The preview of the photo shown (the grid's selection): requested once that photo has been
    // the one shown for PREVIEW_REST; until then the caller draws its thumbnail.
    void request_preview_once_rested(const std::string& path);
    // Reports the grid rows on screen to the decode queue (called by the grid every frame).
    void set_visible_range(uint64_t start, uint64_t end);
    // Preview texture for drawing; the look-up counts as a use.
    const Texture* preview_texture_for_drawing(const std::string& path);
    const TextureCache& preview_textures() const { return previews_; }
    const ImageCaches& caches() const { return caches_; }
    // The sharpness of the bursts' frames (measured on the pool, kept with the thumbnails).
    SharpnessScores& sharpness() { return sharpness_; }
    const SharpnessScores& sharpness() const { return sharpness_; }

    // ---- For PhotoApp, in the frame's order ----
    // Takes in the thumbnails (at most THUMBS_PER_FRAME textures) and the previews that arrived.
    void drain();
    // The loupe's photo and its neighbours: their previews and EXIF summaries, once it rested.
    void prefetch_loupe();
    // Keeps frames coming while thumbnails or previews are awaited, and asks for one when the
    // shown photo will have rested.
    void repaint(Repaint& r) const;
    // The visible list changed: every visible photo not decoded yet is queued, and those of the
    // window whose texture was let go.
    void queue_missing_thumbnails();
    // Thumbnail decoding connected to a queue whose results arrive on `results` (open_folder, and
    // the tests and benchmarks through PhotoAppTestAccess). The queue may be null: results are
    // then only received. Detaching stops the queue's workers.
    void attach_decode_queue(std::shared_ptr<DecodeQueue> queue, Receiver<DecodeResult> results);
    void detach_decode_queue();
    // Photos that left the open folder (a move): their thumbnails go.
    void forget_photo(const std::string& path);
    // A photo renamed: its thumbnail follows it.
    void follow_rename(const std::string& from, const std::string& to);
    // Another folder opens (and the program ends): every texture is released, previews still on
    // their way are dropped with their channel.
    void reset();
    // The cache DevelopRenders shares the texture budget with (given to it at construction).
    TextureCache& shared_previews() { return previews_; }
    // The loupe's full-resolution tiles and the photos' full sizes (kept in the previews' cache).
    TileCache& tiles() { return tiles_; }
    const TileCache& tiles() const { return tiles_; }

private:
    void drain_thumbnails();
    void count_pending_thumbnails();
    void drain_previews();
    void renew_preview_channel();
    void release_thumbnails();
    void release_texture(Texture& t);
    bool shown_photo_rested(const std::string& path);
    void update_thumb_window(bool requeue);
    void store_thumbnail(const std::string& path, const RgbaImage& image);
    void store_preview_pixels(const std::string& path, std::shared_ptr<const RgbaImage> full);
    // A preview decode for the loupe (the shown photo or a neighbour), which is skipped if the
    // loupe has moved on before a pool thread takes it up (see drop_far_loupe_prefetches).
    void request_loupe_preview(const std::string& path);
    // Photos of `list` more than two away from `pos` no longer need their preview: their queued
    // decodes are skipped, so that the pool works on the photos near the shown one.
    void drop_far_loupe_prefetches(const std::vector<std::string>& list, size_t pos);
    void submit_preview(const std::string& path, std::shared_ptr<std::atomic<bool>> skip);

    PhotoApp& app_;
    TextureRegistry& textures_;
    ImageCaches caches_;
    TextureCache previews_;
    TileCache tiles_;  // after previews_, whose cache holds its textures
    std::shared_ptr<DecodeQueue> decode_queue_;
    Receiver<DecodeResult> thumb_receiver_;
    Sender<PreviewArrival> preview_sender_;
    Receiver<PreviewArrival> preview_receiver_;
    SharpnessScores sharpness_;
};

}  // namespace tessaron
