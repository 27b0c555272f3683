#include "xmp/xmp_description.h"

#include "common/atomic_file.h"
#include "common/utf8.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_files.h"

namespace tessaron {

namespace {

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

Status update_xmp_description(const std::string& photo_path, std::string_view description) {
    const std::string sidecar = xmp_sidecar_path(photo_path);
    auto read = read_file_if_exists(sidecar);
    if (!read.ok()) return make_error(read.error());
    std::string text = read.value() ? std::move(*read.value()) : std::string();
    if (!is_valid_utf8(text)) return make_error("the XMP sidecar is not UTF-8 text");

    const std::string line = "<dc:description><rdf:Alt><rdf:li xml:lang=\"fr\">" + escape_text(description) +
                             "</rdf:li></rdf:Alt></dc:description>";
    constexpr std::string_view OPEN = "<dc:description>";
    constexpr std::string_view CLOSE = "</dc:description>";
    constexpr std::string_view DESCRIPTION_END = "</rdf:Description>";
    if (const size_t open = text.find(OPEN); open != std::string::npos) {
        const size_t close = text.find(CLOSE, open);
        if (close != std::string::npos)
            text.replace(open, close + CLOSE.size() - open, line);
        else
            text.insert(open, line);
    } else if (const size_t end = text.find(DESCRIPTION_END); end != std::string::npos) {
        text.insert(end, "\n   " + line + "\n   ");
    } else {
        return ok_status();
    }
    return write_file_atomic(sidecar, text);
}

}  // namespace tessaron
