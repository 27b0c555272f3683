/*
 * Checks which embedded JPEG a RAW photo decodes to, how it is turned, and how much of the file is
 * read to get it. Most tests describe a synthetic file as a RawFile with JPEGs at chosen offsets,
 * write it to a temporary folder through RawDecode, and hand the path to decode_photo or
 * decode_photo_fitted. The streams differ in size or colour, so the dimensions and average colour
 * of the result reveal which one was picked. The boolean argument asks for a thumbnail (false) or
 * a preview (true), and the two follow different rules of choice.
 */
#include <gtest/gtest.h>

#include "decoder/decoder.h"
#include "decoder/photo_file.h"
#include "fixtures.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::RawFile;
using fixtures::Rgb;
using tessaron::decoder::decode_photo;
using tessaron::decoder::decode_photo_fitted;
using tessaron::decoder::DecodedImage;

// As a constexpr, it lets MiB - 1024 fill a uint32_t field inside braces, where a 64-bit value
// known only at run time would be a narrowing error.
constexpr uint64_t MiB = 1 << 20;

// An embedded preview: a flat colour, a given size, padded to a given byte length.
struct Stream {
    uint32_t w, h;
    Rgb color;
    size_t bytes;
};

// The byte length is set apart from the picture size, so a test can move a stream across a length
// limit or a window edge without changing what it shows.
Bytes stream_bytes(const Stream& s) { return fixtures::padded_to(fixtures::flat_jpeg(s.w, s.h, s.color), s.bytes); }

// What a decode produced, reduced to what tells the candidates apart.
struct Seen {
    uint32_t w = 0, h = 0;
    fixtures::Average center;
};

Seen seen(const DecodedImage& img) {
    const auto rgba = tessaron::decoder::to_rgba(img);
    Seen s{img.width, img.height, {}};
    // Averages the middle half in each direction, away from the borders; for 160 x 107 that is x
    // from 40 to 121 and y from 26 to 81. The + 1 keeps the area from being empty on a tiny image.
    s.center = fixtures::average(rgba.pixels, img.width, img.width / 4, img.height / 4, img.width * 3 / 4 + 1,
                                 img.height * 3 / 4 + 1);
    return s;
}

class RawDecode : public ::testing::Test {
protected:
    // Cases in a loop share the default name, so each write replaces the file before it. A test
    // that needs two files at once must pass names.
    fs::path write(const RawFile& raw, const char* name = "DSC_0001.NEF") {
        const fs::path p = tmp_ / name;
        testkit::write_file(p, fixtures::build_raw(raw));
        return p;
    }
    // GoogleTest builds a new fixture object for each test, so no files carry over from one test
    // to the next.
    testkit::TempDir tmp_;
};

const Stream S160{160, 107, fixtures::RED, 9000};
const Stream S640{640, 427, fixtures::YELLOW, 20000};
const Stream S1620{1620, 1080, fixtures::GREEN, 40000};
const Stream S6000{6000, 400, fixtures::BLUE, 90000};
// Same size and length as S1620, so only the colour shows which of the two was taken when their
// long sides tie.
const Stream S1620_RED{1620, 1080, fixtures::RED, 40000};

struct ChoiceCase {
    const char* name;
    std::vector<std::pair<uint64_t, Stream>> streams;  // offset, stream
    uint64_t size;
    // Expected picks, as the chosen stream (nullptr: "no embedded JPEG preview found").
    const Stream* thumbnail;
    const Stream* preview;
};

TEST_F(RawDecode, ChoosesTheEmbeddedPreviewByItsLongSide) {
    // In the first row the long sides are 160, 1620 and 6000: the thumbnail is expected to be
    // 1620, the smallest that reaches 768, and the preview 6000, the longest. On a tie the
    // thumbnail comes from the earlier stream and the preview from the later one. A straddling
    // S1620 starts 20000 bytes before the 8 MiB mark and, being 40000 long, ends 20000 after it.
    const ChoiceCase cases[] = {
        {"160, 1620 and 6000", {{4096, S160}, {20000, S1620}, {200000, S6000}}, 1 * MiB, &S1620, &S6000},
        {"160 and 640, nothing after the window", {{4096, S160}, {20000, S640}}, 9 * MiB, &S640, &S640},
        // thumbnails read on past the first 8 MiB when nothing there reaches 768; previews do
        // not, since the window already gave them a candidate
        {"160 and 640, 1620 after the window", {{4096, S160}, {20000, S640}, {8 * MiB + 100000, S1620}}, 9 * MiB, &S1620, &S640},
        {"only after the window", {{8 * MiB + 100000, S1620}}, 9 * MiB, &S1620, &S1620},
        {"equal long sides", {{4096, S1620_RED}, {100000, S1620}}, 1 * MiB, &S1620_RED, &S1620},
        // a stream starting in the first 8 MiB and ending after them
        {"straddling the window", {{8 * MiB - 20000, S1620}}, 9 * MiB, &S1620, &S1620},
        {"straddling, small one before", {{4096, S160}, {8 * MiB - 20000, S1620}}, 9 * MiB, &S1620, &S160},
        {"straddling, another after", {{8 * MiB - 40000, S6000}, {8 * MiB + 200000, S1620}}, 9 * MiB, &S1620, &S6000},
        {"nothing", {}, 2 * MiB, nullptr, nullptr},
    };
    for (const ChoiceCase& c : cases) {
        RawFile raw;
        raw.size = c.size;
        for (const auto& [offset, s] : c.streams) raw.blobs.push_back({offset, stream_bytes(s)});
        const fs::path photo = write(raw);
        // Both requests run on the same file, so a different pick can come only from the flag.
        for (const bool largest : {false, true}) {
            const Stream* want = largest ? c.preview : c.thumbnail;
            const auto label = std::string(c.name) + (largest ? " (preview)" : " (thumbnail)");
            auto got = decode_photo(photo, largest);
            if (!want) {
                ASSERT_FALSE(got.ok()) << label;
                EXPECT_EQ(got.error(), "no embedded JPEG preview found") << label;
                continue;
            }
            // Has to be an ASSERT, since *got is read next and holds an image only on success. A
            // failure here also ends the remaining cases.
            ASSERT_TRUE(got.ok()) << label << ": " << got.error();
            const Seen s = seen(*got);
            EXPECT_EQ(s.w, want->w) << label;
            EXPECT_EQ(s.h, want->h) << label;
            EXPECT_TRUE(fixtures::near(s.center, want->color)) << label;
        }
    }
}

TEST_F(RawDecode, StreamsUnderTheMinimumLengthAreNotPreviews) {
    // Brackets the limit: the same 900 x 100 picture is refused at 8191 bytes and accepted at
    // 8192, so length alone decides.
    for (const size_t bytes : {size_t{8191}, size_t{8192}}) {
        RawFile raw;
        raw.blobs.push_back({4096, stream_bytes({900, 100, fixtures::GREEN, bytes})});
        auto got = decode_photo(write(raw), true);
        if (bytes == 8191) {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), "no embedded JPEG preview found");
        } else {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got->width, 900u);
        }
    }
}

TEST_F(RawDecode, ExifThumbnailIsUsedOnlyWhenItsPointerChecksOut) {
    const Stream thumb_red{160, 107, fixtures::RED, 1024};
    // The fallback: a result 1620 wide means the EXIF thumbnail was turned down and the scan chose
    // this stream instead. The thumbnail, at about 1 KiB, is under the scan's 8192-byte minimum,
    // so a result 160 wide can only have come through the IFD1 pointer.
    const Bytes scan_candidate = stream_bytes(S1620);
    struct Case {
        const char* name;
        uint64_t at;           // where the thumbnail bytes are
        size_t length;         // their length
        uint32_t pointer;      // what IFD1 says the offset is
        uint32_t said_length;  // what IFD1 says the length is
        bool as_short;
        bool used;
    };
    // The limits are tested from both sides. A thumbnail at MiB - 1024 with 1024 bytes ends
    // exactly at 1 MiB and is used; at MiB - 1000 it ends 24 bytes past and is not. The pointer
    // 4100 lands four bytes into the stream written at 4096, where no JPEG starts.
    const Case cases[] = {
        {"1024 bytes", 4096, 1024, 4096, 1024, false, true},
        {"length as SHORT", 4096, 1024, 4096, 1024, true, true},
        {"1023 bytes", 4096, 1023, 4096, 1023, false, false},
        {"ends exactly at 1 MiB", MiB - 1024, 1024, MiB - 1024, 1024, false, true},
        {"ends past 1 MiB", MiB - 1000, 1024, MiB - 1000, 1024, false, false},
        {"pointer not at an SOI", 4096, 1024, 4100, 1024, false, false},
        {"undecodable thumbnail", 4096, 1024, 4096, 1024, false, false},
    };
    for (const Case& c : cases) {
        RawFile raw;
        raw.size = 3 * MiB;  // larger than the 1 MiB window
        Bytes thumb = stream_bytes({thumb_red.w, thumb_red.h, thumb_red.color, c.length});
        // Keeps the two SOI bytes, so the pointer still checks out and only the decoding fails;
        // the decoder must then go on to the scan rather than report an error.
        if (std::string(c.name) == "undecodable thumbnail") std::fill(thumb.begin() + 2, thumb.end(), 0x00);
        raw.blobs.push_back({c.at, thumb});
        raw.blobs.push_back({2 * MiB, scan_candidate});
        raw.ifd1_thumb = RawFile::Thumb{c.pointer, c.said_length, c.as_short};
        const fs::path photo = write(raw);
        auto got = decode_photo(photo, false);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
        EXPECT_EQ(got->width, c.used ? 160u : 1620u) << c.name;
        EXPECT_TRUE(fixtures::near(seen(*got).center, c.used ? fixtures::RED : fixtures::GREEN)) << c.name;
        // previews never take the EXIF thumbnail
        auto preview = decode_photo(photo, true);
        ASSERT_TRUE(preview.ok()) << c.name << ": " << preview.error();
        EXPECT_EQ(preview->width, 1620u) << c.name;
    }
}

// Stored landscape: left half red, right half blue. Upright after a 90° clockwise turn: top half
// red, bottom half blue, portrait.
Bytes halves_jpeg(uint32_t w, uint32_t h, size_t bytes) {
    return fixtures::padded_to(fixtures::jpeg(fixtures::painted(w, h, [w](uint32_t x, uint32_t) {
                                   return x < w / 2 ? fixtures::RED : fixtures::BLUE;
                               })),
                               bytes);
}

// Here w and h are the stored dimensions, before the turn, so the image must come out h wide and w
// high. A failed ASSERT leaves only this helper, and the caller carries on with its next case.
void expect_turned_clockwise(const DecodedImage& img, uint32_t w, uint32_t h, const std::string& label) {
    ASSERT_EQ(img.width, h) << label;
    ASSERT_EQ(img.height, w) << label;
    const auto rgba = tessaron::decoder::to_rgba(img);
    // Four rows on each side of the middle are left out, because compression and scaling mix the
    // colours at the boundary. For an image 384 high the red area is rows 0 to 188 and the blue
    // one starts at 196.
    EXPECT_TRUE(fixtures::near(fixtures::average(rgba.pixels, img.width, 0, 0, img.width, img.height / 2 - 4), fixtures::RED)) << label;
    EXPECT_TRUE(fixtures::near(fixtures::average(rgba.pixels, img.width, 0, img.height / 2 + 4, img.width, img.height), fixtures::BLUE)) << label;
}

TEST_F(RawDecode, RawOrientationWinsOverTheEmbeddedStreams) {
    struct Case {
        const char* name;
        std::optional<uint16_t> raw_orientation;
        std::optional<uint16_t> stream_orientation;
        bool via_exif_thumbnail;
    };
    // Every row must end in the same clockwise turn, which is orientation 6. Obeying a JPEG value
    // of 1 or 3 instead would leave the image landscape, and applying 3 on top of 6 would put red
    // at the bottom. In the last two rows the RAW file gives no value, so the stream's own is
    // used.
    const Case cases[] = {
        {"RAW 6 over JPEG 1, scanned preview", 6, 1, false},
        {"RAW 6 over JPEG 1, EXIF thumbnail", 6, 1, true},
        {"RAW 6 over JPEG 3", 6, 3, false},
        {"no RAW orientation, JPEG 6", std::nullopt, 6, false},
        {"no RAW orientation, JPEG 6, EXIF thumbnail", std::nullopt, 6, true},
    };
    for (const Case& c : cases) {
        RawFile raw;
        raw.orientation = c.raw_orientation;
        const uint32_t w = c.via_exif_thumbnail ? 160 : 1620, h = c.via_exif_thumbnail ? 120 : 1080;
        // The thumbnail variant stays well under the 8192-byte minimum of the scan, so it can be
        // reached only through IFD1.
        Bytes stream = halves_jpeg(w, h, c.via_exif_thumbnail ? 4000 : 40000);
        if (c.stream_orientation) stream = fixtures::with_orientation(stream, *c.stream_orientation);
        raw.blobs.push_back({4096, stream});
        // The length is taken after the orientation has been written into the stream, so that IFD1
        // describes the final bytes.
        if (c.via_exif_thumbnail) raw.ifd1_thumb = RawFile::Thumb{4096, static_cast<uint32_t>(stream.size()), false};
        auto got = decode_photo(write(raw), false);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
        expect_turned_clockwise(*got, w, h, c.name);
    }
}

TEST_F(RawDecode, ThumbnailAndPreviewSizes) {
    RawFile raw;
    raw.orientation = 6;
    raw.blobs.push_back({4096, halves_jpeg(1620, 1080, 40000)});
    raw.blobs.push_back({100000, halves_jpeg(6000, 4000, 400000)});
    const fs::path photo = write(raw);
    auto thumb = decode_photo_fitted(photo, false, tessaron::decoder::THUMB_MAX_SIDE);
    ASSERT_TRUE(thumb.ok()) << thumb.error();
    // The long side is brought down to 384 and the other follows: 1080 * 384 / 1620 = 256. These
    // are sizes before the turn, so the thumbnail itself is 256 wide and 384 high.
    expect_turned_clockwise(*thumb, 384, 256, "thumbnail from 1620 x 1080");
    auto preview = decode_photo_fitted(photo, true, tessaron::decoder::PREVIEW_MAX_SIDE);
    ASSERT_TRUE(preview.ok()) << preview.error();
    // Here 6000 x 4000 is scaled by 0.4 to 2400 x 1600 and then turned.
    expect_turned_clockwise(*preview, 2400, 1600, "preview from 6000 x 4000");
}

TEST_F(RawDecode, ReadsOnlyTheWindowsItNeeds) {
    // A 20 MiB file: an EXIF thumbnail, a 1620 preview and a 6000 one in the first 8 MiB.
    RawFile raw;
    raw.size = 20 * MiB;
    const Bytes thumb = stream_bytes({160, 107, fixtures::RED, 4000});
    raw.blobs.push_back({4096, thumb});
    raw.blobs.push_back({20000, stream_bytes(S1620)});
    raw.blobs.push_back({200000, stream_bytes(S6000)});
    raw.ifd1_thumb = RawFile::Thumb{4096, static_cast<uint32_t>(thumb.size()), false};
    const fs::path with_thumb = write(raw, "A.NEF");
    // B.NEF keeps the thumbnail's bytes at 4096 but nothing points to them any more, and 4000
    // bytes are too few for the scan, so a thumbnail request has to fall back on the 1620 stream.
    raw.ifd1_thumb.reset();
    const fs::path without_thumb = write(raw, "B.NEF");
    struct Case {
        fs::path photo;
        bool largest;
        uint64_t at_least, at_most;
    };
    // The EXIF thumbnail attempt reads within the first 1 MiB (only what its structure needs);
    // the scan reads the 8 MiB window and, having found a large enough preview there, no more.
    for (const Case& c : {Case{with_thumb, false, 4096 + thumb.size(), MiB}, Case{without_thumb, false, 8 * MiB, 9 * MiB},
                          Case{with_thumb, true, 8 * MiB, 8 * MiB}}) {
        // The counter is a running total for this thread, so only the difference across one decode
        // counts.
        const uint64_t before = tessaron::decoder::photo_bytes_read_this_thread();
        auto got = decode_photo(c.photo, c.largest);
        ASSERT_TRUE(got.ok()) << got.error();
        const uint64_t read = tessaron::decoder::photo_bytes_read_this_thread() - before;
        EXPECT_GE(read, c.at_least) << c.photo << " " << c.largest;
        // The preview case has equal bounds of 8 MiB, which leaves no room for a read of the EXIF
        // thumbnail beforehand. The thumbnail scan of B.NEF may use up to 1 MiB more for the EXIF
        // attempt that comes first.
        EXPECT_LE(read, c.at_most) << c.photo << " " << c.largest;
    }
}

TEST_F(RawDecode, ExifThumbnailPointersAnywhereInTheFirstMebibyte) {
    // IFD1 and its thumbnail far from the file's start: found while they lie in the first 1 MiB.
    const Bytes thumb = stream_bytes({160, 107, fixtures::RED, 3000});
    struct Case {
        uint32_t ifd1_at, thumb_at;
        bool used;
    };
    // Both IFD1 and the whole thumbnail must lie inside the first 1 MiB. In the third case only
    // the directory is outside, and that is enough to refuse it. The last two differ by one byte:
    // 3000 bytes from MiB - 3000 end exactly at the limit, while from MiB - 2999 they end one byte
    // past it.
    for (const Case c : {Case{500000, 600000, true}, Case{MiB - 200, 300000, true}, Case{MiB + 100, 300000, false},
                         Case{300000, MiB - 3000, true}, Case{300000, MiB - 2999, false}}) {
        RawFile raw;
        raw.size = 3 * MiB;
        raw.ifd1_at = c.ifd1_at;
        raw.ifd1_thumb = RawFile::Thumb{c.thumb_at, static_cast<uint32_t>(thumb.size()), false};
        raw.blobs.push_back({c.thumb_at, thumb});
        // Lies beyond the 1 MiB window and is what the scan finds when the thumbnail is refused.
        raw.blobs.push_back({2 * MiB, stream_bytes(S1620)});
        auto got = decode_photo(write(raw), false);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(got->width, c.used ? 160u : 1620u) << c.ifd1_at << " " << c.thumb_at;
    }
}

TEST_F(RawDecode, InputOutputErrorsEndTheDecode) {
    auto missing = decode_photo(tmp_ / "absent.NEF", false);
    ASSERT_FALSE(missing.ok());
    // The system's own message must come through, not "no embedded JPEG preview found", which
    // would hide that the file could not be opened.
    EXPECT_EQ(missing.error(), "No such file or directory");
    // A folder with a RAW extension: the name alone must not get it treated as a photo.
    fs::create_directory(tmp_ / "folder.NEF");
    auto folder = decode_photo(tmp_ / "folder.NEF", true);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "not a regular file");
}

}  // namespace
