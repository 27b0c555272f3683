#pragma once
// The thumbnail disk cache: one JPEG per photo under <cache folder>/tessaron/v3/<2 hex>/, named by
// a SipHash of the photo's path. A cache file is current while it is not older than its photo.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/image.h"
#include "decoder/decoded_image.h"

namespace tessaron::decoder {

inline constexpr int CACHE_JPEG_QUALITY = 85;

// The text the cache hashes: the path as UTF-8 (invalid sequences replaced by U+FFFD) with every
// backslash turned into a forward slash. No case folding, no canonicalisation.
std::string thumbnail_cache_key(const std::filesystem::path& photo);

// SipHash-1-3 with zero keys over the key's bytes followed by the byte 0xFF.
uint64_t thumbnail_cache_hash(std::string_view key);

// <cache folder>/<first two hex digits>/<16 hex digits>_<file name>.jpg; none when the platform
// has no cache folder.
std::optional<std::filesystem::path> thumbnail_cache_path(const std::filesystem::path& photo);

// The cached thumbnail when its file is current and decodes; none otherwise, silently.
std::optional<RgbaImage> read_cached_thumbnail(const std::filesystem::path& photo);

// Stores an upright thumbnail as JPEG (8-bit RGB, quality 85). The file is written under a
// temporary name and renamed into place, so a concurrent reader sees the old file, the new one or
// none, never a half-written one. Failures are ignored: the next load decodes again.
void write_cached_thumbnail(const std::filesystem::path& photo, const DecodedImage& thumbnail);

}  // namespace tessaron::decoder
