/*
 * A recency list owns the entries, a map holds an iterator to each by key, and a running total
 * tracks their bytes; the three must change together. An insert evicts from the back of the list
 * until the new bytes fit, then links the newcomer at the front. A texture leaving the cache goes
 * back to the registry only if its id is set.
 */
#include "app/ui/texture_cache.h"

namespace tessaron {

// Widening the first factor keeps the product in size_t: 40000 x 40000 x 4 = 6,400,000,000 would
// wrap in 32 bits.
size_t texture_bytes(uint32_t width, uint32_t height) { return static_cast<size_t>(width) * height * 4; }

size_t texture_bytes(const Texture& texture) { return texture_bytes(texture.width, texture.height); }

TextureCache::TextureCache(TextureRegistry& registry, size_t byte_budget) : registry_(&registry), budget_(byte_budget) {}

TextureCache::~TextureCache() { clear(); }

const Texture* TextureCache::peek(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->texture;
}

const Texture* TextureCache::use(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Relinks the node in place, so the iterator held by the map stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->texture;
}

void TextureCache::evict_oldest() {
    Entry& oldest = order_.back();
    bytes_ -= texture_bytes(oldest.texture);
    if (oldest.texture) registry_->release(oldest.texture);
    // The key lives in the list node, so the map entry must go before the node does.
    index_.erase(oldest.key);
    order_.pop_back();
}

bool TextureCache::make_room(size_t bytes) {
    if (bytes > budget_) return false;
    while (!order_.empty() && bytes_ + bytes > budget_) evict_oldest();
    return true;
}

bool TextureCache::insert(const std::string& key, Texture texture) {
    // Dropped first so that its bytes don't count against the new texture; it stays gone even when
    // the insert fails.
    erase(key);
    const size_t bytes = texture_bytes(texture);
    if (!make_room(bytes)) {
        if (texture) registry_->release(texture);
        return false;
    }
    order_.push_front(Entry{key, std::move(texture)});
    index_[key] = order_.begin();
    bytes_ += bytes;
    return true;
}

void TextureCache::erase(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    bytes_ -= texture_bytes(it->second->texture);
    if (it->second->texture) registry_->release(it->second->texture);
    order_.erase(it->second);
    index_.erase(it);
}

void TextureCache::clear() {
    for (Entry& e : order_)
        if (e.texture) registry_->release(e.texture);
    order_.clear();
    index_.clear();
    bytes_ = 0;
}

void TextureCache::set_budget(size_t byte_budget) {
    budget_ = byte_budget;
    while (!order_.empty() && bytes_ > budget_) evict_oldest();
}

}  // namespace tessaron
