/*
 * Pairs a list ordered by use with a map of iterators into it, so a key is unlinked without
 * walking the list.
 */
#include "develop/recency_list.h"

namespace tessaron {

std::vector<std::string> RecencyList::touch(const std::string& key) {
    remove(key);
    order_.push_back(key);
    where_.emplace(key, std::prev(order_.end()));
    std::vector<std::string> dropped;
    while (order_.size() > capacity_) {
        // Must come before the move below, which leaves the front string unspecified.
        where_.erase(order_.front());
        dropped.push_back(std::move(order_.front()));
        order_.pop_front();
    }
    return dropped;
}

void RecencyList::remove(const std::string& key) {
    const auto it = where_.find(key);
    if (it == where_.end()) return;
    order_.erase(it->second);
    where_.erase(it);
}

void RecencyList::clear() {
    order_.clear();
    where_.clear();
}

}  // namespace tessaron
