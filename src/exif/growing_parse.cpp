/*
 * Parses a growing prefix of a file, using the reach each parse reports to decide whether and how
 * far to read on.
 */
#include "exif/growing_parse.h"

#include <algorithm>

namespace tessaron::exif {

GrowingParse parse_exif_growing(const ReadUntil& read_until, uint64_t first, uint64_t limit) {
    GrowingParse out;
    uint64_t asked = std::min(first, limit);
    auto bytes = read_until(asked);
    for (;;) {
        if (!bytes) {
            out.read_failed = true;
            out.data.reset();
            return out;
        }
        ParseReach reach;
        out.data = parse_exif(*bytes, reach);
        const bool file_ended = bytes->size() < asked;
        if (file_ended || bytes->size() >= limit || reach.wanted_end <= bytes->size()) return out;
        // With 4096 bytes read and a reach of 5000, the next request is 8192, capped at `limit`.
        asked = std::min<uint64_t>(limit, std::max<uint64_t>(reach.wanted_end, 2 * bytes->size()));
        bytes = read_until(asked);
    }
}

}  // namespace tessaron::exif
