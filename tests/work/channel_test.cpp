/*
 * Exercises a channel with many senders and one receiver: per-sender order, when a receive reports
 * Empty or Disconnected, when a send is refused, and when queued messages are destroyed. The
 * threaded tests tag messages with producer and sequence number and check them through OrderCheck.
 * Disconnected is expected only once the last sender is gone and the queue is drained, so the
 * tests end a sender's or receiver's life at a chosen point by moving it into an inner scope.
 * Conditions that depend on other threads are polled with wait_until.
 */
#include "common/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "wait.h"

namespace {

using tessaron::make_channel;
using tessaron::Receiver;
using tessaron::RecvStatus;
using tessaron::Sender;
using worktest::wait_until;

constexpr int PRODUCERS = 8;
constexpr int PER_PRODUCER = 2000;

using Tagged = std::pair<int, int>;  // (producer, sequence number)

// Checks one producer's messages arrive in its own sending order, each exactly once.
struct OrderCheck {
    // next[p] is the sequence number due from producer p.
    std::vector<int> next = std::vector<int>(PRODUCERS, 0);
    int total = 0;
    void take(const Tagged& m) {
        // A failed ASSERT leaves only take(), before the bad index is used; the message is then
        // not counted in total.
        ASSERT_GE(m.first, 0);
        ASSERT_LT(m.first, PRODUCERS);
        EXPECT_EQ(m.second, next[m.first]) << "producer " << m.first;
        // Resumes from what arrived, so one gap fails once: getting 5 when 3 was due reports a
        // single error, then 6 is due.
        next[m.first] = m.second + 1;
        ++total;
    }
};

TEST(Channel, ManyProducersReceivedWhileSendingNeverDisconnectWhileASenderLives) {
    auto [tx, rx] = make_channel<Tagged>();
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        // The capture copies the sender on this thread, so each producer is counted before it
        // starts running.
        producers.emplace_back([s = tx, p] {
            for (int k = 0; k < PER_PRODUCER; ++k) EXPECT_TRUE(s.send({p, k}));
        });
    }
    OrderCheck check;
    bool disconnected = false;
    // Each poll drains what has arrived so far; a premature disconnect also ends the wait, and is
    // reported below.
    EXPECT_TRUE(wait_until([&] {
        for (;;) {
            auto r = rx.try_recv();
            if (r.status == RecvStatus::Disconnected) disconnected = true;
            if (r.status != RecvStatus::Value) break;
            check.take(*r.value);
        }
        return disconnected || check.total == PRODUCERS * PER_PRODUCER;
    }));
    for (auto& t : producers) t.join();
    EXPECT_FALSE(disconnected) << "the test still holds a sender";
    EXPECT_EQ(check.total, PRODUCERS * PER_PRODUCER);

    // Drained, all producers gone, but this sender is alive: empty, not finished.
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
    { Sender<Tagged> last = std::move(tx); }
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Disconnected);
}

TEST(Channel, DisconnectedOnlyAfterEveryQueuedMessageOfGoneSenders) {
    auto [tx, rx] = make_channel<Tagged>();
    {
        std::vector<std::thread> producers;
        for (int p = 0; p < PRODUCERS; ++p) {
            producers.emplace_back([s = tx, p] {
                for (int k = 0; k < PER_PRODUCER; ++k) s.send({p, k});
            });
        }
        for (auto& t : producers) t.join();
        Sender<Tagged> last = std::move(tx);
    }
    // Every sender is gone now; the queue still holds everything they sent.
    OrderCheck check;
    // No waiting is needed here, since the joins guarantee that all 16000 messages are queued. The
    // ASSERT on Empty also stops the loop from spinning forever.
    for (;;) {
        auto r = rx.try_recv();
        ASSERT_NE(r.status, RecvStatus::Empty) << "a channel without senders is never just empty";
        if (r.status == RecvStatus::Disconnected) break;
        check.take(*r.value);
    }
    EXPECT_EQ(check.total, PRODUCERS * PER_PRODUCER);
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Disconnected);
}

TEST(Channel, SendsFailOnceTheReceiverIsDroppedEvenMidStream) {
    auto channel = std::make_unique<std::pair<Sender<int>, Receiver<int>>>(make_channel<int>());
    std::atomic<int> ended{0};
    std::atomic<bool> give_up{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([s = channel->first, &ended, &give_up] {
            // Sends until refused; a channel that never refuses is caught by give_up.
            while (!give_up && s.send(1)) {
            }
            ++ended;
        });
    }
    Receiver<int>& rx = channel->second;
    // Taking 1000 messages first ensures the close lands while the producers are sending.
    EXPECT_EQ(worktest::receive(rx, 1000).size(), 1000u);
    rx.close();
    EXPECT_FALSE(rx.valid());
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Disconnected);

    const bool all_refused = wait_until([&] { return ended == 4; });
    // Set after the verdict is stored, so it cannot hide a failure, and before the joins, which
    // would otherwise hang on a producer that is never refused.
    give_up = true;
    for (auto& t : producers) t.join();
    EXPECT_TRUE(all_refused) << "producers kept sending into a dropped receiver";
    EXPECT_FALSE(channel->first.send(2));
}

TEST(Channel, DroppingTheReceiverDestroysQueuedAndRefusedMessages) {
    auto token = std::make_shared<int>(7);
    auto [tx, rx] = make_channel<std::shared_ptr<int>>();
    ASSERT_TRUE(tx.send(token));
    ASSERT_TRUE(tx.send(token));
    // The local token plus two queued copies. Dropping the receiver must bring this back to 1
    // although the sender is still alive.
    EXPECT_EQ(token.use_count(), 3);
    { Receiver<std::shared_ptr<int>> gone = std::move(rx); }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(tx.send(token));
    EXPECT_EQ(token.use_count(), 1);
}

TEST(Channel, DroppingAReceiverWhoseMessageHoldsASenderOfTheSameChannelCompletes) {
    // A queued job that owns a way to answer on its own channel: destroying it while the
    // receiver is dropped must not try to take a lock the receiver still holds.
    using Job = std::function<void()>;
    auto channel = std::make_shared<std::pair<Sender<Job>, Receiver<Job>>>(make_channel<Job>());
    // The queued job holds a sender of its own channel, so destroying the queue also runs that
    // sender's destructor.
    ASSERT_TRUE(channel->first.send([answer = channel->first] { answer.send({}); }));
    std::atomic<bool> done{false};
    // Detached because joining a deadlocked close would hang the test; the captured shared pointer
    // keeps the channel pair alive for the thread.
    std::thread([channel, &done] {
        channel->second.close();
        done = true;
    }).detach();
    ASSERT_TRUE(wait_until([&] { return done.load(); })) << "closing the receiver deadlocked";
    EXPECT_FALSE(channel->first.send({}));
}

TEST(Channel, EveryCopyOfASenderCountsAndMovesDoNot) {
    auto [tx, rx] = make_channel<int>();

    // Live senders from here: two with the copy, one once tx is dropped, still one after the move,
    // two after the copy-assignment, and one when gone ends.
    Sender<int> copy = tx;
    { Sender<int> dropped = std::move(tx); }
    EXPECT_FALSE(tx.valid()) << "moved-from sender";
    EXPECT_FALSE(tx.send(1));
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty) << "the copy still counts";

    Sender<int> moved = std::move(copy);
    copy = moved;  // copy-assigning into a moved-from sender adds one
    Sender<int>& same = moved;
    moved = same;  // self-assignment neither adds nor removes
    EXPECT_TRUE(copy.send(2));
    EXPECT_TRUE(moved.send(3));
    { Sender<int> gone = std::move(moved); }
    EXPECT_EQ(rx.try_recv().value, 2);
    EXPECT_EQ(rx.try_recv().value, 3);
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);

    // Assigning a sender of another channel releases the old one.
    auto [other_tx, other_rx] = make_channel<int>();
    // copy was the last sender of the first channel, so this assignment disconnects rx.
    copy = other_tx;
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Disconnected);
    EXPECT_TRUE(copy.send(4));
    EXPECT_EQ(other_rx.try_recv().value, 4);

    Sender<int> empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_FALSE(empty.send(5));
}

TEST(Channel, MovingTheReceiverKeepsItsChannelAndReplacingItClosesTheOld) {
    auto [tx, rx] = make_channel<int>();
    ASSERT_TRUE(tx.send(1));
    Receiver<int> holder = std::move(rx);
    EXPECT_FALSE(rx.valid());
    // The moved-from receiver reports Disconnected even though tx is alive and a message is
    // queued; that message is reached through holder.
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Disconnected);
    EXPECT_EQ(holder.try_recv().value, 1);

    // Replacing the receiver (a folder opened anew): the old channel's senders are refused.
    auto [new_tx, new_rx] = make_channel<int>();
    holder = std::move(new_rx);
    EXPECT_FALSE(tx.send(2));
    EXPECT_TRUE(new_tx.send(3));
    EXPECT_EQ(holder.try_recv().value, 3);
}

}  // namespace
