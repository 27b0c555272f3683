#pragma once
// Writes small TIFF/EXIF structures for tests: IFD0, the Exif IFD (pointed to from IFD0 with tag
// 0x8769 when it has fields) and IFD1, in either byte order, with values of any type given as
// plain numbers or bytes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testkit {

// Appends bytes one by one (GCC 12 warns falsely about bulk inserts into small vectors).
inline void append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out.push_back(b);
}
inline void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.reserve(out.size() + bytes.size());
    for (uint8_t b : bytes) out.push_back(b);
}

class TiffBuilder {
public:
    enum Dir { Ifd0 = 0, Ifd1 = 1, Exif = 2 };

    explicit TiffBuilder(bool big_endian = false) : big_(big_endian) {}

    // An entry whose elements are given as numbers; each is written with the type's element size
    // (a RATIONAL takes two numbers per element).
    TiffBuilder& numbers(Dir dir, uint16_t tag, uint16_t type, std::vector<uint64_t> values) {
        const uint32_t unit = element_size(type);
        const uint32_t per = (type == 5 || type == 10) ? 2 : 1;
        std::vector<uint8_t> data;
        for (uint64_t v : values) put(data, v, (type == 5 || type == 10) ? 4 : unit);
        const auto count = uint32_t(values.size() / per);
        return raw(dir, tag, type, count, std::move(data));
    }
    TiffBuilder& ascii(Dir dir, uint16_t tag, std::string_view text) {
        std::vector<uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        const auto count = uint32_t(data.size());
        return raw(dir, tag, 2, count, std::move(data));
    }
    TiffBuilder& shorts(Dir dir, uint16_t tag, std::vector<uint64_t> v) { return numbers(dir, tag, 3, std::move(v)); }
    TiffBuilder& longs(Dir dir, uint16_t tag, std::vector<uint64_t> v) { return numbers(dir, tag, 4, std::move(v)); }
    TiffBuilder& rational(Dir dir, uint16_t tag, uint32_t num, uint32_t den) {
        return numbers(dir, tag, 5, {num, den});
    }
    // An entry with exactly these value bytes (already in the builder's byte order).
    TiffBuilder& raw(Dir dir, uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> data) {
        entries_[dir].push_back({tag, type, count, std::move(data)});
        return *this;
    }

    // Header, IFD0, Exif IFD, IFD1, then the value area.
    std::vector<uint8_t> build() const {
        auto ifd0 = entries_[Ifd0];
        const bool has_exif = !entries_[Exif].empty();
        if (has_exif) ifd0.push_back({0x8769, 4, 1, {}});
        const uint32_t ifd0_at = 8;
        const uint32_t exif_at = ifd0_at + ifd_size(ifd0);
        const uint32_t ifd1_at = exif_at + (has_exif ? ifd_size(entries_[Exif]) : 0);
        uint32_t data_at = ifd1_at + (entries_[Ifd1].empty() ? 0 : ifd_size(entries_[Ifd1]));

        std::vector<uint8_t> out;
        out.push_back(big_ ? 'M' : 'I');
        out.push_back(big_ ? 'M' : 'I');
        put(out, 42, 2);
        put(out, ifd0_at, 4);
        std::vector<uint8_t> area;
        auto write_ifd = [&](std::vector<Entry> list, uint32_t next) {
            put(out, list.size(), 2);
            for (auto& e : list) {
                if (e.tag == 0x8769 && e.data.empty()) put(e.data, exif_at, 4);
                put(out, e.tag, 2);
                put(out, e.type, 2);
                put(out, e.count, 4);
                if (e.data.size() <= 4) {
                    for (size_t i = 0; i < 4; ++i) out.push_back(i < e.data.size() ? e.data[i] : 0);
                } else {
                    put(out, data_at + area.size(), 4);
                    append(area, e.data);
                    if (area.size() % 2) area.push_back(0);
                }
            }
            put(out, next, 4);
        };
        write_ifd(ifd0, entries_[Ifd1].empty() ? 0 : ifd1_at);
        if (has_exif) write_ifd(entries_[Exif], 0);
        if (!entries_[Ifd1].empty()) write_ifd(entries_[Ifd1], 0);
        append(out, area);
        return out;
    }

    // Writes `v` with `size` bytes in the builder's byte order.
    void put(std::vector<uint8_t>& out, uint64_t v, uint32_t size) const {
        for (uint32_t i = 0; i < size; ++i) {
            const uint32_t shift = 8 * (big_ ? size - 1 - i : i);
            out.push_back(uint8_t(v >> shift));
        }
    }

    static uint32_t element_size(uint16_t type) {
        switch (type) {
            case 3: case 8: return 2;
            case 4: case 9: case 11: return 4;
            case 5: case 10: case 12: return 8;
            default: return 1;
        }
    }

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> data;
    };
    static uint32_t ifd_size(const std::vector<Entry>& list) { return 2 + 12 * uint32_t(list.size()) + 4; }

    bool big_;
    std::vector<Entry> entries_[3];
};

// A minimal JPEG: SOI, APP0 JFIF (20 bytes in all with the SOI), the APP1 "Exif" segment
// holding `tiff`, then SOS and EOI.
inline std::vector<uint8_t> jpeg_with_exif(const std::vector<uint8_t>& tiff,
                                           const std::vector<uint8_t>& before_app1 = {}) {
    std::vector<uint8_t> out;
    append(out, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    append(out, before_app1);
    const size_t len = tiff.size() + 8;
    append(out, {0xFF, 0xE1, uint8_t(len >> 8), uint8_t(len), 'E', 'x', 'i', 'f', 0, 0});
    append(out, tiff);
    append(out, {0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0xD9});
    return out;
}

// An APPn segment (marker 0xE0 + n) carrying `payload_size` filler bytes; at most 65533.
inline std::vector<uint8_t> app_segment(uint8_t n, size_t payload_size) {
    const size_t len = payload_size + 2;
    std::vector<uint8_t> out;
    append(out, {0xFF, uint8_t(0xE0 + n), uint8_t(len >> 8), uint8_t(len)});
    for (size_t i = 0; i < payload_size; ++i) out.push_back(0x20);
    return out;
}

}  // namespace testkit
