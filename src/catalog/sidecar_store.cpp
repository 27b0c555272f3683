/*
 * Moves the photo records of a folder between memory and its JSON sidecar, carrying along what it
 * does not read itself. load_sidecar splits the file into records keyed by full path and extras:
 * other top-level members, unknown members of a record, and records it cannot take. sidecar_json
 * puts records and extras together again in name order, and write_sidecar replaces or removes the
 * file with the result. merge_folder_records joins the records in memory with a second set read
 * from the folder. save_sidecar can first set the present file aside through
 * backup_folder_sidecar.
 */
#include "catalog/sidecar_store.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "catalog/edited_fields.h"
#include "catalog/photo_list.h"
#include "catalog/sidecar_text.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
#include "common/utf8.h"

namespace tessaron {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

// The members this version reads (sidecar_text.cpp writes them in this order).
constexpr const char* KNOWN_MEMBERS[] = {"stars",         "color",
                                         "reject",        "tagged",
                                         "iptc",          "ai_description",
                                         "ai_rating_artistic", "ai_rating_technical",
                                         "ai_rating_overall",  "ai_rating_comment"};
// The order must match the fields array in RecordReader::read, which pairs the two by index. Index
// 4, keywords, is a list and so has a null pointer there.
constexpr const char* IPTC_MEMBERS[] = {"creator", "copyright", "headline", "caption", "keywords", "city", "country"};

// A member missing from KNOWN_MEMBERS is kept as unknown and written back as extra text, so a
// member newly read by RecordReader has to be listed there too, or it would be carried twice.
bool is_known(const std::string& key) {
    for (const char* k : KNOWN_MEMBERS)
        if (key == k) return true;
    return false;
}

// Reads one record, member by member: a member of the wrong type is reported and read as its
// default, and spoils nothing else.
class RecordReader {
public:
    RecordReader(const std::string& name, std::vector<std::string>& problems) : name_(name), problems_(problems) {}

    // An absent or null member leaves its default and is not a problem. A wrong type goes through
    // bad(), which adds a line to the problems and marks the record damaged, and reading goes on
    // with the next member.
    ImageMeta read(const json& e) {
        ImageMeta m;
        if (auto s = u8(e, "stars")) m.stars = *s;
        if (auto c = u8(e, "color")) m.color = label_from_number(*c);
        boolean(e, "reject", m.reject);
        boolean(e, "tagged", m.tagged);
        if (auto it = e.find("iptc"); it != e.end() && !it->is_null()) {
            if (!it->is_object()) {
                bad("iptc");
            } else {
                IptcData d;
                std::string* fields[] = {&d.creator, &d.copyright, &d.headline, &d.caption, nullptr, &d.city, &d.country};
                for (size_t i = 0; i < 7; ++i) {
                    if (fields[i])
                        text(*it, IPTC_MEMBERS[i], *fields[i]);
                    else
                        keywords(*it, d.keywords);
                }
                // An empty object still gives a present IptcData, which differs from no iptc when
                // two records are compared; is_empty() treats both alike.
                m.iptc = std::move(d);
            }
        }
        m.ai_description = optional_text(e, "ai_description");
        m.ai_rating_artistic = u8(e, "ai_rating_artistic");
        m.ai_rating_technical = u8(e, "ai_rating_technical");
        m.ai_rating_overall = u8(e, "ai_rating_overall");
        m.ai_rating_comment = optional_text(e, "ai_rating_comment");
        return m;
    }

    bool damaged() const { return damaged_; }

private:
    void bad(const char* member) {
        damaged_ = true;
        problems_.push_back("\"" + name_ + "\" : \"" + member + "\" n'a pas le bon type");
    }

    // Numbers are 0..255: anything beyond is clamped, never wrapped (2^64 - 1 is 255, not 0).
    std::optional<uint8_t> u8(const json& obj, const char* key) {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return std::nullopt;
        // The unsigned test comes first because is_number_integer() is also true for unsigned
        // numbers: 2^64 - 1 read as int64_t would be -1 and clamp to 0. In the next two cases -3
        // becomes 0 and 4.9 becomes 4.
        if (it->is_number_unsigned()) return static_cast<uint8_t>(std::min<uint64_t>(it->get<uint64_t>(), 255));
        if (it->is_number_integer()) return static_cast<uint8_t>(std::clamp<int64_t>(it->get<int64_t>(), 0, 255));
        if (it->is_number_float()) return static_cast<uint8_t>(std::clamp(it->get<double>(), 0.0, 255.0));
        bad(key);
        return std::nullopt;
    }
    void boolean(const json& obj, const char* key, bool& out) {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return;
        if (it->is_boolean())
            out = it->get<bool>();
        else
            bad(key);
    }
    void text(const json& obj, const char* key, std::string& out) {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return;
        if (it->is_string())
            out = it->get<std::string>();
        else
            bad(key);
    }
    std::optional<std::string> optional_text(const json& obj, const char* key) {
        std::string out;
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return std::nullopt;
        text(obj, key, out);
        // text() has already reported a wrong type; returning nothing here keeps the member absent
        // instead of present but empty.
        if (!it->is_string()) return std::nullopt;
        return out;
    }
    void keywords(const json& obj, std::vector<std::string>& out) {
        const auto it = obj.find("keywords");
        if (it == obj.end() || it->is_null()) return;
        if (!it->is_array()) {
            bad("keywords");
            return;
        }
        for (const json& k : *it) {
            if (k.is_string())
                out.push_back(k.get<std::string>());
            else
                bad("keywords");
        }
    }

    const std::string& name_;
    std::vector<std::string>& problems_;
    bool damaged_ = false;
};

// A key that names a file of this folder.
bool is_plain_file_name(const std::string& key) {
    // Names from the file are joined to the folder, so one with a slash, or "..", could lead to
    // something other than a file directly inside it. load_sidecar keeps such entries as foreign
    // records.
    return !key.empty() && key != "." && key != ".." && key.find('/') == std::string::npos &&
           key.find('\0') == std::string::npos;
}

// Must build the same text as list_folder_photos, because records are found by full path: the
// folders /p and /p/ both give /p/a.jpg.
std::string join_path(const std::filesystem::path& folder, const std::string& name) {
    std::string p = folder.string();
    if (p.empty() || p.back() != '/') p.push_back('/');
    return p + name;
}

// Extras were dumped from parsed JSON: they parse again; anything else is dropped rather than
// allowed to stop a save.
std::optional<ordered_json> parse_extra(const std::string& text) {
    try {
        return ordered_json::parse(text);
    } catch (const ordered_json::exception&) {
        return std::nullopt;
    }
}

std::string dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// A missing file gives an empty result with no problem and no stamp. An oversized or unparsable
// file, or one without an entries object, sets unreadable and yields no record at all; damaged
// means only that some members fell back to their defaults while the rest was read.
LoadedSidecar load_sidecar(const std::filesystem::path& folder) {
    LoadedSidecar out;
    const std::string file = (folder / FOLDER_SIDECAR_NAME).string();
    out.linked = is_symbolic_link(file);
    const auto read = read_regular_file(file, FOLDER_SIDECAR_MAX_BYTES, LinkRule::inside_folder);
    if (!read.ok()) {
        // Not a file (a folder of that name), or unreadable: nothing loaded, and nothing may
        // replace it without a backup.
        out.unreadable = true;
        out.problems.push_back(std::string(FOLDER_SIDECAR_NAME) + " : " + read.error());
        return out;
    }
    if (read->outcome == BoundedRead::Outcome::missing) return out;
    out.stamp = content_of(read->stamp);
    if (read->outcome == BoundedRead::Outcome::too_large) {
        out.unreadable = true;
        out.problems.push_back(std::string(FOLDER_SIDECAR_NAME) + " : fichier trop grand");
        return out;
    }
    json doc;
    try {
        doc = json::parse(read->bytes);
    } catch (const json::exception& e) {
        out.unreadable = true;
        out.problems.push_back(std::string(FOLDER_SIDECAR_NAME) + " : " + e.what());
        return out;
    }
    const auto entries = doc.is_object() ? doc.find("entries") : doc.end();
    if (!doc.is_object() || entries == doc.end() || !entries->is_object()) {
        out.unreadable = true;
        out.problems.push_back(std::string(FOLDER_SIDECAR_NAME) + " : pas de membre \"entries\"");
        return out;
    }
    json top = json::object();
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "entries") top[it.key()] = it.value();
    if (!top.empty()) out.extras.top_level = dump(top);
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const std::string& name = it.key();
        if (!is_plain_file_name(name) || !it->is_object()) {
            out.extras.records.emplace_back(name, dump(*it));
            continue;
        }
        const std::string path = join_path(folder, name);
        RecordReader reader(name, out.problems);
        out.entries[path] = reader.read(*it);
        out.damaged = out.damaged || reader.damaged();
        json unknown = json::object();
        for (auto m = it->begin(); m != it->end(); ++m)
            if (!is_known(m.key())) unknown[m.key()] = m.value();
        if (!unknown.empty()) out.extras.members.emplace(path, dump(unknown));
    }
    return out;
}

Result<std::filesystem::path> backup_folder_sidecar(const std::filesystem::path& folder) {
    const std::filesystem::path source = folder / FOLDER_SIDECAR_NAME;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(source, ec);
    // Tested before ec, because a missing file can set ec as well. The empty path is a success:
    // there was nothing to back up.
    if (status.type() == std::filesystem::file_type::not_found) return std::filesystem::path();
    if (ec) return make_error(ec.message());
    // A link is never followed: it may lead out of the folder, and it is never replaced anyway.
    if (status.type() == std::filesystem::file_type::symlink) return make_error(LINKED_TARGET);
    // n = 0 tries the plain backup name, then come .1, .2 and so on. Only a taken name leads to
    // another try; a different failure ends the search at once.
    for (int n = 0; n < 10000; ++n) {
        std::string name = FOLDER_SIDECAR_BACKUP_NAME;
        if (n > 0) name.append(".").append(std::to_string(n));
        const std::filesystem::path backup = folder / name;
        // An earlier backup is never replaced: a taken name moves on to the next number.
        const Status made = platform::link_or_copy_new(source, backup);
        if (made) return backup;
        if (platform::is_name_taken(made)) continue;
        return make_error(made.error());
    }
    return make_error("too many backups of .tessaron.json");
}

// Collects the rows of our records, then the foreign ones, sorts both by name and merges them in
// one pass. An empty string means there is nothing to write, which write_sidecar takes as the
// order to remove the file.
std::string sidecar_json(const SidecarContent& content) {
    static const MetaMap NO_METAS;
    static const SidecarExtras NO_EXTRAS;
    const MetaMap& metas = content.metas ? *content.metas : NO_METAS;
    const SidecarExtras& extras = content.extras ? *content.extras : NO_EXTRAS;

    // Rows own nothing: name views into *path, and the pointers lead into metas, keep or EMPTY,
    // which must stay unchanged until the text is built.
    struct Row {
        std::string_view name;
        const std::string* path;
        const ImageMeta* meta;
    };
    static const ImageMeta EMPTY;
    std::vector<Row> rows;
    rows.reserve(metas.size());
    auto wanted = [&](const std::string& path, const ImageMeta& meta) {
        // An empty record is still written when unknown members hang on its path, or when keep
        // names it.
        return !meta.is_empty() || (!extras.members.empty() && extras.members.count(path)) ||
               (content.keep && !content.keep->empty() && content.keep->count(path));
    };
    for (const auto& [path, meta] : metas) {
        if (!wanted(path, meta)) continue;
        const std::string_view name = file_name_of(path);
        if (!is_valid_utf8(name)) continue;
        rows.push_back({name, &path, &meta});
    }
    if (content.keep) {
        // A photo that must keep a record it never had writes the empty record.
        for (const std::string& path : *content.keep) {
            // These paths had their turn in the loop above. A second row for one of them would
            // compare equal in the sort, and the unique step could then keep the empty record
            // instead of the real one.
            if (metas.count(path)) continue;
            const std::string_view name = file_name_of(path);
            if (is_valid_utf8(name)) rows.push_back({name, &path, &EMPTY});
        }
    }
    // Colliding names: the first path in byte order wins, whatever the map's order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.name != b.name ? a.name < b.name : *a.path < *b.path;
    });
    // unique drops only neighbours, so it relies on the sort: /a/x.jpg and /b/x.jpg share the name
    // x.jpg, and the row of /a/x.jpg stays.
    rows.erase(std::unique(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name == b.name; }),
               rows.end());

    // The records this version does not read, under names none of ours takes (a record of ours
    // under the same name comes first); of two under one name, the first.
    std::vector<std::pair<std::string_view, ordered_json>> foreign;
    for (const auto& [key, value] : extras.records) {
        auto v = parse_extra(value);
        if (!v) continue;
        const bool taken = std::binary_search(rows.begin(), rows.end(), Row{key, nullptr, nullptr},
                                              [](const Row& a, const Row& b) { return a.name < b.name; });
        if (!taken) foreign.emplace_back(key, std::move(*v));
    }
    // Stable, so that records of one name stay in the order of extras.records and the unique step
    // keeps the first.
    std::stable_sort(foreign.begin(), foreign.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    foreign.erase(std::unique(foreign.begin(), foreign.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                  foreign.end());

    std::optional<ordered_json> top;
    if (!extras.top_level.empty()) top = parse_extra(extras.top_level);
    if (rows.empty() && foreign.empty() && (!top || top->empty())) return {};

    // One pass, in name order, ours and the foreign records merged; a record unchanged since the
    // last save is copied from the texts kept then.
    std::string out;
    out.reserve(rows.size() * 160 + 64);
    out.append("{\n  \"entries\": ");
    if (rows.empty() && foreign.empty()) {
        out.append("{}");
    } else {
        out.append("{\n");
        bool first = true;
        auto separate = [&] {
            if (!first) out.append(",\n");
            first = false;
        };
        auto f = foreign.begin();
        auto put_foreign = [&] {
            separate();
            out.append("    ");
            append_json_string(out, f->first);
            out.append(": ");
            append_foreign_value(out, f->second, 2);
            ++f;
        };
        // Before each row go the foreign records with a smaller name: rows b, d with foreign a, c
        // come out as a, b, c, d. A foreign name never equals a row's, because taken ones were
        // left out above, and the loop after this one writes those that remain.
        for (const Row& row : rows) {
            while (f != foreign.end() && f->first < row.name) put_foreign();
            separate();
            const std::string* unknown = nullptr;
            if (!extras.members.empty())
                if (const auto more = extras.members.find(*row.path); more != extras.members.end()) unknown = &more->second;
            if (content.texts)
                out.append(content.texts->text(*row.path, row.name, *row.meta, unknown));
            else
                append_sidecar_record(out, row.name, *row.meta, unknown);
        }
        while (f != foreign.end()) put_foreign();
        out.append("\n  }");
    }
    if (content.texts) content.texts->end_save();
    if (top && top->is_object())
        for (auto m = top->begin(); m != top->end(); ++m) {
            if (m.key() == "entries") continue;
            out.append(",\n  ");
            append_json_string(out, m.key());
            out.append(": ");
            append_foreign_value(out, m.value(), 1);
        }
    out.append("\n}");
    return out;
}

std::string sidecar_json(const MetaMap& metas) { return sidecar_json(SidecarContent{&metas, nullptr, nullptr}); }

Status write_sidecar(const std::filesystem::path& folder, const SidecarContent& content,
                     std::optional<ContentStamp>* written) {
    const std::string text = sidecar_json(content);
    const auto file = folder / FOLDER_SIDECAR_NAME;
    // Checked here as well as through TargetLink::refuse, because an empty text never reaches
    // write_file_atomic and would go straight to the removal.
    if (is_symbolic_link(file.string())) return make_error(LINKED_TARGET);
    if (text.empty()) {
        if (Status removed = platform::remove_file_if_present(file); !removed) return removed;
        if (written) written->reset();
        return ok_status();
    }
    ContentStamp stamp;
    Status s = write_file_atomic(file, text, true, TargetLink::refuse, &stamp);
    // When given, written changes only on success: it is emptied after a removal, holds the new
    // stamp after a write, and keeps its old value on failure.
    if (s.ok() && written) *written = stamp;
    return s;
}

// A three-way merge: changed_here holds, for each path changed on our side, the record before the
// change, ours the present records and theirs the other side's. theirs is corrected in place and
// then becomes ours, so a path not in changed_here takes their version, removal included. Returns,
// sorted, the paths whose record in ours is different afterwards.
std::vector<std::string> merge_folder_records(MetaMap& ours, const RecordBases& changed_here, MetaMap theirs) {
    for (const auto& [path, base] : changed_here) {
        const auto mine = ours.find(path);
        if (mine == ours.end()) {
            theirs.erase(path);  // removed here: stays removed
            continue;
        }
        const auto other = theirs.find(path);
        if (other == theirs.end()) {
            theirs.emplace(path, mine->second);  // changed here: comes back whole
            continue;
        }
        EditedFields edited;
        // No base counts as a default record. With base 2 stars, ours 4, and theirs 3 with a red
        // label, only stars is noted, and the result is 4 stars with the red label.
        edited.note(base.value_or(ImageMeta{}), mine->second);
        edited.apply(mine->second, other->second);
    }
    // Worked out before ours is overwritten. The first loop finds new and different records, the
    // second those that are gone, so no path is listed twice.
    std::vector<std::string> changed;
    for (const auto& [path, meta] : theirs) {
        const auto mine = ours.find(path);
        if (mine == ours.end() || !(mine->second == meta)) changed.push_back(path);
    }
    for (const auto& [path, meta] : ours)
        if (!theirs.count(path)) changed.push_back(path);
    std::sort(changed.begin(), changed.end());
    ours = std::move(theirs);
    return changed;
}

Status save_sidecar(const std::filesystem::path& folder, const MetaMap& metas, bool backup_unreadable) {
    // When there is no file yet, the backup succeeds with an empty path and the save goes on.
    if (backup_unreadable) {
        auto backup = backup_folder_sidecar(folder);
        // Never destroy a file we could not read unless it is safely aside.
        if (!backup.ok()) return make_error(backup.error());
    }
    return write_sidecar(folder, SidecarContent{&metas, nullptr, nullptr});
}

}  // namespace tessaron
