#pragma once
// When develop renders are made, without the GUI: the frame loop asks every frame and does what
// the answer says (render now, submit a job, ask for a repaint at an instant), and tells the
// scheduler about edits, arriving results and new previews. Times come in as parameters so that
// a test can drive it with a fake clock.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "develop/adjust_params.h"
#include "develop/recency_list.h"

namespace tessaron {

using RenderClock = std::chrono::steady_clock;
using RenderInstant = RenderClock::time_point;

// A full render waits until the values have been still for strictly longer than this.
inline constexpr std::chrono::milliseconds FULL_RENDER_DELAY{40};
// How many rendered photos keep their textures, most recently used first: the bounds on full
// renders (up to 23 MB each) and quick ones are the app's to apply with a RecencyList of these
// sizes.
inline constexpr size_t FULL_RENDERS_KEPT = 8;
inline constexpr size_t QUICK_RENDERS_KEPT = 64;

// Whether a quick render of the reduced copy is wanted now: not for values all 0 (the plain
// preview is shown), nor when the photo's full render (`full_made_with`, when there is one) or its
// quick render already shows exactly these values. Pass no full render to skip that check.
bool needs_quick_render(const AdjustParams& values, const AdjustParams* full_made_with,
                        const AdjustParams* quick_made_with);

class RenderScheduler {
public:
    // An adjustment changed at `now` (the inspector's `last_adjust_edit`).
    void note_edit(RenderInstant now) { last_edit_ = now; }

    struct FullRenderStep {
        // Submit a full render job carrying this ticket; `render_in_flight` is now set.
        std::optional<uint64_t> submit;
        // Nothing to submit yet, but a render falls due at this instant: ask the frame loop for a
        // repaint then, or an idle window would keep the quick render until the mouse moves.
        std::optional<RenderInstant> due;
    };

    // The loupe photo's full render, asked every frame after its quick render. `full_made_with`
    // is the values of the photo's current full render, when it has one. Nothing is submitted
    // while the values are all 0 or already rendered, while a slider is held, while another full
    // render runs (one at a time for the whole program), within FULL_RENDER_DELAY of the last
    // edit, or when these very values already failed for this photo since its last preview.
    FullRenderStep full_render_step(const std::string& path, const AdjustParams& values,
                                    const AdjustParams* full_made_with, bool slider_active,
                                    RenderInstant now);

    bool render_in_flight() const { return in_flight_.has_value(); }

    // A full render result arrived. Returns whether the result is the render in flight (a result
    // from before a folder change is not, and must not be stored); that clears
    // `render_in_flight`. A failure is remembered so the same photo and values are not submitted
    // again until the values change or a new preview arrives.
    bool full_render_finished(const std::string& path, const AdjustParams& values, uint64_t ticket,
                              bool succeeded);

    // A new preview of the photo arrived: renders that failed for it may be tried again.
    void preview_arrived(const std::string& path);

    // Something is running whose answer needs a repaint to be seen.
    bool work_in_flight() const { return in_flight_.has_value(); }

    // A folder was opened: nothing is in flight or pending any more, and nothing is remembered.
    // Results of jobs still running are recognised as stale when they arrive.
    void reset();

private:
    struct InFlight {
        std::string path;
        uint64_t ticket = 0;
    };

    uint64_t next_ticket_ = 1;
    std::optional<RenderInstant> last_edit_;
    std::optional<InFlight> in_flight_;
    std::unordered_map<std::string, AdjustParams> failed_full_;  // path → values that failed
};

}  // namespace tessaron
