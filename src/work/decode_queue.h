#pragma once
// The thumbnail work of one open folder, shared by the GUI thread and the folder's decode workers.
// The GUI thread says which photos still need a thumbnail and which list rows are on screen; each
// worker takes the pending photo closest to the screen, so decoding follows the scrolling.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessaron {

class DecodeQueue {
public:
    // The priority of a pending photo at list index `index` while rows [start, end) are on
    // screen; the greatest goes first. On-screen photos first (top-left first), then the photo
    // right below the screen (0), then outward: above counts as index − start, below as end − index.
    static int64_t priority(uint64_t index, uint64_t start, uint64_t end);

    // Forgets every pending photo and queues these (path, list index) pairs; a path given twice
    // keeps its last index. Wakes all workers.
    void replace_pending(std::vector<std::pair<std::string, uint64_t>> entries);

    // Queues these (path, list index) pairs beside the ones already pending; a path already
    // pending takes the new index. Wakes all workers when anything was given. (Thumbnails whose
    // textures were let go far from the screen come back this way when the grid returns to them.)
    void add_pending(std::vector<std::pair<std::string, uint64_t>> entries);

    // Stores the list index range of the rows on screen (end exclusive). Wakes the workers only
    // when the range changed and photos are pending.
    void set_visible(uint64_t start, uint64_t end);

    // Worker side: blocks until a photo is pending or the queue is stopped. Returns the pending
    // photo with the greatest priority (removed from the queue), or nothing once stopped.
    std::optional<std::string> next_request();

    // Tells every worker to end; blocked workers wake and get nothing from next_request.
    void stop_workers();

    size_t pending_count() const;

private:
    // The pending photo with the greatest priority. Requires the lock and a non-empty queue.
    std::set<std::pair<uint64_t, std::string>>::iterator best_pending();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // path → list index; a path is pending at most once.
    std::unordered_map<std::string, uint64_t> pending_;
    // The same entries ordered by index, so that a pick is a few ordered look-ups rather than a
    // pass over every pending photo (a folder may hold tens of thousands).
    std::set<std::pair<uint64_t, std::string>> by_index_;
    uint64_t visible_start_ = 0;
    uint64_t visible_end_ = 0;
    bool stop_ = false;
};

}  // namespace tessaron
