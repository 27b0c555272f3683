/*
 * Builds the sidecar text by appending to one string. xmp_properties_for first turns the photo's
 * data into property texts; single values then become attributes of one rdf:Description, and lists
 * become child elements. The order is fixed by XML: every attribute has to be out before the start
 * tag is closed. xmp_dom.cpp recognises the result as the program's own only while each property
 * written here is in its prop_table.
 */
#include "xmp/xmp_document.h"

#include "common/utf8.h"
#include "xmp/xmp_text.h"
#include "xmp/xmp_values.h"

namespace tessaron {

namespace {

// Writes `value` as it stands: free text has to be escaped by the caller, since a quote in it
// would end the attribute early.
void attribute_line(std::string& out, std::string_view name, std::string_view value) {
    out += "    ";
    out += name;
    out += "=\"";
    out += value;
    out += "\"\n";
}

// Escapes the items itself, unlike attribute_line. `language_items` marks each item x-default, as
// the Alt lists need.
void list_lines(std::string& out, std::string_view name, std::string_view container,
                const std::vector<std::string>& items, bool language_items) {
    out += "   <";
    out += name;
    out += ">\n    <rdf:";
    out += container;
    out += ">\n";
    for (const std::string& item : items) {
        out += language_items ? "     <rdf:li xml:lang=\"x-default\">" : "     <rdf:li>";
        out += xmp_escape(item);
        out += "</rdf:li>\n";
    }
    out += "    </rdf:";
    out += container;
    out += ">\n   </";
    out += name;
    out += ">\n";
}

}  // namespace

std::string build_xmp_document(std::string_view file_name, const ImageMeta& meta, const AdjustParams& adjust,
                               const std::optional<CropRect>& crop) {
    const XmpRawProperties p = xmp_properties_for(meta, adjust, crop);
    std::string out;
    out.reserve(1024);
    out += XMP_DOCUMENT_HEAD;
    out += " <rdf:RDF xmlns:rdf=\"";
    out += XMP_NS_RDF;
    out += "\">\n  <rdf:Description rdf:about=\"";
    if (is_valid_utf8(file_name)) out += xmp_escape(file_name);
    out += "\"\n";
    attribute_line(out, "xmlns:xmp", XMP_NS_XMP);
    attribute_line(out, "xmlns:dc", XMP_NS_DC);
    attribute_line(out, "xmlns:crs", XMP_NS_CRS);
    attribute_line(out, "xmlns:photoshop", XMP_NS_PHOTOSHOP);
    attribute_line(out, "xmlns:photomechanic", XMP_NS_PHOTOMECHANIC);

    // Read without a test, unlike the optional properties below: xmp_properties_for has to fill
    // the rating even for an unrated photo.
    attribute_line(out, "xmp:Rating", *p.rating);
    if (p.label) attribute_line(out, "xmp:Label", *p.label);
    if (p.tagged) attribute_line(out, "photomechanic:Tagged", *p.tagged);
    if (p.headline) attribute_line(out, "photoshop:Headline", xmp_escape(*p.headline));
    if (p.city) attribute_line(out, "photoshop:City", xmp_escape(*p.city));
    if (p.country) attribute_line(out, "photoshop:Country", xmp_escape(*p.country));
    // The first edge stands for all four: the loop reads each without a test, so they must be set
    // together or not at all.
    if (p.crop[0]) {
        attribute_line(out, "crs:HasCrop", "True");
        for (size_t i = 0; i < p.crop.size(); ++i)
            attribute_line(out, "crs:" + std::string(CROP_PROPERTY_NAMES[i]), *p.crop[i]);
        attribute_line(out, "crs:CropAngle", "0");
    }
    attribute_line(out, "crs:ProcessVersion", "11.0");
    bool any_adjustment = false;
    for (size_t i = 0; i < p.adjust.size(); ++i) {
        if (!p.adjust[i]) continue;
        any_adjustment = true;
        // The custom white balance goes with a temperature only; XmpTree::update likewise sets and
        // removes the two together.
        if (i == TEMPERATURE_INDEX) attribute_line(out, "crs:WhiteBalance", "Custom");
        attribute_line(out, "crs:" + std::string(ADJUST_PROPERTY_NAMES[i]), *p.adjust[i]);
    }
    if (any_adjustment) attribute_line(out, "crs:HasSettings", "True");
    out += "    >\n";

    if (!p.creator.empty()) list_lines(out, "dc:creator", "Seq", p.creator, false);
    if (!p.rights.empty()) list_lines(out, "dc:rights", "Alt", p.rights, true);
    if (!p.description.empty()) list_lines(out, "dc:description", "Alt", p.description, true);
    if (!p.subject.empty()) list_lines(out, "dc:subject", "Bag", p.subject, false);

    // Also closes the x:xmpmeta element that XMP_DOCUMENT_HEAD opened.
    out += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
    return out;
}

bool xmp_has_content(const ImageMeta* meta, const AdjustParams* adjust, const CropRect* crop) {
    return (meta && !meta->is_empty()) || (adjust && !adjust->is_zero()) || (crop && !crop->is_full_frame());
}

}  // namespace tessaron
