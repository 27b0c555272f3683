// Loupe previews: jobs on the thread pool, a bounded texture cache and the last few pixel buffers.
#include <algorithm>

#include "app/photo_app.h"

namespace tessaron {

namespace {

// Nearest-neighbour reduction to at most `side` pixels on the long side (integer arithmetic).
std::shared_ptr<const RgbaImage> reduced_copy(const std::shared_ptr<const RgbaImage>& full, uint32_t side) {
    const uint32_t w = full->width, h = full->height, longest = std::max(w, h);
    // A 0 x 0 image also returns here, before the division. The result is then the original
    // itself, so both pixel maps share one buffer.
    if (longest <= side) return full;
    const float scale = static_cast<float>(side) / static_cast<float>(longest);
    // Truncation can reach zero on a long, thin picture: 6000 x 4 reduced to 600 gives a height of
    // 0.4, raised to 1.
    const uint32_t nw = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(w) * scale));
    const uint32_t nh = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(h) * scale));
    auto out = std::make_shared<RgbaImage>();
    out->width = nw;
    out->height = nh;
    out->pixels.resize(static_cast<size_t>(nw) * nh * 4);
    for (uint32_t y = 0; y < nh; ++y) {
        // Multiplied in 64 bits before dividing, so the product cannot overflow. With h 1600 and
        // nh 400, row 3 reads source row 12.
        const uint32_t sy = std::min<uint32_t>(h - 1, static_cast<uint32_t>(static_cast<uint64_t>(y) * h / nh));
        for (uint32_t x = 0; x < nw; ++x) {
            const uint32_t sx = std::min<uint32_t>(w - 1, static_cast<uint32_t>(static_cast<uint64_t>(x) * w / nw));
            std::copy_n(&full->pixels[(static_cast<size_t>(sy) * w + sx) * 4], 4,
                        &out->pixels[(static_cast<size_t>(y) * nw + x) * 4]);
        }
    }
    return out;
}

}  // namespace

// Can be repeated every frame: a path with a texture or a job in flight is left alone.
// drain_previews removes the pending mark when the answer arrives.
void PhotoApp::request_preview(const std::string& path) {
    if (preview_textures.count(path) || preview_pending.count(path)) return;
    preview_pending.insert(path);
    // The job holds copies of the path, sender and loader, not `this`, so it touches no PhotoApp
    // member from the pool thread.
    services.run_in_pool([path, tx = preview_sender, load = services.load_preview] {
        tx.send(decode_for_display(path, load));
    });
}

void PhotoApp::drain_previews() {
    while (true) {
        auto r = preview_receiver.try_recv();
        if (r.status != RecvStatus::Value) return;
        DecodeResult& msg = *r.value;
        preview_pending.erase(msg.path);
        // A failed preview is forgotten: the next request tries again.
        if (!msg.image.ok()) continue;
        auto full = std::make_shared<const RgbaImage>(std::move(msg.image.value()));
        preview_pixels[msg.path] = full;
        preview_small[msg.path] = reduced_copy(full, PREVIEW_SMALL_SIDE);
        // Each path is listed once, newest arrival last. Drawing does not change this order,
        // unlike the texture stamps, so a texture can outlive its pixels and a lookup in
        // preview_pixels may find nothing.
        preview_lru.erase(std::remove(preview_lru.begin(), preview_lru.end(), msg.path), preview_lru.end());
        preview_lru.push_back(msg.path);
        while (preview_lru.size() > PREVIEW_PIXEL_CAPACITY) {
            preview_pixels.erase(preview_lru.front());
            preview_small.erase(preview_lru.front());
            preview_lru.erase(preview_lru.begin());
        }
        Texture tex = textures->create("preview::" + msg.path, *full);
        // Replaced before the capacity test, or a photo decoded again could push out another one's
        // texture.
        auto existing = preview_textures.find(msg.path);
        if (existing != preview_textures.end()) {
            release_texture(existing->second.texture);
            preview_textures.erase(existing);
        }
        // Makes room before the insertion. With stamps 7, 3 and 9, the entry stamped 3 goes, the
        // least recently drawn or added.
        if (preview_textures.size() >= PREVIEW_TEXTURE_CAPACITY) {
            auto oldest = preview_textures.begin();
            for (auto it = preview_textures.begin(); it != preview_textures.end(); ++it)
                if (it->second.stamp < oldest->second.stamp) oldest = it;
            release_texture(oldest->second.texture);
            preview_textures.erase(oldest);
        }
        ++preview_clock;
        preview_textures[msg.path] = PreviewTexture{tex, preview_clock};
    }
}

// Looking a texture up renews its stamp and so delays its eviction. Do not keep the pointer past
// the next drain_previews, which may release the texture.
const Texture* PhotoApp::preview_texture_for_drawing(const std::string& path) {
    ++preview_clock;
    auto it = preview_textures.find(path);
    if (it == preview_textures.end()) return nullptr;
    it->second.stamp = preview_clock;
    return &it->second.texture;
}

void PhotoApp::prefetch_loupe() {
    if (view != ViewMode::Loupe) return;
    // The shown photo and its list: the open burst, else the visible list.
    const std::vector<std::string>& list = open_burst ? *open_burst : visible;
    std::optional<size_t> pos;
    if (open_burst) {
        if (!open_burst->empty()) pos = std::min(burst_pos, open_burst->size() - 1);
    } else if (selection && *selection < visible.size()) {
        pos = *selection;
    }
    if (!pos) return;
    const std::string& shown = list[*pos];
    request_preview(shown);
    request_exif(shown);
    // Neighbours wait until the shown photo has its texture, so their jobs do not compete with its
    // decode.
    if (!preview_textures.count(shown)) return;
    for (long off : {1L, -1L, 2L, -2L}) {
        // Signed, so that stepping back from position 0 gives -1 and is skipped instead of
        // wrapping to a huge index.
        const long i = static_cast<long>(*pos) + off;
        if (i < 0 || i >= static_cast<long>(list.size())) continue;
        request_preview(list[static_cast<size_t>(i)]);
        request_exif(list[static_cast<size_t>(i)]);
    }
}

}  // namespace tessaron
