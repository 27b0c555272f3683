// The EXIF/TIFF reader: value types in both byte orders, the IFD structure, the containers, and
// hostile structures (cycles, out-of-range offsets, counts that would allocate far more than the
// buffer holds, truncation at every length).
#include "exif/exif_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include "testkit.h"
#include "tiff_builder.h"

namespace {

using namespace tessaron::exif;
using testkit::TiffBuilder;

// For tests that need only the fields; those that also check how far the reader wanted to look
// call parse_exif with a ParseReach.
std::optional<ExifData> parse(const std::vector<uint8_t>& b) { return parse_exif(b); }

// One value to write and what each accessor should return for it. An empty optional means that the
// accessor must refuse the type, not that the check is skipped.
struct TypeCase {
    const char* name;
    // The TIFF type number as it stands in the entry, such as 3 for SHORT or 5 for RATIONAL.
    uint16_t type;
    std::vector<uint64_t> values;  // numbers as written (RATIONALs as num, den pairs)
    std::string display;
    std::optional<uint32_t> first_unsigned;
    std::optional<std::pair<uint32_t, uint32_t>> first_rational;
};

// The parameter selects the byte order: false builds little-endian "II" data, true big-endian "MM"
// data.
class ValueTypes : public ::testing::TestWithParam<bool> {};

// Each value is written in the chosen byte order, parsed and compared through the accessors. An
// entry has four bytes for its value: two SHORTs fit inline, while three take six bytes and are
// stored elsewhere through an offset, so the table covers both ways of reading.
TEST_P(ValueTypes, EveryTypeReadsTheSameInBothByteOrders) {
    const bool big = GetParam();
    const std::vector<TypeCase> cases = {
        {"byte", 1, {7, 9}, "7 9", 7, std::nullopt},
        {"short inline", 3, {300, 2}, "300 2", 300, std::nullopt},
        {"short at offset", 3, {1, 2, 65535}, "1 2 65535", 1, std::nullopt},
        {"long", 4, {70000}, "70000", 70000, std::nullopt},
        {"long at offset", 4, {4000000000u, 5}, "4000000000 5", 4000000000u, std::nullopt},
        {"rational", 5, {10, 2500, 1, 3}, "10/2500 1/3", std::nullopt, std::pair{10u, 2500u}},
        {"srational", 10, {0xFFFFFFFFu, 3}, "-1/3", std::nullopt, std::nullopt},
        {"sbyte", 6, {0xFF}, "-1", std::nullopt, std::nullopt},
        {"sshort", 8, {0xFFFE}, "-2", std::nullopt, std::nullopt},
        {"slong", 9, {0xFFFFFFF6u}, "-10", std::nullopt, std::nullopt},
        {"undefined", 7, {48, 50, 50, 49, 0}, "48 50 50 49 0", std::nullopt, std::nullopt},
        {"float", 11, {std::bit_cast<uint32_t>(1.5f)}, "1.5", std::nullopt, std::nullopt},
        {"double", 12, {std::bit_cast<uint64_t>(0.25)}, "0.25", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder b(big);
        b.numbers(TiffBuilder::Ifd0, 0x1234, c.type, c.values);
        const auto data = parse(b.build());
        ASSERT_TRUE(data);
        const Value* v = data->find(Ifd::Ifd0, 0x1234);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(uint16_t(v->type()), c.type);
        // A rational takes two written numbers: {10, 2500, 1, 3} is four numbers but a count of 2.
        const uint32_t per = (c.type == 5 || c.type == 10) ? 2 : 1;
        EXPECT_EQ(v->count(), c.values.size() / per);
        EXPECT_EQ(v->display_text(), c.display);
        // Only BYTE, SHORT and LONG give an unsigned number here; signed types are refused rather
        // than converted, so the SLONG -10 cannot turn up as 4294967286.
        EXPECT_EQ(v->first_unsigned(), c.first_unsigned);
        const auto r = v->first_rational();
        // This must stop the test on a mismatch, because the block below reads the expected pair
        // whenever the value has one.
        ASSERT_EQ(r.has_value(), c.first_rational.has_value());
        if (r) {
            EXPECT_EQ(r->num, c.first_rational->first);
            EXPECT_EQ(r->den, c.first_rational->second);
        }
        // Only ASCII values give strings. The "undefined" case holds the character codes of "0221"
        // and a NUL, and still must not be read as text.
        EXPECT_TRUE(v->ascii_strings().empty());
    }
}

// The last argument names the two runs by their byte-order mark, so a failure shows which order
// broke.
INSTANTIATE_TEST_SUITE_P(ByteOrder, ValueTypes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

// A NUL ends a string and does not begin another: "a\0b\0" gives two strings, a lone NUL gives one
// empty string, and no bytes at all give none.
TEST(ExifValue, AsciiSplitsAtEachNul) {
    struct Case {
        std::string bytes;
        std::vector<std::string> strings;
    };
    // Literals with a NUL inside are given their length, because std::string would otherwise stop
    // at the first NUL and the case would lose its point.
    const std::vector<Case> cases = {
        {std::string(), {}},
        {std::string("abc\0", 4), {"abc"}},
        {std::string("\0", 1), {""}},
        {std::string("a\0b\0", 4), {"a", "b"}},
        {std::string("abc"), {"abc"}},  // no terminator: still one string
        {std::string("ab\0cd", 5), {"ab", "cd"}},
        {std::string("long text at an offset\0", 23), {"long text at an offset"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TiffBuilder b;
        // The bytes and their count are written as given, so the case without a terminator reaches
        // the reader without one.
        b.raw(TiffBuilder::Ifd0, 0x010F, 2, uint32_t(c.bytes.size()),
              std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        const auto data = parse(b.build());
        ASSERT_TRUE(data);
        const Value* v = data->find(Ifd::Ifd0, 0x010F);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->ascii_strings(), c.strings);
        EXPECT_FALSE(v->first_unsigned());
    }
}

// A small TIFF with fields in IFD0, the Exif IFD and IFD1, shared by the structure and container
// tests. These expect the orientation 6, the exposure 28/10 and the thumbnail pair 4096 and 2048,
// so changing a value here means changing them too.
TiffBuilder three_ifds(bool big) {
    TiffBuilder b(big);
    b.ascii(TiffBuilder::Ifd0, 0x010F, "Canon")
        .shorts(TiffBuilder::Ifd0, 0x0112, {6})
        .rational(TiffBuilder::Exif, 0x829D, 28, 10)
        .longs(TiffBuilder::Ifd1, 0x0201, {4096})
        .longs(TiffBuilder::Ifd1, 0x0202, {2048});
    return b;
}

TEST(ExifStructure, LooksUpEachFieldInItsOwnIfd) {
    for (bool big : {false, true}) {
        const auto data = parse(three_ifds(big).build());
        ASSERT_TRUE(data);
        // In a bare TIFF the header is the start of the buffer, so the offset is 0; inside a JPEG
        // it is not.
        EXPECT_EQ(data->tiff_offset(), 0u);
        ASSERT_NE(data->find(Ifd::Ifd0, 0x0112), nullptr);
        EXPECT_EQ(data->find(Ifd::Ifd0, 0x0112)->first_unsigned(), 6u);
        EXPECT_EQ(data->find(Ifd::Exif, 0x829D)->first_rational()->num, 28u);
        EXPECT_EQ(data->find(Ifd::Ifd1, 0x0201)->first_unsigned(), 4096u);
        EXPECT_EQ(data->find(Ifd::Ifd1, 0x0202)->first_unsigned(), 2048u);
        // A tag is only found in the IFD that holds it.
        EXPECT_EQ(data->find(Ifd::Exif, 0x0112), nullptr);
        EXPECT_EQ(data->find(Ifd::Ifd0, 0x829D), nullptr);
        EXPECT_EQ(data->find(Ifd::Ifd0, 0x0201), nullptr);
    }
}

TEST(ExifStructure, FirstOfDuplicatedTagsWins) {
    TiffBuilder b;
    // Both entries carry the same tag, with 3 written before 8; find has to return the 3.
    b.shorts(TiffBuilder::Ifd0, 0x0112, {3}).shorts(TiffBuilder::Ifd0, 0x0112, {8});
    const auto data = parse(b.build());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x0112)->first_unsigned(), 3u);
}

TEST(ExifContainers, JpegApp1GivesTheTiffOffset) {
    const auto tiff = three_ifds(false).build();
    const auto xmp = [] {
        // The length 0x0020 counts its own two bytes but not the marker, so the segment is 34
        // bytes in all, the 4 + 0x1E it is padded to below. It shares the APP1 marker with Exif,
        // so the reader has to look at the identifier and go on to the next segment.
        std::vector<uint8_t> seg = {0xFF, 0xE1, 0x00, 0x20};
        const std::string ns = "http://ns.adobe.com/xap/1.0/";
        seg.insert(seg.end(), ns.begin(), ns.end());
        seg.resize(4 + 0x1E, 0);
        return seg;
    }();
    struct Case {
        const char* name;
        std::vector<uint8_t> before;
    };
    const std::vector<Case> cases = {
        {"directly after APP0", {}},
        {"after an XMP APP1", xmp},
        {"after fill bytes and an APP2", [] {
             std::vector<uint8_t> v = {0xFF, 0xFF};
             const auto app2 = testkit::app_segment(2, 1000);
             v.insert(v.end(), app2.begin(), app2.end());
             // The fill bytes precede the APP2 marker's own 0xFF.
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto jpeg = testkit::jpeg_with_exif(tiff, c.before);
        const auto data = parse(jpeg);
        ASSERT_TRUE(data);
        // 20 bytes of SOI and APP0 come first, then the inserted segments, then 10 bytes of APP1
        // marker, length and "Exif" identifier. With nothing inserted that is 30; with the 34-byte
        // XMP segment it is 64.
        const uint64_t expected_offset = 20 + c.before.size() + 10;
        EXPECT_EQ(data->tiff_offset(), expected_offset);
        // Checks the expected offset itself: the TIFF header must really stand there in the file.
        EXPECT_EQ(std::memcmp(jpeg.data() + expected_offset, "II*", 3), 0);
        EXPECT_EQ(data->find(Ifd::Ifd1, 0x0201)->first_unsigned(), 4096u);
    }
}

TEST(ExifContainers, UnrecognisedOrUnusableInputsGiveNothing) {
    const auto tiff = three_ifds(false).build();
    auto bigtiff = tiff;
    // Byte 2 is the low byte of the little-endian magic number, which turns from 42 into 43.
    bigtiff[2] = 43;
    auto bad_ifd0 = tiff;
    bad_ifd0[4] = 0xF0;  // IFD0 offset past the end
    // SOI followed at once by a start-of-scan marker with an empty segment. The valid Exif is
    // appended after it, without its own SOI, and must not be found because the search ends where
    // the scan begins.
    auto exif_after_sos = std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
    const auto late = testkit::jpeg_with_exif(tiff);
    exif_after_sos.insert(exif_after_sos.end(), late.begin() + 2, late.end());
    auto no_exif_jpeg = testkit::jpeg_with_exif(tiff);
    // Index 24 is 20 bytes of SOI and APP0 plus 4 bytes of APP1 marker and length, the first
    // letter of the identifier.
    no_exif_jpeg[24] = 'X';  // "Exif" becomes "Xxif"
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}},
        {"BigTIFF", bigtiff},
        {"IFD0 outside", bad_ifd0},
        {"EXIF only after the scan starts", exif_after_sos},
        {"APP1 that is not Exif", no_exif_jpeg},
        {"header only", std::vector<uint8_t>(tiff.begin(), tiff.begin() + 8)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A missing result, not an ExifData without fields, is how the reader reports that it
        // found nothing usable.
        EXPECT_FALSE(parse(bytes));
    }
}

TEST(ExifContainers, OlympusAndPanasonicMagicNumbers) {
    struct Case {
        const char* magic;
        bool big;
    };
    for (const auto& c : {Case{"IIRO", false}, Case{"IIRS", false}, Case{"MMOR", true}, Case{"IIU\0", false}}) {
        SCOPED_TRACE(c.magic);
        auto bytes = three_ifds(c.big).build();
        // Replaces the byte-order mark and the magic number but leaves the IFD0 offset in bytes 4
        // to 7 alone. The fixture must therefore be built in the byte order that the new mark
        // announces.
        std::memcpy(bytes.data(), c.magic, 4);
        const auto data = parse(bytes);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->find(Ifd::Ifd0, 0x0112)->first_unsigned(), 6u);
        EXPECT_EQ(data->find(Ifd::Exif, 0x829D)->first_rational()->den, 10u);
    }
}

TEST(ExifContainers, Rw2FillsGapsFromItsPreviewButKeepsItsOwnFields) {
    // The preview JPEG in tag 0x002E has a fuller EXIF: it fills what the RW2's own IFDs lack.
    TiffBuilder preview;
    preview.ascii(TiffBuilder::Ifd0, 0x010F, "Preview make")
        .ascii(TiffBuilder::Ifd0, 0x0132, "2008:08:06 15:21:56")
        .shorts(TiffBuilder::Exif, 0x8827, {80})
        .rational(TiffBuilder::Exif, 0x829D, 99, 10)
        .longs(TiffBuilder::Ifd1, 0x0201, {100});
    const auto jpeg = testkit::jpeg_with_exif(preview.build());
    TiffBuilder raw;
    // The exposure time is present in both files with different values, 40/10 here and 99/10 in
    // the preview, to show which one wins.
    raw.ascii(TiffBuilder::Ifd0, 0x010F, "Panasonic")
        .raw(TiffBuilder::Ifd0, 0x002E, 7, uint32_t(jpeg.size()), jpeg)
        .rational(TiffBuilder::Exif, 0x829D, 40, 10);
    auto bytes = raw.build();
    // Changes the magic number from 42 to 0x55, which is what makes the reader treat this TIFF as
    // an RW2 and look into tag 0x002E.
    bytes[2] = 0x55;
    const auto data = parse(bytes);
    ASSERT_TRUE(data);
    // Although fields are taken from the preview, the offset still describes the outer file, the
    // one its own fields count from.
    EXPECT_EQ(data->tiff_offset(), 0u);
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x010F)->ascii_strings().at(0), "Panasonic");
    // The RW2 has no such field, so it comes from the preview; the make and exposure time, which
    // both have, keep the RW2's values.
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x0132)->ascii_strings().at(0), "2008:08:06 15:21:56");
    EXPECT_EQ(data->find(Ifd::Exif, 0x829D)->first_rational()->num, 40u);
    EXPECT_EQ(data->find(Ifd::Exif, 0x8827)->first_unsigned(), 80u);
    // The preview's IFD1 offsets count from the preview, not from the RW2.
    EXPECT_EQ(data->find(Ifd::Ifd1, 0x0201), nullptr);
    // A plain TIFF with the same tag does not look into it.
    bytes[2] = 42;
    // Same bytes apart from the magic number: the sensitivity, which only the preview holds, must
    // now be missing.
    const auto plain = parse(bytes);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->find(Ifd::Exif, 0x8827), nullptr);
}

TEST(ExifContainers, RawSamplesFindTheirCameraFields) {
    TESSARON_REQUIRE_SAMPLES();
    struct Case {
        const char* file;
        const char* make;
        // Counted from the start of the file, so it is not 0 when the TIFF data sits inside
        // another container.
        uint64_t tiff_offset;
        std::optional<uint32_t> orientation;
    };
    // Expected values read with exiftool (-v3 for the offsets of the TIFF headers).
    const std::vector<Case> cases = {
        {"CanonRaw.cr2", "Canon", 0, 1},
        {"CanonRaw.cr3", "Canon", 296, 1},
        {"DNG.dng", "Canon", 0, 1},
        {"FujiFilm.raf", "FUJIFILM", 0x94 + 12, 1},
        {"Nikon.nef", "NIKON CORPORATION", 0, 1},
        {"Panasonic.rw2", "Panasonic", 0, 1},
        {"PhaseOne.iiq", "Leaf", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = testkit::read_file(testkit::samples_dir() / "raw-structure" / c.file);
        const auto data = parse(bytes);
        ASSERT_TRUE(data);
        ASSERT_NE(data->find(Ifd::Ifd0, 0x010F), nullptr);
        EXPECT_EQ(data->find(Ifd::Ifd0, 0x010F)->ascii_strings().at(0), c.make);
        EXPECT_EQ(data->tiff_offset(), c.tiff_offset);
        const Value* o = data->find(Ifd::Ifd0, 0x0112);
        // A missing tag and a value that is not unsigned both end up as an empty optional, which
        // is what the Leaf file is expected to give.
        EXPECT_EQ(o ? o->first_unsigned() : std::nullopt, c.orientation);
        // DateTimeOriginal lives in the Exif IFD, so finding it shows that the reader got past
        // IFD0 in each container.
        EXPECT_NE(data->find(Ifd::Exif, 0x9003), nullptr);
    }
}

TEST(ExifContainers, ThumbnailPointerOfACr2LeadsToItsBytes) {
    TESSARON_REQUIRE_SAMPLES();
    // CR2 IFD1 carries the JPEGInterchangeFormat pair the decoder uses (exiftool: 8620, 28).
    const auto bytes = testkit::read_file(testkit::samples_dir() / "raw-structure" / "CanonRaw.cr2");
    const auto data = parse(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->find(Ifd::Ifd1, 0x0201)->first_unsigned(), 8620u);
    EXPECT_EQ(data->find(Ifd::Ifd1, 0x0202)->first_unsigned(), 28u);
}

// --- hostile structures ---------------------------------------------------------------------

// Patches a little-endian word of a built TIFF.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Low byte first: 0xFFFFFFF0 is stored as F0 FF FF FF. Use it only on data built as "II", and
    // only where four bytes exist from the given position, as nothing is checked or resized.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(ExifHostile, LinksThatLoopBackAreNotFollowedRound) {
    // IFD0 holds one entry (Make, inline) plus the Exif pointer: its next-IFD word sits at 8+2+24.
    TiffBuilder b;
    b.ascii(TiffBuilder::Ifd0, 0x010F, "abc").shorts(TiffBuilder::Exif, 0x8827, {100});
    auto bytes = b.build();
    // 8 header bytes, 2 count bytes and two entries of 12 give position 34.
    const size_t next_word = 8 + 2 + 2 * 12;
    put32(bytes, next_word, 8);  // IFD1 = IFD0
    auto data = parse(bytes);
    ASSERT_TRUE(data);
    // IFD0 has already been read, so the link back to it yields no fields for IFD1, and the rest
    // of the file stays readable.
    EXPECT_TRUE(data->fields(Ifd::Ifd1).empty());
    EXPECT_EQ(data->find(Ifd::Exif, 0x8827)->first_unsigned(), 100u);

    // The Exif IFD pointing at IFD0 is read once, as the Exif IFD, and nothing goes round.
    const size_t exif_pointer_value = 8 + 2 + 12 + 8;
    // Position 30 is 8 + 2, plus the 12-byte Make entry, plus the 8 bytes of tag, type and count
    // in the pointer entry. The looping IFD1 link from above is still in place.
    put32(bytes, exif_pointer_value, 8);
    data = parse(bytes);
    ASSERT_TRUE(data);
    // Make was written only to IFD0; seeing it under Exif shows that the redirected pointer was
    // followed once.
    EXPECT_NE(data->find(Ifd::Exif, 0x010F), nullptr);
}

TEST(ExifHostile, BadOffsetsLoseOnlyTheirOwnField) {
    TiffBuilder b;
    // Both texts are longer than the four inline bytes, so their entries hold offsets that can be
    // damaged.
    b.ascii(TiffBuilder::Ifd0, 0x010F, "A long make text")
        .ascii(TiffBuilder::Ifd0, 0x0110, "A long model text")
        .shorts(TiffBuilder::Exif, 0x8827, {100});
    auto bytes = b.build();
    // The Make entry is the first of IFD0: its value offset sits at 8+2+8.
    put32(bytes, 8 + 2 + 8, 0xFFFFFFF0u);
    // The damage adds up: each later step keeps the earlier patches in the same bytes and adds one
    // more.
    auto data = parse(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x010F), nullptr);
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x0110)->ascii_strings().at(0), "A long model text");

    // A count that would need gigabytes is skipped without allocating for it.
    put32(bytes, 8 + 2 + 12 + 4, 0xFFFFFFFFu);  // Model's count
    // The patched word at 26 is the count in the second entry: 8 + 2, the 12-byte Make entry, then
    // 4 bytes of tag and type.
    data = parse(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x0110), nullptr);
    EXPECT_EQ(data->find(Ifd::Exif, 0x8827)->first_unsigned(), 100u);

    // An Exif pointer outside the buffer leaves IFD0 usable.
    put32(bytes, 8 + 2 + 24 + 8, 0x7FFFFFFFu);
    // Position 42 is the value of the third entry, the Exif pointer, behind two whole entries and
    // its own tag, type and count.
    data = parse(bytes);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->fields(Ifd::Exif).empty());
    ASSERT_EQ(data->fields(Ifd::Ifd0).size(), 1u);  // the bad Make and Model are skipped
    // The pointer entry itself, 0x8769, remains as a field even though nothing can be read at its
    // target.
    EXPECT_EQ(data->fields(Ifd::Ifd0)[0].tag, 0x8769);
}

TEST(ExifHostile, EntryCountBeyondTheBufferKeepsTheWholeEntries) {
    TiffBuilder b;
    b.shorts(TiffBuilder::Ifd0, 0x0112, {6}).shorts(TiffBuilder::Ifd0, 0x0100, {640});
    auto bytes = b.build();
    // Bytes 8 and 9 are IFD0's entry count. Only two entries are real, so the reader has to stop
    // at the end of the buffer instead of rejecting the whole IFD.
    bytes[8] = 0xFF;
    bytes[9] = 0xFF;  // 65535 entries declared
    const auto data = parse(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x0112)->first_unsigned(), 6u);
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x0100)->first_unsigned(), 640u);
}

TEST(ExifHostile, ManyFieldsSharingOneLargeValueDoNotMultiplyMemory) {
    // 3000 entries each pointing at the same 32 KiB region: copying them all would take 96 MiB.
    const uint32_t entries = 3000, region = 32768;
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // The entry count in little-endian order: 3000 is 0x0BB8, so B8 is written before 0B.
    bytes.push_back(uint8_t(entries));
    bytes.push_back(uint8_t(entries >> 8));
    // Header, count, entries and next-IFD word: 8 + 2 + 36000 + 4 = 36014. The shared region
    // starts right behind them.
    const uint32_t region_at = 8 + 2 + entries * 12 + 4;
    for (uint32_t i = 0; i < entries; ++i) {
        // One entry by hand: the index as tag, type 7 (UNDEFINED, one byte per element), the count
        // 0x00008000 = 32768, and the shared offset. Distinct tags keep the entries from being
        // duplicates of each other.
        const uint8_t e[12] = {uint8_t(i), uint8_t(i >> 8), 7, 0, 0, 0x80, 0, 0,
                               uint8_t(region_at), uint8_t(region_at >> 8), uint8_t(region_at >> 16), 0};
        bytes.insert(bytes.end(), e, e + 12);
    }
    // This also fills the next-IFD word with 0xAB, which makes it a link far outside the buffer
    // that must do no harm.
    bytes.resize(bytes.size() + 4 + region, 0xAB);
    const auto data = parse(bytes);
    ASSERT_TRUE(data);
    uint64_t copied = 0;
    for (const auto& f : data->fields(Ifd::Ifd0)) copied += f.value.data().size();
    // The buffer is 36014 + 32768 = 68782 bytes, so the limit is 134318: room for four copies of
    // the region, not for 3000.
    EXPECT_LE(copied, bytes.size() + 65536);
    EXPECT_GT(copied, 0u);
    // The first entry must still come through whole; a limit that cut or dropped it would lose a
    // legitimate large field.
    EXPECT_EQ(data->find(Ifd::Ifd0, 0)->count(), region);
}

// Two parses agree field by field.
void expect_same(const ExifData& a, const ExifData& b) {
    EXPECT_EQ(a.tiff_offset(), b.tiff_offset());
    for (Ifd ifd : {Ifd::Ifd0, Ifd::Ifd1, Ifd::Exif}) {
        const auto& fa = a.fields(ifd);
        const auto& fb = b.fields(ifd);
        // Must stop here when the sizes differ, since the loop below indexes both lists. It leaves
        // only this function, so a caller has to check for failure itself.
        ASSERT_EQ(fa.size(), fb.size());
        for (size_t i = 0; i < fa.size(); ++i) {
            EXPECT_EQ(fa[i].tag, fb[i].tag);
            EXPECT_EQ(fa[i].value.type(), fb[i].value.type());
            EXPECT_EQ(fa[i].value.count(), fb[i].value.count());
            EXPECT_EQ(fa[i].value.data(), fb[i].value.data());
        }
    }
}

std::vector<std::filesystem::path> all_samples() {
    std::vector<std::filesystem::path> out;
    for (const char* dir : {"jpeg", "raw-structure", "bad", "orientation"})
        for (const auto& e : std::filesystem::directory_iterator(testkit::samples_dir() / dir))
            out.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the samples run in the same order each
    // time.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ExifReach, EveryPrefixThatCoversTheReachParsesLikeTheWholeBuffer) {
    TESSARON_REQUIRE_SAMPLES();
    // Cutting a file anywhere must never crash the reader, and a parse whose reach stayed inside
    // the prefix must equal the parse of the whole first mebibyte: that is what lets callers
    // read a small prefix first.
    for (const auto& path : all_samples()) {
        SCOPED_TRACE(path.string());
        auto whole = testkit::read_file(path);
        if (whole.size() > 1048576) whole.resize(1048576);
        const auto full = parse_exif(whole);
        // Trying each length of a large file would take too long. Beyond 40000 bytes the step is a
        // 4000th of the size, at most 262 bytes for a full mebibyte; smaller files are cut at each
        // length.
        const size_t step = whole.size() > 40000 ? whole.size() / 4000 : 1;
        bool some_prefix_was_enough = false;
        // The first 4096 lengths are tried one by one, whatever the step.
        for (size_t n = 0; n <= whole.size(); n += (n < 4096 ? 1 : step)) {
            const std::span<const uint8_t> prefix(whole.data(), n);
            ParseReach reach;
            const auto part = parse_exif(prefix, reach);
            // The reader wanted bytes beyond this prefix, so its result may lack fields and is not
            // compared; the parse still had to return without crashing.
            if (reach.wanted_end > n) continue;
            some_prefix_was_enough = true;
            // Finding nothing must agree as well: a prefix that claims to be enough may not miss
            // Exif data that the whole buffer has.
            ASSERT_EQ(part.has_value(), full.has_value()) << "prefix " << n;
            if (part) expect_same(*part, *full);
            // Failures inside expect_same do not end this loop, and one fault would otherwise be
            // reported again for thousands of prefixes.
            if (::testing::Test::HasFailure()) return;
        }
        if (!whole.empty()) {
            // Guards the test itself: a reader that always asked for more would skip each
            // comparison and pass without having checked anything.
            EXPECT_TRUE(some_prefix_was_enough);
        }
    }
}

TEST(ExifReach, ReachPointsPastAShortBufferWhenTheExifLiesFurther) {
    // 3 APP2 segments of 60 000 bytes push the APP1 segment to about 180 KB.
    std::vector<uint8_t> before;
    for (int i = 0; i < 3; ++i) {
        const auto seg = testkit::app_segment(2, 60000);
        before.insert(before.end(), seg.begin(), seg.end());
    }
    const auto jpeg = testkit::jpeg_with_exif(three_ifds(false).build(), before);
    ParseReach reach;
    // The first 65536 bytes end inside the second APP2 segment, so the reader cannot get to the
    // APP1 and finds nothing.
    EXPECT_FALSE(parse_exif(std::span(jpeg.data(), 65536), reach));
    // This is what tells a caller that the empty result is due to the short buffer and that
    // reading more may help.
    EXPECT_GT(reach.wanted_end, 65536u);
    const auto data = parse_exif(jpeg, reach);
    ASSERT_TRUE(data);
    // With the whole file present, the reader wants nothing past its end, so a caller that reads
    // on until the reach is covered comes to a stop.
    EXPECT_LE(reach.wanted_end, jpeg.size());
    EXPECT_EQ(data->find(Ifd::Ifd0, 0x0112)->first_unsigned(), 6u);
}

}  // namespace
