/*
 * Turns sidecar files into catalog records as a folder opens, and works out which twins need
 * records of their own. Photos are grouped by sidecar path; each sidecar is read, parsed and
 * interpreted once, and its values are then merged into the record, adjustment and crop maps of
 * each photo sharing it. The merged maps go last to the writer, if there is one. The twin check
 * runs the same mark merge on an empty record, to foresee what a later import would give.
 */
#include "xmp/xmp_import.h"

#include "xmp/xmp_document.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_files.h"
#include "xmp/xmp_sidecar_writer.h"

namespace tessaron {

namespace {

// The culling marks and IPTC fields a sidecar's values give a record: what the import merges.
void merge_marks(const XmpValues& values, ImageMeta& meta) {
    // Stars, label and reject count as one decision: a record with only a label keeps its 0 stars
    // even if the sidecar rates the photo 4.
    if (meta.stars == 0 && !meta.color && !meta.reject) {
        // A rating of -1 sets reject and leaves the stars at 0; a rating of 0, or none, changes
        // neither.
        if (values.rating == -1)
            meta.reject = true;
        else if (values.rating && *values.rating >= 1)
            meta.stars = static_cast<uint8_t>(*values.rating);
        if (values.color) meta.color = values.color;
    }
    if (values.tagged) meta.tagged = true;
    // A record whose IPTC fields are all empty has nothing to lose, and would write none back.
    if ((!meta.iptc || meta.iptc->all_empty()) && !values.iptc.all_empty()) meta.iptc = values.iptc;
}

bool same_marks(const ImageMeta& a, const ImageMeta& b) {
    // IPTC data that is present but all empty compares equal to none, as in the merge.
    const bool a_iptc = a.iptc && !a.iptc->all_empty();
    const bool b_iptc = b.iptc && !b.iptc->all_empty();
    return a.stars == b.stars && a.color == b.color && a.reject == b.reject && a.tagged == b.tagged &&
           a_iptc == b_iptc && (!a_iptc || *a.iptc == *b.iptc);
}

// Sidecar path -> the photos sharing it, in list order.
std::unordered_map<std::string, std::vector<size_t>> sidecar_groups(const std::vector<std::string>& photos) {
    std::unordered_map<std::string, std::vector<size_t>> groups;
    // Indexes go in ascending, so the last member of a group is the last twin in the list.
    for (size_t i = 0; i < photos.size(); ++i) groups[xmp_sidecar_path(photos[i])].push_back(i);
    return groups;
}

}  // namespace

XmpRawProperties read_xmp_properties(std::string_view text) {
    return read_xmp_document(text).properties.value_or(XmpRawProperties{});
}

XmpValues read_xmp_values(std::string_view text) { return interpret_xmp(read_xmp_properties(text)); }

void merge_xmp_values(const std::string& photo, const XmpValues& values, MetaMap& metas, AdjustMap& adjusts,
                      CropMap& crops) {
    if (!values.adjust.is_zero()) adjusts[photo] = values.adjust;
    // The lookup creates the record even when the sidecar holds no marks.
    merge_marks(values, metas[photo]);
    if (values.crop) crops[photo] = *values.crop;
}

XmpImport import_xmp_sidecars(const std::vector<std::string>& photos, MetaMap& metas, AdjustMap& adjusts,
                              CropMap& crops, XmpSidecarWriter* writer) {
    XmpImport result;
    const auto groups = sidecar_groups(photos);
    // Twins share a sidecar: read and interpret it once.
    std::unordered_map<std::string, std::optional<XmpValues>> values_of;
    for (const std::string& photo : photos) {
        const std::string sidecar = xmp_sidecar_path(photo);
        auto known = values_of.find(sidecar);
        // Failures are cached too, as an empty optional, so twins sharing a bad sidecar report it
        // once.
        if (known == values_of.end()) {
            std::optional<XmpValues> values;
            auto read = read_xmp_file(sidecar);
            // Checked whether or not the read succeeded: a link leading outside the folder is
            // listed here and left out of the problems.
            if (is_symbolic_link(sidecar)) result.linked.push_back(sidecar);
            if (!read.ok()) {
                if (read.error() != LINK_LEADS_OUTSIDE) result.problems.push_back({sidecar, read.error()});
            } else {
                // The bytes move into the snapshot entry, so parsing below must use that copy.
                SeenSidecar seen{read->outcome, std::move(read->bytes), read->stamp, read->linked};
                if (seen.outcome == BoundedRead::Outcome::too_large) {
                    result.problems.push_back({sidecar, XMP_TOO_LARGE});
                } else if (seen.outcome == BoundedRead::Outcome::read) {
                    XmpReading doc = read_xmp_document(seen.bytes);
                    if (doc.kind == XmpDocumentKind::unusable)
                        result.problems.push_back({sidecar, "the XMP sidecar is not a well-formed XMP document"});
                    else if (doc.properties)
                        values = interpret_xmp(*doc.properties);
                }
                // A missing sidecar gets an entry as well; only a failed read leaves none.
                result.seen.emplace(sidecar, std::move(seen));
            }
            known = values_of.emplace(sidecar, std::move(values)).first;
        }
        if (!known->second) continue;
        const XmpValues& values = *known->second;
        const bool twin = groups.at(sidecar).size() > 1;
        if (twin && metas.count(photo)) {
            // The photo's own record holds its own decisions: only the develop settings, which
            // live in the sidecar alone, are shared.
            if (!values.adjust.is_zero()) adjusts[photo] = values.adjust;
            if (values.crop) crops[photo] = *values.crop;
            continue;
        }
        merge_xmp_values(photo, values, metas, adjusts, crops);
    }
    // Must follow the loop, because the writer compares each sidecar with the records as merged.
    if (writer) writer->adopt_folder(result.seen, photos, metas, adjusts, crops);
    return result;
}

std::vector<std::string> twin_records_to_keep(const std::vector<std::string>& photos, const MetaMap& metas,
                                              const AdjustMap& adjusts, const CropMap& crops) {
    std::vector<std::string> keep;
    auto find = [](const auto& map, const std::string& key) {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    };
    for (const auto& [sidecar, members] : sidecar_groups(photos)) {
        if (members.size() < 2) continue;
        // The twin whose decisions the shared sidecar carries: the last one with something to say.
        const std::string* decider = nullptr;
        // Later twins overwrite earlier ones, the same choice the writer makes; the two must stay
        // in step.
        for (size_t i : members)
            if (xmp_has_content(find(metas, photos[i]), find(adjusts, photos[i]), find(crops, photos[i])))
                decider = &photos[i];
        if (!decider) continue;
        const ImageMeta* dm = find(metas, *decider);
        const AdjustParams* da = find(adjusts, *decider);
        const CropRect* dc = find(crops, *decider);
        const XmpValues shared = interpret_xmp(xmp_properties_for(dm ? *dm : ImageMeta{}, da ? *da : AdjustParams{},
                                                                  dc ? std::optional<CropRect>(*dc) : std::nullopt));
        // Starts empty, like a twin with no record at the next import. If the decider is rejected
        // and its twin is not, the import would reject both, so the twin is kept.
        ImageMeta imported;
        merge_marks(shared, imported);
        for (size_t i : members) {
            const ImageMeta* own = find(metas, photos[i]);
            if (!same_marks(own ? *own : ImageMeta{}, imported)) keep.push_back(photos[i]);
        }
    }
    return keep;
}

}  // namespace tessaron
