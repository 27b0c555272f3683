// Parsing with a read that grows only while the parser wants more.
#include "exif/growing_parse.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaron::exif;

namespace {

// A little-endian TIFF whose first IFD (no entries) sits at `ifd_offset`, padded to `size` bytes.
std::vector<uint8_t> tiff_with_ifd_at(uint32_t ifd_offset, size_t size) {
    // `size` must be at least 8, since the header is copied over the front unchecked. The zero
    // fill also supplies the IFD: an entry count of 0 and a next-IFD offset of 0.
    std::vector<uint8_t> b(size, 0);
    const uint8_t header[] = {'I', 'I', 42, 0,
                              static_cast<uint8_t>(ifd_offset), static_cast<uint8_t>(ifd_offset >> 8),
                              static_cast<uint8_t>(ifd_offset >> 16), static_cast<uint8_t>(ifd_offset >> 24)};
    std::copy(std::begin(header), std::end(header), b.begin());
    return b;
}

// A file in memory that records how far it was asked to read.
struct File {
    explicit File(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> asked;
    bool fail_after_first = false;
    ReadUntil reader() {
        // The lambda keeps `this` and the span points into `bytes`, so the File must stay in
        // place, with `bytes` unchanged, while the parser runs. A request past the end gets the
        // shorter file, not an error.
        return [this](uint64_t end) -> std::optional<std::span<const uint8_t>> {
            asked.push_back(end);
            if (fail_after_first && asked.size() > 1) return std::nullopt;
            return std::span<const uint8_t>(bytes.data(), std::min<uint64_t>(end, bytes.size()));
        };
    }
};

}  // namespace

TEST(GrowingParse, ReadsOnlyWhatTheStructureNeedsAndAgreesWithAWholeRead) {
    struct Case {
        const char* what;
        uint32_t ifd_offset;
        size_t file_size;
        std::vector<uint64_t> asked;
    };
    // Each further request is the larger of what is wanted and twice the last, held to the limit.
    // With the IFD at 100,000 its count ends at 100,002, so 131,072 wins; at 700,000 the 700,002
    // wins, and its double, 1,400,004, is cut to 1,048,576.
    const Case cases[] = {
        {"everything in the first read", 8, 300'000, {65'536}},
        {"IFD past the first read: at least doubled", 100'000, 300'000, {65'536, 131'072}},
        {"IFD far out: up to its count, then its entries, doubled", 700'000, 900'000, {65'536, 700'002, 1'048'576}},
        {"IFD past the limit: stops at the limit", 2'000'000, 2'100'000, {65'536, 1'048'576}},
        {"file shorter than the first read", 8, 1'000, {65'536}},
    };
    for (const Case& c : cases) {
        File f(tiff_with_ifd_at(c.ifd_offset, c.file_size));
        const GrowingParse p = parse_exif_growing(f.reader(), 65'536, 1'048'576);
        EXPECT_FALSE(p.read_failed) << c.what;
        EXPECT_EQ(f.asked, c.asked) << c.what;
        // Cut at the same limit as the growing read, or the IFD at 2,000,000 would be within reach
        // here alone.
        const std::span<const uint8_t> whole(f.bytes.data(), std::min<size_t>(f.bytes.size(), 1'048'576));
        EXPECT_EQ(p.data.has_value(), parse_exif(whole).has_value()) << c.what;
    }
}

TEST(GrowingParse, AReadErrorIsNoParse) {
    // The IFD must lie past 65,536, or there would be no second read to fail.
    File f(tiff_with_ifd_at(100'000, 300'000));
    f.fail_after_first = true;
    const GrowingParse p = parse_exif_growing(f.reader(), 65'536, 1'048'576);
    EXPECT_TRUE(p.read_failed);
    EXPECT_FALSE(p.data);
}
