#include "xmp/xmp_sidecar_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

Plan plan_for(const std::optional<std::string_view>& current, const Source& s) {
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

// The plan for what a read found: a file too large to read is left alone like one that cannot be
// parsed.
Plan plan_for_read(const BoundedRead::Outcome outcome, std::string_view bytes, const Source& s) {
    switch (outcome) {
        case BoundedRead::Outcome::too_large: return {Plan::leave_alone, {}};
        case BoundedRead::Outcome::missing: return plan_for(std::nullopt, s);
        case BoundedRead::Outcome::read: break;
    }
    return plan_for(bytes, s);
}

// Whether a sidecar holding develop values beyond the sliders' ranges reads as exactly what the
// catalog holds once they are clamped (the import clamped them): it then already says what this
// program would write, and is rewritten only once the photo changes, not merely for being read.
bool says_it_clamped(std::string_view bytes, const Source& s) {
    const XmpRawProperties raw = read_xmp_properties(bytes);
    if (!adjustments_beyond_ranges(raw)) return false;
    const XmpRawProperties desired =
        s.content() ? xmp_properties_for(s.m(), s.a(), s.counted_crop()) : XmpRawProperties{};
    return interpret_xmp(raw) == interpret_xmp(desired);
}

}  // namespace

namespace {

// Whether none of these photo files is there (anything at the path counts as there).
bool none_on_disk(const std::vector<std::string>& photos) {
    struct stat st {};
    return std::none_of(photos.begin(), photos.end(), [&](const std::string& p) { return ::lstat(p.c_str(), &st) == 0; });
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
                                                         const CropMap& crops, const std::function<bool()>& keep_going) {
    PassReport report;
    auto members_of = [&](const Group& g) {
        std::vector<std::string> out;
        for (size_t i : g.members) out.push_back(photos[i]);
        return out;
    };
    for (const Group& g : groups_for(photos)) {
        const Source s = decide(g.members, photos, metas, adjusts, crops);
        const auto known = remembered_.find(g.sidecar);
        if (known != remembered_.end() && (known->second.on_disk || known->second.photos_gone) &&
            !file_stamp(g.sidecar) && none_on_disk(members_of(g))) {
            // The sidecar this writer put there is gone, and so are its photos: a move or a
            // rename took them both before the list caught up. Writing it again would leave a
            // sidecar of a photo that is no longer here; it is written again only if a photo
            // comes back.
            known->second.on_disk.reset();
            known->second.photos_gone = true;
            ++report.unchanged;
            continue;
        }
        if (known != remembered_.end() && !known->second.photos_gone && same_inputs(known->second.inputs, s)) {
            // Same inputs, and the file is still the one last written or seen: a sidecar deleted
            // or replaced by something else since is looked at again.
            if (file_stamp(g.sidecar) == known->second.on_disk) {
                ++report.unchanged;
                if (known->second.left_alone)
                    report.problems.push_back({g.sidecar, members_of(g), known->second.left_alone_why, false});
                continue;
            }
        }
        auto current = read_xmp_file(g.sidecar);
        if (!current.ok()) {
            remembered_.erase(g.sidecar);
            ++report.failed;
            report.problems.push_back({g.sidecar, members_of(g), current.error(), true});
            continue;
        }
        Plan plan = plan_for_read(current->outcome, current->bytes, s);
        std::optional<FileStamp> on_disk;
        if (current->outcome != BoundedRead::Outcome::missing) on_disk = current->stamp;
        Status done = ok_status();
        Remembered r;
        switch (plan.kind) {
            case Plan::keep: ++report.checked; break;
            case Plan::leave_alone:
                ++report.left_alone;
                r.left_alone = true;
                r.left_alone_why = current->outcome == BoundedRead::Outcome::too_large
                                       ? XMP_TOO_LARGE
                                       : "the XMP sidecar is not a well-formed XMP document";
                report.problems.push_back({g.sidecar, members_of(g), r.left_alone_why, false});
                break;
            case Plan::write:
                done = write_file_atomic(g.sidecar, plan.text);
                if (done.ok()) {
                    ++report.written;
                    on_disk = file_stamp(g.sidecar);
                }
                break;
            case Plan::remove:
                if (::unlink(g.sidecar.c_str()) == 0 || errno == ENOENT) {
                    ++report.deleted;
                    on_disk.reset();
                } else {
                    done = make_error(std::strerror(errno));
                }
                break;
        }
        if (done.ok()) {
            r.inputs = inputs_of(s);
            r.on_disk = on_disk;
            remembered_.insert_or_assign(g.sidecar, std::move(r));
        } else {
            ++report.failed;
            report.problems.push_back({g.sidecar, members_of(g), done.error(), true});
            remembered_.erase(g.sidecar);
        }
        if (plan.kind == Plan::write && keep_going && !keep_going()) {
            report.interrupted = true;
            break;
        }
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
        Plan plan = plan_for_read(read->second.outcome, read->second.bytes, s);
        if (plan.kind == Plan::write && read->second.outcome == BoundedRead::Outcome::read &&
            says_it_clamped(read->second.bytes, s))
            plan.kind = Plan::keep;
        if (plan.kind != Plan::keep && plan.kind != Plan::leave_alone) continue;
        Remembered r;
        r.inputs = inputs_of(s);
        if (read->second.outcome != BoundedRead::Outcome::missing) r.on_disk = read->second.stamp;
        if (plan.kind == Plan::leave_alone) {
            r.left_alone = true;
            r.left_alone_why = read->second.outcome == BoundedRead::Outcome::too_large
                                   ? XMP_TOO_LARGE
                                   : "the XMP sidecar is not a well-formed XMP document";
        }
        remembered_.emplace(g.sidecar, std::move(r));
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
