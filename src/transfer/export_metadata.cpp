/*
 * Builds the metadata segments of an exported JPEG and splices them in behind its first segment.
 * The EXIF travels as one string: read_exif_segment cuts it out of the source, exif_for_export
 * edits it in place without changing its size, and with_metadata takes the result as a payload.
 * The XMP, ICC and IPTC payloads are generated inside with_metadata. An empty string means nothing
 * to write at each of these steps, so a failure costs one segment and not the export. No state is
 * shared between calls except the cached sRGB profile.
 */
#include "transfer/export_metadata.h"

#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "exif/exif_reader.h"
#include "xmp/xmp_text.h"

namespace tessaron {

namespace {

constexpr size_t SEGMENT_MAX = 65533;  // payload bytes one marker segment can hold
constexpr size_t HEAD_READ = 256 * 1024;
// The explicit lengths keep the NUL bytes that belong to the identifiers; built from the bare
// literal, a string would stop at the first NUL.
const std::string EXIF_ID("Exif\0\0", 6);
const std::string XMP_ID("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string ICC_ID("ICC_PROFILE\0", 12);
const std::string PHOTOSHOP_ID("Photoshop 3.0\0", 14);

// Reads and writes in the TIFF block's byte order, every access bounds-checked.
struct Tiff {
    std::string& b;
    size_t base;  // where the TIFF header starts
    bool little;
    // Sticky: a failed access clears it and nothing sets it again, so a caller can do several
    // reads and test once. A failed read gives 0.
    bool ok = true;

    // Takes a position in the whole string, not one relative to base. Subtracting from the size,
    // after the first test, avoids the wrap-around that off + n could have.
    bool fits(size_t off, size_t n) const { return off <= b.size() && n <= b.size() - off; }
    uint32_t get(size_t off, int n) {
        if (!fits(base + off, n)) return ok = false, 0;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const uint32_t byte = static_cast<uint8_t>(b[base + off + i]);
            v |= little ? byte << (8 * i) : byte << (8 * (n - 1 - i));
        }
        return v;
    }
    void put(size_t off, int n, uint32_t v) {
        if (!fits(base + off, n)) return void(ok = false);
        for (int i = 0; i < n; ++i)
            b[base + off + i] = static_cast<char>(little ? (v >> (8 * i)) & 0xFF : (v >> (8 * (n - 1 - i))) & 0xFF);
    }
    void zero(size_t off, size_t n) {
        if (!fits(base + off, n)) return void(ok = false);
        std::memset(b.data() + base + off, 0, n);
    }
};

// Zeroes a directory and the values it points at, so the GPS position is gone from the bytes.
void zero_directory(Tiff& t, uint32_t off) {
    const uint32_t count = t.get(off, 2);
    if (!t.ok || count > 1000) return void(t.ok = false);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = off + 2 + 12 * size_t{i};
        // The product is taken in 64 bits: in 32, 0x20000001 values of 8 bytes would wrap to a
        // size of 8.
        const uint64_t size = uint64_t{exif::type_size(static_cast<uint16_t>(t.get(e + 2, 2)))} * t.get(e + 4, 4);
        if (!t.ok) return;
        // Up to 4 bytes sit in the entry itself and go with the directory below. Three values of 8
        // bytes make 24, so there the last field is an offset to them.
        if (size > 4 && size < t.b.size()) t.zero(t.get(e + 8, 4), size);
    }
    // Last, because the loop still reads its offsets from these entries. The span is the entry
    // count, the 12-byte entries and the 4-byte link to the next directory.
    t.zero(off, 2 + 12 * size_t{count} + 4);
}

std::string xml_escaped(const std::string& s) { return xmp_escape(s); }

std::string segment(uint8_t marker, const std::string& payload) {
    // The length field counts its own two bytes: a 300-byte payload gives 302, written 01 2E. A
    // payload over SEGMENT_MAX would not fit in 16 bits, so the caller must filter it out first.
    const size_t length = payload.size() + 2;
    std::string s{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
    return s + payload;
}

}  // namespace

std::string read_exif_segment(const std::filesystem::path& photo) {
    std::ifstream in(photo, std::ios::binary);
    if (!in) return {};
    std::string head(HEAD_READ, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.size() < 4 || static_cast<uint8_t>(head[0]) != 0xFF || static_cast<uint8_t>(head[1]) != 0xD8) return {};
    size_t pos = 2;
    while (pos + 4 <= head.size()) {
        if (static_cast<uint8_t>(head[pos]) != 0xFF) return {};
        const uint8_t marker = static_cast<uint8_t>(head[pos + 1]);
        if (marker == 0xDA || marker == 0xD9) return {};  // the picture starts: no EXIF before it
        // Big-endian, and counting its own two bytes but not the marker. A segment at 2 with
        // length 16 has 14 payload bytes from 6, and the next marker is at 20.
        const size_t length = (size_t{static_cast<uint8_t>(head[pos + 2])} << 8) | static_cast<uint8_t>(head[pos + 3]);
        if (length < 2 || pos + 2 + length > head.size()) return {};
        if (marker == 0xE1 && head.compare(pos + 4, EXIF_ID.size(), EXIF_ID) == 0)
            return head.substr(pos + 4, length - 2);
        pos += 2 + length;
    }
    return {};
}

std::string exif_for_export(std::string exif, bool keep_gps) {
    if (exif.size() < EXIF_ID.size() + 8 || exif.compare(0, EXIF_ID.size(), EXIF_ID) != 0) return {};
    const size_t base = EXIF_ID.size();
    const bool little = exif.compare(base, 4, std::string("II*\0", 4)) == 0;
    if (!little && exif.compare(base, 4, std::string("MM\0*", 4)) != 0) return {};
    // Refers to the parameter itself, so each put and zero below edits the string that is
    // returned. Offsets are counted from the TIFF header, as the block stores them.
    Tiff t{exif, base, little};
    const uint32_t ifd0 = t.get(4, 4);
    uint32_t count = t.get(ifd0, 2);
    if (!t.ok || count == 0 || count > 1000) return {};
    for (uint32_t i = 0; i < count && t.ok;) {
        const size_t e = ifd0 + 2 + 12 * size_t{i};
        const uint32_t tag = t.get(e, 2);
        if (tag == 0x0112) t.put(e + 8, 2, 1);  // Orientation: the pixels are upright
        if (tag == 0x8825 && !keep_gps) {
            zero_directory(t, t.get(e + 8, 4));
            // The entry goes; the ones after it move up one place.
            const size_t after = e + 12, end = ifd0 + 2 + 12 * size_t{count};
            if (!t.fits(base + after, end - after)) return {};
            // With 10 entries and the GPS one at index 3, entries 4 to 9 move to 3 to 8 and the
            // freed last place is zeroed. The values they point at stay where they are, so their
            // offsets still hold.
            std::memmove(exif.data() + base + e, exif.data() + base + after, end - after);
            t.zero(end - 12, 12);
            t.put(ifd0, 2, --count);
            continue;
        }
        ++i;
    }
    // No next directory: the thumbnail shows the photo before its crop and adjustments.
    t.put(ifd0 + 2 + 12 * size_t{count}, 4, 0);
    // A failed access on the way, also inside zero_directory, drops the whole block, so a
    // half-edited one is not exported.
    return t.ok ? exif : std::string{};
}

const std::string& srgb_icc_profile() {
    static const std::string profile = [] {
        std::string bytes;
        cmsHPROFILE h = cmsCreate_sRGBProfile();
        if (!h) return bytes;
        cmsUInt32Number size = 0;
        if (cmsSaveProfileToMem(h, nullptr, &size) && size > 0) {
            bytes.resize(size);
            if (!cmsSaveProfileToMem(h, bytes.data(), &size)) bytes.clear();
        }
        cmsCloseProfile(h);
        return bytes;
    }();
    return profile;
}

std::string xmp_packet_for(const ImageMeta& meta) {
    const IptcData iptc = meta.iptc.value_or(IptcData{});
    const char* label = meta.color ? color_label_name(*meta.color) : nullptr;
    if (iptc.all_empty() && meta.stars == 0 && !label) return {};
    std::string attrs, body;
    if (meta.stars > 0) attrs += " xmp:Rating=\"" + std::to_string(std::min<int>(meta.stars, 5)) + "\"";
    if (label) attrs += std::string(" xmp:Label=\"") + label + "\"";
    if (!iptc.headline.empty()) attrs += " photoshop:Headline=\"" + xml_escaped(iptc.headline) + "\"";
    if (!iptc.city.empty()) attrs += " photoshop:City=\"" + xml_escaped(iptc.city) + "\"";
    if (!iptc.country.empty()) attrs += " photoshop:Country=\"" + xml_escaped(iptc.country) + "\"";
    auto alt = [&](const char* name, const std::string& v) {
        if (!v.empty())
            body += std::string("<") + name + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escaped(v) +
                    "</rdf:li></rdf:Alt></" + name + ">";
    };
    alt("dc:title", iptc.headline);
    alt("dc:description", iptc.caption);
    alt("dc:rights", iptc.copyright);
    if (!iptc.creator.empty())
        body += "<dc:creator><rdf:Seq><rdf:li>" + xml_escaped(iptc.creator) + "</rdf:li></rdf:Seq></dc:creator>";
    if (!iptc.keywords.empty()) {
        body += "<dc:subject><rdf:Bag>";
        for (const auto& k : iptc.keywords) body += "<rdf:li>" + xml_escaped(k) + "</rdf:li>";
        body += "</rdf:Bag></dc:subject>";
    }
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"" +
           attrs + ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

std::string iptc_segment_for(const ImageMeta& meta) {
    if (!meta.iptc || meta.iptc->all_empty()) return {};
    const IptcData& iptc = *meta.iptc;
    std::string data;
    auto dataset = [&](uint8_t record, uint8_t number, const std::string& v) {
        if (v.size() > 32767) return;  // longer values need the extended form; left to the XMP
        data += {'\x1C', static_cast<char>(record), static_cast<char>(number), static_cast<char>(v.size() >> 8),
                 static_cast<char>(v.size() & 0xFF)};
        data += v;
    };
    dataset(1, 90, "\x1B%G");  // the text is UTF-8
    dataset(2, 0, std::string("\0\4", 2));
    auto text = [&](uint8_t number, const std::string& v) {
        if (!v.empty()) dataset(2, number, v);
    };
    text(5, iptc.headline);
    text(105, iptc.headline);
    text(80, iptc.creator);
    text(116, iptc.copyright);
    text(120, iptc.caption);
    text(90, iptc.city);
    text(101, iptc.country);
    for (const auto& k : iptc.keywords) text(25, k);
    std::string block = PHOTOSHOP_ID + "8BIM" + std::string("\x04\x04\0\0", 4);
    const uint32_t n = static_cast<uint32_t>(data.size());
    block += {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 8) & 0xFF),
              static_cast<char>(n & 0xFF)};
    block += data;
    // The size field keeps the unpadded count. With a single keyword "cat" and no other text, the
    // two fixed datasets take 8 and 7 bytes and the keyword 8, so the field says 23 and 24 bytes
    // are stored.
    if (data.size() % 2) block += '\0';
    return block;
}

std::string with_metadata(const std::string& jpeg, const std::string& exif_payload, const ImageMeta& meta) {
    if (jpeg.size() < 6 || static_cast<uint8_t>(jpeg[2]) != 0xFF || static_cast<uint8_t>(jpeg[3]) != 0xE0) return jpeg;
    const size_t app0_end = 4 + ((size_t{static_cast<uint8_t>(jpeg[4])} << 8) | static_cast<uint8_t>(jpeg[5]));
    if (app0_end > jpeg.size()) return jpeg;
    std::string segments;
    auto add = [&](uint8_t marker, const std::string& payload) {
        if (!payload.empty() && payload.size() <= SEGMENT_MAX) segments += segment(marker, payload);
    };
    add(0xE1, exif_payload);
    // Tested before the identifier is put in front: add() sees only the joined payload and would
    // write a segment holding nothing but the identifier.
    if (const std::string xmp = xmp_packet_for(meta); !xmp.empty()) add(0xE1, XMP_ID + xmp);
    // The two bytes after the identifier are the chunk number and the chunk count: the profile
    // goes out as chunk 1 of 1.
    if (const std::string& icc = srgb_icc_profile(); !icc.empty()) add(0xE2, ICC_ID + "\x01\x01" + icc);
    add(0xED, iptc_segment_for(meta));
    std::string out;
    out.reserve(jpeg.size() + segments.size());
    out.append(jpeg, 0, app0_end);
    out += segments;
    out.append(jpeg, app0_end, std::string::npos);
    return out;
}

}  // namespace tessaron
