/*
 * Pins down when a photo's adjusted picture is rendered, what a render is called and what a render
 * job answers. The scheduler takes the time as an argument, so its tests step through delays
 * without sleeping. The usual path is note_edit to start the delay, full_render_step to get either
 * a ticket or a due time, and full_render_finished to hand the ticket back and learn whether the
 * result may be stored. The ticket ties an answer to its request, and reset makes outstanding
 * tickets stale. The job tests call run_full_render directly, with small lambdas as preview
 * loaders.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "develop/adjustments.h"
#include "develop/auto_params.h"
#include "develop/recency_list.h"
#include "develop/render_jobs.h"
#include "develop/render_names.h"
#include "develop/render_scheduler.h"
#include "images.h"

namespace {

using namespace tessaron;
using namespace std::chrono_literals;
using developtest::filled;

AdjustParams exposure(float ev) {
    AdjustParams p;
    p.brightness = ev;
    return p;
}

// A fake clock: instants are offsets from an arbitrary start.
const RenderInstant T0 = RenderInstant{} + 1000s;

TEST(RenderNames, NameTheRenderByPathAndValues) {
    const AdjustParams p = exposure(0.5f);
    // Quick and full names differ only in "lo" and "hi", so the two renders of one photo with
    // equal values never share a name.
    EXPECT_EQ(quick_render_name("/photos/a.jpg", p), "manual::lo::/photos/a.jpg::" + adjust_values_text(p));
    EXPECT_EQ(full_render_name("/photos/a.jpg", p), "manual::hi::/photos/a.jpg::" + adjust_values_text(p));
    // Brightness is the first value, hence the leading 0.5; the twelve untouched values each print
    // as a bare 0.
    EXPECT_EQ(adjust_values_text(p), "0.5,0,0,0,0,0,0,0,0,0,0,0,0");
}

TEST(RenderNames, TheValuesTextChangesWhenAnyValueChangesEvenSlightly) {
    AdjustParams base;
    base.contrast = 12.5f;
    const std::string before = adjust_values_text(base);
    for (size_t i = 0; i < 13; ++i) {
        auto values = base.values();
        AdjustParams changed = base;
        float* field = &changed.brightness + i;  // the thirteen floats in order
        *field = std::nextafter(values[i], 1000.0f);
        EXPECT_NE(adjust_values_text(changed), before) << "value " << i;
        EXPECT_FALSE(same_render_values(base, changed)) << "value " << i;
    }
}

TEST(RenderNames, ARenderMadeWithANotANumberValueStillMatchesItsValues) {
    AdjustParams p;
    p.tint = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(p == p);  // why == cannot decide whether a render is current
    EXPECT_TRUE(same_render_values(p, p));
    // The last argument holds the values of the quick render already made. If NaN did not match
    // itself here, the same quick render would be wanted again at every check.
    EXPECT_FALSE(needs_quick_render(p, nullptr, &p));
}

TEST(QuickRender, IsWantedOnlyForNonZeroValuesNotYetShown) {
    const AdjustParams now = exposure(0.3f), older = exposure(0.2f);
    EXPECT_FALSE(needs_quick_render(AdjustParams{}, nullptr, nullptr));
    EXPECT_TRUE(needs_quick_render(now, nullptr, nullptr));
    // A render with older values does not count, even when both kinds exist; one up-to-date render
    // of either kind is enough, as the next two checks show.
    EXPECT_TRUE(needs_quick_render(now, &older, &older));
    EXPECT_FALSE(needs_quick_render(now, &now, &older));  // the full render already shows them
    EXPECT_FALSE(needs_quick_render(now, nullptr, &now));
}

TEST(RecencyList, DropsTheLeastRecentlyUsedBeyondItsCapacity) {
    RecencyList list(3);
    // touch returns the keys it pushed out, so an empty result means that everything still fits.
    EXPECT_TRUE(list.touch("a").empty());
    EXPECT_TRUE(list.touch("b").empty());
    EXPECT_TRUE(list.touch("c").empty());
    EXPECT_TRUE(list.touch("a").empty());  // already listed: moved, nothing dropped
    EXPECT_EQ(list.keys(), (std::vector<std::string>{"b", "c", "a"}));
    // The list runs from least to most recently used: with b, c, a in it, adding d makes four and
    // the front key, b, falls out.
    EXPECT_EQ(list.touch("d"), std::vector<std::string>{"b"});
    list.remove("c");
    // Removing a key that is not listed changes nothing.
    list.remove("unknown");
    EXPECT_EQ(list.keys(), (std::vector<std::string>{"a", "d"}));
    EXPECT_TRUE(list.touch("e").empty());
    // The removal of c left room for e without a drop; the list is then a, d, e, so f pushes out
    // a.
    EXPECT_EQ(list.touch("f"), std::vector<std::string>{"a"});
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.contains("f"));
}

TEST(FullRenderScheduling, WaitsOutTheDelayAfterTheLastEditAndSaysWhenItFallsDue) {
    RenderScheduler s;
    const AdjustParams v = exposure(0.4f);
    s.note_edit(T0);
    auto step = s.full_render_step("a", v, nullptr, false, T0 + 10ms);
    EXPECT_FALSE(step.submit);
    ASSERT_TRUE(step.due);
    // The delay has to be exceeded, not just reached, so the due time lies slightly after it. A
    // caller that wakes exactly at the due time then gets its render instead of another wait.
    EXPECT_GT(*step.due, T0 + FULL_RENDER_DELAY);
    EXPECT_LE(*step.due, T0 + FULL_RENDER_DELAY + 1ms);

    // Exactly the delay is not enough; another edit pushes the due time back.
    EXPECT_FALSE(s.full_render_step("a", v, nullptr, false, T0 + FULL_RENDER_DELAY).submit);
    s.note_edit(T0 + 30ms);
    // The old due time is passed in as the current time before step is overwritten. It no longer
    // suffices, because the edit at 30 ms restarted the delay.
    step = s.full_render_step("a", v, nullptr, false, *step.due);
    EXPECT_FALSE(step.submit);
    ASSERT_TRUE(step.due);
    EXPECT_GT(*step.due, T0 + 30ms + FULL_RENDER_DELAY);

    // At the due instant the render goes; one at a time.
    step = s.full_render_step("a", v, nullptr, false, *step.due);
    ASSERT_TRUE(step.submit);
    EXPECT_TRUE(s.render_in_flight());
    EXPECT_TRUE(s.work_in_flight());
    // No due time is given while a render is in flight: the slot is freed by that render
    // finishing, not by time passing.
    const auto other = s.full_render_step("b", exposure(1), nullptr, false, T0 + 1s);
    EXPECT_FALSE(other.submit);
    EXPECT_FALSE(other.due);

    // True means that the result belongs to the current ticket and succeeded, so the caller may
    // store it.
    EXPECT_TRUE(s.full_render_finished("a", v, *step.submit, true));
    EXPECT_FALSE(s.render_in_flight());
    // Rendered with these values: nothing more to do.
    EXPECT_FALSE(s.full_render_step("a", v, &v, false, T0 + 2s).submit);
}

TEST(FullRenderScheduling, NothingWhileASliderIsHeldOrForValuesAllZero) {
    RenderScheduler s;
    s.note_edit(T0);
    // A held slider gives no due time either, so no wake-up is asked for while it is held.
    const auto held = s.full_render_step("a", exposure(0.4f), nullptr, true, T0 + 1s);
    EXPECT_FALSE(held.submit);
    EXPECT_FALSE(held.due);
    const auto zero = s.full_render_step("a", AdjustParams{}, nullptr, false, T0 + 1s);
    EXPECT_FALSE(zero.submit);
    EXPECT_FALSE(zero.due);
    // Values read from a sidecar, never edited in this session: rendered at once.
    RenderScheduler fresh;
    // Without a note_edit there is no delay to wait out, so the first step already submits.
    EXPECT_TRUE(fresh.full_render_step("a", exposure(0.4f), nullptr, false, T0).submit);
}

TEST(FullRenderScheduling, AFailedRenderClearsTheFlagAndIsNotRetriedWithTheSameValues) {
    RenderScheduler s;
    const AdjustParams v = exposure(0.4f);
    const auto step = s.full_render_step("a", v, nullptr, false, T0);
    ASSERT_TRUE(step.submit);
    EXPECT_FALSE(s.full_render_finished("a", v, *step.submit, false));  // nothing to store
    EXPECT_FALSE(s.render_in_flight());
    EXPECT_FALSE(s.work_in_flight());

    // Same photo, same values: not again, and no repaint asked for.
    const auto again = s.full_render_step("a", v, nullptr, false, T0 + 1s);
    EXPECT_FALSE(again.submit);
    EXPECT_FALSE(again.due);
    // Other photos still render.
    const auto b = s.full_render_step("b", v, nullptr, false, T0 + 1s);
    ASSERT_TRUE(b.submit);
    // Finishing b frees the single slot, which the next try for a needs.
    s.full_render_finished("b", v, *b.submit, true);
    // New values, or a new preview, allow another try.
    EXPECT_TRUE(s.full_render_step("a", exposure(0.5f), nullptr, false, T0 + 2s).submit);
    // The try with 0.5 is still in flight and is never finished here; reset frees its slot.
    // Afterwards a is accepted again with the values that failed before.
    s.reset();
    const auto first = s.full_render_step("a", v, nullptr, false, T0 + 3s);
    ASSERT_TRUE(first.submit);
    s.full_render_finished("a", v, *first.submit, false);
    // New preview pixels may succeed where the old ones failed, so their arrival lifts the refusal
    // for this photo although the values are unchanged.
    s.preview_arrived("a");
    EXPECT_TRUE(s.full_render_step("a", v, nullptr, false, T0 + 4s).submit);
}

TEST(FullRenderScheduling, AResultFromBeforeAFolderChangeIsStale) {
    RenderScheduler s;
    const AdjustParams v = exposure(0.4f);
    const auto old_job = s.full_render_step("a", v, nullptr, false, T0);
    ASSERT_TRUE(old_job.submit);
    s.reset();
    EXPECT_FALSE(s.render_in_flight());
    const auto new_job = s.full_render_step("a", v, nullptr, false, T0 + 1s);
    ASSERT_TRUE(new_job.submit);
    // Photo and values are the same in both jobs, so only the ticket tells their answers apart.
    // Ticket numbers must not start over at a reset.
    EXPECT_NE(*new_job.submit, *old_job.submit);
    // The old job answers: it is not stored and does not free the slot of the new one.
    EXPECT_FALSE(s.full_render_finished("a", v, *old_job.submit, true));
    EXPECT_TRUE(s.render_in_flight());
    EXPECT_TRUE(s.full_render_finished("a", v, *new_job.submit, true));
}

// The jobs as the pool runs them: they always answer.
TEST(RenderJobs, FullRenderUsesTheGivenPixelsOrLoadsThePreview) {
    const auto preview = std::make_shared<const RgbaImage>(filled(10, 6, {100, 50, 25, 255}));
    const AdjustParams v = exposure(1);
    int loads = 0;
    const PreviewLoader loader = [&](const std::string&) -> Result<RgbaImage> {
        ++loads;
        return filled(4, 4, {10, 20, 30, 255});
    };
    // The job carries path, values, preview pixels and ticket; since the pixels are present, the
    // loader must not be called.
    const FullRenderResult given = run_full_render({"a", v, preview, 7}, loader);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(given.path, "a");
    EXPECT_EQ(given.ticket, 7u);
    EXPECT_TRUE(same_render_values(given.values, v));
    ASSERT_TRUE(given.image.ok());
    // The result must equal a direct apply_adjustments pixel for pixel, so the job adds no
    // processing of its own.
    EXPECT_EQ(given.image->pixels, apply_adjustments(*preview, v).pixels);

    const FullRenderResult loaded = run_full_render({"a", v, nullptr, 8}, loader);
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(loaded.image.ok());
    EXPECT_EQ(loaded.image->pixels, apply_adjustments(filled(4, 4, {10, 20, 30, 255}), v).pixels);
}

TEST(RenderJobs, FailuresAreAnswersToo) {
    const AdjustParams v = exposure(1);
    const PreviewLoader failing = [](const std::string&) -> Result<RgbaImage> { return make_error("not a JPEG file"); };
    // The exception has to become an ordinary error result. If it escaped, no ticket would come
    // back and the scheduler would keep its slot taken until a reset.
    const PreviewLoader throwing = [](const std::string&) -> Result<RgbaImage> { throw std::runtime_error("boom"); };
    // This loader reports success but delivers an empty picture, which the job must still turn
    // into an error.
    const PreviewLoader empty = [](const std::string&) -> Result<RgbaImage> { return RgbaImage{}; };

    struct Case {
        std::string name;
        PreviewLoader loader;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"decode error", failing, "not a JPEG file"},
        {"exception", throwing, "panic during render"},
        {"no pixels", empty, "the preview has no pixels to render"},
        {"no loader", PreviewLoader{}, "no preview to render"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The null preview forces each case through its loader; the last case has no callable
        // loader at all, which must be noticed before the call.
        const FullRenderResult full = run_full_render({"a", v, nullptr, 3}, c.loader);
        EXPECT_EQ(full.path, "a");
        EXPECT_EQ(full.ticket, 3u);
        ASSERT_FALSE(full.image.ok());
        EXPECT_EQ(full.image.error(), c.error);
    }
}

}  // namespace
