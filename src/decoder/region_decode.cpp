/*
 * Decodes a rectangle of a photo's largest picture, with the rectangle given in upright
 * coordinates. Both public decoders first settle which JPEG stream to use, then run a header-only
 * decode for its stored size and orientation. The size probe stops there; the region decoder
 * checks the rectangle against the upright size, maps it back to stored coordinates, decodes only
 * that part and turns the result upright. The chosen stream and its orientation are passed along
 * unchanged, so the bounds check, the mapping and the final turn agree.
 */
#include "decoder/region_decode.h"

#include <algorithm>
#include <new>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/embedded_jpegs.h"
#include "decoder/path_text.h"
#include "decoder/photo_file.h"
#include "exif/exif_reader.h"

namespace tessaron::decoder {

namespace {

// The JPEG stream a region is decoded from: the file itself, or the bytes of a RAW file's largest
// embedded preview, with the orientation that turns it upright.
struct RegionSource {
    bool is_file = true;
    ByteBuffer bytes;  // the RAW file as read
    // Half-open byte range of the chosen stream, counted from the front of `bytes`; both stay 0
    // when the file itself is the stream.
    uint64_t start = 0, end = 0;
    std::optional<Orientation> raw_orientation;  // a RAW file's own, which wins over the stream's
};

bool is_jpeg_file(const std::filesystem::path& path) {
    const auto ext = lowercase_extension(path);
    return ext && (*ext == "jpg" || *ext == "jpeg");
}

Result<RegionSource> open_source(const std::filesystem::path& path) {
    RegionSource s;
    if (!lowercase_extension(path)) return make_error("The image format could not be determined");
    if (is_jpeg_file(path)) return s;
    s.is_file = false;
    auto file = PhotoFile::open(path);
    if (!file) return make_error(file.error());
    if (auto st = file->read_up_to(SCAN_WINDOW, s.bytes); !st) return make_error(st.error());
    const uint64_t window = s.bytes.size();
    WindowScan first = scan_first_window(s.bytes.bytes());
    std::vector<EmbeddedJpeg> candidates = std::move(first.found);
    // The rest of the file is read only when the first window yields no candidate.
    if (candidates.empty()) {
        if (auto st = file->read_to_end(s.bytes); !st) return make_error(st.error());
        if (auto across = find_jpeg_across_window(s.bytes.bytes(), window, first.resume)) candidates.push_back(*across);
        // This search sees a subspan, so it is told where that begins: decode_source cuts the
        // stream out of the whole buffer and needs offsets from its front.
        const auto rest = find_embedded_jpegs(s.bytes.bytes().subspan(window), window);
        candidates.insert(candidates.end(), rest.begin(), rest.end());
    }
    if (candidates.empty()) return make_error(NO_EMBEDDED_PREVIEW);
    // The same choice as the preview's: the greatest long side, the last among equals.
    const EmbeddedJpeg* best = &candidates.front();
    for (const EmbeddedJpeg& c : candidates)
        if (c.long_side >= best->long_side) best = &c;
    s.start = best->start;
    s.end = best->end;
    // Parsed from whatever has been read by now, which may be the first window alone. Without a
    // result the orientation stays empty and read_header falls back to the stream's own.
    if (const auto exif = exif::parse_exif(s.bytes.bytes())) s.raw_orientation = exif_orientation(*exif);
    return s;
}

Result<JpegPicture> decode_source(const std::filesystem::path& path, const RegionSource& s,
                                  const JpegDecodeOptions& options) {
    if (s.is_file) return decode_jpeg_file(path, options);
    return decode_jpeg_memory(s.bytes.bytes().subspan(s.start, s.end - s.start), options);
}

struct Header {
    uint32_t stored_w = 0, stored_h = 0;
    std::optional<Orientation> orientation;
    FullSize upright() const {
        // Orientations 5 to 8 exchange the axes: a stored 4000 × 3000 picture with orientation 6
        // is 3000 × 4000 upright.
        const bool swaps = orientation && static_cast<int>(*orientation) >= 5;
        return swaps ? FullSize{stored_h, stored_w} : FullSize{stored_w, stored_h};
    }
};

Result<Header> read_header(const std::filesystem::path& path, const RegionSource& s) {
    JpegDecodeOptions options;
    options.header_only = true;
    auto pic = decode_source(path, s, options);
    if (!pic) return make_error(pic.error());
    Header h{pic->full_width, pic->full_height, s.raw_orientation ? s.raw_orientation : pic->orientation};
    return h;
}

}  // namespace

// Maps two opposite corner pixels and spans the box between them. With Rotate90 and a stored 4000
// × 3000 picture, the upright rectangle at (10, 20) of 100 × 50 has corners (10, 20) and (109,
// 69); they land on (20, 2989) and (20 + 49, 2890), giving (20, 2890) of 50 × 100. The rectangle
// must lie inside the picture, or a negative coordinate would wrap in the casts.
PixelRect stored_rect(std::optional<Orientation> orientation, uint32_t stored_w, uint32_t stored_h, PixelRect u) {
    // A zero width would put x1 one pixel left of x0 and come out of the min/max below as two
    // pixels wide.
    if (u.width == 0 || u.height == 0) return PixelRect{};
    const int64_t w = stored_w, h = stored_h;
    // Stored (sx, sy) = (ax + bx·x + cx·y, ay + by·x + cy·y) for the upright pixel (x, y).
    int64_t ax = 0, bx = 1, cx = 0, ay = 0, by = 0, cy = 1;
    switch (orientation.value_or(Orientation::Normal)) {
        case Orientation::Normal: break;
        case Orientation::MirrorHorizontal: ax = w - 1, bx = -1; break;
        case Orientation::Rotate180: ax = w - 1, bx = -1, ay = h - 1, cy = -1; break;
        case Orientation::MirrorVertical: ay = h - 1, cy = -1; break;
        case Orientation::Transpose: ax = 0, bx = 0, cx = 1, ay = 0, by = 1, cy = 0; break;
        case Orientation::Rotate90: ax = 0, bx = 0, cx = 1, ay = h - 1, by = -1, cy = 0; break;
        case Orientation::Transverse: ax = w - 1, bx = 0, cx = -1, ay = h - 1, by = -1, cy = 0; break;
        case Orientation::Rotate270: ax = w - 1, bx = 0, cx = -1, ay = 0, by = 1, cy = 0; break;
    }
    // Both corners are inclusive pixels, hence the - 1 here and the + 1 in the final sizes.
    const int64_t x0 = u.x, y0 = u.y, x1 = int64_t{u.x} + u.width - 1, y1 = int64_t{u.y} + u.height - 1;
    const int64_t sx0 = ax + bx * x0 + cx * y0, sy0 = ay + by * x0 + cy * y0;
    const int64_t sx1 = ax + bx * x1 + cx * y1, sy1 = ay + by * x1 + cy * y1;
    const int64_t lx = std::min(sx0, sx1), ly = std::min(sy0, sy1);
    return PixelRect{static_cast<uint32_t>(lx), static_cast<uint32_t>(ly),
                     static_cast<uint32_t>(std::max(sx0, sx1) - lx + 1), static_cast<uint32_t>(std::max(sy0, sy1) - ly + 1)};
}

Result<FullSize> probe_full_size(const std::filesystem::path& path) {
    try {
        auto source = open_source(path);
        if (!source) return make_error(source.error());
        auto header = read_header(path, *source);
        if (!header) return make_error(header.error());
        return header->upright();
    } catch (const std::bad_alloc&) {
        return make_error("Insufficient memory to decode the image");
    }
}

Result<RgbaImage> decode_photo_region(const std::filesystem::path& path, PixelRect upright) {
    try {
        auto source = open_source(path);
        if (!source) return make_error(source.error());
        auto header = read_header(path, *source);
        if (!header) return make_error(header.error());
        const FullSize full = header->upright();
        // Each offset is compared first so that the subtraction after it cannot wrap, and no x +
        // width sum is formed that could overflow. With a full width of 100, x = 90 and width = 20
        // fail because 20 > 10.
        if (upright.width == 0 || upright.height == 0 || upright.x > full.width ||
            upright.width > full.width - upright.x || upright.y > full.height || upright.height > full.height - upright.y)
            return make_error("region outside the picture");
        JpegDecodeOptions options;
        options.rgba = true;
        options.region = stored_rect(header->orientation, header->stored_w, header->stored_h, upright);
        auto pic = decode_source(path, *source, options);
        if (!pic) return make_error(pic.error());
        // Only the cut-out pixels are turned, using the same orientation that stored_rect undid.
        return into_rgba(apply_orientation(std::move(pic->image), header->orientation));
    } catch (const std::bad_alloc&) {
        return make_error("Insufficient memory to decode the image");
    }
}

}  // namespace tessaron::decoder
