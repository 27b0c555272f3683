#pragma once
// SharpnessScores: how sharp each frame of the open folder's bursts is, so that the sharpest frame
// of each burst can be pointed out ("Plus nette") and jumped to. A background pass works through
// the bursts' frames on the pool, one batch at a time so that the loupe's previews never wait long
// behind it: each frame's score comes from its thumbnail cache file when it was measured before,
// otherwise from its loupe preview (decoded there, scored, and the score stored with the
// thumbnail). Part of ImagePipeline, reached as `app.images().sharpness()`.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/state/app_services.h"
#include "catalog/burst_groups.h"
#include "common/channel.h"

namespace tessaron {

class SharpnessScores {
public:
    // Frames scored by one pool job, one after the other.
    static constexpr size_t BATCH = 8;

    explicit SharpnessScores(const AppServices& services);
    ~SharpnessScores();
    SharpnessScores(const SharpnessScores&) = delete;
    SharpnessScores& operator=(const SharpnessScores&) = delete;

    // The bursts were found again: every frame of a burst without a score is queued (frames that
    // left every burst are dropped from the queue), and the pass goes on.
    void want(const BurstGroups& bursts);
    // Takes the scores that arrived; starts the next batch when the last one is done.
    void drain();
    // Frames are still waiting for their score (the loop is woken by each answer).
    bool busy() const { return in_flight_ > 0 || !queue_.empty(); }

    std::optional<float> score(const std::string& path) const;
    // How many answers (scores and failures) have arrived: a change means an order by sharpness
    // may have changed.
    uint64_t arrivals() const { return arrivals_; }
    // The sharpest frame of `burst`, once every frame has its score (or could not be read).
    std::optional<std::string> sharpest_of(const std::vector<std::string>& burst) const;
    // Whether `path` is the sharpest frame of its burst in `bursts`.
    bool is_sharpest(const std::string& path, const BurstGroups& bursts) const;

    // A photo left the folder, or was renamed.
    void forget(const std::string& path);
    void follow_rename(const std::string& from, const std::string& to);
    // Another folder opens: scores, the queue and the jobs under way are dropped.
    void reset();

private:
    struct Answer {
        std::string path;
        std::optional<float> score;  // none: the frame could not be read
    };
    void submit_batch();
    void renew_channel();

    const AppServices& services_;
    std::unordered_map<std::string, float> scores_;
    std::unordered_set<std::string> failed_;
    std::deque<std::string> queue_;
    std::unordered_set<std::string> queued_;
    std::unordered_set<std::string> sent_;  // in a batch under way
    size_t in_flight_ = 0;                  // batches under way
    uint64_t arrivals_ = 0;
    // Raised when the folder changes: batches still queued on the pool skip their frames.
    std::shared_ptr<std::atomic<bool>> cancel_;
    Sender<Answer> sender_;
    Receiver<Answer> receiver_;
};

}  // namespace tessaron
