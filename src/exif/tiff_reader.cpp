#include "exif/tiff_reader.h"

#include <bit>
#include <cstring>

namespace tessaron::exif::detail {

namespace {

constexpr uint16_t TAG_EXIF_IFD = 0x8769;
constexpr uint16_t TYPE_IFD = 13;  // an offset to an IFD, stored like a LONG

// Copies the `size` bytes of a value of `type` found at `offset`, turned into host byte order.
std::vector<uint8_t> copy_value(const ByteView& tiff, bool big_endian, uint64_t offset,
                                uint16_t type, uint64_t size) {
    std::vector<uint8_t> out(size);
    if (size == 0) return out;  // memcpy may not be handed the null data of an empty vector
    const auto src = tiff.bytes().subspan(offset, size);
    // RATIONALs are pairs of LONGs; every other type is swapped by its own element size.
    uint32_t unit = type_size(type);
    if (type == 5 || type == 10) unit = 4;
    const bool host_big = std::endian::native == std::endian::big;
    if (unit == 1 || big_endian == host_big) {
        std::memcpy(out.data(), src.data(), size);
        return out;
    }
    for (uint64_t i = 0; i < size; i += unit)
        for (uint32_t k = 0; k < unit; ++k) out[i + k] = src[i + unit - 1 - k];
    return out;
}

}  // namespace

std::optional<TiffHeader> read_tiff_header(const ByteView& tiff) {
    if (!tiff.has(0, 8)) return std::nullopt;
    const uint8_t a = tiff.u8(0), b = tiff.u8(1);
    TiffHeader h;
    if (a == 'I' && b == 'I') {
        h.big_endian = false;
        const uint16_t magic = tiff.u16(2, false);
        if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x0055) return std::nullopt;
    } else if (a == 'M' && b == 'M') {
        h.big_endian = true;
        const uint16_t magic = tiff.u16(2, true);
        if (magic != 42 && magic != 0x4F52) return std::nullopt;
    } else {
        return std::nullopt;
    }
    h.ifd0_offset = tiff.u32(4, h.big_endian);
    return h;
}

std::optional<uint32_t> read_ifd(const ByteView& tiff, bool big_endian, uint32_t offset,
                                 std::vector<Field>& out, CopyBudget& budget, uint16_t skip_tag) {
    if (!tiff.has(offset, 2)) return std::nullopt;
    const uint64_t declared = tiff.u16(offset, big_endian);
    const uint64_t entries_at = uint64_t(offset) + 2;
    uint64_t count = declared;
    if (!tiff.has(entries_at, declared * 12)) {
        // A cut IFD still yields the entries that are whole.
        const uint64_t avail = tiff.size() > entries_at ? tiff.size() - entries_at : 0;
        count = avail / 12;
    }
    out.reserve(out.size() + count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t e = entries_at + i * 12;
        const uint16_t tag = tiff.u16(e, big_endian);
        if (skip_tag != 0 && tag == skip_tag) continue;
        uint16_t type = tiff.u16(e + 2, big_endian);
        const uint32_t n = tiff.u32(e + 4, big_endian);
        if (type == TYPE_IFD) type = uint16_t(Type::Long);
        const uint32_t unit = type_size(type);
        if (unit == 0) continue;  // unknown types are skipped, as TIFF readers must
        const uint64_t size = uint64_t(unit) * n;
        uint64_t at = e + 8;
        if (size > 4) {
            at = tiff.u32(e + 8, big_endian);
            if (!tiff.has(at, size)) continue;
        }
        if (size > budget.bytes_left) continue;
        budget.bytes_left -= size;
        out.push_back(Field{tag, Value(Type(type), n, copy_value(tiff, big_endian, at, type, size))});
    }
    const uint64_t next_at = entries_at + declared * 12;
    if (count != declared || !tiff.has(next_at, 4)) return 0u;
    return tiff.u32(next_at, big_endian);
}

std::optional<EntryPlace> find_entry(const ByteView& tiff, bool big_endian, uint32_t offset,
                                     uint16_t tag) {
    if (!tiff.has(offset, 2)) return std::nullopt;
    const uint64_t count = tiff.u16(offset, big_endian);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t e = uint64_t(offset) + 2 + i * 12;
        if (!tiff.has(e, 12)) return std::nullopt;
        if (tiff.u16(e, big_endian) != tag) continue;
        return EntryPlace{tiff.u16(e + 2, big_endian), tiff.u32(e + 4, big_endian),
                          tiff.u32(e + 8, big_endian)};
    }
    return std::nullopt;
}

bool read_tiff_structure(const ByteView& tiff, ExifData& data, CopyBudget& budget,
                         uint16_t skip_tag) {
    const auto header = read_tiff_header(tiff);
    if (!header) return false;
    const bool big = header->big_endian;
    auto& ifd0 = data.mutable_fields(Ifd::Ifd0);
    const auto next = read_ifd(tiff, big, header->ifd0_offset, ifd0, budget, skip_tag);
    if (!next) return false;
    data.set_tiff_offset(tiff.base());

    // Only two links are followed, each at most once, so a chain that loops back cannot make the
    // reader go round: IFD1 is never read as a continuation of itself or of IFD0.
    uint32_t exif_offset = 0;
    for (const auto& f : ifd0) {
        if (f.tag == TAG_EXIF_IFD) {
            exif_offset = f.value.first_unsigned().value_or(0);
            break;
        }
    }
    if (exif_offset != 0) read_ifd(tiff, big, exif_offset, data.mutable_fields(Ifd::Exif), budget);
    if (*next != 0 && *next != header->ifd0_offset)
        read_ifd(tiff, big, *next, data.mutable_fields(Ifd::Ifd1), budget);
    return true;
}

}  // namespace tessaron::exif::detail
