#include "develop/render_scheduler.h"

#include "develop/render_names.h"

namespace tessaron {

bool needs_quick_render(const AdjustParams& values, const AdjustParams* full_made_with,
                        const AdjustParams* quick_made_with) {
    if (values.is_zero()) return false;
    if (full_made_with && same_render_values(*full_made_with, values)) return false;
    return !(quick_made_with && same_render_values(*quick_made_with, values));
}

RenderScheduler::FullRenderStep RenderScheduler::full_render_step(const std::string& path,
                                                                  const AdjustParams& values,
                                                                  const AdjustParams* full_made_with,
                                                                  bool slider_active, RenderInstant now) {
    if (values.is_zero()) return {};
    if (full_made_with && same_render_values(*full_made_with, values)) return {};
    // The release of the slider is an input event, and the end of the render in flight is
    // repainted for, so neither needs a due time.
    if (slider_active || in_flight_) return {};
    const auto failed = failed_full_.find(path);
    if (failed != failed_full_.end() && same_render_values(failed->second, values)) return {};
    if (last_edit_ && now - *last_edit_ <= FULL_RENDER_DELAY) {
        // "Strictly more than" the delay: the first instant that qualifies is one tick later.
        return {std::nullopt, *last_edit_ + FULL_RENDER_DELAY + RenderClock::duration(1)};
    }
    const uint64_t ticket = next_ticket_++;
    in_flight_ = InFlight{path, ticket};
    return {ticket, std::nullopt};
}

bool RenderScheduler::full_render_finished(const std::string& path, const AdjustParams& values,
                                           uint64_t ticket, bool succeeded) {
    if (!in_flight_ || in_flight_->ticket != ticket || in_flight_->path != path) return false;
    in_flight_.reset();
    if (succeeded) {
        failed_full_.erase(path);
        return true;
    }
    failed_full_.insert_or_assign(path, values);
    return false;
}

void RenderScheduler::preview_arrived(const std::string& path) {
    failed_full_.erase(path);
}

void RenderScheduler::reset() {
    // Tickets keep counting, so that no ticket of a job still running is given out again.
    last_edit_.reset();
    in_flight_.reset();
    failed_full_.clear();
}

}  // namespace tessaron
