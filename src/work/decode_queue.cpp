#include "work/decode_queue.h"

#include <algorithm>
#include <iterator>

namespace tessaron {

int64_t DecodeQueue::priority(uint64_t index, uint64_t start, uint64_t end) {
    const auto i = static_cast<int64_t>(index);
    const auto s = static_cast<int64_t>(start);
    const auto e = static_cast<int64_t>(end);
    if (s <= i && i < e) return 1'000'000'000 - i;
    if (i < s) return i - s;
    return e - i;
}

void DecodeQueue::replace_pending(std::vector<std::pair<std::string, uint64_t>> entries) {
    // Built outside the lock: a whole folder's list would otherwise hold the workers up.
    std::unordered_map<std::string, uint64_t> pending;
    pending.reserve(entries.size());
    for (auto& [path, index] : entries) pending.insert_or_assign(std::move(path), index);
    std::set<std::pair<uint64_t, std::string>> by_index;
    for (const auto& [path, index] : pending) by_index.emplace(index, path);

    {
        std::lock_guard lock(mutex_);
        pending_.swap(pending);
        by_index_.swap(by_index);
    }
    changed_.notify_all();
    // The previous entries are freed here, after the lock is released.
}

void DecodeQueue::add_pending(std::vector<std::pair<std::string, uint64_t>> entries) {
    if (entries.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (auto& [path, index] : entries) {
            auto it = pending_.find(path);
            if (it != pending_.end()) {
                by_index_.erase({it->second, path});
                it->second = index;
            } else {
                pending_.emplace(path, index);
            }
            by_index_.emplace(index, std::move(path));
        }
    }
    changed_.notify_all();
}

void DecodeQueue::set_visible(uint64_t start, uint64_t end) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (start == visible_start_ && end == visible_end_) return;
        visible_start_ = start;
        visible_end_ = end;
        wake = !pending_.empty();
    }
    if (wake) changed_.notify_all();
}

// List indexes stay far below 1,000,000,000, where the priority order reduces to: the smallest
// index on screen; otherwise the better of the closest photo above the screen and the closest
// one below it, since every other photo on either side ranks below the closest on its side.
std::set<std::pair<uint64_t, std::string>>::iterator DecodeQueue::best_pending() {
    const uint64_t s = visible_start_;
    const uint64_t e = visible_end_;
    auto first_from_start = by_index_.lower_bound({s, std::string()});
    if (first_from_start != by_index_.end() && first_from_start->first < e) return first_from_start;

    // With start > end no index is on screen and every index from end up to start counts as
    // above, so "below" begins at the larger of the two.
    auto below = by_index_.lower_bound({std::max(s, e), std::string()});
    auto above = first_from_start == by_index_.begin() ? by_index_.end() : std::prev(first_from_start);
    if (above == by_index_.end()) return below;
    if (below == by_index_.end()) return above;
    return priority(above->first, s, e) >= priority(below->first, s, e) ? above : below;
}

std::optional<std::string> DecodeQueue::next_request() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || !pending_.empty(); });
    if (stop_) return std::nullopt;
    auto best = best_pending();
    std::string path = best->second;
    by_index_.erase(best);
    pending_.erase(path);
    return path;
}

void DecodeQueue::stop_workers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

size_t DecodeQueue::pending_count() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace tessaron
