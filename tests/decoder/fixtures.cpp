/*
 * Builds test photos in memory, so that their size, colour, byte length and metadata are known in
 * advance. Most pictures start as a packed RGB buffer from painted, go through the decoder
 * library's own encode_jpeg, and can then be lengthened or given an orientation by inserting
 * segments right after the two-byte SOI marker. The CMYK stream drives libjpeg directly instead.
 * TIFF directories are written by hand, both for the Exif block and for the RAW-like container.
 * Going the other way, average and near compare decoded RGBA pixels with an expected colour.
 */
#include "fixtures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "decoder/jpeg_codec.h"

#include <cstdio>
#include <cstdlib>
extern "C" {
#include <jpeglib.h>
}

namespace fixtures {

using tessaron::decoder::DecodedImage;

DecodedImage painted(uint32_t w, uint32_t h, const std::function<Rgb(uint32_t, uint32_t)>& paint) {
    DecodedImage img;
    img.width = w;
    img.height = h;
    img.channels = 3;
    // Rows are packed without padding, so pixel (x, y) starts at (y * w + x) * 3: in a picture 10
    // wide, (2, 1) starts at byte 36. Widening to size_t first keeps the product out of 32-bit
    // arithmetic.
    img.pixels.resize(size_t{w} * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const Rgb c = paint(x, y);
            uint8_t* p = img.pixels.data() + (size_t{y} * w + x) * 3;
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    return img;
}

DecodedImage flat(uint32_t w, uint32_t h, Rgb color) {
    return painted(w, h, [&](uint32_t, uint32_t) { return color; });
}

Bytes jpeg(const DecodedImage& image) {
    auto encoded = tessaron::decoder::encode_jpeg(image, 90);
    if (!encoded) throw std::runtime_error("fixture encode failed: " + encoded.error());
    return Bytes(encoded->begin(), encoded->end());
}

Bytes flat_jpeg(uint32_t w, uint32_t h, Rgb color) { return jpeg(flat(w, h, color)); }

Bytes adobe_cmyk_jpeg(uint32_t w, uint32_t h, uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    // Plain libjpeg use: fixtures never feed it bad input, so the default error handler (which
    // exits) is acceptable here.
    jpeg_compress_struct ci{};
    jpeg_error_mgr err{};
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    // A null buffer and a zero size make libjpeg allocate the output with malloc and grow it as
    // needed, which is why it is released with free once the bytes are copied.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&ci, &out, &size);
    ci.image_width = w;
    ci.image_height = h;
    ci.input_components = 4;
    ci.in_color_space = JCS_CMYK;
    // Needs in_color_space to be set already, and must come before the colour space and quality
    // calls, because it resets both to defaults.
    jpeg_set_defaults(&ci);
    jpeg_set_colorspace(&ci, JCS_YCCK);  // writes the Adobe marker
    jpeg_set_quality(&ci, 95, TRUE);
    jpeg_start_compress(&ci, TRUE);
    std::vector<uint8_t> row(size_t{w} * 4);
    for (uint32_t x = 0; x < w; ++x) {
        // Ink is stored inverted: full magenta (255) becomes sample 0 and absent cyan (0) becomes
        // 255. The picture is flat, so this one row serves for all scanlines.
        row[x * 4] = static_cast<uint8_t>(255 - c), row[x * 4 + 1] = static_cast<uint8_t>(255 - m);
        row[x * 4 + 2] = static_cast<uint8_t>(255 - y), row[x * 4 + 3] = static_cast<uint8_t>(255 - k);
    }
    while (ci.next_scanline < h) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&ci, &r, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

Bytes padded_to(Bytes stream, size_t length) {
    if (stream.size() > length) throw std::runtime_error("fixture stream already longer than asked");
    Bytes segments;
    size_t missing = length - stream.size();
    while (missing > 0) {
        if (missing < 4) throw std::runtime_error("fixture padding needs at least 4 bytes");
        // a COM segment carries at most 65533 bytes; never leave less than 4 for the next one
        size_t payload = std::min<size_t>(missing - 4, 65533);
        // A segment takes at least 4 bytes, so a remainder of 1 to 3 could not be filled. With
        // 65539 missing, a payload of 65533 would leave 2; cutting it to 65529 leaves 6, which the
        // next pass fills with a payload of 2.
        if (missing - 4 - payload > 0 && missing - 4 - payload < 4) payload -= 4;
        // The length field counts its own two bytes but not the marker, so the largest payload,
        // 65533, gives 65535, the most 16 bits can hold.
        const size_t len = payload + 2;
        segments.push_back(0xFF);
        segments.push_back(0xFE);
        segments.push_back(static_cast<uint8_t>(len >> 8));
        segments.push_back(static_cast<uint8_t>(len & 0xFF));
        segments.insert(segments.end(), payload, 0x20);
        missing -= payload + 4;
    }
    stream.insert(stream.begin() + 2, segments.begin(), segments.end());
    return stream;
}

namespace {

// Low byte first, to match the 'II' header: 0x0112 is stored as 12 01. The buffer must already
// reach past the written bytes.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Entry {
    uint16_t tag, type;
    uint32_t value;
};

// Writes an IFD of single-value entries at `at`; returns its size.
size_t write_ifd(Bytes& b, size_t at, const std::vector<Entry>& entries, uint32_t next) {
    put16(b, at, static_cast<uint16_t>(entries.size()));
    size_t p = at + 2;
    for (const Entry& e : entries) {
        put16(b, p, e.tag);
        put16(b, p + 2, e.type);
        put32(b, p + 4, 1);
        // A 16-bit value (type 3) takes the first two bytes of the four-byte value field; the
        // other two keep the zeros the buffer was created with.
        if (e.type == 3)
            put16(b, p + 8, static_cast<uint16_t>(e.value));
        else
            put32(b, p + 8, e.value);
        p += 12;
    }
    put32(b, p, next);
    return 2 + 12 * entries.size() + 4;
}

}  // namespace

Bytes with_orientation(Bytes stream, uint16_t orientation) {
    Bytes tiff(8 + 2 + 12 + 4, 0);
    tiff[0] = 'I', tiff[1] = 'I', tiff[2] = 42, tiff[3] = 0;
    put32(tiff, 4, 8);
    write_ifd(tiff, 8, {{0x0112, 3, orientation}}, 0);
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // Everything but the marker: 2 length bytes, 6 for the Exif signature and 26 of TIFF data make
    // 34.
    const size_t len = app1.size() - 2;
    app1[2] = static_cast<uint8_t>(len >> 8);
    app1[3] = static_cast<uint8_t>(len & 0xFF);
    stream.insert(stream.begin() + 2, app1.begin(), app1.end());
    return stream;
}

Bytes build_raw(const RawFile& raw) {
    uint64_t size = std::max<uint64_t>(raw.size, 512);
    for (const auto& blob : raw.blobs) size = std::max<uint64_t>(size, blob.offset + blob.bytes.size());
    Bytes b(size, 0);
    b[0] = 'I', b[1] = 'I', b[2] = 42, b[3] = 0;
    put32(b, 4, 8);
    std::vector<Entry> ifd0 = {{0x0100, 4, 6000}, {0x0101, 4, 4000}};
    if (raw.orientation) ifd0.push_back({0x0112, 3, *raw.orientation});
    // By default IFD1 follows IFD0 directly: at byte 38 with two entries, at 50 when the
    // orientation adds a third.
    const size_t ifd1_at = raw.ifd1_at.value_or(static_cast<uint32_t>(8 + 2 + 12 * ifd0.size() + 4));
    // IFD1 with its three entries takes 2 + 36 + 4 = 42 bytes, so 64 leaves room for it even when
    // it is placed beyond the last blob.
    if (raw.ifd1_thumb) size = std::max<uint64_t>(size, ifd1_at + 64);
    b.resize(size, 0);
    write_ifd(b, 8, ifd0, raw.ifd1_thumb ? static_cast<uint32_t>(ifd1_at) : 0);
    if (raw.ifd1_thumb) {
        write_ifd(b, ifd1_at,
                  {{0x0103, 3, 6},
                   {0x0201, 4, raw.ifd1_thumb->offset},
                   {0x0202, static_cast<uint16_t>(raw.ifd1_thumb->length_as_short ? 3 : 4), raw.ifd1_thumb->length}},
                  0);
    }
    // Blobs are copied after the directories, so one that overlaps an explicitly placed IFD1
    // overwrites it. The default directories end by byte 92, below the 256 limit.
    for (const auto& blob : raw.blobs) {
        if (blob.offset < 256) throw std::runtime_error("fixture blob overlaps the TIFF header");
        std::copy(blob.bytes.begin(), blob.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(blob.offset));
    }
    return b;
}

// Here width is the row stride of the whole image, not of the rectangle, which must lie inside the
// image. Alpha is ignored, and an empty rectangle gives 0, 0, 0 instead of dividing by zero.
Average average(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    Average a;
    double n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint8_t* p = rgba.data() + (size_t{y} * width + x) * 4;
            a.r += p[0], a.g += p[1], a.b += p[2];
            n += 1;
        }
    if (n > 0) a.r /= n, a.g /= n, a.b /= n;
    return a;
}

bool near(const Average& a, Rgb c, double tolerance) {
    return std::fabs(a.r - c.r) <= tolerance && std::fabs(a.g - c.g) <= tolerance && std::fabs(a.b - c.b) <= tolerance;
}

}  // namespace fixtures
