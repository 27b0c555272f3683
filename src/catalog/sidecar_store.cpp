#include "catalog/sidecar_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "catalog/photo_list.h"
#include "common/atomic_file.h"
#include "common/utf8.h"

namespace tessaron {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

// Reads an optional member of the given JSON type; anything else keeps the default.
template <class T>
void read_member(const json& obj, const char* key, T& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return;
    out = it->get<T>();
}

uint8_t read_u8(const json& v) {
    // Numbers stored by us are 0..255; anything else is clamped rather than wrapped.
    if (v.is_number_unsigned() || v.is_number_integer()) {
        const auto n = v.get<int64_t>();
        return static_cast<uint8_t>(std::clamp<int64_t>(n, 0, 255));
    }
    if (v.is_number_float()) return static_cast<uint8_t>(std::clamp(v.get<double>(), 0.0, 255.0));
    throw json::type_error::create(302, "number expected", &v);
}

std::optional<uint8_t> read_opt_u8(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    return read_u8(*it);
}

ImageMeta meta_from_json(const json& e) {
    ImageMeta m;
    if (!e.is_object()) throw json::type_error::create(302, "entry must be an object", &e);
    if (auto s = read_opt_u8(e, "stars")) m.stars = *s;
    if (auto c = read_opt_u8(e, "color")) m.color = label_from_number(*c);
    read_member(e, "reject", m.reject);
    read_member(e, "tagged", m.tagged);
    if (auto it = e.find("iptc"); it != e.end() && !it->is_null()) {
        IptcData d;
        read_member(*it, "creator", d.creator);
        read_member(*it, "copyright", d.copyright);
        read_member(*it, "headline", d.headline);
        read_member(*it, "caption", d.caption);
        read_member(*it, "keywords", d.keywords);
        read_member(*it, "city", d.city);
        read_member(*it, "country", d.country);
        m.iptc = std::move(d);
    }
    if (auto it = e.find("ai_description"); it != e.end() && !it->is_null()) m.ai_description = it->get<std::string>();
    m.ai_rating_artistic = read_opt_u8(e, "ai_rating_artistic");
    m.ai_rating_technical = read_opt_u8(e, "ai_rating_technical");
    m.ai_rating_overall = read_opt_u8(e, "ai_rating_overall");
    if (auto it = e.find("ai_rating_comment"); it != e.end() && !it->is_null()) m.ai_rating_comment = it->get<std::string>();
    return m;
}

ordered_json meta_to_json(const ImageMeta& m) {
    ordered_json e = ordered_json::object();
    e["stars"] = m.stars;
    e["color"] = m.color ? ordered_json(label_number(*m.color)) : ordered_json(nullptr);
    e["reject"] = m.reject;
    e["tagged"] = m.tagged;
    if (m.iptc) {
        ordered_json i = ordered_json::object();
        i["creator"] = m.iptc->creator;
        i["copyright"] = m.iptc->copyright;
        i["headline"] = m.iptc->headline;
        i["caption"] = m.iptc->caption;
        i["keywords"] = m.iptc->keywords;
        i["city"] = m.iptc->city;
        i["country"] = m.iptc->country;
        e["iptc"] = std::move(i);
    }
    if (m.ai_description) e["ai_description"] = *m.ai_description;
    if (m.ai_rating_artistic) e["ai_rating_artistic"] = *m.ai_rating_artistic;
    if (m.ai_rating_technical) e["ai_rating_technical"] = *m.ai_rating_technical;
    if (m.ai_rating_overall) e["ai_rating_overall"] = *m.ai_rating_overall;
    if (m.ai_rating_comment) e["ai_rating_comment"] = *m.ai_rating_comment;
    return e;
}

std::string join_path(const std::filesystem::path& folder, const std::string& name) {
    std::string p = folder.string();
    if (p.empty() || p.back() != '/') p.push_back('/');
    return p + name;
}

}  // namespace

LoadedSidecar load_sidecar(const std::filesystem::path& folder) {
    LoadedSidecar out;
    const auto file = folder / FOLDER_SIDECAR_NAME;
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return out;
    // Something that is not a file (a folder of that name) holds no decisions and cannot be
    // replaced either: saves will fail silently.
    if (!std::filesystem::is_regular_file(status)) return out;
    std::string text;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            out.unreadable = true;
            return out;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
        out.unreadable = true;
        return out;
    }
    try {
        const json doc = json::parse(text);
        const json& entries = doc.at("entries");
        if (!entries.is_object()) throw json::type_error::create(302, "entries must be an object", &entries);
        MetaMap metas;
        for (const auto& [name, value] : entries.items()) metas[join_path(folder, name)] = meta_from_json(value);
        out.entries = std::move(metas);
    } catch (const json::exception&) {
        out.unreadable = true;
        out.entries.clear();
    }
    return out;
}

std::string sidecar_json(const MetaMap& metas) {
    std::vector<std::pair<std::string_view, const ImageMeta*>> rows;
    rows.reserve(metas.size());
    for (const auto& [path, meta] : metas) {
        if (meta.is_empty()) continue;
        const std::string_view name = file_name_of(path);
        if (!is_valid_utf8(name)) continue;
        rows.emplace_back(name, &meta);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ordered_json entries = ordered_json::object();
    // Names are unique (one folder), so entries are appended without the look-up that
    // operator[] makes on an ordered object, which would make building the text quadratic.
    auto& members = entries.get_ref<ordered_json::object_t&>();
    members.reserve(rows.size());
    for (const auto& [name, meta] : rows) members.emplace_back(std::string(name), meta_to_json(*meta));
    if (entries.empty()) return {};
    ordered_json doc = ordered_json::object();
    doc["entries"] = std::move(entries);
    // Texts from other programs or the AI may hold invalid UTF-8: write U+FFFD rather than fail.
    return doc.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

void save_sidecar(const std::filesystem::path& folder, const MetaMap& metas, bool backup_unreadable) {
    const auto file = folder / FOLDER_SIDECAR_NAME;
    std::error_code ec;
    if (backup_unreadable) {
        std::filesystem::rename(file, folder / FOLDER_SIDECAR_BACKUP_NAME, ec);
        // Never destroy a file we could not read unless it is safely aside.
        if (ec && std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
    }
    const std::string text = sidecar_json(metas);
    if (text.empty()) {
        std::filesystem::remove(file, ec);
        return;
    }
    (void)write_file_atomic(file, text);
}

}  // namespace tessaron
