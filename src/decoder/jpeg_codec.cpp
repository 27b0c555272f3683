#include "decoder/jpeg_codec.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "decoder/photo_file.h"
#include "decoder/resample.h"
#include "exif/exif_reader.h"

// jpeglib.h first: it pulls in jconfig.h, which decides some of jerror.h's message codes.
extern "C" {
#include <jpeglib.h>

#include <jerror.h>
}

// libjpeg reports fatal errors through a callback that must not return. We leave it with
// longjmp back into the function that started the libjpeg calls. To keep that sound in C++, the
// functions that call setjmp (run_decode, run_encode) own no object with a destructor: everything
// they fill lives in a job object in the caller's frame, and every callback libjpeg runs owns only
// plain values. No C++ exception ever crosses a libjpeg frame.

namespace tessaron::decoder {

namespace {

constexpr size_t FILE_BUFFER_SIZE = 64 * 1024;

struct ErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 160];
    // The source ran dry. libjpeg's bit reader reads ahead, so this alone does not mean pixels
    // are missing (a stream may lack only its end marker); but when the decode then fails, the
    // missing data is the cause to report.
    bool saw_eof;
};

[[noreturn]] void trap_error_exit(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    if (trap->saw_eof) {
        cinfo->err->msg_code = JWRN_JPEG_EOF;
    }
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

// Warnings that mean the picture is cut short or scrambled: the rest of the image would be
// invented grey, so the decode fails with libjpeg's text instead. Harmless oddities (extraneous
// bytes before a marker, unknown JFIF revision…) stay warnings.
bool is_fatal_warning(int code) {
    switch (code) {
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
            return true;
        default:
            return false;
    }
}

void trap_emit_message(j_common_ptr cinfo, int level) {
    if (level != -1) return;  // trace messages
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorTrap*>(cinfo->err)->saw_eof = true;
    if (is_fatal_warning(cinfo->err->msg_code)) trap_error_exit(cinfo);
    cinfo->err->num_warnings++;
}

void trap_output_message(j_common_ptr) {}

void init_trap(ErrorTrap& trap) {
    jpeg_std_error(&trap.pub);
    trap.pub.error_exit = trap_error_exit;
    trap.pub.emit_message = trap_emit_message;
    trap.pub.output_message = trap_output_message;
    trap.message[0] = '\0';
    trap.saw_eof = false;
}

[[noreturn]] void fail_with(j_common_ptr cinfo, const char* text) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    std::snprintf(trap->message, sizeof trap->message, "%s", text);
    std::longjmp(trap->jump, 1);
}

// ---- file source: reads through stdio in 64 KiB pieces and counts the bytes ----

struct FileSource {
    jpeg_source_mgr pub;
    std::FILE* file;
    bool count;
    bool started;
    JOCTET buffer[FILE_BUFFER_SIZE];
};

void file_init_source(j_decompress_ptr cinfo) { reinterpret_cast<FileSource*>(cinfo->src)->started = false; }

boolean file_fill_input_buffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    size_t n = std::fread(src->buffer, 1, FILE_BUFFER_SIZE, src->file);
    if (n == 0) {
        if (std::ferror(src->file)) fail_with(reinterpret_cast<j_common_ptr>(cinfo), std::strerror(errno));
        if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else if (src->count) {
        count_photo_bytes(n);
    }
    src->started = true;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void file_skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
    if (num_bytes <= 0) return;
    auto* src = &cinfo->src[0];
    while (num_bytes > static_cast<long>(src->bytes_in_buffer)) {
        num_bytes -= static_cast<long>(src->bytes_in_buffer);
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += num_bytes;
    src->bytes_in_buffer -= static_cast<size_t>(num_bytes);
}

void file_term_source(j_decompress_ptr) {}

// ---- decoding ----

void scan_guard(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MAX_PROGRESSIVE_SCANS)
        fail_with(cinfo, "Corrupt JPEG data: too many progressive scans");
}

struct DecodeJob {
    jpeg_decompress_struct cinfo{};
    ErrorTrap trap{};
    jpeg_progress_mgr progress{};
    std::span<const uint8_t> memory;
    std::unique_ptr<FileSource> file_source;
    uint32_t fit_max_side = 0;
    bool rgba = false;
    bool resample_helper = false;
    RowSink* sink = nullptr;
    std::optional<PixelRect> region;
    bool header_only = false;
    // filled by run_decode
    DecodedImage image;
    std::unique_ptr<RowResampler> resampler;  // when the decoded size is not the fitted one
    std::vector<uint8_t> cmyk_row;            // one CMYK row before its conversion
    uint32_t full_width = 0;
    uint32_t full_height = 0;
    uint32_t decoded_width = 0;
    uint32_t decoded_height = 0;
    bool cmyk = false;
    bool adobe = false;
    bool streamed = false;  // the rows went to the sink
    bool sink_scaled = false;  // the sink asked for rows below full size
    std::vector<uint8_t> exif;

    DecodeJob() { init_trap(trap); }
    ~DecodeJob() { jpeg_destroy_decompress(&cinfo); }
    DecodeJob(const DecodeJob&) = delete;
    DecodeJob& operator=(const DecodeJob&) = delete;
};

// Adobe writes CMYK inverted (255 = no ink); other writers store plain ink amounts. One row to
// RGB, or RGBA with alpha 255.
void cmyk_row_to_rgb(const uint8_t* s, uint8_t* d, uint32_t width, bool inverted, int out_channels) {
    for (uint32_t i = 0; i < width; ++i, s += 4, d += out_channels) {
        const unsigned black = inverted ? s[3] : 255u - s[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? s[c] : 255u - s[c];
            d[c] = static_cast<uint8_t>((ink * black + 127) / 255);
        }
        if (out_channels == 4) d[3] = 255;
    }
}

// The orientation the stream's own EXIF data gives; kept out of run_decode, which must own no
// object with a destructor.
std::optional<Orientation> stream_orientation(const std::vector<uint8_t>& exif) {
    if (exif.empty()) return std::nullopt;
    const auto parsed = exif::parse_exif(exif);
    return parsed ? exif_orientation(*parsed) : std::nullopt;
}

bool run_region_decode(DecodeJob& job);

bool run_decode(DecodeJob& job) {
    jpeg_decompress_struct& ci = job.cinfo;
    ci.err = &job.trap.pub;
    if (setjmp(job.trap.jump)) return false;
    jpeg_create_decompress(&ci);
    if (job.file_source) {
        ci.src = &job.file_source->pub;
    } else {
        if (job.memory.empty()) ERREXIT(&ci, JERR_INPUT_EMPTY);
        jpeg_mem_src(&ci, job.memory.data(), static_cast<unsigned long>(job.memory.size()));
    }
    ci.mem->max_memory_to_use = static_cast<long>(DECODER_MEMORY_LIMIT);
    jpeg_save_markers(&ci, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&ci, TRUE);

    for (jpeg_saved_marker_ptr m = ci.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            job.exif.assign(m->data + 6, m->data + m->data_length);
            break;
        }
    }

    // What the stream holds per pixel: the memory limit is judged on that, whatever output form
    // is asked for, so the same photos decode for thumbnails, previews and exports.
    int components = 3;
    if (ci.jpeg_color_space == JCS_GRAYSCALE) {
        components = 1;
    } else if (ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK) {
        components = 4;
        job.cmyk = true;
        job.adobe = ci.saw_Adobe_marker;
    }

    job.full_width = ci.image_width;
    job.full_height = ci.image_height;
    // The limit is judged on the full-size picture, whatever scale is decoded below, so the set
    // of photos that decode does not depend on the size asked for.
    uint64_t need = uint64_t{ci.image_width} * ci.image_height * static_cast<uint64_t>(components);
    if (jpeg_has_multiple_scans(&ci)) {
        for (int c = 0; c < ci.num_components; ++c)
            need += uint64_t{ci.comp_info[c].width_in_blocks} * ci.comp_info[c].height_in_blocks * DCTSIZE2 *
                    sizeof(JCOEF);
    }
    if (need > DECODER_MEMORY_LIMIT) {
        std::snprintf(job.trap.message, sizeof job.trap.message,
                      "Image too large to decode: %u x %u pixels need %llu MiB, over the %llu MiB limit",
                      ci.image_width, ci.image_height, static_cast<unsigned long long>(need >> 20),
                      static_cast<unsigned long long>(DECODER_MEMORY_LIMIT >> 20));
        return false;
    }
    if (job.header_only) return true;
    if (job.region) return run_region_decode(job);

    // The smallest DCT scale whose output still covers the fitted size; the rest of the way is
    // resampled row by row as the decoder produces the rows.
    ImageSize target{ci.image_width, ci.image_height};
    if (job.fit_max_side > 0) {
        target = fit_within(ci.image_width, ci.image_height, job.fit_max_side);
        for (unsigned m = 1; m <= 8; ++m) {
            ci.scale_num = m;
            ci.scale_denom = 8;
            jpeg_calc_output_dimensions(&ci);
            if (ci.output_width >= target.width && ci.output_height >= target.height) break;
        }
    } else if (job.sink && !job.rgba) {
        // The sink may take smaller rows: the picture is shrunk in the DCT domain as it asks.
        const uint8_t sink_channels = ci.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
        const unsigned m = std::clamp(
            job.sink->row_scale(ci.image_width, ci.image_height, sink_channels, stream_orientation(job.exif)), 1u, 8u);
        if (m < 8) {
            ci.scale_num = m;
            ci.scale_denom = 8;
        }
        jpeg_calc_output_dimensions(&ci);
        target = ImageSize{ci.output_width, ci.output_height};
        job.sink_scaled = m < 8;
    } else {
        jpeg_calc_output_dimensions(&ci);
    }
    const bool resample = ci.output_width != target.width || ci.output_height != target.height;

    // Output form: grey stays grey unless RGBA is asked for; RGBA comes from the decoder itself
    // when nothing is resampled, else from the resampler, which adds alpha to RGB rows.
    if (job.cmyk)
        ci.out_color_space = JCS_CMYK;
    else if (ci.jpeg_color_space == JCS_GRAYSCALE && !job.rgba)
        ci.out_color_space = JCS_GRAYSCALE;
    else
        ci.out_color_space = job.rgba && !resample ? JCS_EXT_RGBA : JCS_RGB;

    job.progress.progress_monitor = scan_guard;
    ci.progress = &job.progress;
    jpeg_start_decompress(&ci);

    const uint32_t width = ci.output_width;
    const uint32_t height = ci.output_height;
    job.decoded_width = width;
    job.decoded_height = height;
    // Channels of the rows handed on (CMYK is converted first).
    const int row_channels = job.cmyk ? (job.rgba && !resample ? 4 : 3) : ci.output_components;
    // Allocations may throw bad_alloc: they happen here, never inside a libjpeg call.
    job.streamed = job.sink && !resample && !job.rgba && job.fit_max_side == 0 &&
                   job.sink->begin(width, height, static_cast<uint8_t>(row_channels), stream_orientation(job.exif));
    if (job.sink_scaled && !job.streamed) fail_with(reinterpret_cast<j_common_ptr>(&ci), "the row sink declined the reduced rows it asked for");
    if (job.streamed) {
        // The sink holds the rows.
    } else if (resample) {
        job.resampler = std::make_unique<RowResampler>(width, height, static_cast<uint8_t>(row_channels), target.width,
                                                       target.height, ResampleFilter::Triangle, job.rgba,
                                                       job.resample_helper);
    } else {
        job.image.width = width;
        job.image.height = height;
        job.image.channels = static_cast<uint8_t>(row_channels);
        job.image.pixels.resize(job.image.row_bytes() * height);
    }
    if (job.cmyk) job.cmyk_row.resize(size_t{width} * 4);

    while (ci.output_scanline < height) {
        const JDIMENSION y = ci.output_scanline;
        uint8_t* dest = job.streamed ? job.sink->next_row()
                        : resample   ? job.resampler->next_row()
                                     : job.image.pixels.data() + size_t{y} * job.image.row_bytes();
        JSAMPROW row = job.cmyk ? job.cmyk_row.data() : dest;
        if (jpeg_read_scanlines(&ci, &row, 1) != 1) fail_with(reinterpret_cast<j_common_ptr>(&ci), "JPEG decoder stalled");
        if (job.cmyk) cmyk_row_to_rgb(job.cmyk_row.data(), dest, width, job.adobe, row_channels);
        if (job.streamed)
            job.sink->commit_row();
        else if (resample)
            job.resampler->commit_row();
    }
    jpeg_finish_decompress(&ci);
    if (resample) job.image = job.resampler->finish();
    return true;
}

// Pixels decoded around a region and thrown away: the chroma upsampling blends neighbouring
// samples, and treats the edges of a cropped or skipped decode as the picture's own edges. Kept
// farther than that from every edge it made, the region comes out exactly as in a whole decode.
constexpr uint32_t REGION_MARGIN = 32;

// The rest of run_decode for a region: called within its setjmp frame, it owns no object with a
// destructor either. The decode covers the region and its margin (libjpeg widens the columns to
// whole iMCUs); the region's columns are copied out of each row it needs.
bool run_region_decode(DecodeJob& job) {
    jpeg_decompress_struct& ci = job.cinfo;
    const PixelRect r = *job.region;
    if (r.width == 0 || r.height == 0 || r.x > ci.image_width || r.width > ci.image_width - r.x ||
        r.y > ci.image_height || r.height > ci.image_height - r.y)
        fail_with(reinterpret_cast<j_common_ptr>(&ci), "region outside the picture");
    if (job.cmyk)
        ci.out_color_space = JCS_CMYK;
    else
        ci.out_color_space = job.rgba ? JCS_EXT_RGBA : ci.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    job.progress.progress_monitor = scan_guard;
    ci.progress = &job.progress;
    jpeg_start_decompress(&ci);
    const uint32_t left = r.x > REGION_MARGIN ? r.x - REGION_MARGIN : 0;
    const uint32_t right = std::min<uint32_t>(ci.image_width, r.x + r.width + REGION_MARGIN);
    const uint32_t top = r.y > REGION_MARGIN ? r.y - REGION_MARGIN : 0;
    JDIMENSION x0 = left, w = right - left;
    // A crop of the whole width is refused by some versions; it needs none.
    if (w < ci.output_width) jpeg_crop_scanline(&ci, &x0, &w);
    else x0 = 0;
    const uint32_t skip_left = r.x - x0;
    const int row_channels = job.cmyk ? (job.rgba ? 4 : 3) : ci.output_components;
    const int decoded_channels = ci.output_components;  // 4 for CMYK rows
    job.decoded_width = ci.output_width;
    job.decoded_height = r.height;
    // Allocations may throw bad_alloc: they happen here, never inside a libjpeg call.
    job.image.width = r.width;
    job.image.height = r.height;
    job.image.channels = static_cast<uint8_t>(row_channels);
    job.image.pixels.resize(job.image.row_bytes() * r.height);
    job.cmyk_row.resize(size_t{ci.output_width} * static_cast<size_t>(decoded_channels));
    if (top > 0 && jpeg_skip_scanlines(&ci, top) != top)
        fail_with(reinterpret_cast<j_common_ptr>(&ci), "JPEG decoder stalled");
    for (uint32_t y = top; y < r.y + r.height; ++y) {
        JSAMPROW row = job.cmyk_row.data();
        if (jpeg_read_scanlines(&ci, &row, 1) != 1) fail_with(reinterpret_cast<j_common_ptr>(&ci), "JPEG decoder stalled");
        if (y < r.y) continue;
        uint8_t* dest = job.image.pixels.data() + size_t{y - r.y} * job.image.row_bytes();
        const uint8_t* src = job.cmyk_row.data() + size_t{skip_left} * static_cast<size_t>(decoded_channels);
        if (job.cmyk)
            cmyk_row_to_rgb(src, dest, r.width, job.adobe, row_channels);
        else
            std::memcpy(dest, src, job.image.row_bytes());
    }
    // The rows below are never read: the decoder is aborted, not finished.
    jpeg_abort_decompress(&ci);
    return true;
}

Result<JpegPicture> finish_decode(DecodeJob& job) {
    bool ok = false;
    try {
        ok = run_decode(job);
    } catch (const std::bad_alloc&) {
        return make_error("Insufficient memory to decode the image");
    }
    if (!ok) return make_error(job.trap.message[0] ? job.trap.message : "JPEG decoding failed");
    JpegPicture pic;
    pic.full_width = job.full_width;
    pic.full_height = job.full_height;
    pic.decoded_width = job.decoded_width;
    pic.decoded_height = job.decoded_height;
    pic.image = std::move(job.image);
    pic.rows_streamed = job.streamed;
    if (!job.exif.empty()) {
        // An unreadable EXIF block only means "no orientation".
        if (auto parsed = exif::parse_exif(job.exif)) pic.orientation = exif_orientation(*parsed);
    }
    return pic;
}

// ---- encoding ----

struct GrowingDestination {
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    size_t capacity;
};

constexpr size_t ENCODE_INITIAL_CAPACITY = 32 * 1024;

void dest_init(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = d->capacity;
}

boolean dest_grow(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    const size_t used = d->capacity;  // libjpeg calls this only when the buffer is full
    auto* bigger = static_cast<JOCTET*>(std::realloc(d->buffer, d->capacity * 2));
    if (!bigger) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    d->buffer = bigger;
    d->capacity *= 2;
    d->pub.next_output_byte = d->buffer + used;
    d->pub.free_in_buffer = d->capacity - used;
    return TRUE;
}

void dest_term(j_compress_ptr) {}

struct EncodeJob {
    jpeg_compress_struct cinfo{};
    ErrorTrap trap{};
    GrowingDestination dest{};

    EncodeJob() { init_trap(trap); }
    ~EncodeJob() {
        jpeg_destroy_compress(&cinfo);
        std::free(dest.buffer);
    }
    EncodeJob(const EncodeJob&) = delete;
    EncodeJob& operator=(const EncodeJob&) = delete;
};

bool run_encode(EncodeJob& job, const DecodedImage& image, int quality) {
    jpeg_compress_struct& ci = job.cinfo;
    ci.err = &job.trap.pub;
    if (setjmp(job.trap.jump)) return false;
    jpeg_create_compress(&ci);
    job.dest.pub.init_destination = dest_init;
    job.dest.pub.empty_output_buffer = dest_grow;
    job.dest.pub.term_destination = dest_term;
    ci.dest = &job.dest.pub;
    ci.image_width = image.width;
    ci.image_height = image.height;
    ci.input_components = image.channels;
    ci.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : image.channels == 4 ? JCS_EXT_RGBA : JCS_RGB;
    jpeg_set_defaults(&ci);
    jpeg_set_quality(&ci, quality, TRUE);
    jpeg_start_compress(&ci, TRUE);
    const size_t stride = image.row_bytes();
    while (ci.next_scanline < ci.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + ci.next_scanline * stride);
        jpeg_write_scanlines(&ci, &row, 1);
    }
    jpeg_finish_compress(&ci);
    return true;
}

}  // namespace

Result<JpegPicture> decode_jpeg_memory(std::span<const uint8_t> bytes, const JpegDecodeOptions& options) {
    DecodeJob job;
    job.memory = bytes;
    job.fit_max_side = options.fit_max_side;
    job.rgba = options.rgba;
    job.resample_helper = options.resample_helper;
    job.sink = options.sink;
    job.region = options.region;
    job.header_only = options.header_only;
    return finish_decode(job);
}

Result<JpegPicture> decode_jpeg_file(const std::filesystem::path& path, const JpegDecodeOptions& options) {
    auto file = PhotoFile::open(path);
    if (!file) return make_error(file.error());
    DecodeJob job;
    job.fit_max_side = options.fit_max_side;
    job.rgba = options.rgba;
    job.resample_helper = options.resample_helper;
    job.sink = options.sink;
    job.region = options.region;
    job.header_only = options.header_only;
    // Default-initialised: the 64 KiB read buffer needs no zeroing before the first read fills it.
    job.file_source.reset(new FileSource);
    FileSource& src = *job.file_source;
    src.pub.init_source = file_init_source;
    src.pub.fill_input_buffer = file_fill_input_buffer;
    src.pub.skip_input_data = file_skip_input_data;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = file_term_source;
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    src.file = file->handle();
    src.count = options.count_photo_bytes;
    src.started = false;
    return finish_decode(job);
}

Result<std::string> encode_jpeg(const DecodedImage& image, int quality) {
    if (image.channels != 1 && image.channels != 3 && image.channels != 4)
        return make_error("JPEG encoding needs grey, RGB or RGBA pixels");
    if (image.width == 0 || image.height == 0) return make_error("cannot encode an empty image");
    EncodeJob job;
    job.dest.buffer = static_cast<JOCTET*>(std::malloc(ENCODE_INITIAL_CAPACITY));
    if (!job.dest.buffer) return make_error("Insufficient memory to encode the image");
    job.dest.capacity = ENCODE_INITIAL_CAPACITY;
    if (!run_encode(job, image, quality)) return make_error(job.trap.message[0] ? job.trap.message : "JPEG encoding failed");
    const size_t size = job.dest.capacity - job.dest.pub.free_in_buffer;
    return std::string(reinterpret_cast<const char*>(job.dest.buffer), size);
}

}  // namespace tessaron::decoder
