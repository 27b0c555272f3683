#pragma once
// The text of .tessaron.json written in one pass, straight into one string, without a JSON tree
// of the whole file; and the records' texts kept from one save to the next, so that a save after
// one decision formats one record, not fifty thousand.
//
// The layout is the one the file has always had (the JSON library's pretty print with a
// two-space indent): other windows, older versions and other programs read it, and a file that
// did not change must come out byte for byte the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "catalog/image_meta.h"

namespace tessaron {

// Appends `text` as a quoted JSON string, escaped as the JSON library escapes it (the control
// characters as \b \t \n \f \r or \u00xx, `"` and `\`; everything else as is). Bytes that are not
// UTF-8 become U+FFFD exactly where the library puts them.
void append_json_string(std::string& out, std::string_view text);

// Appends a value another writer left (an unknown member, a record or a top-level member this
// version does not read) as the library pretty-prints it, its lines indented for `depth` (two
// spaces a level: 1 for the top level's members, 2 for the records, 3 for their members).
void append_foreign_value(std::string& out, const nlohmann::ordered_json& value, int depth);

// Appends one record of "entries" as it stands in the file: four spaces, the quoted name, ": ",
// then the record's object indented for that depth, with no line end. `unknown`, when given, is
// a JSON object of members this version does not understand (SidecarExtras::members): they follow
// the known ones in their order, unless a known member of that name was written.
void append_sidecar_record(std::string& out, std::string_view name, const ImageMeta& meta, const std::string* unknown);

// The records' texts of the last saves of one folder, by photo path. A text is only used while
// the record and its unknown members are equal to the ones it was made from, so a record changed
// by any path (a decision, a merge with another writer, values taken from an XMP sidecar) is
// formatted again; nothing has to remember to invalidate it.
class SidecarRecordTexts {
public:
    // The record's text (as append_sidecar_record writes it), made again when the record or its
    // unknown members differ from the last call for this path.
    const std::string& text(const std::string& path, std::string_view name, const ImageMeta& meta,
                            const std::string* unknown);

    // One save ends: the texts of paths it did not ask for are let go (a record removed, a photo
    // renamed), so the cache never holds more than the folder's records.
    void end_save();

    size_t size() const { return texts_.size(); }
    // How many texts were made (not taken from the cache) since the cache was created.
    uint64_t made() const { return made_; }

private:
    struct Entry {
        ImageMeta meta;
        std::optional<std::string> unknown;
        std::string text;
        uint64_t save = 0;  // the save that last asked for it
    };
    std::unordered_map<std::string, Entry> texts_;
    uint64_t save_ = 1;
    size_t asked_ = 0;  // distinct paths asked for in this save
    uint64_t made_ = 0;
};

}  // namespace tessaron
