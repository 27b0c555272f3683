#pragma once
// A set of textures bounded by the bytes they hold, kept by recency of use: making room releases
// the least recently used ones. Loupe previews live here; the thumbnails of the grid (which follow
// the rows on screen, not recency) and the develop renders (kept by their own recency lists and
// byte share) are bounded apart and lower this cache's budget by what they take, so that all
// textures together stay within one figure.
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "app/ui/textures.h"

namespace tessaron {

// What a texture takes in the GPU's (or, with a software renderer, the process's) memory: four
// bytes a pixel.
size_t texture_bytes(const Texture& texture);
size_t texture_bytes(uint32_t width, uint32_t height);

class TextureCache {
public:
    // `registry` must outlive the cache.
    TextureCache(TextureRegistry& registry, size_t byte_budget);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture for `key`, without changing the order of use; null when absent.
    const Texture* peek(const std::string& key) const;
    // The texture for `key`, which becomes the most recently used; null when absent.
    const Texture* use(const std::string& key);
    bool contains(const std::string& key) const { return index_.count(key) != 0; }

    // Releases least recently used textures until `bytes` more fit within the budget. Called
    // before a texture is created, so that the old ones are gone before the new one exists.
    // False when `bytes` alone exceed the budget (nothing is released then).
    bool make_room(size_t bytes);
    // Stores `texture` under `key` as the most recently used, releasing a texture it replaces and
    // as many least recently used ones as needed to stay within the budget. A texture larger than
    // the whole budget is released at once and not kept: false.
    bool insert(const std::string& key, Texture texture);
    // Releases and forgets one texture, or all of them.
    void erase(const std::string& key);
    void clear();

    // Changes the budget; a smaller one releases least recently used textures until they fit.
    void set_budget(size_t byte_budget);

    size_t size() const { return index_.size(); }
    size_t bytes() const { return bytes_; }
    size_t budget() const { return budget_; }

private:
    struct Entry {
        std::string key;
        Texture texture;
    };
    void evict_oldest();

    TextureRegistry* registry_;
    size_t budget_;
    size_t bytes_ = 0;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace tessaron
