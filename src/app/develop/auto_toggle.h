#pragma once
// "Auto" as a toggle per photo: a press proposes the automatic values as an ordinary edit, a
// second press, while the photo still shows exactly those values, puts back what they replaced.
// Once the values are changed by anything else (a slider, "Réinitialiser", the AI), the proposal
// is over: the values are the user's, and a new press proposes anew.
//
// GUI-free: DevelopRenders asks the pool for the values and applies them through
// PhotoApp::set_adjustments; this class only remembers the requests in flight and what each
// proposal replaced.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "develop/adjust_params.h"

namespace tessaron {

// One applied proposal: the values it replaced, and the values it set.
struct AutoProposal {
    AdjustParams before;
    AdjustParams proposed;
};

class AutoToggle {
public:
    // Whether the photo shows the values its last proposal set (compared bit for bit).
    bool is_on(const std::string& path, const AdjustParams& current) const;
    // The values the press that turns "Auto" off restores; none while the toggle is off.
    std::optional<AdjustParams> values_before(const std::string& path, const AdjustParams& current) const;
    // The proposal went on the photo, replacing `before`.
    void applied(const std::string& path, const AdjustParams& before, const AdjustParams& proposed);
    // The proposal was turned off (or is over): the photo's record goes.
    void forget(const std::string& path) { proposals_.erase(path); }

    // A press with the photo's values `current`: the ticket of the job to start, or none while
    // one is already on its way for this photo.
    std::optional<uint64_t> ask(const std::string& path, const AdjustParams& current);
    bool pending(const std::string& path) const { return pending_.count(path) != 0; }
    bool any_pending() const { return !pending_.empty(); }
    // The job with `ticket` answered: the values the photo had when it was asked, when that job is
    // still awaited (not from a folder left since); the photo is no longer pending.
    std::optional<AdjustParams> answered(const std::string& path, uint64_t ticket);

    // Another folder: nothing is awaited or remembered. Tickets keep counting, so that a job of
    // the folder left never matches one of the new folder.
    void reset();

private:
    struct Asked {
        uint64_t ticket = 0;
        AdjustParams values;  // the photo's values at the press
    };
    uint64_t next_ticket_ = 1;
    std::unordered_map<std::string, Asked> pending_;
    // What "Auto" replaced, per photo: the one place that remembers it, which an edit history
    // can take over.
    std::unordered_map<std::string, AutoProposal> proposals_;
};

}  // namespace tessaron
