// Finding the TIFF structure inside the containers that carry one: a JPEG's APP1 "Exif" segment,
// a bare TIFF (most RAW kinds), the TIFF variants of ORF and RW2, the JPEG inside a RAF and the
// CMT boxes of a CR3. Every loop here advances by at least one byte per step through a bounded
// window, and containers nest to a fixed depth, so no input can make the search run long.
#include <array>
#include <cstring>

#include "exif/byte_view.h"
#include "exif/exif_reader.h"
#include "exif/tiff_reader.h"

namespace tessaron::exif {

namespace {

using detail::ByteView;
using detail::CopyBudget;

constexpr uint16_t TAG_RW2_JPG_FROM_RAW = 0x002E;

bool starts_with(const ByteView& v, uint64_t at, std::string_view text) {
    if (!v.has(at, text.size())) return false;
    return std::memcmp(v.bytes().data() + at, text.data(), text.size()) == 0;
}

// Walks the JPEG's marker segments up to the start of the scan and parses the first APP1 "Exif"
// segment that holds a usable TIFF structure.
bool parse_jpeg(const ByteView& jpeg, ExifData& data, CopyBudget& budget) {
    if (!jpeg.has(0, 2) || jpeg.u8(0) != 0xFF || jpeg.u8(1) != 0xD8) return false;
    uint64_t pos = 2;
    while (jpeg.has(pos, 2)) {
        if (jpeg.u8(pos) != 0xFF) return false;
        const uint8_t marker = jpeg.u8(pos + 1);
        if (marker == 0xFF) {  // fill byte before a marker
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;  // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan data or end: no EXIF before it
        if (!jpeg.has(pos + 2, 2)) return false;
        const uint16_t length = jpeg.u16(pos + 2, true);
        if (length < 2) return false;
        if (marker == 0xE1 && length >= 8 && starts_with(jpeg, pos + 4, std::string_view("Exif\0", 5))) {
            const ByteView tiff = jpeg.sub(pos + 10, length - 8);
            ExifData candidate;
            if (detail::read_tiff_structure(tiff, candidate, budget)) {
                data = std::move(candidate);
                return true;
            }
        }
        pos += 2 + uint64_t(length);
    }
    return false;
}

// Appends to `into` the fields of `from` whose tags it lacks (in linear time: an IFD may hold
// 65535 entries).
void fill_missing(std::vector<Field>& into, const std::vector<Field>& from) {
    std::vector<bool> present(65536, false);
    for (const auto& g : into) present[g.tag] = true;
    for (const auto& f : from) {
        if (present[f.tag]) continue;
        present[f.tag] = true;
        into.push_back(f);
    }
}

// A bare TIFF structure. An RW2 keeps a reduced Exif IFD of its own and the camera's complete
// EXIF in the JPEG preview stored in its tag 0x002E: the RW2's own fields come first and the
// preview's fill the gaps in IFD0 and the Exif IFD. IFD1 is never taken from the preview: its
// offsets count from the preview's TIFF header, not from the RW2's.
bool parse_tiff_file(const ByteView& file, ExifData& data, CopyBudget& budget) {
    const auto header = detail::read_tiff_header(file);
    if (!header) return false;
    const bool rw2 = file.u8(0) == 'I' && file.u8(2) == 0x55;
    if (!rw2) return detail::read_tiff_structure(file, data, budget);

    if (!detail::read_tiff_structure(file, data, budget, TAG_RW2_JPG_FROM_RAW)) return false;
    const auto place =
        detail::find_entry(file, header->big_endian, header->ifd0_offset, TAG_RW2_JPG_FROM_RAW);
    if (!place || type_size(place->type) != 1 || place->count <= 4) return true;
    ExifData preview;
    if (!parse_jpeg(file.sub(place->value_offset, place->count), preview, budget)) return true;
    fill_missing(data.mutable_fields(Ifd::Ifd0), preview.fields(Ifd::Ifd0));
    fill_missing(data.mutable_fields(Ifd::Exif), preview.fields(Ifd::Exif));
    return true;
}

// Fujifilm RAF: a fixed header whose big-endian words at 84 and 88 give the offset and length
// of a JPEG that carries the camera's EXIF.
bool parse_raf(const ByteView& file, ExifData& data, CopyBudget& budget) {
    if (!file.has(84, 8)) return false;
    const uint32_t offset = file.u32(84, true);
    const uint32_t length = file.u32(88, true);
    return parse_jpeg(file.sub(offset, length), data, budget);
}

// One ISO base media box: its payload lies in [payload, end) of the view.
struct Box {
    std::array<char, 4> type{};
    uint64_t payload = 0;
    uint64_t end = 0;
};

// Reads the box header at `pos`, which must end no later than `limit`.
std::optional<Box> read_box(const ByteView& v, uint64_t pos, uint64_t limit) {
    if (!v.has(pos, 8)) return std::nullopt;
    Box box;
    uint64_t size = v.u32(pos, true);
    std::memcpy(box.type.data(), v.bytes().data() + pos + 4, 4);
    box.payload = pos + 8;
    if (size == 1) {
        if (!v.has(pos + 8, 8)) return std::nullopt;
        size = v.u64be(pos + 8);
        box.payload = pos + 16;
        if (size < 16) return std::nullopt;
    } else if (size == 0) {
        // "Extends to the end of the file": where that is depends on how much was read, so ask
        // for everything the caller may read.
        v.has(pos, UINT64_MAX - pos);
        size = limit - pos;
    } else if (size < 8) {
        return std::nullopt;
    }
    if (size > limit - pos) return std::nullopt;
    box.end = pos + size;
    return box;
}

bool is_type(const Box& b, const char (&name)[5]) { return std::memcmp(b.type.data(), name, 4) == 0; }

// The first child box of `type` within [from, to). Boxes that run past the parent or the
// buffer end the search.
std::optional<Box> find_child(const ByteView& v, uint64_t from, uint64_t to, const char (&type)[5]) {
    uint64_t pos = from;
    while (pos < to) {
        const auto box = read_box(v, pos, to);
        if (!box) return std::nullopt;
        if (is_type(*box, type)) return box;
        pos = box->end;
    }
    return std::nullopt;
}

// Canon CR3: moov / uuid 85c0b687-820f-11e0-8111-f4ce462b6a48 / CMT1 (IFD0 as a whole TIFF
// structure) and CMT2 (the Exif IFD, as the IFD0 of a TIFF structure of its own).
bool parse_cr3(const ByteView& file, ExifData& data, CopyBudget& budget) {
    static constexpr uint8_t CANON_UUID[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                               0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
    // Top-level boxes are not bounded by the buffer: a moov box may run past it while the
    // boxes we need lie near its start, and every read inside is checked on its own.
    const auto moov = find_child(file, 0, UINT64_MAX, "moov");
    if (!moov) return false;
    uint64_t pos = moov->payload;
    std::optional<Box> canon;
    while (pos < moov->end) {
        const auto box = read_box(file, pos, moov->end);
        if (!box) return false;
        if (is_type(*box, "uuid") && file.has(box->payload, 16) &&
            std::memcmp(file.bytes().data() + box->payload, CANON_UUID, 16) == 0) {
            canon = box;
            break;
        }
        pos = box->end;
    }
    if (!canon) return false;
    const uint64_t children = canon->payload + 16;

    bool found = false;
    if (const auto cmt1 = find_child(file, children, canon->end, "CMT1")) {
        const ByteView tiff = file.sub(cmt1->payload, cmt1->end - cmt1->payload);
        const auto header = detail::read_tiff_header(tiff);
        if (header && detail::read_ifd(tiff, header->big_endian, header->ifd0_offset,
                                       data.mutable_fields(Ifd::Ifd0), budget)) {
            data.set_tiff_offset(tiff.base());
            found = true;
        }
    }
    if (const auto cmt2 = find_child(file, children, canon->end, "CMT2")) {
        const ByteView tiff = file.sub(cmt2->payload, cmt2->end - cmt2->payload);
        const auto header = detail::read_tiff_header(tiff);
        if (header && detail::read_ifd(tiff, header->big_endian, header->ifd0_offset,
                                       data.mutable_fields(Ifd::Exif), budget)) {
            if (!found) data.set_tiff_offset(tiff.base());
            found = true;
        }
    }
    return found;
}

}  // namespace

std::optional<ExifData> parse_exif(std::span<const uint8_t> bytes, ParseReach& reach) {
    reach = ParseReach{};
    const ByteView file(bytes, 0, reach);
    // Distinct fields rarely share bytes, so the buffer's size (plus the small values stored
    // inside the entries themselves) bounds what an honest file copies out.
    CopyBudget budget{uint64_t(bytes.size()) + 65536};
    ExifData data;
    bool ok = false;
    if (file.has(0, 2) && file.u8(0) == 0xFF && file.u8(1) == 0xD8) {
        ok = parse_jpeg(file, data, budget);
    } else if (starts_with(file, 0, "FUJIFILMCCD-RAW")) {
        ok = parse_raf(file, data, budget);
    } else if (starts_with(file, 4, "ftyp")) {
        ok = parse_cr3(file, data, budget);
    } else {
        ok = parse_tiff_file(file, data, budget);
    }
    if (!ok) return std::nullopt;
    return data;
}

std::optional<ExifData> parse_exif(std::span<const uint8_t> bytes) {
    ParseReach reach;
    return parse_exif(bytes, reach);
}

}  // namespace tessaron::exif
