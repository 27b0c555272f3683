#pragma once
// DevelopRenders: the develop feature of the open folder, as one owner object of PhotoApp. It
// holds the renders of adjusted photos (quick on the GUI thread from the reduced preview copy,
// full on the pool from the preview, adjusted grid thumbnails on the pool), the preview analyses
// (histogram, blur and clipping maps) and the histograms of the edited photos, "Auto" (its
// values worked out on the pool, and what each proposal replaced), the render scheduler with its
// channels, the slider edits held until the slider is let go, the loupe's before view, and the
// renders' share of the texture budget.
//
// Decisions never happen here: new values (a slider, "Auto") go through
// PhotoApp::set_adjustments, and the edits held during a drag are handed back to PhotoApp, which
// marks them for the sidecar writer. Panels reach this object through `app.develop()`.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/develop/auto_toggle.h"
#include "app/state/app_state.h"
#include "app/state/frame_input.h"
#include "app/ui/textures.h"
#include "develop/adjust_params.h"
#include "develop/recency_list.h"
#include "develop/render_jobs.h"
#include "develop/render_scheduler.h"
#include "common/channel.h"

namespace tessaron {

class PhotoApp;
class TextureCache;

// A photo rendered with its adjustments, and the values it was rendered with.
struct RenderedImage {
    AdjustParams values;
    Texture texture;
};

// The histogram of an edited photo, and the values and crop it was computed with.
struct EditedHistogram {
    AdjustParams values;
    std::optional<CropRect> crop;
    Histogram histogram;
};

// Develop renders and preview analyses of the open folder's photos. Every texture here is
// released when its entry goes; the recency lists bound the render maps, since a full render
// holds up to 23 MB of texture.
struct DevelopState {
    // The GRID_RENDERS_KEPT most recently drawn adjusted thumbnails.
    static constexpr size_t GRID_RENDERS_KEPT = 256;

    std::unordered_map<std::string, RenderedImage> quick_renders;  // reduced preview copy
    std::unordered_map<std::string, RenderedImage> full_renders;   // full preview, on the pool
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
    // The histograms of edited photos (adjusted, cropped), the EDITED_HISTOGRAMS_KEPT most
    // recently shown; a new preview of the photo drops its entry.
    static constexpr size_t EDITED_HISTOGRAMS_KEPT = 64;
    std::unordered_map<std::string, EditedHistogram> edited_histograms;
    RecencyList edited_histogram_order{EDITED_HISTOGRAMS_KEPT};
    // The photo whose edited histogram is being computed (one job at a time), and its ticket.
    std::optional<std::string> histogram_in_flight;
    uint64_t histogram_ticket = 0;
    std::optional<Clock::time_point> last_adjust_edit;
    // Set while an adjustment slider is dragged; cleared at the start of every frame.
    bool slider_active = false;
    // Photos whose slider edits are not yet handed to the sidecar writer: they wait until no
    // slider is held, so that a drag costs one write.
    std::unordered_set<std::string> held_edits;
    bool edits_unsaved = false;
    // "Auto": its requests in flight and what its proposals replaced.
    AutoToggle auto_toggle;
    // While held (the before key), the loupe shows the photo without its adjustments.
    bool showing_before = false;
};

class DevelopRenders {
public:
    // Develop renders (full, quick and adjusted thumbnails) take at most this much of
    // the previews' share of the texture budget; the oldest full renders go first, then adjusted
    // thumbnails, then quick renders.
    static constexpr size_t RENDER_TEXTURE_BYTES = size_t{64} << 20;

    // `app` and `previews` (the preview textures, which share the texture budget with the
    // renders and the thumbnails) must outlive this object.
    DevelopRenders(PhotoApp& app, TextureCache& previews);
    DevelopRenders(const DevelopRenders&) = delete;
    DevelopRenders& operator=(const DevelopRenders&) = delete;
    ~DevelopRenders();

    // ---- For the panels ----
    // The photo's quick render brought up to date with its values when its reduced preview copy is
    // there (skipped when `trust_full` and the full render already shows them). The texture showing
    // the current values, or null (values all zero, or no reduced copy yet).
    const Texture* quick_render(const std::string& path, bool trust_full = true);
    // The texture a grid card shows for an adjusted photo: its thumbnail rendered with its values,
    // asked for on the pool when missing; null for a photo without adjustments or while the first
    // render is on its way (the plain thumbnail shows then).
    const Texture* adjusted_thumbnail(const std::string& path);
    // The inspector's slider is being dragged in this frame.
    void hold_slider() { state_.slider_active = true; }
    // The inspector's "Auto" button on the photo. Off: its automatic values are worked out on the
    // pool from its preview and, when they arrive while the photo still has the values it had at
    // the press, applied as one ordinary edit. On (the photo still shows those values): the
    // values they replaced come back, as one edit. While a request is on its way, nothing.
    void press_auto(const std::string& path);
    // Whether the photo shows the values "Auto" set; whether they are being worked out.
    bool auto_on(const std::string& path) const;
    bool auto_pending(const std::string& path) const { return state_.auto_toggle.pending(path); }
    // The before view of the loupe, as long as the key is held.
    void show_before(bool held) { state_.showing_before = held; }
    // The photo's histogram, blur and clipping maps; null before its preview was analysed.
    const PreviewAnalyses* analyses_of(const std::string& path) const;
    // The histogram the inspector shows: of the photo as edited (adjusted and cropped) when it
    // has adjustments or a crop, worked out on the pool and asked for here when missing (the last
    // one of the photo, else the preview's, meanwhile); of the preview otherwise. Null before the
    // preview was analysed.
    const Histogram* shown_histogram(const std::string& path);
    // Read access to the renders and the scheduler (panels, tests, benchmarks).
    const DevelopState& state() const { return state_; }
    const RenderScheduler& scheduler() const { return scheduler_; }

    // ---- For PhotoApp, in the frame's order ----
    // Takes in the finished full and grid renders, the edited histograms, and "Auto"'s values,
    // which are stored through PhotoApp::set_adjustments.
    void drain();
    // A preview arrived with its analyses (ImagePipeline::drain).
    void store_preview_analyses(const std::string& path, PreviewAnalyses analyses);
    // The start of a frame, before the panels: true when the edits held during a drag are to go to
    // the sidecar writer now (no slider was held last frame). Clears the held-slider flag.
    bool start_frame();
    // The photos whose slider edits were held, handed over once (the frame start, a folder change,
    // a transfer, the program's end): PhotoApp marks them for the writer.
    std::vector<std::string> take_held_edits();
    // PhotoApp::set_adjustments changed one photo's values at `now`: `cleared` when they are all
    // zero now (its full render goes).
    void note_edit(const std::string& path, bool cleared, Clock::time_point now);
    // The loupe photo's renders, once the panels have said whether a slider is held.
    void loupe_step();
    // Keeps frames coming while renders are on their way or held edits wait, and asks for one
    // when a full render falls due.
    void repaint(Repaint& r) const;
    // Another folder opens: every render, histogram and "Auto" record goes.
    void reset();

    // ---- The texture budget ----
    // What the render textures hold now.
    size_t render_bytes() const;
    // The previews' budget: what the thumbnails and the renders leave, less `more`.
    size_t preview_budget(size_t more = 0) const;

private:
    struct GridRender;
    struct AutoValues;
    struct HistogramResult;
    // Makes room for a new render texture of `bytes`: older renders go while the renders would
    // pass their share, and previews while all textures would pass the budget. Called before the
    // texture is created.
    void make_render_room(size_t bytes);

    PhotoApp& app_;
    TextureCache& previews_;
    DevelopState state_;
    RenderScheduler scheduler_;
    std::optional<Clock::time_point> full_render_due_;
    Sender<FullRenderResult> full_sender_;
    Receiver<FullRenderResult> full_receiver_;
    Sender<AutoValues> auto_sender_;
    Receiver<AutoValues> auto_receiver_;
    Sender<HistogramResult> histogram_sender_;
    Receiver<HistogramResult> histogram_receiver_;
    Sender<std::shared_ptr<GridRender>> grid_sender_;
    Receiver<std::shared_ptr<GridRender>> grid_receiver_;
};

}  // namespace tessaron
