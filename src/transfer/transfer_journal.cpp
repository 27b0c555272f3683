/*
 * Builds and reads the text of the rename and move journals. A rename journal is composed in
 * memory and handed over in one write, while a move journal starts as a one-line header that is
 * then reopened and appended to. Both readers recover names through name_of and plain_name, but
 * differ in tolerance: one bad entry voids a rename journal, whereas a bad line after a move's
 * header is skipped. For moves, start must succeed before attempt or placed can be called, and the
 * reader keeps the latest line about each source name.
 */
#include "transfer/transfer_journal.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "common/utf8.h"
#include "transfer/destination.h"

namespace tessaron {

namespace {

using json = nlohmann::json;

// File names are bytes; JSON strings are text. A name that is not UTF-8 is kept as its byte values.
json name_value(const std::string& name) {
    if (is_valid_utf8(name)) return name;
    json bytes = json::array();
    // The unsigned loop variable keeps high bytes positive: 0xFF is stored as 255, inside the
    // range name_of accepts, not as -1.
    for (unsigned char c : name) bytes.push_back(static_cast<int>(c));
    return bytes;
}

// Reverses name_value: a string is taken as is, an array is rebuilt byte by byte, so [97, 255]
// gives "a" followed by 0xFF. An empty array gives an empty string, which plain_name turns down
// wherever a file name is expected.
std::optional<std::string> name_of(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (!v.is_array()) return std::nullopt;
    std::string name;
    for (const json& b : v) {
        if (!b.is_number_integer() || b.get<int>() < 1 || b.get<int>() > 255) return std::nullopt;
        name += static_cast<char>(b.get<int>());
    }
    return name;
}

// A plain file name: anything else in a journal (a path, "..") would reach outside its folder.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos
#ifdef _WIN32
           && name.find('\\') == std::string::npos
#endif
        ;
}

// A missing key, a value of the wrong kind and a name that is not plain all give none, so
// parse_move_journal needs a single test to skip the line.
std::optional<std::string> member_name(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    auto name = name_of(*it);
    if (!name || !plain_name(*name)) return std::nullopt;
    return name;
}

std::string shown(const fs::path& p) { return utf8_lossy(p.filename().string()); }

}  // namespace

// With a start position of 0, rfind can match only at the front, which makes this a prefix test
// that does not search the rest of the name.
bool is_rename_temporary(const std::string& name) { return name.rfind(RENAME_TEMPORARY_PREFIX, 0) == 0; }

namespace {

// The journal is written before a rename's first step, so its text is made by hand: a JSON library
// building 5,000 objects costs more than the flush. Same JSON as name_value gives.
void append_name(std::string& out, const std::string& name) {
    if (!is_valid_utf8(name)) {
        // The library's cost is paid only by names that are not UTF-8; its array form is what
        // name_of reads back.
        out += name_value(name).dump();
        return;
    }
    out += '"';
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char HEX[] = "0123456789abcdef";
            out += "\\u00";
            out += HEX[(c >> 4) & 0xf];
            out += HEX[c & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string rename_journal_text(const RenameJournal& journal) {
    std::string out;
    // An estimate to avoid repeated growth; longer names only make the string grow again.
    out.reserve(64 + journal.entries.size() * 96);
    out += "{\"pid\":";
    out += std::to_string(journal.pid);
    out += ",\"entries\":[";
    for (size_t i = 0; i < journal.entries.size(); ++i) {
        const RenameJournalEntry& e = journal.entries[i];
        if (i > 0) out += ',';
        out += "\n[";
        append_name(out, e.old_name);
        out += ',';
        append_name(out, e.temporary);
        out += ',';
        append_name(out, e.new_name);
        // An entry thus has three elements or five, the only two sizes parse_rename_journal
        // accepts.
        if (e.identity) {
            out += ',';
            out += std::to_string(e.identity->device);
            out += ',';
            out += std::to_string(e.identity->file);
        }
        out += ']';
    }
    out += "]}\n";
    return out;
}

std::optional<RenameJournal> parse_rename_journal(const std::string& text) {
    // With exceptions turned off, malformed or truncated text gives a discarded value, which is
    // not an object and so fails the next test.
    const json v = json::parse(text, nullptr, false);
    if (!v.is_object()) return std::nullopt;
    auto pid = v.find("pid");
    auto entries = v.find("entries");
    if (pid == v.end() || !pid->is_number_unsigned() || entries == v.end() || !entries->is_array())
        return std::nullopt;
    RenameJournal out;
    out.pid = pid->get<uint64_t>();
    const auto plain = [](const json& v) -> std::optional<std::string> {
        auto name = name_of(v);
        if (!name || !plain_name(*name)) return std::nullopt;
        return name;
    };
    // One unacceptable entry rejects the whole journal, so the caller never gets a partial list of
    // renames.
    for (const json& e : *entries) {
        // [old, temporary, new] or [old, temporary, new, device, file]
        if (!e.is_array() || (e.size() != 3 && e.size() != 5)) return std::nullopt;
        auto old_name = plain(e[0]), temporary = plain(e[1]), new_name = plain(e[2]);
        // Only a name of our own first phase may be taken for a temporary: any other would move
        // someone's file.
        if (!old_name || !temporary || !new_name || !is_rename_temporary(*temporary)) return std::nullopt;
        RenameJournalEntry entry{*old_name, *temporary, *new_name, std::nullopt};
        if (e.size() == 5) {
            if (!e[3].is_number_unsigned() || !e[4].is_number_unsigned()) return std::nullopt;
            entry.identity = platform::FileIdentity{e[3].get<uint64_t>(), e[4].get<uint64_t>()};
        }
        out.entries.push_back(std::move(entry));
    }
    return out;
}

Status write_rename_journal(const fs::path& folder, const RenameJournal& journal, const platform::FileOps& ops) {
    return ops.write_new(folder / RENAME_JOURNAL_NAME, rename_journal_text(journal));
}

Result<std::unique_ptr<MoveJournal>> MoveJournal::start(const fs::path& source_folder, const fs::path& destination,
                                                        bool with_sidecars) {
    const fs::path path = source_folder / MOVE_JOURNAL_NAME;
    const json header{{"pid", platform::current_process_id()},
                      {"destination", name_value(destination.string())},
                      {"sidecars", with_sidecars}};
    // The header arrives whole or not at all (a kill between creating the file and writing its
    // first line would leave a journal nobody can read), and never over another journal.
    if (Status s = platform::write_new_file(path, header.dump() + "\n"); !s) return make_error(s.error());
    // Append mode keeps the header just written: opened for plain output, the stream would
    // truncate the file.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return make_error(std::system_category().message(errno));
    return std::unique_ptr<MoveJournal>(new MoveJournal(path, std::move(out)));
}

// Closes the stream but leaves the file on disk; removing the journal is a separate step.
MoveJournal::~MoveJournal() = default;

// Flushing hands the line to the system before the caller goes on. The stream's error state is not
// cleared, so after one failed write every later call fails too.
Status MoveJournal::line(const std::string& text) {
    out_ << text << '\n';
    out_.flush();
    if (!out_) return make_error(shown(path_) + " : écriture impossible");
    return ok_status();
}

Status MoveJournal::attempt(const std::string& source_name, const fs::path& destination_path) {
    // dump() without indentation escapes a line break inside a name, so each record stays on one
    // line for getline. Only the file name of the target is kept; the reader joins it to the
    // header's destination.
    return line(json{{"source", name_value(source_name)}, {"to", name_value(destination_path.filename().string())}}.dump());
}

Status MoveJournal::placed(const std::string& source_name, const fs::path& destination_path) {
    return line(json{{"source", name_value(source_name)},
                     {"to", name_value(destination_path.filename().string())},
                     {"placed", true}}
                    .dump());
}

// Reads the digits between the prefix and the next dash: ".tessaron-part-4312-7.tmp" gives 4312. A
// number too large for 64 bits gives none.
std::optional<uint64_t> part_file_owner(const std::string& name) {
    if (name.rfind(PART_FILE_PREFIX, 0) != 0) return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(std::string_view(PART_FILE_PREFIX).size());
    uint64_t pid = 0;
    const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // The end of the text is tested before *r.ptr is read, since digits running to the end leave
    // nothing to look at.
    if (r.ec != std::errc() || r.ptr == rest.data() || r.ptr == rest.data() + rest.size() || *r.ptr != '-')
        return std::nullopt;
    return pid;
}

std::optional<ReadMoveJournal> parse_move_journal(const std::string& text) {
    ReadMoveJournal out;
    std::istringstream in(text);
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        // A line cut short by the kill is not a step that happened.
        const json v = json::parse(line, nullptr, false);
        if (!v.is_object()) continue;
        // The first line that parses as an object has to be the header. If the real header is
        // damaged, the next record lacks a pid and the whole text is refused.
        if (!header) {
            auto pid = v.find("pid");
            auto dest = v.find("destination");
            if (pid == v.end() || !pid->is_number_unsigned() || dest == v.end()) return std::nullopt;
            auto dest_name = name_of(*dest);
            if (!dest_name) return std::nullopt;
            out.pid = pid->get<uint64_t>();
            out.destination = *dest_name;
            out.with_sidecars = v.value("sidecars", true);
            header = true;
            continue;
        }
        auto source = member_name(v, "source");
        auto to = member_name(v, "to");
        if (!source || !to) continue;
        // A repeated source name overwrites its entry: an attempt followed by its placed line ends
        // with placed true, and a further attempt sets it back to false.
        MoveJournalLine& m = out.photos[*source];
        m.source = *source;
        m.destination = out.destination / *to;
        m.placed = v.value("placed", false);
    }
    if (!header) return std::nullopt;
    return out;
}

}  // namespace tessaron
