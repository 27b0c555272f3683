#include "app/ui/texture_cache.h"

namespace tessaron {

TextureCache::TextureCache(TextureRegistry& registry, size_t capacity)
    : registry_(&registry), capacity_(capacity == 0 ? 1 : capacity) {}

TextureCache::~TextureCache() { clear(); }

const Texture* TextureCache::peek(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->texture;
}

const Texture* TextureCache::use(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->texture;
}

void TextureCache::insert(const std::string& key, Texture texture) {
    erase(key);
    order_.push_front(Entry{key, std::move(texture)});
    index_[key] = order_.begin();
    while (order_.size() > capacity_) {
        Entry& oldest = order_.back();
        if (oldest.texture) registry_->release(oldest.texture);
        index_.erase(oldest.key);
        order_.pop_back();
    }
}

void TextureCache::erase(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    if (it->second->texture) registry_->release(it->second->texture);
    order_.erase(it->second);
    index_.erase(it);
}

void TextureCache::clear() {
    for (Entry& e : order_)
        if (e.texture) registry_->release(e.texture);
    order_.clear();
    index_.clear();
}

}  // namespace tessaron
