#include "xmp/xmp_sidecar_writer.h"

#include <unistd.h>

#include <cerrno>

#include "catalog/photo_list.h"
#include "common/atomic_file.h"
#include "xmp/xmp_description.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_files.h"

namespace tessaron {

namespace {

const ImageMeta NO_META{};
const AdjustParams NO_ADJUST{};
const IptcData NO_IPTC{};

// The records one sidecar is made from: those of the twin that decides, if any.
struct Source {
    const std::string* photo = nullptr;
    const ImageMeta* meta = nullptr;
    const AdjustParams* adjust = nullptr;
    const CropRect* crop = nullptr;

    bool content() const { return photo != nullptr; }
    const ImageMeta& m() const { return meta ? *meta : NO_META; }
    const AdjustParams& a() const { return adjust ? *adjust : NO_ADJUST; }
    std::optional<CropRect> counted_crop() const {
        if (crop && !crop->is_full_frame()) return *crop;
        return std::nullopt;
    }
};

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

Source decide(const std::vector<size_t>& members, const std::vector<std::string>& photos, const MetaMap& metas,
              const AdjustMap& adjusts, const CropMap& crops) {
    Source s;
    for (size_t i : members) {
        const std::string& photo = photos[i];
        const ImageMeta* m = find_in(metas, photo);
        const AdjustParams* a = find_in(adjusts, photo);
        const CropRect* c = find_in(crops, photo);
        if (xmp_has_content(m, a, c)) s = Source{&photo, m, a, c};
    }
    return s;
}

bool same_inputs(const XmpSidecarWriter::Inputs& r, const Source& s) {
    if (r.content != s.content()) return false;
    if (!s.content()) return true;
    const ImageMeta& m = s.m();
    return r.stars == m.stars && r.color == m.color && r.reject == m.reject && r.tagged == m.tagged &&
           r.adjust == s.a() && r.crop == s.counted_crop() && r.iptc == (m.iptc ? *m.iptc : NO_IPTC) &&
           r.file_name == file_name_of(*s.photo);
}

XmpSidecarWriter::Inputs inputs_of(const Source& s) {
    XmpSidecarWriter::Inputs r;
    r.content = s.content();
    if (!r.content) return r;
    const ImageMeta& m = s.m();
    r.file_name = std::string(file_name_of(*s.photo));
    r.stars = m.stars;
    r.color = m.color;
    r.reject = m.reject;
    r.tagged = m.tagged;
    if (m.iptc) r.iptc = *m.iptc;
    r.adjust = s.a();
    r.crop = s.counted_crop();
    return r;
}

// What the full pass does with one sidecar, given what is on disk now (none: no file).
struct Plan {
    enum Kind { keep, write, remove, leave_alone } kind = keep;
    std::string text;
};

Plan plan_for(const std::optional<std::string>& current, const Source& s) {
    if (current) {
        const XmpDocumentKind kind = classify_xmp_document(*current);
        if (kind == XmpDocumentKind::unusable) return {Plan::leave_alone, {}};
        if (kind == XmpDocumentKind::foreign) {
            const XmpRawProperties desired =
                s.content() ? xmp_properties_for(s.m(), s.a(), s.counted_crop()) : XmpRawProperties{};
            auto updated = update_foreign_xmp(*current, desired);
            if (!updated) return {Plan::leave_alone, {}};
            if (*updated == *current) return {Plan::keep, {}};
            return {Plan::write, std::move(*updated)};
        }
    }
    if (!s.content()) return {current ? Plan::remove : Plan::keep, {}};
    std::string doc = build_xmp_document(file_name_of(*s.photo), s.m(), s.a(), s.counted_crop());
    if (current && *current == doc) return {Plan::keep, {}};
    return {Plan::write, std::move(doc)};
}

}  // namespace

const std::vector<XmpSidecarWriter::Group>& XmpSidecarWriter::groups_for(const std::vector<std::string>& photos) {
    if (photos == grouped_photos_) return groups_;
    groups_.clear();
    std::unordered_map<std::string, size_t> group_of;
    for (size_t i = 0; i < photos.size(); ++i) {
        std::string sidecar = xmp_sidecar_path(photos[i]);
        auto [it, fresh] = group_of.emplace(sidecar, groups_.size());
        if (fresh) groups_.push_back(Group{std::move(sidecar), {}});
        groups_[it->second].members.push_back(i);
    }
    grouped_photos_ = photos;
    return groups_;
}

XmpSidecarWriter::PassReport XmpSidecarWriter::write_all(const std::vector<std::string>& photos,
                                                         const MetaMap& metas, const AdjustMap& adjusts,
                                                         const CropMap& crops) {
    PassReport report;
    for (const Group& g : groups_for(photos)) {
        const Source s = decide(g.members, photos, metas, adjusts, crops);
        const auto known = remembered_.find(g.sidecar);
        if (known != remembered_.end() && same_inputs(known->second, s)) {
            ++report.unchanged;
            continue;
        }
        auto current = read_file_if_exists(g.sidecar);
        if (!current.ok()) {
            remembered_.erase(g.sidecar);
            ++report.failed;
            continue;
        }
        Plan plan = plan_for(current.value(), s);
        bool done = true;
        switch (plan.kind) {
            case Plan::keep: ++report.checked; break;
            case Plan::leave_alone: ++report.left_alone; break;
            case Plan::write:
                done = write_file_atomic(g.sidecar, plan.text).ok();
                ++(done ? report.written : report.failed);
                break;
            case Plan::remove:
                done = ::unlink(g.sidecar.c_str()) == 0 || errno == ENOENT;
                ++(done ? report.deleted : report.failed);
                break;
        }
        if (done)
            remembered_.insert_or_assign(g.sidecar, inputs_of(s));
        else
            remembered_.erase(g.sidecar);
    }
    return report;
}

void XmpSidecarWriter::adopt_folder(const XmpFolderSnapshot& seen, const std::vector<std::string>& photos,
                                    const MetaMap& metas, const AdjustMap& adjusts, const CropMap& crops) {
    remembered_.clear();
    for (const Group& g : groups_for(photos)) {
        const auto read = seen.find(g.sidecar);
        if (read == seen.end()) continue;
        const Source s = decide(g.members, photos, metas, adjusts, crops);
        const Plan plan = plan_for(read->second, s);
        if (plan.kind == Plan::keep || plan.kind == Plan::leave_alone) remembered_.emplace(g.sidecar, inputs_of(s));
    }
}

void XmpSidecarWriter::forget(std::string_view photo_path) { remembered_.erase(xmp_sidecar_path(photo_path)); }

void XmpSidecarWriter::forget_all() { remembered_.clear(); }

Status XmpSidecarWriter::update_description(const std::string& photo_path, std::string_view description) {
    Status s = update_xmp_description(photo_path, description);
    forget(photo_path);
    return s;
}

}  // namespace tessaron
