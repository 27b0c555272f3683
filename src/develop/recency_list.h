#pragma once
// Which entries of a bounded cache to let go: keys in order of last use, at most `capacity` kept.
// The cache itself (textures, say) lives with its owner, which releases what this list drops.
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaron {

class RecencyList {
public:
    explicit RecencyList(size_t capacity) : capacity_(capacity) {}

    // Makes `key` the most recent (taking it out first when it is already listed) and returns
    // the keys that no longer fit, oldest first; the caller releases what they name.
    std::vector<std::string> touch(const std::string& key);
    // Takes `key` out, when listed.
    void remove(const std::string& key);
    void clear();

    bool contains(const std::string& key) const { return where_.count(key) != 0; }
    size_t size() const { return order_.size(); }
    size_t capacity() const { return capacity_; }
    // Oldest first.
    std::vector<std::string> keys() const { return {order_.begin(), order_.end()}; }

private:
    size_t capacity_;
    std::list<std::string> order_;  // oldest at the front
    std::unordered_map<std::string, std::list<std::string>::iterator> where_;
};

}  // namespace tessaron
