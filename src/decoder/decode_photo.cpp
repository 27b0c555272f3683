#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "platform/regular_file.h"
#include "decoder/decoder.h"
#include "decoder/jpeg_codec.h"
#include "decoder/photo_file.h"
#include "decoder/resample.h"
#include "exif/exif_reader.h"
#include "exif/growing_parse.h"

namespace tessaron::decoder {

namespace {

// What the caller wants: the long side to fit in (0: full size), whether the pixels should
// come out as RGBA, and whether a second thread may resample while the first decodes.
struct Fit {
    uint32_t max_side = 0;
    bool rgba = false;
    bool resample_helper = false;
};

// The decoder fits the stored picture to fit_within(stored size), which is the size that fitting
// the upright picture gives (the rule is symmetric in width and height); turning it upright is
// left to finish().
JpegDecodeOptions decode_options(const Fit& fit) {
    JpegDecodeOptions options;
    options.fit_max_side = fit.max_side;
    options.rgba = fit.rgba;
    options.resample_helper = fit.resample_helper;
    return options;
}

DecodedImage finish(JpegPicture&& pic, std::optional<Orientation> orientation, const Fit& fit) {
    DecodedImage image = std::move(pic.image);
    if (fit.rgba && image.channels != 4) {
        RgbaImage rgba = to_rgba(image);
        image = DecodedImage{rgba.width, rgba.height, 4, std::move(rgba.pixels)};
    }
    return apply_orientation(std::move(image), orientation);
}

// The first bytes read for the EXIF thumbnail; more follow only when the structure points further.
constexpr uint64_t EXIF_FIRST_READ = 64 * 1024;

// A RAW file's EXIF (IFD1) thumbnail, when it is usable; every failure is silent.
//
// The rule is stated on the first 1 MiB of the file (or all of it when shorter): the EXIF data
// parsed from that window, and a thumbnail that lies wholly inside it. Only as much of the window
// is read as the structure and the thumbnail need, which gives the same answer: the EXIF reader
// reports how far it looked, and a parse that looked no further than its buffer does not change
// when the buffer grows.
std::optional<DecodedImage> exif_thumbnail(const std::filesystem::path& path, const Fit& fit) {
    auto file = PhotoFile::open(path);
    if (!file) return std::nullopt;
    uint64_t window = EXIF_THUMB_WINDOW;
    if (const auto size = file->bytes_left()) window = std::min(window, *size);
    ByteBuffer buffer;
    // Reads up to `end` bytes of the window; a file shorter than it said shrinks the window.
    const auto read_until = [&](uint64_t end) {
        end = std::min(end, window);
        if (end <= buffer.size()) return true;
        if (!file->read_up_to(end - buffer.size(), buffer)) return false;
        if (buffer.size() < end) window = buffer.size();
        return true;
    };
    const auto parse = exif::parse_exif_growing(
        [&](uint64_t end) -> std::optional<std::span<const uint8_t>> {
            if (!read_until(end)) return std::nullopt;
            return buffer.bytes();
        },
        EXIF_FIRST_READ, window);
    if (parse.read_failed || !parse.data) return std::nullopt;
    const std::optional<exif::ExifData>& exif = parse.data;
    const exif::Value* offset_field = exif->find(exif::Ifd::Ifd1, 0x0201);
    const exif::Value* length_field = exif->find(exif::Ifd::Ifd1, 0x0202);
    if (!offset_field || !length_field) return std::nullopt;
    if (length_field->type() != exif::Type::Short && length_field->type() != exif::Type::Long) return std::nullopt;
    const auto offset = offset_field->first_unsigned();
    const auto length = length_field->first_unsigned();
    if (!offset || !length || *length < MIN_EXIF_THUMB_BYTES) return std::nullopt;
    // The pointer counts from the TIFF header, which is the file's start for TIFF-based RAW files.
    const uint64_t start = exif->tiff_offset() + *offset;
    if (start + *length > window) return std::nullopt;
    if (!read_until(start + *length) || start + *length > buffer.size()) return std::nullopt;
    if (buffer.data()[start] != 0xFF || buffer.data()[start + 1] != 0xD8) return std::nullopt;
    auto pic = decode_jpeg_memory(buffer.bytes().subspan(start, *length), decode_options(fit));
    if (!pic) return std::nullopt;
    std::optional<Orientation> orientation = exif_orientation(*exif);
    if (!orientation) orientation = pic->orientation;
    return finish(std::move(*pic), orientation, fit);
}

const EmbeddedJpeg& choose_candidate(const std::vector<EmbeddedJpeg>& candidates, bool want_largest) {
    if (want_largest) {
        // greatest long side; among equals the last
        const EmbeddedJpeg* best = &candidates.front();
        for (const EmbeddedJpeg& c : candidates)
            if (c.long_side >= best->long_side) best = &c;
        return *best;
    }
    // smallest long side that is still large enough; among equals the first
    const EmbeddedJpeg* enough = nullptr;
    for (const EmbeddedJpeg& c : candidates)
        if (c.long_side >= THUMB_SOURCE_MIN_SIDE && (!enough || c.long_side < enough->long_side)) enough = &c;
    if (enough) return *enough;
    // else the largest; among equals the first
    const EmbeddedJpeg* best = &candidates.front();
    for (const EmbeddedJpeg& c : candidates)
        if (c.long_side > best->long_side) best = &c;
    return *best;
}

Result<DecodedImage> decode_raw(const std::filesystem::path& path, bool want_largest, const Fit& fit) {
    if (!want_largest) {
        if (auto thumb = exif_thumbnail(path, fit)) return std::move(*thumb);
    }
    auto file = PhotoFile::open(path);
    if (!file) return make_error(file.error());
    ByteBuffer buffer;
    if (auto st = file->read_up_to(SCAN_WINDOW, buffer); !st) return make_error(st.error());
    const uint64_t window = buffer.size();
    WindowScan first = scan_first_window(buffer.bytes());
    std::vector<EmbeddedJpeg> candidates = std::move(first.found);

    const bool read_rest =
        want_largest ? candidates.empty()
                     : std::none_of(candidates.begin(), candidates.end(),
                                    [](const EmbeddedJpeg& c) { return c.long_side >= THUMB_SOURCE_MIN_SIDE; });
    if (read_rest) {
        if (auto st = file->read_to_end(buffer); !st) return make_error(st.error());
        // A stream that begins in the window and ends after it belongs to neither separate scan.
        if (auto across = find_jpeg_across_window(buffer.bytes(), window, first.resume)) candidates.push_back(*across);
        const auto rest = find_embedded_jpegs(buffer.bytes().subspan(window), window);
        candidates.insert(candidates.end(), rest.begin(), rest.end());
    }
    if (candidates.empty()) return make_error(NO_EMBEDDED_PREVIEW);

    const EmbeddedJpeg& chosen = choose_candidate(candidates, want_largest);
    auto pic = decode_jpeg_memory(buffer.bytes().subspan(chosen.start, chosen.end - chosen.start), decode_options(fit));
    if (!pic) return make_error(pic.error());
    std::optional<Orientation> orientation = pic->orientation;
    if (const auto exif = exif::parse_exif(buffer.bytes())) {
        if (const auto raw = exif_orientation(*exif)) orientation = raw;
    }
    return finish(std::move(*pic), orientation, fit);
}

Result<DecodedImage> decode_any(const std::filesystem::path& path, bool want_largest, const Fit& fit) {
    const auto ext = lowercase_extension(path);
    if (ext && *ext != "jpg" && *ext != "jpeg") return decode_raw(path, want_largest, fit);
    if (!ext) {
        // Without an extension the format cannot be told; the file is still opened first so a
        // missing file reports its input/output error.
        auto file = PhotoFile::open(path);
        if (!file) return make_error(file.error());
        return make_error("The image format could not be determined");
    }
    auto pic = decode_jpeg_file(path, decode_options(fit));
    if (!pic) return make_error(pic.error());
    const auto orientation = pic->orientation;
    return finish(std::move(*pic), orientation, fit);
}

Result<DecodedImage> decode_guarded(const std::filesystem::path& path, bool want_largest, const Fit& fit) {
    try {
        return decode_any(path, want_largest, fit);
    } catch (const std::bad_alloc&) {
        return make_error("Insufficient memory to decode the image");
    }
}

}  // namespace

Result<DecodedImage> decode_photo_fitted(const std::filesystem::path& path, bool want_largest, uint32_t max_side) {
    return decode_guarded(path, want_largest, Fit{max_side, false});
}

Result<DecodedImage> decode_photo(const std::filesystem::path& path, bool want_largest) {
    return decode_photo_fitted(path, want_largest, 0);
}

Result<std::optional<DecodedImage>> decode_photo_rows(const std::filesystem::path& path, RowSink& sink) {
    const auto ext = lowercase_extension(path);
    if (!ext || (*ext != "jpg" && *ext != "jpeg")) {
        auto image = decode_photo(path, true);
        if (!image) return make_error(image.error());
        return std::optional<DecodedImage>(std::move(*image));
    }
    try {
        JpegDecodeOptions options;
        options.sink = &sink;
        auto pic = decode_jpeg_file(path, options);
        if (!pic) return make_error(pic.error());
        if (pic->rows_streamed) return std::optional<DecodedImage>();
        const auto orientation = pic->orientation;
        return std::optional<DecodedImage>(finish(std::move(*pic), orientation, Fit{}));
    } catch (const std::bad_alloc&) {
        return make_error("Insufficient memory to decode the image");
    }
}

Result<RgbaImage> load_preview(const std::filesystem::path& path) {
    // One preview at a time is wanted, and the user waits for it: worth a second core.
    auto image = decode_guarded(path, true, Fit{PREVIEW_MAX_SIDE, true, true});
    if (!image) return make_error(image.error());
    return into_rgba(std::move(*image));
}

Result<RgbaImage> load_thumbnail(const std::filesystem::path& path) {
    if (auto cached = read_cached_thumbnail(path)) return std::move(*cached);
    const auto source = file_stamp(path.string());
    auto image = decode_guarded(path, false, Fit{THUMB_MAX_SIDE, true});
    if (!image) return make_error(image.error());
    if (source) write_cached_thumbnail(path, *image, *source);
    return into_rgba(std::move(*image));
}

}  // namespace tessaron::decoder
