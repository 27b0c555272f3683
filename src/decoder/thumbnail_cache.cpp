#include "decoder/thumbnail_cache.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/atomic_file.h"
#include "decoder/jpeg_codec.h"
#include "decoder/path_text.h"
#include "decoder/siphash.h"
#include "platform/platform.h"

namespace tessaron::decoder {

std::string thumbnail_cache_key(const std::filesystem::path& photo) {
    std::string key = path_text_lossy(photo);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

uint64_t thumbnail_cache_hash(std::string_view key) {
    std::vector<uint8_t> bytes(key.begin(), key.end());
    bytes.push_back(0xFF);  // how a string is hashed: its bytes, then a terminator
    return siphash13(0, 0, bytes);
}

std::optional<std::filesystem::path> thumbnail_cache_path(const std::filesystem::path& photo) {
    auto base = platform::thumbnail_cache_dir();
    if (!base) return std::nullopt;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(thumbnail_cache_hash(thumbnail_cache_key(photo))));
    const std::string name = last_component_text(photo).value_or("img");
    const std::string file = std::string(hex) + "_" + name + ".jpg";
    const std::u8string utf8(reinterpret_cast<const char8_t*>(file.data()), file.size());
    return *base / std::string(hex, 2) / std::filesystem::path(utf8);
}

std::optional<RgbaImage> read_cached_thumbnail(const std::filesystem::path& photo) {
    const auto cache = thumbnail_cache_path(photo);
    if (!cache) return std::nullopt;
    const auto cache_time = platform::last_write_time(*cache);
    if (!cache_time) return std::nullopt;
    const auto photo_time = platform::last_write_time(photo);
    if (!photo_time || *cache_time < *photo_time) return std::nullopt;
    JpegDecodeOptions options;
    options.count_photo_bytes = false;
    options.rgba = true;
    auto pic = decode_jpeg_file(*cache, options);
    if (!pic) return std::nullopt;
    // Cached pixels are stored upright: no orientation step.
    return into_rgba(std::move(pic->image));
}

void write_cached_thumbnail(const std::filesystem::path& photo, const DecodedImage& thumbnail) {
    const auto cache = thumbnail_cache_path(photo);
    if (!cache) return;
    if (!platform::create_folders(cache->parent_path())) return;
    // The encoder takes grey, RGB or RGBA and stores 8-bit colour without alpha.
    auto bytes = encode_jpeg(thumbnail, CACHE_JPEG_QUALITY);
    if (!bytes) return;
    (void)write_file_atomic(*cache, *bytes, /*durable=*/false);
}

}  // namespace tessaron::decoder
