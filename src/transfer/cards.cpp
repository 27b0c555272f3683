/*
 * Polls for memory cards on a background thread and sends a list through a channel when it differs
 * from the last one sent. CardWatcher owns that thread and the stop flag, mutex and condition
 * variable it sleeps on. CardTracker, on the receiving side, decides from each list's length
 * whether a card should be opened.
 */
#include "transfer/cards.h"

#include "platform/platform.h"

namespace tessaron {

std::vector<CardEntry> list_cards(const std::optional<std::vector<fs::path>>& media_roots) {
    const std::vector<platform::MemoryCard> found =
        media_roots ? platform::cards_under(*media_roots) : platform::list_memory_cards();
    std::vector<CardEntry> cards;
    cards.reserve(found.size());
    for (const auto& card : found) cards.push_back({"Carte " + card.root, card.dcim});
    return cards;
}

void watch_cards(const Sender<std::vector<CardEntry>>& sender, const std::optional<std::vector<fs::path>>& media_roots,
                 std::chrono::milliseconds interval, const std::atomic<bool>& stop, std::condition_variable& wake,
                 std::mutex& wake_mutex, const std::function<void()>& sent) {
    std::optional<std::vector<CardEntry>> last_sent;
    while (!stop.load()) {
        std::vector<CardEntry> cards = list_cards(media_roots);
        // An empty optional is not an empty list, so the first result goes out even without cards.
        if (!last_sent || cards != *last_sent) {
            if (!sender.send(cards)) return;
            if (sent) sent();
            last_sent = std::move(cards);
        }
        std::unique_lock lock(wake_mutex);
        wake.wait_for(lock, interval, [&] { return stop.load(); });
    }
}

CardWatcher::CardWatcher(Sender<std::vector<CardEntry>> sender, std::optional<std::vector<fs::path>> media_roots,
                         std::chrono::milliseconds interval, std::function<void()> sent)
    : thread_([this, sender = std::move(sender), roots = std::move(media_roots), interval, sent = std::move(sent)] {
          // thread_ is declared last, so the flag, mutex and condition variable exist before this
          // body uses them.
          watch_cards(sender, roots, interval, stop_, wake_, mutex_, sent);
      }) {}

CardWatcher::~CardWatcher() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or the store and notify could fall between the waiter's check and
        // its sleep, and join() would wait out the interval.
        stop_.store(true);
    }
    wake_.notify_all();
    thread_.join();
}

std::optional<CardEntry> CardTracker::take(std::vector<CardEntry> list) {
    const size_t before = cards_.size();
    cards_ = std::move(list);
    if (!seen_) {
        seen_ = true;  // cards already there at start-up open nothing
        return std::nullopt;
    }
    if (cards_.size() > before && !cards_.empty()) return cards_.back();
    return std::nullopt;
}

}  // namespace tessaron
