// The export's JPEG writer. libjpeg-turbo is told every setting the file format depends on rather
// than trusting its defaults: JFIF 1.02 (it writes 1.01 by default), aspect-ratio density 1:1,
// 4:4:4 sampling, the annex K tables scaled with the IJG quality rule, the standard Huffman tables
// (no optimisation pass), no restart markers, and no marker beyond APP0.
//
// libjpeg reports errors with longjmp: the function that calls setjmp owns no object with a
// destructor; the buffer lives in a plain struct in the caller's frame.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "transfer/export.h"

namespace tessaron {

namespace {

// Size of each piece handed to libjpeg; the output grows piece by piece.
constexpr size_t WRITE_BUFFER_SIZE = 8 * 1024;

struct Trap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void trap_exit(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<Trap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

void trap_output(j_common_ptr) {}

struct Destination {
    jpeg_destination_mgr pub;
    unsigned char* data;  // malloc'd, grown by doubling
    size_t size;          // bytes finished
    size_t capacity;
    bool out_of_memory;
};

bool reserve(Destination& d, size_t needed) {
    if (needed <= d.capacity) return true;
    size_t capacity = d.capacity ? d.capacity : WRITE_BUFFER_SIZE;
    while (capacity < needed) capacity *= 2;
    auto* grown = static_cast<unsigned char*>(std::realloc(d.data, capacity));
    if (!grown) return false;
    d.data = grown;
    d.capacity = capacity;
    return true;
}

void dest_init(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->pub.next_output_byte = d->data;
    d->pub.free_in_buffer = d->capacity;
}

boolean dest_empty(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->size = d->capacity;  // libjpeg only calls this with the whole buffer full
    if (!reserve(*d, d->capacity + WRITE_BUFFER_SIZE)) {
        d->out_of_memory = true;
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    d->pub.next_output_byte = d->data + d->size;
    d->pub.free_in_buffer = d->capacity - d->size;
    return TRUE;
}

void dest_term(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->size = d->capacity - d->pub.free_in_buffer;
}

struct EncodeJob {
    jpeg_compress_struct cinfo;
    Trap trap;
    Destination dest;
};

bool run_encode(EncodeJob& job, uint32_t width, uint32_t height, int quality, const ExportRowSource& next_row) {
    jpeg_compress_struct& ci = job.cinfo;
    jpeg_std_error(&job.trap.pub);
    job.trap.pub.error_exit = trap_exit;
    job.trap.pub.output_message = trap_output;
    job.trap.message[0] = '\0';
    ci.err = &job.trap.pub;
    if (setjmp(job.trap.jump)) {
        jpeg_destroy_compress(&ci);
        return false;
    }
    jpeg_create_compress(&ci);
    job.dest.pub.init_destination = dest_init;
    job.dest.pub.empty_output_buffer = dest_empty;
    job.dest.pub.term_destination = dest_term;
    ci.dest = &job.dest.pub;
    ci.image_width = width;
    ci.image_height = height;
    ci.input_components = 3;
    ci.in_color_space = JCS_RGB;
    jpeg_set_defaults(&ci);
    jpeg_set_colorspace(&ci, JCS_YCbCr);
    jpeg_set_quality(&ci, quality, TRUE);
    for (int c = 0; c < 3; ++c) {
        ci.comp_info[c].h_samp_factor = 1;
        ci.comp_info[c].v_samp_factor = 1;
    }
    ci.optimize_coding = FALSE;
    ci.restart_interval = 0;
    ci.restart_in_rows = 0;
    ci.dct_method = JDCT_ISLOW;
    ci.write_JFIF_header = TRUE;
    ci.JFIF_major_version = 1;
    ci.JFIF_minor_version = 2;
    ci.density_unit = 0;
    ci.X_density = 1;
    ci.Y_density = 1;
    ci.write_Adobe_marker = FALSE;
    jpeg_start_compress(&ci, TRUE);
    while (ci.next_scanline < ci.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(next_row());
        if (!row) {
            std::snprintf(job.trap.message, sizeof job.trap.message, "%s", "the picture's rows stopped short");
            jpeg_destroy_compress(&ci);
            return false;
        }
        jpeg_write_scanlines(&ci, &row, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    return true;
}

}  // namespace

Result<std::string> encode_export_jpeg_rows(uint32_t width, uint32_t height, int quality,
                                            const ExportRowSource& next_row) {
    if (width == 0 || height == 0) return make_error("cannot encode an empty image");
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return make_error("image too large for JPEG");
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;

    EncodeJob job;
    std::memset(&job, 0, sizeof job);
    if (!reserve(job.dest, WRITE_BUFFER_SIZE)) return make_error("Insufficient memory to encode the image");
    const bool ok = run_encode(job, width, height, quality, next_row);
    std::string bytes;
    if (ok) bytes.assign(reinterpret_cast<const char*>(job.dest.data), job.dest.size);
    std::free(job.dest.data);
    if (!ok) return make_error(job.trap.message[0] ? job.trap.message : "JPEG encoding failed");
    return bytes;
}

Result<std::string> encode_export_jpeg(const decoder::DecodedImage& input, int quality) {
    if (input.width == 0 || input.height == 0) return make_error("cannot encode an empty image");
    if (input.channels != 1 && input.channels != 3 && input.channels != 4)
        return make_error("JPEG encoding needs grey, RGB or RGBA pixels");
    if (input.width > JPEG_MAX_DIMENSION || input.height > JPEG_MAX_DIMENSION)
        return make_error("image too large for JPEG");
    const decoder::DecodedImage converted = input.channels == 3 ? decoder::DecodedImage{} : decoder::to_rgb(input);
    const decoder::DecodedImage& image = input.channels == 3 ? input : converted;
    uint32_t y = 0;
    return encode_export_jpeg_rows(image.width, image.height, quality,
                                   [&]() -> const uint8_t* { return image.pixels.data() + size_t{y++} * image.row_bytes(); });
}

}  // namespace tessaron
