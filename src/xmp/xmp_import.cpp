#include "xmp/xmp_import.h"

#include "common/utf8.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_files.h"
#include "xmp/xmp_sidecar_writer.h"
#include "xmp/xmp_text.h"

namespace tessaron {

namespace {

std::optional<std::string> read_unescaped(std::string_view text, std::string_view name) {
    auto value = read_xmp_attr(text, name);
    if (value) *value = xmp_unescape(*value);
    return value;
}

XmpRawProperties read_properties_by_text(std::string_view text) {
    XmpRawProperties raw;
    for (size_t i = 0; i < raw.adjust.size(); ++i)
        raw.adjust[i] = read_xmp_attr(text, "crs:" + std::string(ADJUST_PROPERTY_NAMES[i]));
    raw.rating = read_xmp_attr(text, "xmp:Rating");
    raw.label = read_xmp_attr(text, "xmp:Label");
    raw.tagged = read_xmp_attr(text, "photomechanic:Tagged");
    raw.creator = read_xmp_list(text, "dc:creator");
    raw.rights = read_xmp_list(text, "dc:rights");
    raw.description = read_xmp_list(text, "dc:description");
    raw.subject = read_xmp_list(text, "dc:subject");
    raw.headline = read_unescaped(text, "photoshop:Headline");
    raw.city = read_unescaped(text, "photoshop:City");
    raw.country = read_unescaped(text, "photoshop:Country");
    for (size_t i = 0; i < raw.crop.size(); ++i)
        raw.crop[i] = read_xmp_attr(text, "crs:" + std::string(CROP_PROPERTY_NAMES[i]));
    return raw;
}

}  // namespace

XmpRawProperties read_xmp_properties(std::string_view text) {
    if (classify_xmp_document(text) == XmpDocumentKind::foreign)
        if (auto raw = read_xmp_properties_xml(text)) return std::move(*raw);
    return read_properties_by_text(text);
}

XmpValues read_xmp_values(std::string_view text) { return interpret_xmp(read_xmp_properties(text)); }

void merge_xmp_values(const std::string& photo, const XmpValues& values, MetaMap& metas, AdjustMap& adjusts,
                      CropMap& crops) {
    if (!values.adjust.is_zero()) adjusts[photo] = values.adjust;
    ImageMeta& meta = metas[photo];
    if (meta.stars == 0 && !meta.color && !meta.reject) {
        if (values.rating == -1)
            meta.reject = true;
        else if (values.rating && *values.rating >= 1)
            meta.stars = static_cast<uint8_t>(*values.rating);
        if (values.color) meta.color = values.color;
    }
    if (values.tagged) meta.tagged = true;
    // A record whose IPTC fields are all empty has nothing to lose, and would write none back.
    if ((!meta.iptc || meta.iptc->all_empty()) && !values.iptc.all_empty()) meta.iptc = values.iptc;
    if (values.crop) crops[photo] = *values.crop;
}

XmpFolderSnapshot import_xmp_sidecars(const std::vector<std::string>& photos, MetaMap& metas, AdjustMap& adjusts,
                                      CropMap& crops, XmpSidecarWriter* writer) {
    XmpFolderSnapshot seen;
    // Twins share a sidecar: read and interpret it once.
    std::unordered_map<std::string, std::optional<XmpValues>> values_of;
    for (const std::string& photo : photos) {
        const std::string sidecar = xmp_sidecar_path(photo);
        auto known = values_of.find(sidecar);
        if (known == values_of.end()) {
            std::optional<XmpValues> values;
            auto bytes = read_file_if_exists(sidecar);
            if (bytes.ok()) {
                if (bytes.value() && is_valid_utf8(*bytes.value())) values = read_xmp_values(*bytes.value());
                seen.emplace(sidecar, std::move(bytes.value()));
            }
            known = values_of.emplace(sidecar, std::move(values)).first;
        }
        if (known->second) merge_xmp_values(photo, *known->second, metas, adjusts, crops);
    }
    if (writer) writer->adopt_folder(seen, photos, metas, adjusts, crops);
    return seen;
}

}  // namespace tessaron
