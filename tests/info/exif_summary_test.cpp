// The field rules of the EXIF summary: one table of small EXIF structures, each stored in a file
// and read back, with the whole summary (and, where given, the loupe lines) each must give; then
// the loupe lines on their own.
#include "info/exif_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "../exif/tiff_builder.h"
#include "testkit.h"

namespace {

using tessaron::ExifSummary;
using testkit::TiffBuilder;

// The builder has two directories, and each row names one for every tag it stores. The directory
// matters as much as the tag: Make placed under EX and the f-number placed under I0 are both
// expected to leave the summary empty.
constexpr auto I0 = TiffBuilder::Ifd0;
constexpr auto EX = TiffBuilder::Exif;

// Make, Model and DateTime belong to IFD0 and the rest to the Exif IFD; rows that store a tag
// elsewhere do so to show that it goes unseen.
constexpr uint16_t MAKE = 0x010F, MODEL = 0x0110, DATE_TIME = 0x0132, EXPOSURE = 0x829A,
                   F_NUMBER = 0x829D, ISO = 0x8827, ISO_SPEED = 0x8833, DTO = 0x9003,
                   FOCAL = 0x920A, SUBSEC = 0x9291, WIDTH = 0xA002, HEIGHT = 0xA003, LENS = 0xA434;

// How a case's EXIF structure reaches read_exif_summary.
enum class Stored {
    Tiff,             // as a TIFF file (and, checked alongside, inside a JPEG)
    BeyondFirstMiB,   // in a JPEG whose APP1 segment starts past the first mebibyte
    Unreadable,       // not at all: the path names a folder
};

// Rows fill this struct by position, so a new member has to go at the end or every row shifts. The
// members after expected have defaults, which lets ordinary rows stop there.
struct Case {
    const char* name;
    // Called twice per case, once for each byte order, on a builder that already holds one IFD0
    // entry. It must therefore give the same result each time and keep no state between calls.
    std::function<void(TiffBuilder&)> fill;
    // The whole result, not just the field under test: a field left at its default here is
    // asserted to be absent from what is read.
    ExifSummary expected;
    Stored stored = Stored::Tiff;
    // The loupe lines of the summary, checked when given.
    std::optional<std::string> camera_line = std::nullopt;
    // Left at nullopt, the line is not checked at all. To assert an empty line, a row has to give
    // an empty string instead.
    std::optional<std::string> exposure_line = std::nullopt;
};

// Date text and capture time are set apart because they can part ways: month 13 keeps the text
// "2024-13-01 00:00:00" but has no time, so its row passes nullopt for ms.
ExifSummary with_date(std::string date, std::optional<int64_t> ms) {
    ExifSummary s;
    s.date = std::move(date);
    s.capture_ms = ms;
    return s;
}

ExifSummary with_camera(std::optional<std::string> camera) {
    ExifSummary s;
    s.camera = std::move(camera);
    return s;
}

ExifSummary with_exposure(std::optional<std::string> exposure) {
    ExifSummary s;
    s.exposure = std::move(exposure);
    return s;
}

// The clock text is counted as if it were UTC: midnight is 1,715,904,000 s, and 14:30:05 adds
// 52,205 s. A trailing "+02:00" in the tag does not shift the result.
const int64_t MAY_17_143005 = 1'715'956'205'000;  // 2024-05-17 14:30:05

std::vector<Case> cases() {
    // The text is captured by value because the returned function runs after cases() has ended; a
    // reference to the parameter would dangle.
    auto dto = [](std::string text) { return [text](TiffBuilder& b) { b.ascii(EX, DTO, text); }; };
    // Subseconds are a decimal fraction cut to three digits, so leading zeros count: "5" is 500
    // ms, "05" is 50 ms and "123456" is 123 ms. Other characters are skipped first, which turns "
    // 1a2 " into "12" and so 120 ms.
    auto dto_subsec = [](std::string text, std::string subsec) {
        return [=](TiffBuilder& b) { b.ascii(EX, DTO, text).ascii(EX, SUBSEC, subsec); };
    };
    // nullopt leaves the tag out of the file, while a blank string stores it; both are expected to
    // give the same camera text. The row with two strings passes an explicit length of 15, because
    // building a std::string from the bare literal would stop at its first zero byte.
    auto make_model = [](std::optional<std::string> make, std::optional<std::string> model) {
        return [=](TiffBuilder& b) {
            // The make is dropped only when the model already begins with it, ignoring case:
            // "canon" and "Canon EOS 90D" give "Canon EOS 90D". "NIKON CORPORATION" is not
            // repeated in full by "NIKON Z 6", so both are kept.
            if (make) b.ascii(I0, MAKE, *make);
            if (model) b.ascii(I0, MODEL, *model);
        };
    };
    // Times above one second are shown in seconds with one decimal, so 13/10 gives "1.3s". The
    // others become 1/x with x rounded to a whole number: 3/10 is 1/3.33 and gives "1/3", 2/5 is
    // 1/2.5 and also gives "1/3", and exactly one second gives "1/1". A zero numerator or
    // denominator gives no exposure.
    auto exposure = [](uint32_t n, uint32_t d) { return [=](TiffBuilder& b) { b.rational(EX, EXPOSURE, n, d); }; };
    // Two different ISO values let a row show which tag was used: 6400 is stored only under
    // ISO_SPEED and 200 only under ISO. A wrong type in ISO, such as a rational, must count as
    // missing and let ISO_SPEED through.
    ExifSummary iso_6400;
    iso_6400.iso = 6400;
    ExifSummary iso_200;
    iso_200.iso = 200;
    ExifSummary optics;
    // Stored as 28/10 and compared without tolerance, so the reader has to divide the two numbers
    // rather than go through a rounded text.
    optics.f_number = 2.8;
    optics.focal_mm = 50;
    ExifSummary dims;
    // Stored once as SHORT for the width and LONG for the height, which must both be accepted. The
    // same numbers as RATIONAL must give no dimensions, even with a denominator of 1.
    dims.width = 6000;
    dims.height = 4000;
    ExifSummary lens_digits;
    // A lens tag that is not ASCII falls back to its display text: the two BYTE values 1 and 2 are
    // written as decimals with a space between them.
    lens_digits.lens = "1 2";
    ExifSummary lens_empty;
    // An empty lens is not the same as no lens. A tag of type 7 with no bytes gives this empty
    // text, while one of type 2 (ASCII) with no bytes gives no lens.
    lens_empty.lens = "";
    // Camera and focal length stay unset on purpose, so that the loupe lines show what happens
    // when the first item of one line and the last item of the other are absent.
    ExifSummary loupe;
    loupe.lens = "EF50mm f/1.8 STM";
    loupe.iso = 200;
    loupe.f_number = 4.0;
    loupe.exposure = "1/125";
    // A valid structure with camera and date, used by the two storage cases. Since it would
    // normally give a filled summary, an empty one can only come from how the file is stored.
    auto full = [](TiffBuilder& b) {
        b.ascii(I0, MAKE, "Canon").ascii(I0, MODEL, "Canon EOS R5").ascii(EX, DTO, "2024:05:17 14:30:05");
    };

    // A date longer than ten bytes is trimmed and rebuilt by position: bytes 0 to 9 with colons
    // turned into dashes, a space in place of byte 10, then bytes 11 to 18 unchanged. For the
    // time, only month (1 to 12) and day (1 to 31) are range-checked, so February 31 becomes March
    // 2. Hours may be signed or too large: "-1:30:05" is midnight minus 3600 s plus 1805 s.
    return {
        // Dates and capture times.
        {"date without subseconds", dto("2024:05:17 14:30:05"), with_date("2024-05-17 14:30:05", MAY_17_143005)},
        {"subseconds 5", dto_subsec("2024:05:17 14:30:05", "5"), with_date("2024-05-17 14:30:05", MAY_17_143005 + 500)},
        {"subseconds 05", dto_subsec("2024:05:17 14:30:05", "05"), with_date("2024-05-17 14:30:05", MAY_17_143005 + 50)},
        {"subseconds 12", dto_subsec("2024:05:17 14:30:05", "12"), with_date("2024-05-17 14:30:05", MAY_17_143005 + 120)},
        {"subseconds 123456", dto_subsec("2024:05:17 14:30:05", "123456"), with_date("2024-05-17 14:30:05", MAY_17_143005 + 123)},
        {"subseconds keep only digits", dto_subsec("2024:05:17 14:30:05", " 1a2 "), with_date("2024-05-17 14:30:05", MAY_17_143005 + 120)},
        {"subseconds without digits", dto_subsec("2024:05:17 14:30:05", "abc"), with_date("2024-05-17 14:30:05", MAY_17_143005)},
        {"subseconds as a SHORT use its display text",
         [](TiffBuilder& b) { b.ascii(EX, DTO, "2024:05:17 14:30:05").shorts(EX, SUBSEC, {7}); },
         with_date("2024-05-17 14:30:05", MAY_17_143005 + 700)},
        {"DateTime stands in for a missing DateTimeOriginal",
         [](TiffBuilder& b) { b.ascii(I0, DATE_TIME, "2024:05:17 14:30:05"); },
         with_date("2024-05-17 14:30:05", MAY_17_143005)},
        {"DateTimeOriginal wins over DateTime",
         [](TiffBuilder& b) { b.ascii(I0, DATE_TIME, "2020:01:01 00:00:00").ascii(EX, DTO, "2024:05:17 14:30:05"); },
         with_date("2024-05-17 14:30:05", MAY_17_143005)},
        {"DateTimeOriginal not ASCII: no date at all",
         [](TiffBuilder& b) { b.ascii(I0, DATE_TIME, "2024:05:17 14:30:05").shorts(EX, DTO, {2024}); },
         ExifSummary{}},
        {"DateTimeOriginal without a string: no second fallback",
         [](TiffBuilder& b) { b.ascii(I0, DATE_TIME, "2024:05:17 14:30:05").raw(EX, DTO, 2, 0, {}); },
         ExifSummary{}},
        {"empty date text stays present", dto("   "), with_date("", std::nullopt)},
        {"zero date: month 0 rejected", dto("0000:00:00 00:00:00"), with_date("0000-00-00 00:00:00", std::nullopt)},
        {"day past month end runs on", dto("2024:02:31 00:00:00"), with_date("2024-02-31 00:00:00", 1'709'337'600'000)},
        {"ten-character date kept", dto("2024:05:17"), with_date("2024:05:17", std::nullopt)},
        {"trimmed, and bytes after 18 dropped", dto("  2024:05:17 14:30:05.250+02:00 "),
         with_date("2024-05-17 14:30:05", MAY_17_143005)},
        {"separators are not checked", dto("2024/05/17T14-30-05"), with_date("2024/05/17 14-30-05", MAY_17_143005)},
        {"month 13 rejected", dto("2024:13:01 00:00:00"), with_date("2024-13-01 00:00:00", std::nullopt)},
        {"day 32 rejected", dto("2024:01:32 00:00:00"), with_date("2024-01-32 00:00:00", std::nullopt)},
        {"day 0 rejected", dto("2024:01:00 00:00:00"), with_date("2024-01-00 00:00:00", std::nullopt)},
        {"non-digit field", dto("2024:05:17 14:3x:05"), with_date("2024-05-17 14:3x:05", std::nullopt)},
        {"negative hour used as it is", dto("2024:05:17 -1:30:05"), with_date("2024-05-17 -1:30:05", 1'715'902'205'000)},
        {"unchecked hour 99", dto("2024:05:17 99:00:00"), with_date("2024-05-17 99:00:00", 1'715'904'000'000 + 99 * 3'600'000LL)},
        {"signed year +024", dto("+024:01:01 00:00:00"), with_date("+024-01-01 00:00:00", -61'409'836'800'000)},
        {"negative year", dto("-001:01:01 00:00:00"), with_date("-001-01-01 00:00:00", -719'893LL * 86'400'000)},
        {"sign without a digit", dto("2024:05:17 +::30:05"), with_date("2024-05-17 +::30:05", std::nullopt)},
        {"sign with a digit", dto("2024:05:17 +1:30:05"), with_date("2024-05-17 +1:30:05", 1'715'904'000'000 + 3'600'000 + 1'805'000)},
        {"before 1970", dto("1969:12:31 23:59:59"), with_date("1969-12-31 23:59:59", -1000)},
        {"multi-byte character cut at position 11", dto("2024:05:17\xC3\xA9" "4:30:05"),
         with_date("2024-05-17 \xEF\xBF\xBD" "4:30:05", std::nullopt)},
        {"invalid UTF-8 in the date", dto("2024:05:17 14:30:05\xFF"), with_date("2024-05-17 14:30:05", MAY_17_143005)},

        // Camera.
        {"model repeats the make", make_model("Canon", "Canon EOS R5"), with_camera("Canon EOS R5")},
        {"model does not repeat the make", make_model("NIKON CORPORATION", "NIKON Z 6"),
         with_camera("NIKON CORPORATION NIKON Z 6")},
        {"make compared without case", make_model("canon", "Canon EOS 90D"), with_camera("Canon EOS 90D")},
        {"model alone", make_model(std::nullopt, "EOS R5"), with_camera("EOS R5")},
        {"make alone", make_model("Leaf", std::nullopt), with_camera("Leaf")},
        {"blank make counts as absent", make_model("   ", "X-T4"), with_camera("X-T4")},
        {"white space trimmed", make_model(" CASIO COMPUTER CO.,LTD ", " EX-Z750\t"), with_camera("CASIO COMPUTER CO.,LTD EX-Z750")},
        {"only the first string", make_model(std::string("FUJIFILM\0second", 15), std::nullopt), with_camera("FUJIFILM")},
        {"invalid UTF-8 replaced", make_model("Caf\xE9", std::nullopt), with_camera("Caf\xEF\xBF\xBD")},
        {"non-ASCII Make gives its display text",
         [](TiffBuilder& b) { b.shorts(I0, MAKE, {7}).ascii(I0, MODEL, "Z"); }, with_camera("7 Z")},
        {"Make in the wrong IFD is not seen", [](TiffBuilder& b) { b.ascii(EX, MAKE, "Canon"); }, ExifSummary{}},

        // Lens.
        {"lens stored as BYTEs", [](TiffBuilder& b) { b.numbers(EX, LENS, 1, {1, 2}); }, lens_digits},
        {"empty non-ASCII lens is present", [](TiffBuilder& b) { b.raw(EX, LENS, 7, 0, {}); }, lens_empty},
        {"ASCII lens without a string is absent", [](TiffBuilder& b) { b.raw(EX, LENS, 2, 0, {}); }, ExifSummary{}},

        // Exposure.
        {"1/250", exposure(1, 250), with_exposure("1/250")},
        {"10/2500", exposure(10, 2500), with_exposure("1/250")},
        {"2/1", exposure(2, 1), with_exposure("2.0s")},
        {"13/10", exposure(13, 10), with_exposure("1.3s")},
        {"3/10", exposure(3, 10), with_exposure("1/3")},
        {"1/1", exposure(1, 1), with_exposure("1/1")},
        {"2/5: a half rounds away from zero", exposure(2, 5), with_exposure("1/3")},
        {"0/1", exposure(0, 1), ExifSummary{}},
        {"1/0", exposure(1, 0), ExifSummary{}},
        {"signed rational", [](TiffBuilder& b) { b.numbers(EX, EXPOSURE, 10, {1, 250}); }, ExifSummary{}},

        // Numbers and rationals.
        {"ISOSpeed when PhotographicSensitivity is missing", [](TiffBuilder& b) { b.longs(EX, ISO_SPEED, {6400}); }, iso_6400},
        {"PhotographicSensitivity wins", [](TiffBuilder& b) { b.shorts(EX, ISO, {200}).longs(EX, ISO_SPEED, {6400}); }, iso_200},
        {"ISOSpeed when PhotographicSensitivity has a wrong type",
         [](TiffBuilder& b) { b.rational(EX, ISO, 200, 1).longs(EX, ISO_SPEED, {6400}); }, iso_6400},
        {"ISO as BYTE", [](TiffBuilder& b) { b.numbers(EX, ISO, 1, {200}); }, iso_200},
        {"ISO with several values uses the first", [](TiffBuilder& b) { b.shorts(EX, ISO, {200, 0}); }, iso_200},
        {"f-number and focal length", [](TiffBuilder& b) { b.rational(EX, F_NUMBER, 28, 10).rational(EX, FOCAL, 50, 1); }, optics},
        {"zero denominators", [](TiffBuilder& b) { b.rational(EX, F_NUMBER, 28, 0).rational(EX, FOCAL, 50, 0); }, ExifSummary{}},
        {"focal length as LONG", [](TiffBuilder& b) { b.longs(EX, FOCAL, {50}); }, ExifSummary{}},
        {"f-number in IFD0 is not seen", [](TiffBuilder& b) { b.rational(I0, F_NUMBER, 28, 10); }, ExifSummary{}},
        {"dimensions as SHORT and LONG", [](TiffBuilder& b) { b.shorts(EX, WIDTH, {6000}).longs(EX, HEIGHT, {4000}); }, dims},
        {"dimensions as RATIONAL", [](TiffBuilder& b) { b.rational(EX, WIDTH, 6000, 1).rational(EX, HEIGHT, 4000, 1); }, ExifSummary{}},
        {"empty values", [](TiffBuilder& b) { b.raw(EX, WIDTH, 3, 0, {}).raw(EX, F_NUMBER, 5, 0, {}); }, ExifSummary{}},

        // Files.
        {"EXIF block beyond the first MiB", full, ExifSummary{}, Stored::BeyondFirstMiB},
        {"unreadable file", full, ExifSummary{}, Stored::Unreadable},

        // Loupe lines.
        {"lens, ISO 200, f/4.0 and 1/125 without camera and focal length",
         [](TiffBuilder& b) {
             // The f-number is stored as 40/10 and must still show its decimal, "f/4.0". The
             // "f/1.8" inside the lens name is plain text and plays no part in the exposure line.
             b.ascii(EX, LENS, "EF50mm f/1.8 STM").shorts(EX, ISO, {200}).rational(EX, F_NUMBER, 40, 10).rational(EX, EXPOSURE, 1, 125);
         },
         loupe, Stored::Tiff, "EF50mm f/1.8 STM", "ISO 200 · f/4.0 · 1/125"},
    };
}

// Where the case's structure is stored, read back through the file reader.
std::string store(const testkit::TempDir& dir, const std::string& name, Stored stored,
                  const std::vector<uint8_t>& tiff) {
    // The name must be new for each call: the Unreadable case makes a folder at this path, and a
    // file could not be written over it later.
    const auto path = dir / name;
    switch (stored) {
        case Stored::Tiff:
            testkit::write_file(path, tiff);
            break;
        case Stored::BeyondFirstMiB: {
            // A JPEG segment length is a 16-bit field, so one segment cannot cover a mebibyte.
            // Segments are added until the filler holds at least 1,100,000 bytes, which is past
            // 1,048,576 whatever the last one adds.
            std::vector<uint8_t> filler;
            while (filler.size() < 1'100'000) testkit::append(filler, testkit::app_segment(2, 60000));
            testkit::write_file(path, testkit::jpeg_with_exif(tiff, filler));
            break;
        }
        case Stored::Unreadable:
            // A folder exists at the path but cannot be read as a file, so this tests a failing
            // read rather than a missing path. The structure itself is not stored.
            std::filesystem::create_directory(path);
            break;
    }
    return path.string();
}

// Runs each row in both byte orders through the file reader, compares every field with the
// expected summary, then ties the in-memory reader to the same result.
TEST(ExifSummaryRules, EachCaseGivesExactlyItsSummary) {
    testkit::TempDir dir;
    int n = 0;
    for (const auto& c : cases()) {
        // false builds little-endian data (II) and true big-endian (MM); the expected summary is
        // the same for both, so nothing in it may depend on byte order.
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (big ? " (MM)" : " (II)"));
            TiffBuilder b(big);
            // Every structure has an IFD0 even when the case only fills the Exif IFD.
            b.shorts(I0, 0x0112, {1});
            c.fill(b);
            const auto tiff = b.build();
            // The counter goes up on every run, not every row, so the two byte orders of one case
            // get different paths, such as case0 and case1.
            const auto s = tessaron::read_exif_summary(store(dir, "case" + std::to_string(n++), c.stored, tiff));
            // Fields are compared one by one so that a failure names the field at fault. A field
            // added to ExifSummary needs its own line here, or a wrong value in it can pass for
            // the file-based read.
            EXPECT_EQ(s.date, c.expected.date);
            EXPECT_EQ(s.capture_ms, c.expected.capture_ms);
            EXPECT_EQ(s.camera, c.expected.camera);
            EXPECT_EQ(s.lens, c.expected.lens);
            EXPECT_EQ(s.exposure, c.expected.exposure);
            EXPECT_EQ(s.iso, c.expected.iso);
            EXPECT_EQ(s.width, c.expected.width);
            EXPECT_EQ(s.height, c.expected.height);
            EXPECT_EQ(s.f_number, c.expected.f_number);
            EXPECT_EQ(s.focal_mm, c.expected.focal_mm);
            // The lines are made from the summary just read, not from the expected one, so these
            // checks cover the path from stored bytes to displayed text.
            if (c.camera_line) {
                EXPECT_EQ(tessaron::camera_line(s), *c.camera_line);
            }
            if (c.exposure_line) {
                EXPECT_EQ(tessaron::exposure_line(s), *c.exposure_line);
            }
            if (c.stored == Stored::Tiff) {
                // The same structure in memory, and inside a JPEG, gives the same summary.
                EXPECT_EQ(tessaron::summary_from_exif_bytes(tiff), s);
                // No filler is passed here, unlike in store(), so the EXIF segment is not pushed
                // away from the start of the JPEG.
                EXPECT_EQ(tessaron::summary_from_exif_bytes(testkit::jpeg_with_exif(tiff)), s);
            } else {
                // What makes the file fail is its storage, not its content.
                EXPECT_NE(tessaron::summary_from_exif_bytes(tiff), ExifSummary{});
            }
        }
    }
}

TEST(ExifSummaryRules, UnparsableBytesGiveTheEmptySummary) {
    // Eight bytes are enough for a TIFF header, but these begin with neither a byte-order mark nor
    // the JPEG start marker, so they must be refused for their content.
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'e', 'x', 'i', 'f'};
    EXPECT_EQ(tessaron::summary_from_exif_bytes(junk), ExifSummary{});
    // An empty buffer has to give the empty summary too, without any byte being read.
    EXPECT_EQ(tessaron::summary_from_exif_bytes({}), ExifSummary{});
}

// Builds summaries by hand, so the joining and rounding of the loupe lines are checked without any
// EXIF parsing. Absent items must leave no stray separator behind.
TEST(ExifLoupeLines, JoinThePresentItems) {
    ExifSummary full;
    full.camera = "Canon EOS R5";
    full.lens = "RF24-70mm F2.8 L IS USM";
    full.iso = 200;
    full.f_number = 4.0;
    full.exposure = "1/125";
    full.focal_mm = 50;
    ExifSummary lens_iso;  // lens, ISO, f-number and exposure but no camera and no focal length
    lens_iso.lens = "EF50mm f/1.8";
    lens_iso.iso = 200;
    lens_iso.f_number = 4.0;
    lens_iso.exposure = "1/125";
    ExifSummary camera_only;
    camera_only.camera = "X-T4";
    // Focal lengths are shown in whole millimetres: 23.6 rounds up to "24 mm", and 5.1 below
    // rounds down to "5 mm".
    camera_only.focal_mm = 23.6;
    ExifSummary odd;
    // The f-number keeps one decimal, unlike the focal length. With neither camera nor lens set,
    // this summary must also give an empty camera line.
    odd.f_number = 2.8;
    odd.focal_mm = 5.1;
    struct Case {
        const char* name;
        // Points at one of the local summaries above, which outlive the table; null stands for
        // having no summary and must give two empty lines.
        const ExifSummary* summary;
        std::string camera_line;
        std::string exposure_line;
    };
    const std::vector<Case> cases = {
        {"everything", &full, "Canon EOS R5 · RF24-70mm F2.8 L IS USM", "ISO 200 · f/4.0 · 1/125 · 50 mm"},
        {"lens without camera", &lens_iso, "EF50mm f/1.8", "ISO 200 · f/4.0 · 1/125"},
        {"camera alone", &camera_only, "X-T4", "24 mm"},
        {"decimals", &odd, "", "f/2.8 · 5 mm"},
        {"no summary", nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tessaron::camera_line(c.summary), c.camera_line);
        EXPECT_EQ(tessaron::exposure_line(c.summary), c.exposure_line);
    }
    // A summary with nothing set must read the same as a null pointer does in the table.
    EXPECT_EQ(tessaron::camera_line(ExifSummary{}), "");
    EXPECT_EQ(tessaron::exposure_line(ExifSummary{}), "");
}

}  // namespace
