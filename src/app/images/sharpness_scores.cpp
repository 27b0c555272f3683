// SharpnessScores: the pass over the bursts' frames, and the scores it brings back.
#include "app/images/sharpness_scores.h"

#include <algorithm>

#include "app/state/rekey.h"
#include "decoder/decoder.h"
#include "develop/sharpness.h"
#include "platform/regular_file.h"

namespace tessaron {

namespace {

// One frame's score: the one kept with its thumbnail when the photo has not changed since,
// otherwise measured on its loupe preview and kept there for the next time.
std::optional<float> score_frame(const std::string& path, const DecodeFunction& load_preview) {
    if (auto kept = decoder::read_cached_sharpness(path)) return kept;
    // Taken before the decode: a photo changed meanwhile does not get this score.
    const auto source = file_stamp(path);
    auto preview = load_preview(path);
    if (!preview.ok()) return std::nullopt;
    const float score = sharpness_score(*preview);
    // The score lives in the thumbnail's cache file: when the decode workers have not written it
    // yet, it is made here (from the cache when it is there after all, else decoded).
    if (source && !decoder::write_cached_sharpness(path, score, *source) && decoder::load_thumbnail(path).ok())
        (void)decoder::write_cached_sharpness(path, score, *source);
    return score;
}

}  // namespace

SharpnessScores::SharpnessScores(const AppServices& services) : services_(services) { renew_channel(); }

SharpnessScores::~SharpnessScores() {
    if (cancel_) cancel_->store(true);
}

void SharpnessScores::renew_channel() {
    if (cancel_) cancel_->store(true);
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto [tx, rx] = make_channel<Answer>();
    sender_ = std::move(tx);
    receiver_ = std::move(rx);
}

void SharpnessScores::want(const BurstGroups& bursts) {
    queue_.clear();
    queued_.clear();
    for (const auto& group : bursts.groups) {
        if (group.size() < 2) continue;
        for (const std::string& path : group) {
            if (scores_.count(path) || failed_.count(path) || sent_.count(path) || queued_.count(path)) continue;
            queue_.push_back(path);
            queued_.insert(path);
        }
    }
    if (in_flight_ == 0) submit_batch();
}

void SharpnessScores::submit_batch() {
    if (queue_.empty() || !services_.run_in_pool || !services_.load_preview) return;
    std::vector<std::string> batch;
    while (!queue_.empty() && batch.size() < BATCH) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
        queued_.erase(batch.back());
        sent_.insert(batch.back());
    }
    ++in_flight_;
    services_.run_in_pool([batch = std::move(batch), cancel = cancel_, tx = sender_, load = services_.load_preview,
                           wake = services_.wake] {
        for (const std::string& path : batch) {
            if (cancel->load()) return;
            tx.send(Answer{path, score_frame(path, load)});
        }
        // The end of the batch: an answer without a path.
        tx.send(Answer{});
        if (wake) wake();
    });
}

void SharpnessScores::drain() {
    while (true) {
        auto r = receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        Answer& a = *r.value;
        if (a.path.empty()) {
            if (in_flight_ > 0) --in_flight_;
            continue;
        }
        if (!sent_.erase(a.path)) continue;  // forgotten meanwhile
        if (a.score) scores_[a.path] = *a.score;
        else failed_.insert(a.path);
        ++arrivals_;
    }
    if (in_flight_ == 0) submit_batch();
}

std::optional<float> SharpnessScores::score(const std::string& path) const {
    if (auto it = scores_.find(path); it != scores_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> SharpnessScores::sharpest_of(const std::vector<std::string>& burst) const {
    std::vector<std::optional<float>> scores;
    scores.reserve(burst.size());
    // A frame that cannot be read ranks below every other: the rest of its burst still gets its
    // badge.
    for (const std::string& path : burst)
        scores.push_back(failed_.count(path) ? std::optional<float>(-1.0f) : score(path));
    if (auto i = sharpest_frame(scores); i && !failed_.count(burst[*i])) return burst[*i];
    return std::nullopt;
}

bool SharpnessScores::is_sharpest(const std::string& path, const BurstGroups& bursts) const {
    if (!scores_.count(path)) return false;
    const std::vector<std::string>* burst = bursts.burst_of(path);
    return burst && sharpest_of(*burst) == path;
}

void SharpnessScores::forget(const std::string& path) {
    scores_.erase(path);
    failed_.erase(path);
    sent_.erase(path);
    if (queued_.erase(path)) queue_.erase(std::remove(queue_.begin(), queue_.end(), path), queue_.end());
}

void SharpnessScores::follow_rename(const std::string& from, const std::string& to) {
    rekey(scores_, from, to);
    rekey_set(failed_, from, to);
    // A score on its way comes back under the old name: the frame is measured again under the new one.
    sent_.erase(from);
    if (queued_.erase(from)) {
        std::replace(queue_.begin(), queue_.end(), from, to);
        queued_.insert(to);
    }
}

void SharpnessScores::reset() {
    renew_channel();
    scores_.clear();
    failed_.clear();
    queue_.clear();
    queued_.clear();
    sent_.clear();
    in_flight_ = 0;
}

}  // namespace tessaron
