#pragma once
// The loupe's real pixels: full-resolution tiles of the photo shown, decoded on the pool and
// kept as textures in the previews' cache, so that they stay within the one texture budget and
// give way to previews by recency; the tiles also keep to a share of their own. Also the photos'
// full-resolution sizes, which the loupe needs to tell the real scale.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/state/app_services.h"
#include "app/ui/texture_cache.h"
#include "app/ui/textures.h"
#include "common/channel.h"
#include "decoder/region_decode.h"
#include "develop/real_pixels.h"

namespace tessaron {

class TileCache {
public:
    // At most this many bytes of tiles (32 tiles of 512 × 512): about two screens at 1:1.
    static constexpr size_t TILE_TEXTURE_BYTES = size_t{32} << 20;

    // `services`, `textures` and `shared` must outlive the cache.
    TileCache(const AppServices& services, TextureRegistry& textures, TextureCache& shared);
    ~TileCache();
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    // The photo's upright full-resolution size, once probed.
    std::optional<decoder::FullSize> full_size(const std::string& path) const;
    // Probes it on the pool unless known, on its way or failed.
    void request_full_size(const std::string& path);
    // The probe as a pool job already running can make it (the preview decode, which has just
    // read the file): called there with the photo's path, it answers like request_full_size.
    std::function<void(const std::string&)> prober() const;

    // The tiles of `path` the loupe shows: those neither held nor on their way are decoded in
    // one job (one pass over the file for all of them), nearest the centre first in `keys`.
    // Asking for another photo's tiles skips the jobs of the previous one that have not started.
    void want_tiles(const std::string& path, decoder::FullSize full, const std::vector<TileKey>& keys);
    // The texture of a tile, if held; the look-up counts as a use.
    const Texture* tile(const std::string& path, TileKey key);
    bool has_tile(const std::string& path, TileKey key) const;

    // Takes in the sizes and tiles that arrived.
    void drain();
    // Sizes or tiles on their way.
    bool awaiting() const { return !size_pending_.empty() || !tile_pending_.empty(); }
    // Another folder: everything goes, answers still on their way are dropped.
    void reset();
    size_t tile_bytes() const { return held_bytes_; }

private:
    struct SizeArrival {
        std::string path;
        Result<decoder::FullSize> size;
    };
    struct TileArrival {
        std::string path;
        std::vector<std::pair<TileKey, RgbaImage>> tiles;  // empty after a failure
        std::vector<TileKey> asked;
    };
    static std::string key_of(const std::string& path, TileKey key);
    void renew_channels();
    void forget_oldest_tile();

    const AppServices& services_;
    TextureRegistry& textures_;
    TextureCache& shared_;
    std::unordered_map<std::string, decoder::FullSize> sizes_;
    std::unordered_set<std::string> size_failed_;
    std::unordered_set<std::string> size_pending_;
    std::unordered_set<std::string> tile_pending_;  // tile keys on their way
    std::unordered_set<std::string> tile_failed_;   // photos whose region decode failed
    // The tiles held, most recently used first, with their bytes.
    std::list<std::pair<std::string, size_t>> held_;
    std::unordered_map<std::string, std::list<std::pair<std::string, size_t>>::iterator> held_index_;
    size_t held_bytes_ = 0;
    std::string current_;  // the photo whose tiles were asked for last
    std::vector<std::shared_ptr<std::atomic<bool>>> current_jobs_;
    Sender<SizeArrival> size_sender_;
    Receiver<SizeArrival> size_receiver_;
    Sender<TileArrival> tile_sender_;
    Receiver<TileArrival> tile_receiver_;
};

}  // namespace tessaron
