// Summaries of the sample photos, with expected values read with exiftool (IFD0 and Exif IFD
// groups; for an RW2 the raw file's own groups first, then its preview's), and the economy of
// reading: only as much of a file as its structure needs, with the result of reading the whole
// first mebibyte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <cmath>
#include <filesystem>

#include "../exif/tiff_builder.h"
#include "info/exif_summary.h"
#include "info/exif_window.h"
#include "testkit.h"

namespace {

using tessaron::ExifSummary;
namespace fs = std::filesystem;

// One row per sample. An empty optional is itself an expectation: the summary must lack that
// field, so a value wrongly picked out of a damaged file fails the test just as a missing one
// does.
struct Expected {
    const char* file;
    std::optional<double> f_number;
    std::optional<double> focal_mm;
    // Milliseconds since 1970, with the camera's clock time taken as UTC: 2005-08-03 18:59:18 is
    // 1123095558000. Fractions of a second count here but do not show in `date`: the CR3 row ends
    // in 210 ms beside 12:08:56.
    std::optional<int64_t> capture_ms;
    std::optional<std::string> date;
    std::optional<std::string> camera;
    std::optional<std::string> lens;
    // Compared as exact text, so the form matters as well as the value: 1/15 has to come back as
    // that fraction and not as a decimal.
    std::optional<std::string> exposure;
    std::optional<uint32_t> iso;
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
};

// Generated from `exiftool -j -a -G3:1` (with -n for the numbers); fields absent from exiftool's
// IFD0 and ExifIFD groups are absent here.
const std::vector<Expected> EXPECTED = {
    {"raw-structure/CanonRaw.cr2", 8, 55, 1123095558000, "2005-08-03 18:59:18", "Canon EOS 350D DIGITAL", std::nullopt, "1/15", 400, 3456, 2304},
    {"raw-structure/CanonRaw.cr3", 3.5, 15, 1519214936210, "2018-02-21 12:08:56", "Canon EOS M50", "EF-M15-45mm f/3.5-6.3 IS STM", "1/80", 12800, 6000, 4000},
    {"raw-structure/DNG.dng", 8, 55, 1123095558000, "2005-08-03 18:59:18", "Canon EOS 350D DIGITAL", std::nullopt, "1/15", 400, std::nullopt, std::nullopt},
    {"raw-structure/FujiFilm.raf", 8, 70, 1179842310000, "2007-05-22 13:58:30", "FUJIFILM FinePix S5Pro", std::nullopt, "1/250", 100, 1440, 960},
    {"raw-structure/Nikon.nef", 3.5, 18, 1086796955000, "2004-06-09 16:02:35", "NIKON CORPORATION NIKON D70", std::nullopt, "1/20", 200, std::nullopt, std::nullopt},
    {"raw-structure/Panasonic.rw2", 4, 5.1, 1218036116000, "2008-08-06 15:21:56", "Panasonic DMC-LX3", std::nullopt, "1/250", 80, 1920, 1440},
    {"raw-structure/PhaseOne.iiq", 5.6, 80, 1371656661000, "2013-06-19 15:44:21", "Leaf Credo 40", std::nullopt, "1/1250", 100, 7320, 5484},
    {"jpeg/Canon_40D.jpg", 7.1, 135, 1212162961000, "2008-05-30 15:56:01", "Canon EOS 40D", std::nullopt, "1/160", 100, 100, 68},
    {"jpeg/Canon_DIGITAL_IXUS_400.jpg", 10, 15.4375, 1093614775000, "2004-08-27 13:52:55", "Canon DIGITAL IXUS 400", std::nullopt, "1/200", std::nullopt, 100, 75},
    {"jpeg/DSCN0010.jpg", 5.9, 24, 1224692919000, "2008-10-22 16:28:39", "NIKON COOLPIX P6000", std::nullopt, "1/75", 64, 640, 480},
    {"jpeg/Fujifilm_FinePix_E500.jpg", 2.9, 4.7, 1155806688000, "2006-08-17 09:24:48", "FUJIFILM FinePix E500", std::nullopt, "1/80", 100, 59, 100},
    {"jpeg/Kodak_CX7530.jpg", 4.6, 16.8, 1123926443000, "2005-08-13 09:47:23", "EASTMAN KODAK COMPANY KODAK CX7530 ZOOM DIGITAL CAMERA", std::nullopt, "1/250", std::nullopt, 100, 78},
    {"jpeg/Nikon_D70.jpg", 9, 100, 1205574721000, "2008-03-15 09:52:01", "NIKON CORPORATION NIKON D70", std::nullopt, "1/200", 200, 100, 66},
    {"jpeg/Olympus_C8080WZ.jpg", 2.8, 15.8, 1161531869000, "2006-10-22 15:44:29", "OLYMPUS CORPORATION C8080WZ", std::nullopt, "1/160", 50, 100, 72},
    {"jpeg/Panasonic_DMC-FZ30.jpg", 3.2, 14.1, 1216208000000, "2008-07-16 11:33:20", "Panasonic DMC-FZ30", std::nullopt, "1/30", 100, 100, 75},
    {"jpeg/Pentax_K10D.jpg", 11, 90, 1209919644000, "2008-05-04 16:47:24", "PENTAX Corporation PENTAX K10D", std::nullopt, "1/180", 200, 100, 72},
    {"jpeg/Ricoh_Caplio_RR330.jpg", 2.88, std::nullopt, 1093981978000, "2004-08-31 19:52:58", "Caplio RR330", std::nullopt, "1/33", 100, 100, 75},
    {"jpeg/Sony_HDR-HC3.jpg", 4, 5.1, 1181882552000, "2007-06-15 04:42:32", "SONY HDR-HC3", std::nullopt, "1/60", std::nullopt, 100, 64},
    {"jpeg/canon_portrait_orientation6.jpg", 5.6, 57.01900238, 1423522064000, "2015-02-09 22:47:44", "Canon PowerShot SX60 HS", std::nullopt, "1/60", 800, 2048, 1536},
    {"jpeg/jolla_8mp.jpg", 2.4, 4, 1411315256000, "2014-09-21 16:00:56", "Jolla", std::nullopt, "1/25", 320, std::nullopt, std::nullopt},
    {"jpeg/long_description.jpg", std::nullopt, std::nullopt, 1217501400000, "2008-07-31 10:50:00", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100, 73},
    {"bad/30-type_error.jpg", std::nullopt, std::nullopt, 1373217659000, "2013-07-07 17:20:59", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/33-type_error.jpg", 5, 7.4, 1211743886000, "2008-05-25 19:31:26", "Canon PowerShot G9", std::nullopt, "1/1250", 80, 2560, 1600},
    {"bad/35-empty.jpg", 4, 7.9, 1121797529000, "2005-07-19 18:25:29", "CASIO COMPUTER CO.,LTD EX-Z750", std::nullopt, "1/250", std::nullopt, 2164, 1626},
    {"bad/67-0_length_string.jpg", std::nullopt, std::nullopt, 1473674731000, "2016-09-12 10:05:31", "samsung SM-G930F", std::nullopt, std::nullopt, std::nullopt, 4032, 2012},
    {"bad/bomb_65500x65500.jpg", 7.1, 135, 1212162961000, "2008-05-30 15:56:01", "Canon EOS 40D", std::nullopt, "1/160", 100, 100, 68},
    {"bad/corrupted.jpg", 3.5, 6.6, 1441710137000, "2015-09-08 11:02:17", "OLYMPUS IMAGING CORP. u1020,S1020", std::nullopt, "1/250", 80, 3648, 2736},
    {"bad/empty_0_bytes.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/image00971.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/image01088.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/image01137.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/image01551.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/image01713.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/image01980.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/image02206.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/png_named.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/random_bytes.cr2", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"bad/text_named.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    // exiftool reads nothing from this cut file; its first 4000 bytes are those of
    // jpeg/Canon_40D.jpg, whose whole EXIF block lies in them, so the values are that file's.
    {"bad/truncated_4k.jpg", 7.1, 135, 1212162961000, "2008-05-30 15:56:01", "Canon EOS 40D", std::nullopt, "1/160", 100, 100, 68},
    {"orientation/landscape_1.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"orientation/landscape_2.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 450},
    {"orientation/landscape_3.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 450},
    {"orientation/landscape_4.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 450},
    {"orientation/landscape_5.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 450, 600},
    {"orientation/landscape_6.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 450, 600},
    {"orientation/landscape_7.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 450, 600},
    {"orientation/landscape_8.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 450, 600},
    {"orientation/portrait_1.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"orientation/portrait_2.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 450, 600},
    {"orientation/portrait_3.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 450, 600},
    {"orientation/portrait_4.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 450, 600},
    {"orientation/portrait_5.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 450},
    {"orientation/portrait_6.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 450},
    {"orientation/portrait_7.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 450},
    {"orientation/portrait_8.jpg", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 600, 450},
};

// The presence check is an ASSERT because the code after it dereferences both optionals. A failed
// ASSERT returns from this helper only, so the caller still goes on to compare the remaining
// fields of the same sample. Two empty optionals agree, and nothing more is compared.
void expect_near(const std::optional<double>& got, const std::optional<double>& want, const char* what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    // exiftool prints ten significant digits.
    if (got) {
        // The tolerance is relative, so it suits small and large values alike: for 57.01900238 it
        // is about 5.7e-8, well above the 5e-9 that rounding to ten digits can cost. An expected
        // value of 0 would demand an exact match.
        EXPECT_NEAR(*got, *want, std::abs(*want) * 1e-9) << what;
    }
}

TEST(ExifSamples, EverySampleGivesTheSummaryExiftoolReads) {
    TESSARON_REQUIRE_SAMPLES();
    for (const auto& e : EXPECTED) {
        // The comparisons below carry no file name of their own; this trace adds it to every
        // failure of the current row.
        SCOPED_TRACE(e.file);
        // There is no separate success flag to check: files without readable EXIF, such as the one
        // with 0 bytes, are judged by the same comparisons, against rows whose fields are all
        // empty.
        const auto s = tessaron::read_exif_summary((testkit::samples_dir() / e.file).string());
        expect_near(s.f_number, e.f_number, "f_number");
        expect_near(s.focal_mm, e.focal_mm, "focal_mm");
        EXPECT_EQ(s.capture_ms, e.capture_ms);
        EXPECT_EQ(s.date, e.date);
        EXPECT_EQ(s.camera, e.camera);
        EXPECT_EQ(s.lens, e.lens);
        EXPECT_EQ(s.exposure, e.exposure);
        EXPECT_EQ(s.iso, e.iso);
        EXPECT_EQ(s.width, e.width);
        EXPECT_EQ(s.height, e.height);
    }
}

// Checks both directions. The loop finds files without a row; the final count finds rows without a
// file and rows entered twice, since either makes the table longer than the number of files. A new
// sample therefore needs its row, and a removed one must lose it.
TEST(ExifSamples, TheTableCoversEverySample) {
    TESSARON_REQUIRE_SAMPLES();
    size_t files = 0;
    for (const char* dir : {"jpeg", "raw-structure", "bad", "orientation"})
        for (const auto& entry : fs::directory_iterator(testkit::samples_dir() / dir)) {
            // Built with a plain slash to match the form of Expected::file, for example
            // "jpeg/Canon_40D.jpg". The iterator does not go into subfolders, but a subfolder
            // would itself count as an entry and need a row.
            const auto name = std::string(dir) + "/" + entry.path().filename().string();
            EXPECT_TRUE(std::any_of(EXPECTED.begin(), EXPECTED.end(),
                                    [&](const Expected& e) { return name == e.file; }))
                << name;
            ++files;
        }
    EXPECT_EQ(files, EXPECTED.size());
}

// The summary from the whole first mebibyte, for comparison with the economical read.
ExifSummary from_first_mebibyte(const fs::path& p) {
    auto bytes = testkit::read_file(p);
    // Only ever shortens. Without the size check, resize would pad smaller files with zeros, and
    // the parser would be given bytes that the file does not have.
    if (bytes.size() > tessaron::EXIF_READ_LIMIT) bytes.resize(tessaron::EXIF_READ_LIMIT);
    return tessaron::summary_from_exif_bytes(bytes);
}

TEST(ExifReadCost, SamplesReadOnlyTheFirstWindowAndGiveTheFullResult) {
    TESSARON_REQUIRE_SAMPLES();
    for (const char* dir : {"jpeg", "raw-structure", "bad", "orientation"})
        for (const auto& entry : fs::directory_iterator(testkit::samples_dir() / dir)) {
            SCOPED_TRACE(entry.path().string());
            // An empty file still has to give a window, one holding 0 bytes; a missing window
            // means that the file could not be read. The ASSERT guards the dereference below and
            // ends the whole test, not just this entry.
            const auto window = tessaron::info::read_exif_window(entry.path().string());
            ASSERT_TRUE(window);
            // Every sample keeps its EXIF data in its first 64 KiB.
            EXPECT_EQ(window->bytes.size(), std::min<uint64_t>(fs::file_size(entry.path()), 65536));
            // The size check alone would also pass for a parser that gave up too early. Comparing
            // with the parse of up to a mebibyte shows that stopping at 64 KiB lost no field.
            EXPECT_EQ(tessaron::read_exif_summary(entry.path().string()), from_first_mebibyte(entry.path()));
        }
}

// A JPEG whose APP1 segment comes after `filler` bytes of APP2 segments.
std::vector<uint8_t> jpeg_with_exif_after(size_t filler) {
    testkit::TiffBuilder b;
    b.ascii(testkit::TiffBuilder::Ifd0, 0x010F, "Canon")
        .ascii(testkit::TiffBuilder::Ifd0, 0x0110, "Canon EOS R5")
        .ascii(testkit::TiffBuilder::Exif, 0x9003, "2024:05:17 14:30:05");
    std::vector<uint8_t> before;
    // Each segment adds 4 header bytes to its payload, so the result can pass `filler` by up to 4
    // bytes. For 200,000, three segments of 60,004 make 180,012, and a last payload of 19,988
    // brings the total to 200,004. With a filler of 0 the loop never runs, and APP1 directly
    // follows APP0.
    while (before.size() < filler) {
        // 60,000 keeps the payload below the 65,533 bytes that a segment's 16-bit length can
        // describe, since that length counts its own two bytes as well.
        const auto seg = testkit::app_segment(2, std::min<size_t>(60000, filler - before.size()));
        before.insert(before.end(), seg.begin(), seg.end());
    }
    auto jpeg = testkit::jpeg_with_exif(b.build(), before);
    // The padding makes every file longer than the read limit. The window size then shows where
    // the parser stopped asking; in a short file it would only show where the file ended.
    jpeg.resize(jpeg.size() + 2'000'000, 0);  // picture data, as far as the reader cares
    return jpeg;
}

TEST(ExifReadCost, ReadGrowsOnlyAsFarAsTheStructurePoints) {
    testkit::TempDir dir;
    struct Case {
        const char* name;
        size_t filler;
        bool found;
        size_t min_read, max_read;
    };
    // Bounds on the window, not exact sizes, for the 200 KB case: the read must get past the
    // filler, yet may not run on to the limit. With 1,040,000 bytes of filler, APP1 starts at
    // 1,040,024, which leaves 8,552 bytes before 1,048,576, enough for this small EXIF block. With
    // 1,100,000 it starts beyond the limit and must not be found.
    const std::vector<Case> cases = {
        {"EXIF at the start", 0, true, 65536, 65536},
        {"EXIF at 200 KB", 200'000, true, 200'000, 524'288},
        {"EXIF just inside the first MiB", 1'040'000, true, 1'048'576, 1'048'576},
        {"EXIF beyond the first MiB", 1'100'000, false, 1'048'576, 1'048'576},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so it must be unique and contain no slash.
        const auto path = dir / (std::string(c.name) + ".jpg");
        testkit::write_file(path, jpeg_with_exif_after(c.filler));
        const auto window = tessaron::info::read_exif_window(path.string());
        ASSERT_TRUE(window);
        EXPECT_GE(window->bytes.size(), c.min_read);
        EXPECT_LE(window->bytes.size(), c.max_read);
        const auto s = tessaron::read_exif_summary(path.string());
        // Holds for the case that finds nothing too: both ways of reading stop at the same limit,
        // so both must miss the block.
        EXPECT_EQ(s, from_first_mebibyte(path));
        // Make and model are written only inside the EXIF block, so the presence of a camera tells
        // whether the block was reached.
        EXPECT_EQ(s.camera.has_value(), c.found);
        if (c.found) {
            // 2024:05:17 14:30:05 taken as UTC: 19,860 days of 86,400 seconds plus 52,205 seconds
            // give 1,715,956,205 seconds.
            EXPECT_EQ(s.capture_ms, 1'715'956'205'000);
        }
    }
}

// Failure is reported through the value alone: each call must return normally, with every field
// equal to that of a default ExifSummary.
TEST(ExifReadCost, UnreadableFilesGiveTheEmptySummary) {
    testkit::TempDir dir;
    EXPECT_EQ(tessaron::read_exif_summary((dir / "missing.jpg").string()), ExifSummary{});
    EXPECT_EQ(tessaron::read_exif_summary(dir.path().string()), ExifSummary{});  // a folder
    EXPECT_EQ(tessaron::read_exif_summary(""), ExifSummary{});
}

}  // namespace

namespace {

// A FIFO named like a photo gives an empty summary at once instead of holding the reader thread.
TEST(ExifWindowFile, NonRegularFilesGiveNothingWithoutBlocking) {
    testkit::TempDir dir;
    // Must succeed for the test to mean anything: with no FIFO there, the path would be missing
    // and could give no window for that reason instead.
    ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0644), 0);
    // Covers a device reached through a link. Reading /dev/zero never meets an end of file, so
    // waiting for one would not finish.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.CR2");
    for (const char* name : {"fifo.jpg", "zero.CR2"}) {
        const std::string path = (dir / name).string();
        // Runs on its own thread so that a blocked open shows up as a timeout. `path` is captured
        // by reference and declared before `pending`, so it outlives the future, whose destructor
        // waits for the thread.
        auto pending = std::async(std::launch::async, [&] { return tessaron::info::read_exif_window(path); });
        if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Leaving through FAIL destroys `pending`, which waits for the thread. For the FIFO,
            // opening the writing end releases a reader stuck in open, and closing it again gives
            // that reader an end of file. O_NONBLOCK keeps this open from blocking in turn when
            // nobody is reading.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            FAIL() << name << " blocked";
        }
        EXPECT_FALSE(pending.get()) << name;
    }
}

}  // namespace

// The file time is a fallback, kept in its own field: `file_ms` is set only when `capture_ms` is
// empty, so a caller can tell the two sources apart. A missing file has neither.
TEST(ExifReadCost, FileTimeStandsInOnlyWithoutACaptureTime) {
    testkit::TempDir dir;
    testkit::TiffBuilder b;
    b.ascii(testkit::TiffBuilder::Exif, 0x9003, "2024:05:17 14:30:05");
    const auto dated = dir / "dated.jpg";
    testkit::write_file(dated, testkit::jpeg_with_exif(b.build(), {}));
    const auto undated = dir / "undated.jpg";
    testkit::write_text(undated, "no EXIF here");
    // 2021-03-04 05:06:07.250 UTC, set on both files.
    const auto when = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(1'614'834'367'250));
    // Set after both files are written, since a later write would replace the time. The dated file
    // gets it too, so its empty `file_ms` shows that the time was passed over, not that there was
    // none. from_sys is needed because the file clock may count from another epoch than the system
    // clock.
    for (const auto& p : {dated, undated}) fs::last_write_time(p, std::chrono::file_clock::from_sys(when));
    struct Case {
        fs::path path;
        std::optional<int64_t> capture_ms, file_ms;
    };
    // The undated row expects the 250 ms as well, so the file time must not be cut to whole
    // seconds on its way into the summary.
    const Case cases[] = {
        {dated, 1'715'956'205'000, std::nullopt},
        {undated, std::nullopt, 1'614'834'367'250},
        {dir / "missing.jpg", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const ExifSummary s = tessaron::read_exif_summary_with_file_time(c.path.string());
        EXPECT_EQ(s.capture_ms, c.capture_ms);
        EXPECT_EQ(s.file_ms, c.file_ms);
    }
}
