#pragma once
// Memory cards: the watcher thread that reports the list of cards when it changes, and the rule
// the frame loop applies to each list (a card present at start-up opens nothing; a card inserted
// later is selected as the ingest source).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/channel.h"

namespace tessaron {

namespace fs = std::filesystem;

struct CardEntry {
    std::string label;  // "Carte EOS_DIGITAL" ("Carte E:\" on Windows)
    fs::path path;      // the card's DCIM folder
    bool operator==(const CardEntry&) const = default;
};

inline constexpr auto CARD_POLL_INTERVAL = std::chrono::seconds(2);

// The cards now: under `media_roots` when given (tests pass a temporary folder), else where the
// platform mounts removable media. A failing query means no card.
std::vector<CardEntry> list_cards(const std::optional<std::vector<fs::path>>& media_roots = std::nullopt);

// The watcher body: sends the first list always (even empty), then a list each time it differs
// from the last one sent; polls every `interval`; ends when a send fails (the receiver is gone)
// or `stop` is set. `sent`, when given, runs after each list sent (it wakes an idle frame loop,
// which would otherwise notice a new card only at the next input).
void watch_cards(const Sender<std::vector<CardEntry>>& sender, const std::optional<std::vector<fs::path>>& media_roots,
                 std::chrono::milliseconds interval, const std::atomic<bool>& stop,
                 std::condition_variable& wake, std::mutex& wake_mutex, const std::function<void()>& sent = {});

// Runs watch_cards on its own thread for the life of the object: destroying it (with the
// application state that owns it) stops and joins the thread without waiting out the interval.
class CardWatcher {
public:
    CardWatcher(Sender<std::vector<CardEntry>> sender, std::optional<std::vector<fs::path>> media_roots = std::nullopt,
                std::chrono::milliseconds interval = CARD_POLL_INTERVAL, std::function<void()> sent = {});
    ~CardWatcher();
    CardWatcher(const CardWatcher&) = delete;
    CardWatcher& operator=(const CardWatcher&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

// The frame loop's handling of card lists.
class CardTracker {
public:
    // Takes a received list; returns the card to select as ingest source (and open the ingest
    // window for): the last card of a list that grew, never on the first list.
    std::optional<CardEntry> take(std::vector<CardEntry> list);
    const std::vector<CardEntry>& cards() const { return cards_; }
    bool seen() const { return seen_; }

private:
    std::vector<CardEntry> cards_;
    bool seen_ = false;
};

}  // namespace tessaron
