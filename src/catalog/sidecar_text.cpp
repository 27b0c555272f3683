/*
 * Builds the JSON text of one photo record by appending pieces to the caller's string, and keeps
 * finished texts from one save to the next. A request to the cache compares the stored metadata
 * and unknown members with those passed in; only a new path or a difference runs the record
 * writer, which puts known members first and foreign ones after. Line breaks are written before an
 * item, not after it, so whoever opens an object also breaks the line and closes it. The cache
 * counts the paths requested during a save, so end_save has to follow the last request of each
 * one.
 */
#include "catalog/sidecar_text.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "common/utf8.h"

namespace tessaron {

namespace {

using ordered_json = nlohmann::ordered_json;

constexpr char HEX[] = "0123456789abcdef";

// Takes values of up to eight digits, the size of the buffer; the error code of to_chars is not
// looked at.
void append_number(std::string& out, unsigned value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_bool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

// A line break and the indent of `depth` (two spaces a level).
void new_line(std::string& out, int depth) {
    out.push_back('\n');
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

// "name": at `depth`, on a line of its own after the previous member (`first`: no comma).
void member(std::string& out, int depth, std::string_view name, bool& first) {
    if (!first) out.push_back(',');
    first = false;
    new_line(out, depth);
    append_json_string(out, name);
    out.append(": ");
}

}  // namespace

void append_foreign_value(std::string& out, const ordered_json& value, int depth) {
    // Strings hold no raw line break (they are escaped): every line break starts a line of the value.
    const std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    // The first line gets no indent because it follows the member's name. At depth 3 each later
    // line gains six spaces: in {"a": 1}, printed over three lines, "a" ends up at eight spaces
    // and the closing brace at six.
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        out.append(text, from, nl + 1 - from);
        out.append(indent);
    }
    out.append(text, from, std::string::npos);
}

void append_json_string(std::string& out, std::string_view text) {
    if (!is_valid_utf8(text)) {
        // Rare (a text from another program or the AI): the library decides where each U+FFFD
        // goes, so the file says exactly what it always said.
        out.append(ordered_json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    out.push_back('"');
    size_t plain = 0;  // start of the run of bytes copied as they are
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The unsigned cast matters here: bytes of multi-byte characters are 0x80 or more and stay
        // in the plain run, where a signed char would compare as negative and be escaped.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        out.push_back('\\');
        switch (c) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '\b': out.push_back('b'); break;
            case '\t': out.push_back('t'); break;
            case '\n': out.push_back('n'); break;
            case '\f': out.push_back('f'); break;
            case '\r': out.push_back('r'); break;
            default:
                out.append("u00");
                out.push_back(HEX[c >> 4]);
                out.push_back(HEX[c & 0xF]);
        }
    }
    out.append(text, plain, std::string_view::npos);
    out.push_back('"');
}

void append_sidecar_record(std::string& out, std::string_view name, const ImageMeta& m, const std::string* unknown) {
    constexpr int RECORD = 2;  // entries at 1, records at 2, their members at 3
    constexpr int FIELD = RECORD + 1;
    // No line break or comma goes before the record; separating records is left to the caller.
    out.append(static_cast<size_t>(RECORD) * 2, ' ');
    append_json_string(out, name);
    out.append(": {");
    bool first = true;
    member(out, FIELD, "stars", first);
    append_number(out, m.stars);
    member(out, FIELD, "color", first);
    if (m.color)
        append_number(out, label_number(*m.color));
    else
        out.append("null");
    member(out, FIELD, "reject", first);
    append_bool(out, m.reject);
    member(out, FIELD, "tagged", first);
    append_bool(out, m.tagged);
    if (m.iptc) {
        const IptcData& d = *m.iptc;
        member(out, FIELD, "iptc", first);
        out.push_back('{');
        // The nested object needs its own comma state, since `first` is already false and would
        // put a comma right after the brace.
        bool first_field = true;
        const std::pair<const char*, const std::string*> before[] = {
            {"creator", &d.creator}, {"copyright", &d.copyright}, {"headline", &d.headline}, {"caption", &d.caption}};
        for (const auto& [key, value] : before) {
            member(out, FIELD + 1, key, first_field);
            append_json_string(out, *value);
        }
        member(out, FIELD + 1, "keywords", first_field);
        // An empty array stays on one line, as the library prints it; the loop's layout would put
        // a line break between the brackets.
        if (d.keywords.empty()) {
            out.append("[]");
        } else {
            out.push_back('[');
            for (size_t i = 0; i < d.keywords.size(); ++i) {
                if (i) out.push_back(',');
                new_line(out, FIELD + 2);
                append_json_string(out, d.keywords[i]);
            }
            new_line(out, FIELD + 1);
            out.push_back(']');
        }
        member(out, FIELD + 1, "city", first_field);
        append_json_string(out, d.city);
        member(out, FIELD + 1, "country", first_field);
        append_json_string(out, d.country);
        new_line(out, FIELD);
        out.push_back('}');
    }
    if (m.ai_description) {
        member(out, FIELD, "ai_description", first);
        append_json_string(out, *m.ai_description);
    }
    const std::pair<const char*, const std::optional<uint8_t>*> ratings[] = {
        {"ai_rating_artistic", &m.ai_rating_artistic},
        {"ai_rating_technical", &m.ai_rating_technical},
        {"ai_rating_overall", &m.ai_rating_overall}};
    for (const auto& [key, value] : ratings) {
        // Tests whether a rating is present, not its value: a rating of 0 is written, an absent
        // one leaves no member.
        if (!*value) continue;
        member(out, FIELD, key, first);
        append_number(out, **value);
    }
    if (m.ai_rating_comment) {
        member(out, FIELD, "ai_rating_comment", first);
        append_json_string(out, *m.ai_rating_comment);
    }
    if (unknown) {
        // Written from parsed JSON, so it parses; anything else is dropped rather than allowed to
        // stop a save.
        ordered_json more;
        // On a parse error `more` stays null, fails the is_object test below, and the record is
        // closed with its known members only.
        try {
            more = ordered_json::parse(*unknown);
        } catch (const ordered_json::exception&) {
        }
        if (more.is_object()) {
            // Prevents a name from appearing twice in the record. The first four are written every
            // time; the others count only when this record has them, so an unknown "iptc" survives
            // when m.iptc is empty.
            const auto written = [&](const std::string& key) {
                if (key == "stars" || key == "color" || key == "reject" || key == "tagged") return true;
                if (key == "iptc") return m.iptc.has_value();
                if (key == "ai_description") return m.ai_description.has_value();
                if (key == "ai_rating_artistic") return m.ai_rating_artistic.has_value();
                if (key == "ai_rating_technical") return m.ai_rating_technical.has_value();
                if (key == "ai_rating_overall") return m.ai_rating_overall.has_value();
                if (key == "ai_rating_comment") return m.ai_rating_comment.has_value();
                return false;
            };
            for (auto it = more.begin(); it != more.end(); ++it) {
                if (written(it.key())) continue;
                member(out, FIELD, it.key(), first);
                append_foreign_value(out, it.value(), FIELD);
            }
        }
    }
    new_line(out, RECORD);
    out.push_back('}');
}

const std::string& SidecarRecordTexts::text(const std::string& path, std::string_view name, const ImageMeta& meta,
                                            const std::string* unknown) {
    auto [it, added] = texts_.try_emplace(path);
    Entry& e = it->second;
    // No unknown members (null) and an empty string count as different.
    const bool same_unknown = unknown ? (e.unknown && *e.unknown == *unknown) : !e.unknown;
    // `added` is needed because a new entry holds default metadata and an empty text: a default
    // record would otherwise compare equal and return nothing. `name` is not compared, so a path
    // must come with the same name every time.
    if (added || !(e.meta == meta) || !same_unknown) {
        e.meta = meta;
        e.unknown = unknown ? std::optional<std::string>(*unknown) : std::nullopt;
        e.text.clear();
        append_sidecar_record(e.text, name, meta, unknown);
        ++made_;
    }
    // Counts a path once per save however often it is requested. A new entry has save 0 while
    // save_ starts at 1, so it is counted too.
    if (e.save != save_) ++asked_;
    e.save = save_;
    // The reference survives later insertions into the map, but not the removal of its entry in
    // end_save, and its text changes if the same path is made again.
    return e.text;
}

void SidecarRecordTexts::end_save() {
    // Equal counts mean every entry was requested, so the sweep is skipped. With five texts and
    // four requested, 4 < 5 runs it and drops the one still marked with an earlier save.
    if (asked_ < texts_.size()) std::erase_if(texts_, [&](const auto& entry) { return entry.second.save != save_; });
    // Moving to the next number makes every kept entry's mark old at once, without touching the
    // entries.
    ++save_;
    asked_ = 0;
}

}  // namespace tessaron
