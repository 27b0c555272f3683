// Fuzzes XMP sidecar reading and the update of other software's documents: the text look-ups,
// the import's reading of any document, the in-place update (which must read back as asked and
// be stable), escaping, and this program's own documents read back by the import.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_import.h"
#include "xmp/xmp_text.h"

namespace {

using namespace tessaron;

void require(bool ok) {
    if (!ok) std::abort();
}

// No rating and a rating of 0 read alike: neither changes a photo at import.
XmpValues normalized(XmpValues v) {
    if (v.rating == 0) v.rating.reset();
    return v;
}

struct Record {
    ImageMeta meta;
    AdjustParams adjust;
    std::optional<CropRect> crop;
};

Record record(uint8_t which) {
    Record r;
    switch (which % 4) {
        case 0: break;  // nothing to say
        case 1:
            r.meta.stars = 4;
            r.meta.color = ColorLabel::Yellow;
            r.meta.tagged = true;
            r.adjust.brightness = -0.5f;
            r.adjust.temperature = 12;
            break;
        case 2:
            r.meta.reject = true;
            r.meta.iptc = IptcData{"A & B", "© <c>", "Titre \"t\"", "Légende", {"x", "", "y"}, "Lyon", "France"};
            r.crop = CropRect{0.1f, 0.2f, 0.9f, 0.8f};
            break;
        default:
            r.meta.stars = 1;
            r.meta.iptc = IptcData{};
            r.meta.iptc->keywords = {"seul"};
            r.adjust = AdjustParams{0.04f, 1, 2, 3, 4, 5, -6, 7, 8, 9, 10, 11, 12};
            break;
    }
    return r;
}

void fuzz_foreign(std::string_view text, uint8_t selector) {
    // Asked for fixed values: the result reads back as asked and a second update changes nothing.
    const Record r = record(selector);
    const XmpRawProperties want = xmp_properties_for(r.meta, r.adjust, r.crop);
    if (auto once = update_foreign_xmp(text, want)) {
        const auto back = read_xmp_properties_xml(*once);
        require(back.has_value());
        require(normalized(interpret_xmp(*back)) == normalized(interpret_xmp(want)));
        require(update_foreign_xmp(*once, want) == once);
    }
    // Asked for what the import made of the document: stable too.
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    merge_xmp_values("p", read_xmp_values(text), metas, adjusts, crops);
    std::optional<CropRect> crop;
    if (crops.count("p")) crop = crops["p"];
    const XmpRawProperties same = xmp_properties_for(metas["p"], adjusts["p"], crop);
    if (auto once = update_foreign_xmp(text, same)) require(update_foreign_xmp(*once, same) == once);
}

// Pieces of the input as IPTC texts of this program's own document: they come back trimmed,
// without the control characters XML cannot carry, whatever other property names they hold.
void fuzz_own(std::string_view text) {
    if (!is_valid_utf8(text)) return;
    std::string_view parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const size_t cut = text.find('\x1f');
        parts[i] = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
    ImageMeta meta;
    meta.iptc = IptcData{};
    meta.iptc->city = parts[0];
    meta.iptc->caption = parts[1];
    meta.iptc->keywords = {std::string(parts[2])};
    const std::string doc = build_xmp_document("IMG_0001.JPG", meta, {}, std::nullopt);
    require(classify_xmp_document(doc) == XmpDocumentKind::own);
    const XmpValues v = read_xmp_values(doc);
    const std::string city = xml_text(parts[0]), caption = xml_text(parts[1]), keyword_text = xml_text(parts[2]);
    require(v.iptc.city == trim_white_space(city));
    require(v.iptc.caption == trim_white_space(caption));
    const std::string_view keyword = trim_white_space(keyword_text);
    require(keyword.empty() ? v.iptc.keywords.empty() : v.iptc.keywords == std::vector<std::string>{std::string(keyword)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)read_xmp_attr(text, "xmp:Rating");
    (void)read_xmp_attr(text, "photoshop:City");
    (void)read_xmp_list(text, "dc:subject");
    (void)read_xmp_list(text, "dc:creator");
    (void)classify_xmp_document(text);
    (void)read_xmp_values(text);
    require(xmp_unescape(xmp_escape(text)) == xml_text(text));
    fuzz_foreign(text, size > 0 ? data[size - 1] : 0);
    fuzz_own(text);
    return 0;
}
