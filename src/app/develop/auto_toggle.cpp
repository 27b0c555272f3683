// "Auto" per photo: the requests in flight and what each applied proposal replaced.
#include "app/develop/auto_toggle.h"

#include "develop/render_names.h"

namespace tessaron {

bool AutoToggle::is_on(const std::string& path, const AdjustParams& current) const {
    auto it = proposals_.find(path);
    // The record alone is not enough. After an edit the toggle reads off while the record stays,
    // so coming back to exactly the proposed values turns it on again.
    return it != proposals_.end() && same_render_values(it->second.proposed, current);
}

std::optional<AdjustParams> AutoToggle::values_before(const std::string& path, const AdjustParams& current) const {
    if (!is_on(path, current)) return std::nullopt;
    // at() cannot throw here, as is_on has just found the record.
    return proposals_.at(path).before;
}

void AutoToggle::applied(const std::string& path, const AdjustParams& before, const AdjustParams& proposed) {
    proposals_.insert_or_assign(path, AutoProposal{before, proposed});
}

std::optional<uint64_t> AutoToggle::ask(const std::string& path, const AdjustParams& current) {
    if (pending_.count(path)) return std::nullopt;
    const uint64_t ticket = next_ticket_++;
    pending_.emplace(path, Asked{ticket, current});
    return ticket;
}

std::optional<AdjustParams> AutoToggle::answered(const std::string& path, uint64_t ticket) {
    auto it = pending_.find(path);
    // A late answer leaves the newer request alone: with ticket 1 asked, a reset and ticket 2
    // asked, answer 1 returns none and 2 stays pending.
    if (it == pending_.end() || it->second.ticket != ticket) return std::nullopt;
    // Copied first, because erase destroys the entry.
    const AdjustParams at_press = it->second.values;
    pending_.erase(it);
    return at_press;
}

void AutoToggle::reset() {
    pending_.clear();
    proposals_.clear();
}

}  // namespace tessaron
