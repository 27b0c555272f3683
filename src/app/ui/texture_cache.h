#pragma once
// A bounded set of textures kept by recency of use: inserting past the capacity releases the
// least recently used one. Loupe previews live here, and so will develop renders.
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "app/ui/textures.h"

namespace tessaron {

class TextureCache {
public:
    // `registry` must outlive the cache.
    TextureCache(TextureRegistry& registry, size_t capacity);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture for `key`, without changing the order of use; null when absent.
    const Texture* peek(const std::string& key) const;
    // The texture for `key`, which becomes the most recently used; null when absent.
    const Texture* use(const std::string& key);
    bool contains(const std::string& key) const { return index_.count(key) != 0; }

    // Stores `texture` under `key` as the most recently used, releasing a texture it replaces and,
    // past the capacity, the least recently used one.
    void insert(const std::string& key, Texture texture);
    // Releases and forgets one texture, or all of them.
    void erase(const std::string& key);
    void clear();

    size_t size() const { return index_.size(); }
    size_t capacity() const { return capacity_; }

private:
    struct Entry {
        std::string key;
        Texture texture;
    };
    TextureRegistry* registry_;
    size_t capacity_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace tessaron
