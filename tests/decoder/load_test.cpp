#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "common/utf8.h"
#include "decoder/decoder.h"
#include "decoder/jpeg_codec.h"
#include "fixtures.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using tessaron::decoder::load_preview;
using tessaron::decoder::load_thumbnail;
using tessaron::decoder::thumbnail_cache_path;

class Load : public ::testing::Test {
protected:
    testkit::TempDir tmp_;
    testkit::ScopedEnv cache_home_{"XDG_CACHE_HOME", (tmp_.path() / "cache").string()};
};

// Stored quadrants: top-left red, top-right green, bottom-left blue, bottom-right yellow.
Bytes quadrants_jpeg(uint32_t w, uint32_t h) {
    return fixtures::jpeg(fixtures::painted(w, h, [w, h](uint32_t x, uint32_t y) {
        if (y < h / 2) return x < w / 2 ? fixtures::RED : fixtures::GREEN;
        return x < w / 2 ? fixtures::BLUE : fixtures::YELLOW;
    }));
}

// Checks the four quadrant colours (their inner parts) of an RGBA image.
void expect_quadrants(const tessaron::RgbaImage& img, fixtures::Rgb tl, fixtures::Rgb tr, fixtures::Rgb bl, fixtures::Rgb br,
                      const std::string& label) {
    const uint32_t w = img.width, h = img.height, mx = w / 8, my = h / 8;
    EXPECT_TRUE(fixtures::near(fixtures::average(img.pixels, w, mx, my, w / 2 - mx, h / 2 - my), tl)) << label << " top-left";
    EXPECT_TRUE(fixtures::near(fixtures::average(img.pixels, w, w / 2 + mx, my, w - mx, h / 2 - my), tr)) << label << " top-right";
    EXPECT_TRUE(fixtures::near(fixtures::average(img.pixels, w, mx, h / 2 + my, w / 2 - mx, h - my), bl)) << label << " bottom-left";
    EXPECT_TRUE(fixtures::near(fixtures::average(img.pixels, w, w / 2 + mx, h / 2 + my, w - mx, h - my), br)) << label << " bottom-right";
    for (size_t i = 3; i < img.pixels.size(); i += 4) ASSERT_EQ(img.pixels[i], 255) << label;
}

TEST_F(Load, SizesFollowTheFitRuleFromTheFullResolution) {
    struct Case {
        uint32_t w, h;
        uint16_t orientation;
        uint32_t thumb_w, thumb_h, preview_w, preview_h;
    };
    const Case cases[] = {
        {2400, 1600, 1, 384, 256, 2400, 1600},  // preview kept as it is
        {2401, 1600, 1, 384, 256, 2400, 1599},  // 1600 × 2400/2401 = 1599.33
        {384, 256, 1, 384, 256, 384, 256},      // thumbnail kept as it is
        {385, 100, 1, 384, 100, 385, 100},      // 99.74 rounds to 100
        {6000, 4000, 1, 384, 256, 2400, 1600},
        {6000, 4000, 6, 256, 384, 1600, 2400},  // a quarter turn swaps the long side
        {4000, 6000, 8, 384, 256, 2400, 1600},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + " orientation " + std::to_string(c.orientation);
        const fs::path photo = tmp_ / ("IMG_" + label.substr(0, label.find(' ')) + "_" + std::to_string(c.orientation) + ".jpg");
        testkit::write_file(photo, fixtures::with_orientation(quadrants_jpeg(c.w, c.h), c.orientation));
        auto thumb = load_thumbnail(photo);
        ASSERT_TRUE(thumb.ok()) << label << ": " << thumb.error();
        EXPECT_EQ(thumb->width, c.thumb_w) << label;
        EXPECT_EQ(thumb->height, c.thumb_h) << label;
        auto preview = load_preview(photo);
        ASSERT_TRUE(preview.ok()) << label << ": " << preview.error();
        EXPECT_EQ(preview->width, c.preview_w) << label;
        EXPECT_EQ(preview->height, c.preview_h) << label;
        // The quadrants, turned as the orientation says, in both results.
        using fixtures::BLUE, fixtures::GREEN, fixtures::RED, fixtures::YELLOW;
        for (const auto* img : {&*thumb, &*preview}) {
            if (c.orientation == 1) expect_quadrants(*img, RED, GREEN, BLUE, YELLOW, label);
            if (c.orientation == 6) expect_quadrants(*img, BLUE, RED, YELLOW, GREEN, label);  // clockwise
            if (c.orientation == 8) expect_quadrants(*img, GREEN, YELLOW, RED, BLUE, label);  // counter-clockwise
        }
    }
}

TEST_F(Load, FullDecodeKeepsFullResolution) {
    const fs::path photo = tmp_ / "big.jpg";
    testkit::write_file(photo, fixtures::with_orientation(quadrants_jpeg(3000, 2000), 6));
    auto full = tessaron::decoder::decode_photo(photo, true);
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->width, 2000u);
    EXPECT_EQ(full->height, 3000u);
}

fs::file_time_type mtime(const fs::path& p) { return fs::last_write_time(p); }

void write_flat_cache(const fs::path& cache, fixtures::Rgb color) {
    testkit::write_file(cache, fixtures::flat_jpeg(384, 256, color));
}

// The same pixels with the cache file's leading comment (what names the photo's version).
Bytes keep_comment(const Bytes& cache_file, const Bytes& other_jpeg) {
    const size_t length = (size_t{cache_file[4]} << 8) | cache_file[5];
    Bytes out(cache_file.begin(), cache_file.begin() + 4 + static_cast<std::ptrdiff_t>(length));
    out.insert(out.end(), other_jpeg.begin() + 2, other_jpeg.end());
    return out;
}

bool average_is(const tessaron::Result<tessaron::RgbaImage>& img, fixtures::Rgb color) {
    return img.ok() && fixtures::near(fixtures::average(img->pixels, img->width, 0, 0, img->width, img->height), color);
}

TEST_F(Load, ThumbnailIsServedFromTheCacheUntilThePhotoChanges) {
    using std::chrono::minutes;
    const auto now = fs::file_time_type::clock::now();
    const fs::path photo = tmp_ / "IMG_0001.JPG";
    testkit::write_file(photo, fixtures::flat_jpeg(1200, 800, fixtures::RED));
    fs::last_write_time(photo, now - minutes(60));
    const auto cache = thumbnail_cache_path(photo);
    ASSERT_TRUE(cache.has_value());
    ASSERT_EQ(cache->parent_path().parent_path(), tmp_.path() / "cache" / "tessaron" / "v3");

    auto first = load_thumbnail(photo);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(fs::exists(*cache));
    // The cache file is a JPEG of the thumbnail, and nothing else is left in its folder.
    auto cached = tessaron::decoder::decode_jpeg_file(*cache);
    ASSERT_TRUE(cached.ok()) << cached.error();
    EXPECT_EQ(cached->image.width, 384u);
    EXPECT_EQ(cached->image.height, 256u);
    EXPECT_EQ(cached->image.channels, 3);
    EXPECT_FALSE(cached->orientation.has_value());
    EXPECT_EQ(std::distance(fs::directory_iterator(cache->parent_path()), fs::directory_iterator()), 1);

    // Swap the cached pixels for blue ones made from the same photo version: they are what comes back,
    // whatever the cache file's own time.
    const Bytes cache_file = testkit::read_file(*cache);
    testkit::write_file(*cache, keep_comment(cache_file, fixtures::flat_jpeg(384, 256, fixtures::BLUE)));
    fs::last_write_time(*cache, now - minutes(120));
    EXPECT_TRUE(average_is(load_thumbnail(photo), fixtures::BLUE));
    // A cache file without the comment (an earlier version's) is not trusted.
    write_flat_cache(*cache, fixtures::BLUE);
    EXPECT_TRUE(average_is(load_thumbnail(photo), fixtures::RED));

    // The photo replaced by another one of the same size with an OLDER modification time: rebuilt.
    const Bytes green = fixtures::flat_jpeg(1200, 800, fixtures::GREEN);
    testkit::write_file(tmp_ / "other.jpg", green);
    fs::last_write_time(tmp_ / "other.jpg", now - minutes(600));
    fs::rename(tmp_ / "other.jpg", photo);
    EXPECT_TRUE(average_is(load_thumbnail(photo), fixtures::GREEN));
    EXPECT_TRUE(average_is(load_thumbnail(photo), fixtures::GREEN));  // and served from the new cache file

    // Touch the photo: the cache is stale, the photo is decoded again and the cache rewritten.
    testkit::write_file(photo, fixtures::flat_jpeg(1200, 800, fixtures::RED));
    fs::last_write_time(photo, now - minutes(600));
    EXPECT_TRUE(average_is(load_thumbnail(photo), fixtures::RED));
    auto recached = tessaron::decoder::decode_jpeg_file(*cache);
    ASSERT_TRUE(recached.ok());
    EXPECT_TRUE(fixtures::near(fixtures::average(tessaron::decoder::to_rgba(recached->image).pixels, 384, 0, 0, 384, 256), fixtures::RED));
}

// A sharpness score travels in the thumbnail's cache file: read back after a restart, replaced by
// a newer one, absent from files written before scores existed (which still serve their
// thumbnail), and dropped with the thumbnail when the photo changes.
TEST_F(Load, SharpnessScoreIsKeptWithTheThumbnail) {
    using tessaron::decoder::read_cached_sharpness;
    using tessaron::decoder::write_cached_sharpness;
    const fs::path photo = tmp_ / "IMG_0002.JPG";
    testkit::write_file(photo, fixtures::flat_jpeg(1200, 800, fixtures::RED));
    // No cache file yet: nothing to keep the score in.
    const auto stamp = tessaron::file_stamp(photo.string());
    ASSERT_TRUE(stamp);
    EXPECT_FALSE(write_cached_sharpness(photo, 12.5f, *stamp));
    ASSERT_TRUE(load_thumbnail(photo).ok());
    const auto cache = thumbnail_cache_path(photo);
    ASSERT_TRUE(cache);
    // A file as written before scores existed: thumbnail, no score.
    EXPECT_FALSE(read_cached_sharpness(photo).has_value());

    ASSERT_TRUE(write_cached_sharpness(photo, 12.5f, *stamp));
    EXPECT_EQ(read_cached_sharpness(photo), std::optional<float>(12.5f));
    ASSERT_TRUE(write_cached_sharpness(photo, 431.25f, *stamp));
    EXPECT_EQ(read_cached_sharpness(photo), std::optional<float>(431.25f));
    // One score comment, not one per write; the thumbnail is still served from the file.
    const Bytes file = testkit::read_file(*cache);
    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find("tessaron-sharpness"), text.rfind("tessaron-sharpness"));
    // The photo changes (here its time only): the cache file no longer belongs to it.
    fs::last_write_time(photo, fs::last_write_time(*cache) - std::chrono::hours(1));
    EXPECT_FALSE(read_cached_sharpness(photo).has_value());
    const auto changed = tessaron::file_stamp(photo.string());
    ASSERT_TRUE(changed);
    EXPECT_FALSE(write_cached_sharpness(photo, 3.0f, *changed));
    // The score measured on the old version is refused for the new cache file too.
    ASSERT_TRUE(load_thumbnail(photo).ok());
    EXPECT_FALSE(read_cached_sharpness(photo).has_value());
    EXPECT_FALSE(write_cached_sharpness(photo, 3.0f, *stamp));
    ASSERT_TRUE(write_cached_sharpness(photo, 3.0f, *changed));
    EXPECT_TRUE(average_is(load_thumbnail(photo), fixtures::RED));
    EXPECT_EQ(read_cached_sharpness(photo), std::optional<float>(3.0f));
}

// A photo name at the file-name limit still gets its cache file.
TEST_F(Load, NameAtTheFileNameLimitIsCached) {
    const std::string name = std::string(246, 'n') + "\xC3\xA9.jpeg";  // 253 bytes, é straddling the cut
    const fs::path photo = tmp_ / name;
    testkit::write_file(photo, fixtures::flat_jpeg(800, 600, fixtures::GREEN));
    ASSERT_TRUE(load_thumbnail(photo).ok());
    const auto cache = thumbnail_cache_path(photo);
    ASSERT_TRUE(cache);
    EXPECT_LE(cache->filename().string().size(), 255u);
    EXPECT_TRUE(fs::exists(*cache));
    EXPECT_TRUE(tessaron::is_valid_utf8(cache->filename().string()));
}

TEST_F(Load, DamagedCacheFileFallsBackToThePhoto) {
    const fs::path photo = tmp_ / "IMG_0002.JPG";
    testkit::write_file(photo, fixtures::flat_jpeg(800, 600, fixtures::GREEN));
    const auto cache = thumbnail_cache_path(photo);
    fs::create_directories(cache->parent_path());
    const Bytes half = fixtures::flat_jpeg(384, 288, fixtures::BLUE);
    testkit::write_file(*cache, Bytes(half.begin(), half.begin() + static_cast<std::ptrdiff_t>(half.size() / 2)));
    fs::last_write_time(*cache, mtime(photo) + std::chrono::seconds(1));
    auto got = load_thumbnail(photo);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_TRUE(fixtures::near(fixtures::average(got->pixels, got->width, 0, 0, got->width, got->height), fixtures::GREEN));
    EXPECT_TRUE(tessaron::decoder::decode_jpeg_file(*cache).ok());  // rewritten whole
}

TEST_F(Load, WithoutACacheFolderThumbnailsStillDecode) {
    testkit::ScopedEnv no_cache("XDG_CACHE_HOME", std::nullopt);
    testkit::ScopedEnv no_home("HOME", std::nullopt);
    const fs::path photo = tmp_ / "IMG_0003.JPG";
    testkit::write_file(photo, fixtures::flat_jpeg(800, 600, fixtures::GREEN));
    auto got = load_thumbnail(photo);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->width, 384u);
    EXPECT_FALSE(fs::exists(tmp_ / "cache"));
}

TEST_F(Load, UnwritableCacheIsIgnored) {
    // The cache folder's place is taken by a file: nothing can be written, the thumbnail comes anyway.
    testkit::write_file(tmp_ / "cache", Bytes{1});
    const fs::path photo = tmp_ / "IMG_0004.JPG";
    testkit::write_file(photo, fixtures::flat_jpeg(800, 600, fixtures::GREEN));
    for (int i = 0; i < 2; ++i) {
        auto got = load_thumbnail(photo);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(got->width, 384u);
    }
}

TEST_F(Load, ErrorsCarryTheirText) {
    struct Case {
        const char* name;
        Bytes content;
        const char* error;
    };
    const Case cases[] = {
        {"text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'}, "Not a JPEG file: starts with 0x68 0x65"},
        {"empty.JPEG", Bytes{}, "Empty input file"},
        {"noext", fixtures::flat_jpeg(10, 10, fixtures::RED), "The image format could not be determined"},
        {"plain.nef", Bytes(20000, 0x42), "no embedded JPEG preview found"},
        {"picture.png", Bytes(20000, 0x42), "no embedded JPEG preview found"},  // any other extension is a RAW
    };
    for (const Case& c : cases) {
        testkit::write_file(tmp_ / c.name, c.content);
        auto thumb = load_thumbnail(tmp_ / c.name);
        ASSERT_FALSE(thumb.ok()) << c.name;
        EXPECT_EQ(thumb.error(), c.error) << c.name;
        auto preview = load_preview(tmp_ / c.name);
        ASSERT_FALSE(preview.ok()) << c.name;
        EXPECT_EQ(preview.error(), c.error) << c.name;
    }
    auto missing = load_thumbnail(tmp_ / "missing.jpg");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace

namespace {

// A FIFO or a device named like a photo fails at once instead of holding the worker for ever.
TEST_F(Load, NonRegularFilesFailWithoutBlocking) {
    ASSERT_EQ(::mkfifo((tmp_ / "fifo.jpg").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((tmp_ / "fifo.CR2").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", tmp_ / "zero.jpg");
    fs::create_symlink("/dev/zero", tmp_ / "zero.NEF");
    for (const char* name : {"fifo.jpg", "fifo.CR2", "zero.jpg", "zero.NEF"}) {
        auto pending = std::async(std::launch::async, [&] { return load_thumbnail(tmp_ / name); });
        if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Unblock the stuck open before failing, so the test ends.
            const int fd = ::open((tmp_ / name).c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            FAIL() << name << " blocked";
        }
        const auto r = pending.get();
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error(), "not a regular file") << name;
        EXPECT_FALSE(load_preview(tmp_ / name).ok()) << name;
    }
}

}  // namespace
