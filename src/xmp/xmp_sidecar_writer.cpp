#include "xmp/xmp_sidecar_writer.h"

#include <algorithm>

#include "catalog/photo_list.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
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

// `may_delete`: the sidecar was created by this writer; one it found is emptied of the values
// instead (`file_name`: the photo it belongs to), never deleted.
Plan plan_for(const std::optional<std::string_view>& current, const Source& s, bool may_delete = true,
              std::string_view file_name = {}) {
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
    if (!s.content() && (!current || may_delete)) return {current ? Plan::remove : Plan::keep, {}};
    std::string doc = build_xmp_document(s.content() ? file_name_of(*s.photo) : file_name, s.m(), s.a(),
                                         s.counted_crop());
    if (current && *current == doc) return {Plan::keep, {}};
    return {Plan::write, std::move(doc)};
}

// The plan for what a read found: a file too large to read is left alone like one that cannot be
// parsed.
Plan plan_for_read(const BoundedRead::Outcome outcome, std::string_view bytes, const Source& s, bool may_delete = true,
                   std::string_view file_name = {}) {
    switch (outcome) {
        case BoundedRead::Outcome::too_large: return {Plan::leave_alone, {}};
        case BoundedRead::Outcome::missing: return plan_for(std::nullopt, s);
        case BoundedRead::Outcome::read: break;
    }
    return plan_for(bytes, s, may_delete, file_name);
}

constexpr const char* NOT_WELL_FORMED = "the XMP sidecar is not a well-formed XMP document";

// The owned properties a sidecar made from these inputs holds.
XmpRawProperties properties_of(const XmpSidecarWriter::Inputs& in) {
    ImageMeta m;
    AdjustParams a;
    std::optional<CropRect> c;
    if (in.content) {
        m.stars = in.stars;
        m.color = in.color;
        m.reject = in.reject;
        m.tagged = in.tagged;
        m.iptc = in.iptc;
        a = in.adjust;
        c = in.crop;
    }
    return xmp_properties_for(m, a, c);
}

template <class T>
void three_way(T& out, const T& base, const T& ours, const T& theirs) {
    out = ours == base ? theirs : ours;
}

// Field by field: ours where ours changed since the base, else theirs.
XmpRawProperties merge_properties(const XmpRawProperties& base, const XmpRawProperties& ours,
                                  const XmpRawProperties& theirs) {
    XmpRawProperties m;
    for (size_t i = 0; i < m.adjust.size(); ++i) three_way(m.adjust[i], base.adjust[i], ours.adjust[i], theirs.adjust[i]);
    three_way(m.rating, base.rating, ours.rating, theirs.rating);
    three_way(m.label, base.label, ours.label, theirs.label);
    three_way(m.tagged, base.tagged, ours.tagged, theirs.tagged);
    three_way(m.headline, base.headline, ours.headline, theirs.headline);
    three_way(m.city, base.city, ours.city, theirs.city);
    three_way(m.country, base.country, ours.country, theirs.country);
    three_way(m.crop, base.crop, ours.crop, theirs.crop);
    three_way(m.creator, base.creator, ours.creator, theirs.creator);
    three_way(m.rights, base.rights, ours.rights, theirs.rights);
    three_way(m.description, base.description, ours.description, theirs.description);
    three_way(m.subject, base.subject, ours.subject, theirs.subject);
    return m;
}

// Gives the photo's records the values of `merged` wherever they differ from `ours` (what the
// records say now). Returns whether anything changed.
bool take_values(const XmpValues& merged, const XmpValues& ours, const std::string& photo, MetaMap& metas,
                 AdjustMap& adjusts, CropMap& crops, const std::function<void(const std::string&)>& before) {
    const bool marks = merged.rating != ours.rating || merged.color != ours.color || merged.tagged != ours.tagged ||
                       merged.iptc != ours.iptc;
    const bool adjust = merged.adjust != ours.adjust;
    const bool crop = merged.crop != ours.crop;
    if (!marks && !adjust && !crop) return false;
    if (before) before(photo);
    if (marks) {
        ImageMeta& m = metas[photo];
        if (merged.rating != ours.rating) {
            const int r = merged.rating.value_or(0);
            m.reject = r == -1;
            if (r != -1) m.stars = static_cast<uint8_t>(std::clamp(r, 0, 5));
        }
        if (merged.color != ours.color) m.color = merged.color;
        if (merged.tagged != ours.tagged) m.tagged = merged.tagged;
        if (merged.iptc != ours.iptc) {
            if (merged.iptc.all_empty())
                m.iptc.reset();
            else
                m.iptc = merged.iptc;
        }
    }
    if (adjust) {
        if (merged.adjust.is_zero())
            adjusts.erase(photo);
        else
            adjusts.insert_or_assign(photo, merged.adjust);
    }
    if (crop) {
        if (merged.crop)
            crops.insert_or_assign(photo, *merged.crop);
        else
            crops.erase(photo);
    }
    return true;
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
    return std::none_of(photos.begin(), photos.end(), [](const std::string& p) { return something_at(p); });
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
    return pass(photos, metas, adjusts, crops, keep_going, nullptr, nullptr, nullptr, {});
}

XmpSidecarWriter::PassReport XmpSidecarWriter::merge_and_write_all(
    const std::vector<std::string>& photos, MetaMap& metas, AdjustMap& adjusts, CropMap& crops,
    const std::function<bool()>& keep_going, const std::function<void(const std::string&)>& before_taking) {
    return pass(photos, metas, adjusts, crops, keep_going, &metas, &adjusts, &crops, before_taking);
}

XmpSidecarWriter::PassReport XmpSidecarWriter::pass(const std::vector<std::string>& photos, const MetaMap& metas,
                                                    const AdjustMap& adjusts, const CropMap& crops,
                                                    const std::function<bool()>& keep_going, MetaMap* merge_metas,
                                                    AdjustMap* merge_adjusts, CropMap* merge_crops,
                                                    const std::function<void(const std::string&)>& before_taking) {
    PassReport report;
    auto members_of = [&](const Group& g) {
        std::vector<std::string> out;
        for (size_t i : g.members) out.push_back(photos[i]);
        return out;
    };
    auto stamp_now = [](const std::string& path) -> std::optional<ContentStamp> {
        const auto s = file_stamp(path);
        if (!s) return std::nullopt;
        return content_of(*s);
    };
    // Sidecars whose values changed since this writer last wrote or read them come first: a
    // decision reaches the disk before the pass looks over the folder's unchanged sidecars (a
    // look at each file's stamp, for a replacement or a deletion by another program), which takes
    // about a second at 50,000 photos.
    std::vector<const Group*> order;
    {
        const std::vector<Group>& groups = groups_for(photos);
        order.reserve(groups.size());
        std::vector<const Group*> unchanged;
        for (const Group& g : groups) {
            const auto known = remembered_.find(g.sidecar);
            const bool same = known != remembered_.end() && !known->second.photos_gone &&
                              same_inputs(known->second.inputs, decide(g.members, photos, metas, adjusts, crops));
            (same ? unchanged : order).push_back(&g);
        }
        order.insert(order.end(), unchanged.begin(), unchanged.end());
    }
    for (const Group* group : order) {
        const Group& g = *group;
        Source s = decide(g.members, photos, metas, adjusts, crops);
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
            if (stamp_now(g.sidecar) == known->second.on_disk) {
                ++report.unchanged;
                if (known->second.left_alone)
                    report.problems.push_back(
                        {g.sidecar, members_of(g), known->second.left_alone_why, false, known->second.link});
                continue;
            }
        }
        if (is_symbolic_link(g.sidecar)) {
            // Never written through, replaced nor deleted: it may lead anywhere. Its values were
            // read at the opening when it leads inside the folder.
            Remembered r;
            r.inputs = inputs_of(s);
            r.on_disk = stamp_now(g.sidecar);
            r.left_alone = true;
            r.link = true;
            r.left_alone_why = LINKED_TARGET;
            ++report.left_alone;
            report.problems.push_back({g.sidecar, members_of(g), r.left_alone_why, false, true});
            remembered_.insert_or_assign(g.sidecar, std::move(r));
            continue;
        }
        auto current = read_xmp_file(g.sidecar);
        if (!current.ok()) {
            remembered_.erase(g.sidecar);
            ++report.failed;
            report.problems.push_back({g.sidecar, members_of(g), current.error(), true});
            continue;
        }
        const bool changed_on_disk =
            known != remembered_.end() && current->outcome == BoundedRead::Outcome::read &&
            (!known->second.on_disk || content_of(current->stamp) != *known->second.on_disk);
        if (merge_metas && changed_on_disk && !known->second.photos_gone &&
            classify_xmp_document(current->bytes) != XmpDocumentKind::unusable) {
            // Another program wrote this sidecar since: its values win wherever the catalog
            // still says what the file said when this writer last read or wrote it.
            const XmpRawProperties ours = xmp_properties_for(s.m(), s.a(), s.counted_crop());
            const XmpRawProperties merged =
                merge_properties(properties_of(known->second.inputs), ours, read_xmp_properties(current->bytes));
            const std::string& photo = s.content() ? *s.photo : photos[g.members.front()];
            if (take_values(interpret_xmp(merged), interpret_xmp(ours), photo, *merge_metas, *merge_adjusts,
                            *merge_crops, before_taking)) {
                report.taken_from_disk.push_back(photo);
                s = decide(g.members, photos, metas, adjusts, crops);
            }
        }
        const bool may_delete = created_.count(g.sidecar) > 0;
        Plan plan = plan_for_read(current->outcome, current->bytes, s, may_delete,
                                  file_name_of(photos[g.members.front()]));
        std::optional<ContentStamp> on_disk;
        if (current->outcome != BoundedRead::Outcome::missing) on_disk = content_of(current->stamp);
        Status done = ok_status();
        Remembered r;
        switch (plan.kind) {
            case Plan::keep: ++report.checked; break;
            case Plan::leave_alone:
                ++report.left_alone;
                r.left_alone = true;
                r.left_alone_why =
                    current->outcome == BoundedRead::Outcome::too_large ? XMP_TOO_LARGE : NOT_WELL_FORMED;
                report.problems.push_back({g.sidecar, members_of(g), r.left_alone_why, false});
                break;
            case Plan::write: {
                ContentStamp written;
                done = write_file_atomic(g.sidecar, plan.text, true, TargetLink::refuse, &written);
                if (done.ok()) {
                    ++report.written;
                    if (current->outcome == BoundedRead::Outcome::missing) created_.insert(g.sidecar);
                    on_disk = written;
                }
                break;
            }
            case Plan::remove:
                if (is_symbolic_link(g.sidecar)) {
                    done = make_error(LINKED_TARGET);
                } else if (done = platform::remove_file_if_present(g.sidecar); done.ok()) {
                    ++report.deleted;
                    created_.erase(g.sidecar);
                    on_disk.reset();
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
    created_.clear();
    for (const Group& g : groups_for(photos)) {
        const auto read = seen.find(g.sidecar);
        if (read == seen.end()) continue;
        const Source s = decide(g.members, photos, metas, adjusts, crops);
        Plan plan = plan_for_read(read->second.outcome, read->second.bytes, s, false,
                                  file_name_of(photos[g.members.front()]));
        if (plan.kind == Plan::write && read->second.outcome == BoundedRead::Outcome::read &&
            !read->second.linked && says_it_clamped(read->second.bytes, s))
            plan.kind = Plan::keep;
        if (plan.kind != Plan::keep && plan.kind != Plan::leave_alone && !read->second.linked) continue;
        Remembered r;
        r.inputs = inputs_of(s);
        if (read->second.outcome != BoundedRead::Outcome::missing) r.on_disk = content_of(read->second.stamp);
        if (read->second.linked) {
            r.left_alone = true;
            r.link = true;
            r.left_alone_why = LINKED_TARGET;
        } else if (plan.kind == Plan::leave_alone) {
            r.left_alone = true;
            r.left_alone_why =
                read->second.outcome == BoundedRead::Outcome::too_large ? XMP_TOO_LARGE : NOT_WELL_FORMED;
        }
        remembered_.emplace(g.sidecar, std::move(r));
    }
}

void XmpSidecarWriter::forget(std::string_view photo_path) { remembered_.erase(xmp_sidecar_path(photo_path)); }

Status XmpSidecarWriter::update_description(const std::string& photo_path, std::string_view description) {
    Status s = update_xmp_description(photo_path, description);
    forget(photo_path);
    return s;
}

}  // namespace tessaron
