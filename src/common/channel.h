#pragma once
// Unbounded multi-producer channel with one receiver. Sending never blocks; the receiver never
// waits either (the frame loop polls it). Each side learns when the other has gone: a send fails
// once the receiver is dropped, and the receiver reports Disconnected once every sender is gone
// and the queue is empty.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tessaron {

namespace detail {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    size_t senders = 0;
    bool receiver_alive = true;
};

}  // namespace detail

enum class RecvStatus { Value, Empty, Disconnected };

template <class T>
struct Received {
    RecvStatus status;
    std::optional<T> value;
};

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) { attach(); }
    Sender(const Sender& o) : state_(o.state_) { attach(); }
    Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
    Sender& operator=(Sender o) noexcept {
        std::swap(state_, o.state_);
        return *this;
    }
    ~Sender() { detach(); }

    // False when the receiver is gone (the message is dropped) or this sender is empty.
    bool send(T value) const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        state_->queue.push_back(std::move(value));
        return true;
    }

    bool valid() const { return state_ != nullptr; }

private:
    void attach() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void detach() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        --state_->senders;
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& o) noexcept : state_(std::move(o.state_)) {}
    Receiver& operator=(Receiver&& o) noexcept {
        if (this != &o) {
            close();
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // Takes one message without waiting.
    Received<T> try_recv() {
        if (!state_) return {RecvStatus::Disconnected, std::nullopt};
        std::lock_guard lock(state_->mutex);
        if (!state_->queue.empty()) {
            Received<T> r{RecvStatus::Value, std::move(state_->queue.front())};
            state_->queue.pop_front();
            return r;
        }
        return {state_->senders == 0 ? RecvStatus::Disconnected : RecvStatus::Empty, std::nullopt};
    }

    bool valid() const { return state_ != nullptr; }

    // Drops the receiving end: later sends fail and queued messages are discarded.
    void close() {
        if (!state_) return;
        // The discarded messages are destroyed after the lock is released: a message may own a
        // sender of this very channel, whose destructor takes the same lock.
        std::deque<T> discarded;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            discarded.swap(state_->queue);
        }
        state_.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace tessaron
