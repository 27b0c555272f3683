// TileCache: full-resolution sizes and tiles of the loupe's photo, decoded on the pool.
#include "app/images/tile_cache.h"

#include <algorithm>
#include <cstring>

namespace tessaron {

namespace {

// The tile `r` (full-resolution pixels) cut out of `region`, which holds the pixels of `bounds`.
RgbaImage cut_tile(const RgbaImage& region, const TileRect& bounds, const TileRect& r) {
    // `r` must lie inside `bounds`, and the region's rows are packed at 4 bytes a pixel. For a
    // tile at x = 512 in bounds starting at x = 256, on the same top row, the first copy starts at
    // pixel 256, byte 1024.
    RgbaImage t;
    t.width = r.width;
    t.height = r.height;
    t.pixels.resize(size_t{r.width} * r.height * 4);
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* src = region.pixels.data() + ((size_t{r.y - bounds.y} + y) * region.width + (r.x - bounds.x)) * 4;
        std::memcpy(t.pixels.data() + size_t{y} * r.width * 4, src, size_t{r.width} * 4);
    }
    return t;
}

}  // namespace

TileCache::TileCache(const AppServices& services, TextureRegistry& textures, TextureCache& shared)
    : services_(services), textures_(textures), shared_(shared) {
    renew_channels();
}

// Erases the tiles from the shared cache, so that cache must still exist here.
TileCache::~TileCache() { reset(); }

void TileCache::renew_channels() {
    auto [ss, sr] = make_channel<SizeArrival>();
    size_sender_ = std::move(ss);
    size_receiver_ = std::move(sr);
    auto [ts, tr] = make_channel<TileArrival>();
    tile_sender_ = std::move(ts);
    tile_receiver_ = std::move(tr);
}

std::string TileCache::key_of(const std::string& path, TileKey key) {
    // Column 2, row 1 of "a.jpg" gives "tile::2,1::a.jpg".
    return "tile::" + std::to_string(key.col) + "," + std::to_string(key.row) + "::" + path;
}

std::optional<decoder::FullSize> TileCache::full_size(const std::string& path) const {
    if (auto it = sizes_.find(path); it != sizes_.end()) return it->second;
    return std::nullopt;
}

std::function<void(const std::string&)> TileCache::prober() const {
    if (!services_.probe_full_size) return [](const std::string&) {};
    // The function holds copies of the sender and the probe, not `this`, so it can run on a pool
    // thread whatever happens to the cache meanwhile.
    return [tx = size_sender_, probe = services_.probe_full_size](const std::string& path) {
        SizeArrival a{path, make_error("")};
        try {
            a.size = probe(path);
        } catch (...) {
            a.size = make_error("panic during decode");
        }
        // Sent on failure too: the pending mark goes only when drain() receives an answer.
        tx.send(std::move(a));
    };
}

void TileCache::request_full_size(const std::string& path) {
    // A failed size stays failed until reset(), so a damaged file is not probed again every frame.
    if (sizes_.count(path) || size_pending_.count(path) || size_failed_.count(path)) return;
    if (!services_.probe_full_size || !services_.run_in_pool) return;
    size_pending_.insert(path);
    services_.run_in_pool([path, probe = prober()] { probe(path); });
}

bool TileCache::has_tile(const std::string& path, TileKey key) const { return shared_.contains(key_of(path, key)); }

const Texture* TileCache::tile(const std::string& path, TileKey key) {
    const std::string k = key_of(path, key);
    auto it = held_index_.find(k);
    if (it == held_index_.end()) return nullptr;
    const Texture* t = shared_.use(k);
    // The byte count is taken off before the list node that holds it is erased, and the node
    // before the index entry that points to it.
    if (!t) {
        // Let go by the shared cache to make room for a preview.
        held_bytes_ -= it->second->second;
        held_.erase(it->second);
        held_index_.erase(it);
        return nullptr;
    }
    // Moves the tile to the front, which leaves the least recently used at the back for
    // forget_oldest_tile(). Splicing keeps list iterators valid, so the index needs no update.
    held_.splice(held_.begin(), held_, it->second);
    return t;
}

void TileCache::want_tiles(const std::string& path, decoder::FullSize full, const std::vector<TileKey>& keys) {
    if (path != current_) {
        // The previous photo's jobs not started yet are skipped: the pool works on this one.
        for (auto& skip : current_jobs_) skip->store(true);
        current_jobs_.clear();
        // Skipped jobs send no answer, so their marks are cleared here; otherwise those tiles
        // could not be asked for again on coming back to the photo.
        tile_pending_.clear();
        current_ = path;
    }
    if (tile_failed_.count(path) || !services_.load_region || !services_.run_in_pool) return;
    std::vector<TileKey> missing;
    for (const TileKey& k : keys) {
        const std::string name = key_of(path, k);
        // Both are checked because the shared cache may have dropped a texture that is still
        // listed here.
        if (held_index_.count(name) && shared_.contains(name)) continue;
        if (tile_pending_.count(name)) continue;
        missing.push_back(k);
    }
    if (missing.empty()) return;
    for (const TileKey& k : missing) tile_pending_.insert(key_of(path, k));
    auto skip = std::make_shared<std::atomic<bool>>(false);
    current_jobs_.push_back(skip);
    services_.run_in_pool([path, full, missing, skip, tx = tile_sender_, load = services_.load_region] {
        // Returns without an answer, since one without tiles would mark the photo as failed.
        if (skip->load()) return;
        TileArrival a{path, {}, missing};
        // One decode covers the rectangle around all the missing tiles, which are then cut out of
        // it.
        const TileRect bounds = tiles_bounds(missing, full.width, full.height);
        try {
            auto region = load(path, decoder::PixelRect{bounds.x, bounds.y, bounds.width, bounds.height});
            // cut_tile() computes its offsets from `bounds`, so a region of another size is
            // refused; the empty answer then counts as a failure.
            if (region && region->width == bounds.width && region->height == bounds.height) {
                for (const TileKey& k : missing) {
                    const TileRect r = tile_rect(full.width, full.height, k);
                    if (r.width) a.tiles.emplace_back(k, cut_tile(*region, bounds, r));
                }
            }
        } catch (...) {
            a.tiles.clear();
        }
        tx.send(std::move(a));
    });
}

void TileCache::forget_oldest_tile() {
    // `name` and `bytes` refer into the list's last node, so pop_back() comes last. The list must
    // not be empty.
    const auto& [name, bytes] = held_.back();
    shared_.erase(name);
    held_bytes_ -= bytes;
    held_index_.erase(name);
    held_.pop_back();
}

void TileCache::drain() {
    while (true) {
        auto r = size_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        size_pending_.erase(r.value->path);
        if (r.value->size && r.value->size->width > 0 && r.value->size->height > 0)
            sizes_[r.value->path] = *r.value->size;
        else
            size_failed_.insert(r.value->path);  // the loupe keeps to the preview
    }
    while (true) {
        auto r = tile_receiver_.try_recv();
        if (r.status != RecvStatus::Value) break;
        TileArrival& a = *r.value;
        for (const TileKey& k : a.asked) tile_pending_.erase(key_of(a.path, k));
        // A file that cannot give a region (damaged, CMYK…) shows its preview enlarged.
        if (a.tiles.empty()) {
            // No more tiles are asked for this photo until reset().
            tile_failed_.insert(a.path);
            continue;
        }
        for (auto& [k, image] : a.tiles) {
            const std::string name = key_of(a.path, k);
            const size_t bytes = texture_bytes(image.width, image.height);
            if (auto old = held_index_.find(name); old != held_index_.end()) {
                // A tile that arrives again replaces its old entry, whose bytes would otherwise be
                // counted twice against the budget.
                held_bytes_ -= old->second->second;
                held_.erase(old->second);
                held_index_.erase(old);
                shared_.erase(name);
            }
            while (!held_.empty() && held_bytes_ + bytes > TILE_TEXTURE_BYTES) forget_oldest_tile();
            // Room is made before the texture exists, as for the previews.
            if (!shared_.make_room(bytes)) continue;
            // Only a texture the shared cache accepted is listed and counted below.
            if (!shared_.insert(name, textures_.create(name, image))) continue;
            held_.emplace_front(name, bytes);
            held_index_[name] = held_.begin();
            held_bytes_ += bytes;
        }
    }
}

void TileCache::reset() {
    for (auto& skip : current_jobs_) skip->store(true);
    current_jobs_.clear();
    // Erases this object's own tiles by name; the previews in the shared cache stay.
    for (const auto& [name, bytes] : held_) shared_.erase(name);
    held_.clear();
    held_index_.clear();
    held_bytes_ = 0;
    sizes_.clear();
    size_failed_.clear();
    size_pending_.clear();
    tile_pending_.clear();
    tile_failed_.clear();
    current_.clear();
    // Size probes have no skip flag, and a tile job already started runs to its end: their answers
    // go to the old channels, and never reach the new lists.
    renew_channels();
}

}  // namespace tessaron
