#include "decoder/thumbnail_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <cstdio>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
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

namespace {

// The longest file name most file systems take, in bytes.
constexpr size_t NAME_MAX_BYTES = 255;
// "<16 hex digits>_" and ".jpg" around the photo's name.
constexpr size_t NAME_FRAME_BYTES = 17 + 4;

// The text at most `max` bytes long, cut before a UTF-8 sequence rather than inside one.
std::string cut_utf8(std::string text, size_t max) {
    if (text.size() <= max) return text;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

// The cache file starts with a JPEG comment naming the version of the photo it was made from:
// a photo replaced by another (even one with an older modification time) or rewritten no longer
// matches it.
constexpr std::string_view STAMP_PREFIX = "tessaron-source ";

std::string stamp_text(const FileStamp& s) {
    return std::string(STAMP_PREFIX) + std::to_string(s.size) + " " + std::to_string(s.mtime_ns) + " " +
           std::to_string(s.ctime_ns) + " " + std::to_string(s.inode) + " " + std::to_string(s.device);
}

// The JPEG with a comment segment (FF FE) holding `comment` right after its start of image.
std::string with_comment(std::string jpeg, const std::string& comment) {
    if (jpeg.size() < 2 || comment.size() > 60000) return jpeg;
    const size_t length = comment.size() + 2;
    std::string segment = "\xFF\xFE";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += comment;
    jpeg.insert(2, segment);
    return jpeg;
}

// The comment right after the start of image, if the file has one there.
std::optional<std::string_view> leading_comment(std::string_view jpeg) {
    if (jpeg.size() < 6 || jpeg.substr(0, 4) != std::string_view("\xFF\xD8\xFF\xFE", 4)) return std::nullopt;
    const size_t length = (static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]);
    if (length < 2 || 4 + length > jpeg.size()) return std::nullopt;
    return jpeg.substr(6, length - 2);
}

// The comment segment (FF FE) that follows the one at `at`, if there is one there: its offset
// and its text.
std::optional<std::pair<size_t, std::string_view>> comment_at(std::string_view jpeg, size_t at) {
    if (at + 4 > jpeg.size() || jpeg.substr(at, 2) != std::string_view("\xFF\xFE", 2)) return std::nullopt;
    const size_t length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (length < 2 || at + 2 + length > jpeg.size()) return std::nullopt;
    return std::pair{at + 2 + length, jpeg.substr(at + 4, length - 2)};
}

constexpr std::string_view SHARPNESS_PREFIX = "tessaron-sharpness 1 ";

// No thumbnail of ours comes near this; anything larger is not a cache file of ours.
constexpr uint64_t CACHE_FILE_MAX_BYTES = uint64_t{8} << 20;

}  // namespace

std::optional<std::filesystem::path> thumbnail_cache_path(const std::filesystem::path& photo) {
    auto base = platform::thumbnail_cache_dir();
    if (!base) return std::nullopt;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(thumbnail_cache_hash(thumbnail_cache_key(photo))));
    // A photo name at the file-name limit would make the cache name too long to create: the name
    // part is shortened (the hash alone tells photos apart).
    const std::string name = cut_utf8(last_component_text(photo).value_or("img"), NAME_MAX_BYTES - NAME_FRAME_BYTES);
    const std::string file = std::string(hex) + "_" + name + ".jpg";
    const std::u8string utf8(reinterpret_cast<const char8_t*>(file.data()), file.size());
    return *base / std::string(hex, 2) / std::filesystem::path(utf8);
}

std::optional<RgbaImage> read_cached_thumbnail(const std::filesystem::path& photo) {
    const auto cache = thumbnail_cache_path(photo);
    if (!cache) return std::nullopt;
    const auto source = file_stamp(photo.string());
    if (!source) return std::nullopt;
    const auto read = read_regular_file(cache->string(), CACHE_FILE_MAX_BYTES);
    if (!read.ok() || read->outcome != BoundedRead::Outcome::read) return std::nullopt;
    const auto comment = leading_comment(read->bytes);
    if (!comment || *comment != stamp_text(*source)) return std::nullopt;
    JpegDecodeOptions options;
    options.count_photo_bytes = false;
    options.rgba = true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(read->bytes.data());
    auto pic = decode_jpeg_memory(std::span<const uint8_t>(bytes, read->bytes.size()), options);
    if (!pic) return std::nullopt;
    // Cached pixels are stored upright: no orientation step.
    return into_rgba(std::move(pic->image));
}

namespace {

// The cache file's bytes when it is current for `source` (its leading comment names exactly that
// version of the photo).
std::optional<std::string> current_cache_bytes(const std::filesystem::path& cache, const FileStamp& source) {
    auto read = read_regular_file(cache.string(), CACHE_FILE_MAX_BYTES);
    if (!read.ok() || read->outcome != BoundedRead::Outcome::read) return std::nullopt;
    const auto comment = leading_comment(read->bytes);
    if (!comment || *comment != stamp_text(source)) return std::nullopt;
    return std::move(read->bytes);
}

// Where the stamp comment ends (the score comment, when there is one, starts there).
size_t after_stamp(std::string_view jpeg) { return comment_at(jpeg, 2)->first; }

}  // namespace

std::optional<float> read_cached_sharpness(const std::filesystem::path& photo) {
    const auto cache = thumbnail_cache_path(photo);
    if (!cache) return std::nullopt;
    const auto source = file_stamp(photo.string());
    if (!source) return std::nullopt;
    const auto bytes = current_cache_bytes(*cache, *source);
    if (!bytes) return std::nullopt;
    const auto score = comment_at(*bytes, after_stamp(*bytes));
    if (!score || !score->second.starts_with(SHARPNESS_PREFIX)) return std::nullopt;
    const std::string text(score->second.substr(SHARPNESS_PREFIX.size()));
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < 0.0f) return std::nullopt;
    return value;
}

bool write_cached_sharpness(const std::filesystem::path& photo, float score, const FileStamp& source) {
    if (!std::isfinite(score) || score < 0.0f) return false;
    const auto cache = thumbnail_cache_path(photo);
    if (!cache) return false;
    auto bytes = current_cache_bytes(*cache, source);
    if (!bytes) return false;
    size_t at = after_stamp(*bytes);
    // An older score goes; the picture after it stays byte for byte.
    if (auto old = comment_at(*bytes, at); old && old->second.starts_with(SHARPNESS_PREFIX))
        bytes->erase(at, old->first - at);
    char number[32];
    std::snprintf(number, sizeof number, "%.9g", static_cast<double>(score));
    const std::string text = std::string(SHARPNESS_PREFIX) + number;
    std::string segment = "\xFF\xFE";
    segment += static_cast<char>((text.size() + 2) >> 8);
    segment += static_cast<char>((text.size() + 2) & 0xFF);
    segment += text;
    bytes->insert(at, segment);
    return write_file_atomic(*cache, *bytes, /*durable=*/false).ok();
}

void write_cached_thumbnail(const std::filesystem::path& photo, const DecodedImage& thumbnail,
                            const FileStamp& source) {
    const auto cache = thumbnail_cache_path(photo);
    if (!cache) return;
    if (!platform::create_folders(cache->parent_path())) return;
    // The encoder takes grey, RGB or RGBA and stores 8-bit colour without alpha.
    auto bytes = encode_jpeg(thumbnail, CACHE_JPEG_QUALITY);
    if (!bytes) return;
    (void)write_file_atomic(*cache, with_comment(std::move(*bytes), stamp_text(source)), /*durable=*/false);
}

}  // namespace tessaron::decoder
