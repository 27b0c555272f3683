/*
 * Runs real decode workers against a shared queue and a result channel, with small lambdas in
 * place of the decoder. Each test fills the queue, spawns workers, collects results by polling the
 * receiver, then stops the queue and waits until no thread holds it any more. That last step
 * matters because some decode lambdas refer to locals of the test. Covered are complete and single
 * delivery, survival of throws, and the switch from one folder to another while decodes are still
 * running.
 */
#include "work/decode_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/check.h"
#include "wait.h"

namespace {

using tessaron::DecodeQueue;
using tessaron::DecodeResult;
using tessaron::make_channel;
using tessaron::Result;
using tessaron::RgbaImage;
using worktest::wait_until;

// Pairs each path with its position, the form replace_pending takes: folder("a", 2) gives
// /a/IMG_0.JPG with 0 and /a/IMG_1.JPG with 1.
std::vector<std::pair<std::string, uint64_t>> folder(const std::string& name, uint64_t count) {
    std::vector<std::pair<std::string, uint64_t>> entries;
    for (uint64_t i = 0; i < count; ++i) entries.emplace_back("/" + name + "/IMG_" + std::to_string(i) + ".JPG", i);
    return entries;
}

// Stops a folder's workers the way opening another folder does, and waits until every one of
// them has ended (each holds the queue until its thread ends), so no test leaves threads behind.
void stop_and_wait(std::shared_ptr<DecodeQueue>& queue) {
    // A weak pointer does not keep the queue alive, so it expires exactly when the last shared
    // owner lets go.
    std::weak_ptr<DecodeQueue> watch = queue;
    queue->stop_workers();
    // The caller's own reference has to go first, otherwise the queue could never expire and the
    // wait below would run to its limit.
    queue.reset();
    EXPECT_TRUE(wait_until([&] { return watch.expired(); })) << "a worker did not end after stop";
}

// Holds decodes until opened.
class Gate {
public:
    void wait() {
        // The wait is bounded, so a test that fails before opening the gate does not block its
        // workers for good.
        std::unique_lock lock(m_);
        cv_.wait_for(lock, worktest::HANG_LIMIT, [&] { return open_; });
    }
    void open() {
        {
            // Setting the flag under the mutex means a waiter cannot check it, find it false and
            // then sleep through the notification.
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(DecodeWorkers, EightWorkersDecodeEveryPendingPhotoOnce) {
    auto queue = std::make_shared<DecodeQueue>();
    auto [tx, rx] = make_channel<DecodeResult>();
    std::atomic<int> calls{0};
    const auto photos = folder("a", 300);
    queue->set_visible(0, 40);
    queue->replace_pending(photos);
    tessaron::spawn_decode_workers(queue, tx, [&calls](const std::string& path) -> Result<RgbaImage> {
        ++calls;
        // Matches IMG_7, IMG_17 and so on up to IMG_297, so 30 of the 300 photos report an error
        // and the rest succeed.
        if (path.ends_with("7.JPG")) return tessaron::make_error("Premature end of JPEG file");
        return RgbaImage{1, 1, {200, 100, 50, 128}};
    });
    EXPECT_EQ(tessaron::DECODE_WORKERS, 8u);

    const auto results = worktest::receive(rx, photos.size());
    ASSERT_EQ(results.size(), photos.size());
    std::set<std::string> seen;
    for (const auto& r : results) {
        // insert() returns false in second when the path is already in the set, which is how a
        // repeated decode shows.
        EXPECT_TRUE(seen.insert(r.path).second) << r.path << " decoded twice";
        if (r.path.ends_with("7.JPG")) {
            ASSERT_FALSE(r.image.ok());
            EXPECT_EQ(r.image.error(), "Premature end of JPEG file");
        } else {
            ASSERT_TRUE(r.image.ok()) << r.path;
            EXPECT_EQ(r.image->pixels, (std::vector<uint8_t>{100, 50, 25, 128})) << "premultiplied";
        }
    }
    for (const auto& [path, index] : photos) EXPECT_EQ(seen.count(path), 1u) << path;
    EXPECT_EQ(queue->pending_count(), 0u);

    // Stopping comes before the last two checks: once the workers have ended, neither the call
    // count nor the channel can change any more.
    stop_and_wait(queue);
    EXPECT_EQ(calls.load(), 300);
    EXPECT_EQ(rx.try_recv().status, tessaron::RecvStatus::Empty);
}

TEST(DecodeWorkerFailures, AThrowingDecodeReportsPanicAndTheWorkerGoesOn) {
    // A single worker: every result after the first throw proves it survived.
    auto queue = std::make_shared<DecodeQueue>();
    auto [tx, rx] = make_channel<DecodeResult>();
    // The failing paths have the lowest indexes, so the lone worker has to get through three
    // throws before it reaches the good photo.
    queue->replace_pending({{"check.jpg", 0}, {"runtime.jpg", 1}, {"foreign.jpg", 2}, {"fine.jpg", 3}});
    tessaron::spawn_decode_workers(
        queue, tx,
        [](const std::string& path) -> Result<RgbaImage> {
            if (path == "check.jpg") tessaron::internal_failure("marker segment out of bounds");
            if (path == "runtime.jpg") throw std::out_of_range("vector::at");
            if (path == "foreign.jpg") throw 3;
            return RgbaImage{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}};
        },
        1);
    const auto results = worktest::receive(rx, 4);
    ASSERT_EQ(results.size(), 4u);
    // One worker takes them in index order.
    const char* expected_paths[] = {"check.jpg", "runtime.jpg", "foreign.jpg"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(results[k].path, expected_paths[k]);
        ASSERT_FALSE(results[k].image.ok());
        EXPECT_EQ(results[k].image.error(), "panic during decode");
    }
    EXPECT_EQ(results[3].path, "fine.jpg");
    ASSERT_TRUE(results[3].image.ok());
    EXPECT_EQ(results[3].image->width, 2u);

    // Still serving after all that.
    queue->replace_pending({{"later.jpg", 0}});
    const auto later = worktest::receive(rx, 1);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].path, "later.jpg");
    stop_and_wait(queue);
}

TEST(DecodeWorkers, AnotherFolderNeverReceivesTheOldFoldersResults) {
    // The old folder's eight workers are all inside a decode when the new folder opens.
    Gate gate;
    // Counting starts and finishes separately shows both that the whole crew is busy before the
    // switch and how many decodes ran in the end.
    std::atomic<int> old_started{0}, old_finished{0};
    auto old_queue = std::make_shared<DecodeQueue>();
    // Taken while the queue is still owned here, because after the reset below this is the only
    // way to see it go.
    std::weak_ptr<DecodeQueue> old_watch = old_queue;
    // Held through a pointer so that the test can drop its sender and the receiver together, at a
    // chosen moment, while the workers are still running.
    auto old_channel = std::make_unique<std::pair<tessaron::Sender<DecodeResult>, tessaron::Receiver<DecodeResult>>>(
        make_channel<DecodeResult>());
    old_queue->replace_pending(folder("old", 50));
    tessaron::spawn_decode_workers(old_queue, old_channel->first,
                                   [&](const std::string&) -> Result<RgbaImage> {
                                       ++old_started;
                                       gate.wait();
                                       ++old_finished;
                                       return RgbaImage{1, 1, {9, 9, 9, 255}};
                                   });
    // With the gate shut no worker can take a second photo, so the count stops at 8 and 42 of the
    // 50 photos are still pending.
    ASSERT_TRUE(wait_until([&] { return old_started == 8; }));

    // Folder open: stop and release the old queue, replace the channel, start a new crew.
    old_queue->stop_workers();
    // This gives up only the test's reference; the blocked workers still hold the queue, so it
    // lives until they end.
    old_queue.reset();
    old_channel.reset();
    auto queue = std::make_shared<DecodeQueue>();
    auto [tx, rx] = make_channel<DecodeResult>();
    const auto photos = folder("new", 20);
    queue->replace_pending(photos);
    tessaron::spawn_decode_workers(queue, tx, [](const std::string&) -> Result<RgbaImage> {
        return RgbaImage{1, 1, {1, 1, 1, 255}};
    });

    gate.open();
    // The old workers finish the decodes they had started, then end.
    EXPECT_TRUE(wait_until([&] { return old_watch.expired(); }));
    // Read only after the old queue has expired, so the number is final. Workers that ignored the
    // stop would have gone on towards 50.
    EXPECT_EQ(old_finished.load(), 8) << "only the started decodes run after stop";

    const auto results = worktest::receive(rx, photos.size());
    EXPECT_EQ(results.size(), photos.size());
    for (const auto& r : results) EXPECT_TRUE(r.path.starts_with("/new/")) << r.path;
    stop_and_wait(queue);
    EXPECT_EQ(rx.try_recv().status, tessaron::RecvStatus::Empty) << "nothing else arrived";
}

}  // namespace
