#include "work/decode_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wait.h"
#include "work/decode_workers.h"

namespace {

using tessaron::DecodeQueue;

std::string photo(uint64_t index) { return "/photos/IMG_" + std::to_string(index) + ".CR3"; }

std::vector<std::pair<std::string, uint64_t>> photos_at(const std::vector<uint64_t>& indexes) {
    std::vector<std::pair<std::string, uint64_t>> entries;
    for (uint64_t i : indexes) entries.emplace_back(photo(i), i);
    return entries;
}

// Takes everything pending, in the order a single worker would.
std::vector<std::string> take_all(DecodeQueue& queue) {
    std::vector<std::string> taken;
    while (queue.pending_count() > 0) taken.push_back(*queue.next_request());
    return taken;
}

struct OrderCase {
    const char* name;
    std::optional<std::pair<uint64_t, uint64_t>> visible;  // nothing: the grid reported no range
    std::vector<uint64_t> pending;
    std::vector<uint64_t> expected;
};

TEST(DecodeQueue, TakesThePhotoNearestTheScreenFirst) {
    const OrderCase cases[] = {
        // priorities −30, 999,999,955, 999,999,941, 0, −10
        {"on screen, then below, then above", std::pair<uint64_t, uint64_t>{40, 60},
         {10, 45, 59, 60, 70}, {45, 59, 60, 70, 10}},
        {"no range yet: from the top", std::nullopt, {3, 0, 7, 1, 2}, {0, 1, 2, 3, 7}},
        {"everything above the screen: upward from it", std::pair<uint64_t, uint64_t>{100, 110},
         {5, 99, 50}, {99, 50, 5}},
        // priorities −3, −2, −8, −1
        {"above and below interleave by distance", std::pair<uint64_t, uint64_t>{10, 12},
         {7, 14, 20, 9}, {9, 14, 7, 20}},
        {"empty range inside the list counts as a gap", std::pair<uint64_t, uint64_t>{5, 5},
         {4, 5, 8, 1}, {5, 4, 8, 1}},
        {"screen past the end of the list", std::pair<uint64_t, uint64_t>{500, 520}, {0, 2, 1},
         {2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeQueue queue;
        if (c.visible) queue.set_visible(c.visible->first, c.visible->second);
        queue.replace_pending(photos_at(c.pending));
        std::vector<std::string> expected;
        for (uint64_t i : c.expected) expected.push_back(photo(i));
        EXPECT_EQ(take_all(queue), expected);
    }
}

TEST(DecodeQueue, EachPickUsesTheNewestRange) {
    DecodeQueue queue;
    std::vector<uint64_t> all(100);
    for (uint64_t i = 0; i < all.size(); ++i) all[i] = i;
    queue.replace_pending(photos_at(all));
    queue.set_visible(0, 10);
    EXPECT_EQ(queue.next_request(), photo(0));
    queue.set_visible(50, 60);  // scrolled down
    EXPECT_EQ(queue.next_request(), photo(50));
    EXPECT_EQ(queue.next_request(), photo(51));
    queue.set_visible(20, 30);  // and back up
    EXPECT_EQ(queue.next_request(), photo(20));
    EXPECT_EQ(queue.pending_count(), 96u);
}

TEST(DecodeQueue, ReplacingPendingKeepsOnlyTheNewList) {
    // 500 thumbnails pending, a few taken, then the list is filtered down to 10 photos.
    DecodeQueue queue;
    std::vector<uint64_t> all(500);
    for (uint64_t i = 0; i < all.size(); ++i) all[i] = i;
    queue.replace_pending(photos_at(all));
    queue.set_visible(0, 30);
    for (int k = 0; k < 3; ++k) queue.next_request();

    // The 10 remaining photos, at their new list indexes 0..9.
    std::vector<std::pair<std::string, uint64_t>> filtered;
    for (uint64_t k = 0; k < 10; ++k) filtered.emplace_back(photo(400 + k * 7), k);
    queue.replace_pending(filtered);
    EXPECT_EQ(queue.pending_count(), 10u);

    std::vector<std::string> expected;
    for (const auto& e : filtered) expected.push_back(e.first);
    EXPECT_EQ(take_all(queue), expected);
    EXPECT_EQ(queue.pending_count(), 0u);
}

TEST(DecodeQueue, APathGivenTwiceIsPendingOnceAtItsLastIndex) {
    DecodeQueue queue;
    queue.set_visible(0, 10);
    queue.replace_pending({{"/p/a.jpg", 1}, {"/p/b.jpg", 2}, {"/p/a.jpg", 50}});
    EXPECT_EQ(queue.pending_count(), 2u);
    EXPECT_EQ(take_all(queue), (std::vector<std::string>{"/p/b.jpg", "/p/a.jpg"}));
}

TEST(DecodeQueue, AddingKeepsWhatIsPendingAndMovesARepeatedPath) {
    // Far photos still wait for their first decode when the grid scrolls back to photos whose
    // textures were let go: those are added, and the one already pending moves to its new index.
    DecodeQueue queue;
    queue.set_visible(0, 3);
    queue.replace_pending(photos_at({10, 11, 12}));
    queue.add_pending({{photo(1), 1}, {photo(12), 0}});
    queue.add_pending({});
    EXPECT_EQ(queue.pending_count(), 4u);
    EXPECT_EQ(take_all(queue), (std::vector<std::string>{photo(12), photo(1), photo(10), photo(11)}));
}

TEST(DecodeQueue, PathsSharingAnIndexAreAllTaken) {
    DecodeQueue queue;
    queue.set_visible(5, 7);
    queue.replace_pending({{"/p/z.jpg", 5}, {"/p/c.jpg", 6}, {"/p/a.jpg", 5}, {"/p/y.jpg", 9}});
    auto taken = take_all(queue);
    ASSERT_EQ(taken.size(), 4u);
    std::sort(taken.begin(), taken.begin() + 2);
    EXPECT_EQ(taken, (std::vector<std::string>{"/p/a.jpg", "/p/z.jpg", "/p/c.jpg", "/p/y.jpg"}));
}

// Every pick from a folder-sized queue, while the range jumps around, must carry the greatest
// priority among what is left, as a scan of every pending photo would find it.
TEST(DecodeQueue, PicksMatchAFullScanAcrossFiftyThousandPhotos) {
    constexpr uint64_t PHOTOS = 50'000;
    std::mt19937_64 rng(20240611);
    std::vector<uint64_t> indexes(PHOTOS);
    for (uint64_t i = 0; i < PHOTOS; ++i) indexes[i] = i;
    std::shuffle(indexes.begin(), indexes.end(), rng);
    auto entries = photos_at(indexes);
    // A few extra paths sharing indexes with others.
    for (uint64_t i : {0ull, 17ull, 25'000ull, 49'999ull}) entries.emplace_back(photo(i) + ".dup", i);

    // The reference: every pending entry, scanned in full for each pick.
    std::vector<std::pair<std::string, uint64_t>> reference = entries;
    std::unordered_map<std::string, size_t> position;
    for (size_t k = 0; k < reference.size(); ++k) position[reference[k].first] = k;

    DecodeQueue queue;
    queue.replace_pending(entries);

    uint64_t s = 0, e = 0;
    auto new_range = [&] {
        switch (rng() % 6) {
            case 0: s = e = 0; break;                             // no range reported
            case 1: s = rng() % PHOTOS; e = s; break;             // empty range
            case 2: s = PHOTOS + rng() % 100; e = s + 40; break;  // past the end
            case 3: e = rng() % PHOTOS; s = e + rng() % 200; break;  // start after end
            default: s = rng() % PHOTOS; e = s + 1 + rng() % 80; break;
        }
        queue.set_visible(s, e);
    };
    for (int pick = 0; pick < 1500; ++pick) {
        if (pick % 7 == 0) new_range();
        int64_t best = INT64_MIN;
        for (const auto& entry : reference) best = std::max(best, DecodeQueue::priority(entry.second, s, e));

        const std::string path = *queue.next_request();
        auto found = position.find(path);
        ASSERT_NE(found, position.end()) << path << " was not pending";
        const size_t k = found->second;
        ASSERT_EQ(DecodeQueue::priority(reference[k].second, s, e), best)
            << "pick " << pick << " took index " << reference[k].second << " with range [" << s << ", "
            << e << ")";
        position.erase(found);
        if (k + 1 != reference.size()) {
            reference[k] = std::move(reference.back());
            position[reference[k].first] = k;
        }
        reference.pop_back();
    }
    EXPECT_EQ(queue.pending_count(), reference.size());
}

TEST(DecodeQueue, PriorityFollowsTheRule) {
    EXPECT_EQ(DecodeQueue::priority(10, 40, 60), -30);
    EXPECT_EQ(DecodeQueue::priority(45, 40, 60), 999'999'955);
    EXPECT_EQ(DecodeQueue::priority(59, 40, 60), 999'999'941);
    EXPECT_EQ(DecodeQueue::priority(60, 40, 60), 0);
    EXPECT_EQ(DecodeQueue::priority(70, 40, 60), -10);
}

TEST(DecodeQueue, AWaitingWorkerWakesForNewWork) {
    auto queue = std::make_shared<DecodeQueue>();
    auto taken = std::async(std::launch::async, [queue] { return queue->next_request(); });
    queue->set_visible(0, 10);  // nothing pending: no request appears
    queue->replace_pending({{"/p/a.jpg", 0}});
    ASSERT_EQ(taken.wait_for(worktest::HANG_LIMIT), std::future_status::ready);
    EXPECT_EQ(taken.get(), "/p/a.jpg");
}

TEST(DecodeQueue, StopEndsWaitingWorkersAndLaterRequests) {
    auto queue = std::make_shared<DecodeQueue>();
    std::weak_ptr<DecodeQueue> watch = queue;
    auto [tx, rx] = tessaron::make_channel<tessaron::DecodeResult>();
    // Eight workers block on the empty queue.
    tessaron::spawn_decode_workers(queue, tx, [](const std::string&) -> tessaron::Result<tessaron::RgbaImage> {
        return tessaron::make_error("never called");
    });
    queue->stop_workers();
    // Pending work does not keep a stopped queue alive.
    queue->replace_pending({{"/p/a.jpg", 0}});
    EXPECT_EQ(queue->next_request(), std::nullopt);
    queue.reset();
    // Each worker owns a reference to the queue until its thread ends.
    EXPECT_TRUE(worktest::wait_until([&] { return watch.expired(); })) << "a worker is still waiting";
    EXPECT_EQ(rx.try_recv().status, tessaron::RecvStatus::Empty);
}

}  // namespace
