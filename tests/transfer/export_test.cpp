// JPEG export: the written file's segments parsed one by one, the sizes, and the picture itself
// compared with its source (PSNR).
#include "transfer/export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "decoder/decoder.h"
#include "decoder/jpeg_codec.h"
#include "develop/adjustments.h"
#include "transfer/export_edits.h"
#include "transfer/export_metadata.h"
#include "transfer_fixture.h"

namespace tessaron {
namespace {

using Bytes = std::vector<uint8_t>;

// Annex K.1 tables in natural (row-major) order.
constexpr int LUMA[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                          14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                          18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                          49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int CHROMA[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                            99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                            99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position in natural order of the k-th zig-zag coefficient.
constexpr int ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                            41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                            30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

Bytes expected_dqt(const int* base, int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    Bytes out;
    for (int k = 0; k < 64; ++k) out.push_back(static_cast<uint8_t>(std::clamp((base[ZIGZAG[k]] * scale + 50) / 100, 1, 255)));
    return out;
}

struct Segment {
    uint8_t marker;
    Bytes body;  // without the length field
};

// Segments from SOI up to SOS included, then checks the stream ends with EOI.
std::vector<Segment> segments_of(const Bytes& jpeg) {
    std::vector<Segment> out;
    EXPECT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        EXPECT_EQ(jpeg[i], 0xFF);
        const uint8_t marker = jpeg[i + 1];
        const size_t length = (jpeg[i + 2] << 8) | jpeg[i + 3];
        out.push_back({marker, Bytes(jpeg.begin() + i + 4, jpeg.begin() + i + 2 + length)});
        i += 2 + length;
        if (marker == 0xDA) break;
    }
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    return out;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The file without its metadata segments (APP1 EXIF and XMP, APP2 ICC, APP13 IPTC): what the
// encoder itself wrote.
Bytes without_metadata(const Bytes& jpeg) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        const uint8_t marker = jpeg[i + 1];
        const size_t length = (jpeg[i + 2] << 8) | jpeg[i + 3];
        if (marker == 0xDA) break;
        if (marker != 0xE1 && marker != 0xE2 && marker != 0xED)
            out.insert(out.end(), jpeg.begin() + i, jpeg.begin() + i + 2 + length);
        i += 2 + length;
    }
    out.insert(out.end(), jpeg.begin() + std::min(i, jpeg.size()), jpeg.end());
    return out;
}

void expect_export_segments(const Bytes& jpeg, uint32_t width, uint32_t height, int quality) {
    const auto segs = segments_of(jpeg);
    std::vector<uint8_t> markers;
    for (const auto& s : segs) markers.push_back(s.marker);
    ASSERT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA})) << "quality " << quality;
    // JFIF 1.02, aspect ratio only, 1:1, no thumbnail.
    EXPECT_EQ(segs[0].body, (Bytes{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));
    Bytes dqt0{0x00}, dqt1{0x01};
    const Bytes l = expected_dqt(LUMA, quality), c = expected_dqt(CHROMA, quality);
    dqt0.insert(dqt0.end(), l.begin(), l.end());
    dqt1.insert(dqt1.end(), c.begin(), c.end());
    EXPECT_EQ(segs[1].body, dqt0) << "quality " << quality;
    EXPECT_EQ(segs[2].body, dqt1) << "quality " << quality;
    EXPECT_EQ(segs[3].body, (Bytes{8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                                   static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 3, 1, 0x11, 0, 2,
                                   0x11, 1, 3, 0x11, 1}));
    // The four standard tables of annex K.3: class/id, then the code counts per length.
    const Bytes dc_l{0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    const Bytes ac_l{0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
    const Bytes dc_c{0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    const Bytes ac_c{0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
    const Bytes* dht[] = {&dc_l, &ac_l, &dc_c, &ac_c};
    const size_t values[] = {12, 162, 12, 162};
    for (int k = 0; k < 4; ++k) {
        const Bytes& body = segs[4 + k].body;
        ASSERT_EQ(body.size(), 17 + values[k]);
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 17), *dht[k]) << "DHT " << k;
    }
    EXPECT_EQ(segs[4].body[17], 0);  // luminance DC values 0..11
    EXPECT_EQ(segs[5].body[17], 0x01);  // luminance AC values start 0x01 0x02 0x03 0x00 0x04
    EXPECT_EQ(segs[5].body[20], 0x00);
    EXPECT_EQ(segs[8].body, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

double psnr(const decoder::DecodedImage& a, const decoder::DecodedImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.pixels.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

decoder::DecodedImage rgb_of(const fs::path& p) {
    auto d = decoder::decode_photo(p, true);
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error());
    return d.ok() ? decoder::to_rgb(*d) : decoder::DecodedImage{};
}

TEST(ExportJpeg, SegmentsAtEveryQuality) {
    decoder::DecodedImage image;
    image.width = 37;
    image.height = 21;
    image.channels = 3;
    for (uint32_t i = 0; i < image.width * image.height * 3; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 7));
    for (int q : {50, 85, 100}) {
        auto encoded = encode_export_jpeg(image, q);
        ASSERT_TRUE(encoded.ok()) << encoded.error();
        expect_export_segments(bytes_of(*encoded), 37, 21, q);
    }
    // Quality 0 counts as 1: every entry is the base table times 50, limited to 255.
    auto q0 = encode_export_jpeg(image, 0);
    ASSERT_TRUE(q0.ok());
    EXPECT_EQ(segments_of(bytes_of(*q0))[1].body[1], 255);
}

TEST(ExportJpeg, Sizes) {
    struct Case {
        uint32_t w, h, side, ew, eh;
    };
    const Case cases[] = {{6000, 4000, 2048, 2048, 1365}, {6000, 4000, 0, 6000, 4000}, {1600, 1200, 2048, 1600, 1200},
                          {512, 9000, 512, 29, 512},      {4000, 6000, 1024, 683, 1024}, {2048, 100, 2048, 2048, 100},
                          {9000, 1, 512, 512, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(export_size(c.w, c.h, c.side), (decoder::ImageSize{c.ew, c.eh})) << c.w << "x" << c.h << " " << c.side;
}

class ExportItem : public ::testing::Test {
protected:
    void SetUp() override {
        TESSARON_REQUIRE_SAMPLES();
        fs::create_directories(dst);
        fs::create_directories(src);
    }
    TransferJob job(uint32_t side, uint8_t quality = 85) {
        TransferJob j;
        j.kind = TransferKind::Export;
        j.destination = dst;
        j.include_xmp = false;
        j.long_side = side;
        j.quality = quality;
        return j;
    }
    testkit::TempDir tmp;
    fs::path src = tmp / "shoot";
    fs::path dst = tmp / "export";
};

TEST_F(ExportItem, ReducedAndFullSizeAgainstTheSource) {
    const fs::path photo = src / "IMG_8MP.JPG";
    test::copy_sample(photo, "jolla_8mp.jpg");  // 3264 × 2448
    const auto source = rgb_of(photo);

    auto reduced = export_item(photo, job(2048));
    ASSERT_TRUE(reduced.ok()) << reduced.error();
    EXPECT_EQ(*reduced, dst / "IMG_8MP.jpg");
    const auto small = rgb_of(*reduced);
    EXPECT_EQ(small.width, 2048u);
    EXPECT_EQ(small.height, 1536u);
    expect_export_segments(without_metadata(testkit::read_file(*reduced)), 2048, 1536, 85);
    const auto reference = decoder::resize(source, 2048, 1536, decoder::ResampleFilter::Lanczos3);
    EXPECT_GT(psnr(small, reference), 35.0);

    auto full = export_item(photo, job(0, 95));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(*full, dst / "IMG_8MP (1).jpg");
    EXPECT_GT(psnr(rgb_of(*full), source), 38.0);
    EXPECT_EQ(test::names_in(dst), (std::vector<std::string>{"IMG_8MP (1).jpg", "IMG_8MP.jpg"}));
}

// A 1600 × 1200 picture is already within 2048: it is re-encoded, never resampled.
TEST_F(ExportItem, SmallPictureKeepsItsSize) {
    decoder::DecodedImage image;
    image.width = 1600;
    image.height = 1200;
    image.channels = 3;
    image.pixels.resize(size_t{1600} * 1200 * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>((i / 3 % 1600) / 7 + (i % 3) * 40);
    auto encoded = encode_export_jpeg(image, 100);
    ASSERT_TRUE(encoded.ok());
    testkit::write_text(src / "P.JPG", *encoded);
    auto out = export_item(src / "P.JPG", job(2048));
    ASSERT_TRUE(out.ok()) << out.error();
    const auto back = rgb_of(*out);
    EXPECT_EQ(back.width, 1600u);
    EXPECT_EQ(back.height, 1200u);
    EXPECT_GT(psnr(back, rgb_of(src / "P.JPG")), 40.0);
}

// In a job: a file that cannot be decoded is listed and the others are still exported; two
// photos with one base name give IMG_1.jpg and IMG_1 (1).jpg; develop sidecars are not applied.
TEST_F(ExportItem, JobGoesOnAfterAnUndecodableFile) {
    test::copy_sample(src / "IMG_1.JPG", "DSCN0010.jpg");
    test::copy_sample(src / "IMG_1.jpeg", "DSCN0010.jpg");
    testkit::write_text(src / "IMG_1.xmp", "<x:xmpmeta crs:Exposure2012=\"+2.0\"/>");
    fs::copy_file(testkit::samples_dir() / "bad" / "text_named.jpg", src / "BAD.JPG");
    TransferJob j = job(512);
    j.items = {{src / "IMG_1.JPG", {}}, {src / "BAD.JPG", {}}, {src / "IMG_1.jpeg", {}}};
    TransferHandle h = start_transfer(j);
    const auto messages = test::drain(h);
    ASSERT_EQ(messages.size(), 4u);
    ASSERT_EQ(test::errors_of(messages).size(), 1u);
    EXPECT_EQ(test::errors_of(messages)[0].rfind("BAD.JPG : ", 0), 0u);
    EXPECT_EQ(test::names_in(dst), (std::vector<std::string>{"IMG_1 (1).jpg", "IMG_1.jpg"}));
    EXPECT_EQ(rgb_of(dst / "IMG_1.jpg").width, 512u);
    EXPECT_GT(psnr(rgb_of(dst / "IMG_1.jpg"),
                   decoder::resize(rgb_of(src / "IMG_1.JPG"), 512, 384, decoder::ResampleFilter::Lanczos3)),
              30.0)
        << "exported as decoded, the sidecar's exposure (+2 stops would give about 10 dB) not applied";
    EXPECT_FALSE(fs::exists(dst / ".tessaron.json")) << "no records for exported files";
}

// The original pixels (the edits box unchecked): an upright JPEG file is exported as its rows come
// from the decoder (encoded on a second thread, or resampled there); a turned one is decoded whole
// and turned first. Either way the file is byte for byte what decoding whole, resizing and
// encoding give.
TEST_F(ExportItem, StreamedExportWritesTheWholePictureBytes) {
    struct Case {
        const char* sample;
        uint32_t long_side;
    };
    const Case cases[] = {
        {"jolla_8mp.jpg", 0},                      // original size: the encoder thread
        {"jolla_8mp.jpg", 2048},                   // reduced: the row resampler
        {"jolla_8mp.jpg", 4000},                   // fits already: re-encoded
        {"canon_portrait_orientation6.jpg", 0},    // turned upright: the whole picture
        {"canon_portrait_orientation6.jpg", 300},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.sample) + " at " + std::to_string(c.long_side);
        const fs::path photo = src / c.sample;
        test::copy_sample(photo, c.sample);
        TransferJob j = job(c.long_side, 90);
        j.apply_edits = false;
        auto written = export_item(photo, j);
        ASSERT_TRUE(written.ok()) << what << ": " << written.error();

        auto whole = decoder::decode_photo(photo, true);
        ASSERT_TRUE(whole.ok()) << what;
        const auto size = export_size(whole->width, whole->height, c.long_side);
        if (size.width != whole->width || size.height != whole->height)
            *whole = decoder::resize(*whole, size.width, size.height, decoder::ResampleFilter::Lanczos3);
        auto expected = encode_export_jpeg(*whole, 90);
        ASSERT_TRUE(expected.ok()) << what;
        EXPECT_TRUE(without_metadata(testkit::read_file(*written)) == Bytes(expected->begin(), expected->end())) << what;
        fs::remove(*written);
    }
}

// A picture whose data stops halfway fails once the encoder has already taken rows: the export
// reports the decoder's error, the encoder's thread ends, and no file is left behind.
TEST_F(ExportItem, PictureCutShortFailsWithoutFile) {
    Bytes bytes = testkit::read_file(test::sample_jpeg("jolla_8mp.jpg"));
    bytes.resize(bytes.size() * 6 / 10);
    testkit::write_file(src / "CUT.JPG", bytes);
    for (uint32_t side : {0u, 2048u}) {
        auto written = export_item(src / "CUT.JPG", job(side));
        EXPECT_FALSE(written.ok()) << side;
        EXPECT_TRUE(test::names_in(dst).empty()) << side;
    }
}

// exiftool's reading of a file: "Group:Tag" to its value (list items joined by " | "), duplicates
// across groups included.
std::multimap<std::string, std::string> exiftool_tags(const fs::path& file) {
    std::multimap<std::string, std::string> tags;
    const std::string command = "exiftool -a -args -G1 -n -sep ' | ' -charset utf8 '" + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return tags;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        const size_t eq = line.find('=');
        if (line.size() > 1 && line[0] == '-' && eq != std::string::npos) tags.emplace(line.substr(1, eq - 1), line.substr(eq + 1));
        line.clear();
    }
    pclose(pipe);
    return tags;
}

std::string tag(const std::multimap<std::string, std::string>& tags, const std::string& name) {
    const auto it = tags.find(name);
    return it == tags.end() ? std::string("(absent)") : it->second;
}

bool has_gps(const std::multimap<std::string, std::string>& tags) {
    for (const auto& [name, value] : tags)
        if (name.rfind("GPS:", 0) == 0 || name.find("GPSLatitude") != std::string::npos) return true;
    return false;
}

// The photo's record as the sidecar gives it to the export.
ImageMeta described() {
    ImageMeta meta;
    meta.stars = 4;
    meta.color = ColorLabel::Red;
    IptcData iptc;
    iptc.creator = "Zoé Martin";
    iptc.copyright = "© 2024 Zoé Martin";
    iptc.headline = "Le port";
    iptc.caption = "Bateaux <au> port & quai";
    iptc.keywords = {"mer", "bateau"};
    iptc.city = "Brest";
    iptc.country = "France";
    meta.iptc = iptc;
    return meta;
}

// The reference: the source decoded whole, cropped, and put through the renders' pixel operation.
decoder::DecodedImage rendered(const fs::path& photo, const AdjustParams& params, const CropRect& crop) {
    const auto source = rgb_of(photo);
    const PixelRect r = crop_pixels(crop, source.width, source.height);
    RgbaImage rgba;
    rgba.width = r.width();
    rgba.height = r.height();
    rgba.pixels.resize(size_t{rgba.width} * rgba.height * 4);
    for (uint32_t y = 0; y < rgba.height; ++y)
        for (uint32_t x = 0; x < rgba.width; ++x)
            for (int c = 0; c < 4; ++c)
                rgba.pixels[(size_t{y} * rgba.width + x) * 4 + c] =
                    c == 3 ? 255 : source.pixels[(size_t{y + r.y0} * source.width + x + r.x0) * 3 + c];
    const RgbaImage adjusted = apply_adjustments(rgba, params);
    decoder::DecodedImage out;
    out.width = adjusted.width;
    out.height = adjusted.height;
    out.channels = 3;
    for (size_t i = 0; i < adjusted.pixels.size(); ++i)
        if (i % 4 != 3) out.pixels.push_back(adjusted.pixels[i]);
    return out;
}

AdjustParams five_adjustments() {
    AdjustParams p;
    p.brightness = 0.5f;
    p.contrast = 20;
    p.clarity = 30;
    p.saturation = 20;
    p.temperature = 15;
    return p;
}

// With the edits applied: the file holds the cropped, adjusted picture (as the renders compute it),
// brought to size, with the source's EXIF (upright, GPS only when asked), the record's IPTC and
// XMP values and an sRGB profile, as exiftool reads them.
TEST_F(ExportItem, AppliesCropAndAdjustmentsAndCarriesTheMetadata) {
    const fs::path photo = src / "DSCN0010.jpg";  // 640 × 480, with GPS
    test::copy_sample(photo, "DSCN0010.jpg");
    const CropRect crop{0.1f, 0.2f, 0.7f, 0.9f};
    const TransferItem item{photo, described(), five_adjustments(), crop};
    const auto reference = rendered(photo, item.adjustments, crop);
    ASSERT_EQ(reference.width, 384u);
    ASSERT_EQ(reference.height, 336u);

    struct Case {
        uint32_t long_side;
        bool gps;
        uint32_t width, height;
    };
    // 360 px is reached from the full-size crop (a reduced decode would not cover it), so the
    // comparison with the full-size render stays exact up to the encoding; the reduced decode is
    // compared in ReducedEditedExportMatchesTheFullSizeRender.
    for (const Case& c : {Case{0, false, 384, 336}, Case{360, true, 360, 315}}) {
        SCOPED_TRACE(c.long_side);
        TransferJob j = job(c.long_side, 95);
        j.include_gps = c.gps;
        auto written = export_item(item, j);
        ASSERT_TRUE(written.ok()) << written.error();
        const auto back = rgb_of(*written);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        const auto want = c.long_side ? decoder::resize(reference, c.width, c.height, decoder::ResampleFilter::Lanczos3)
                                      : reference;
        EXPECT_GT(psnr(back, want), 36.0);
        if (c.long_side == 0) {
            // Far from the picture without its adjustments: they were applied.
            EXPECT_LT(psnr(back, rendered(photo, AdjustParams{}, crop)), 25.0);
        }

        const auto tags = exiftool_tags(*written);
        EXPECT_EQ(tag(tags, "ExifIFD:DateTimeOriginal"), "2008:10:22 16:28:39");
        EXPECT_EQ(tag(tags, "IFD0:Make"), "NIKON");
        EXPECT_EQ(tag(tags, "IFD0:Model"), "COOLPIX P6000");
        EXPECT_EQ(tag(tags, "IFD0:Orientation"), "1");
        EXPECT_NE(tag(tags, "ExifIFD:ExposureTime"), "(absent)");
        EXPECT_EQ(has_gps(tags), c.gps);
        EXPECT_EQ(tag(tags, "ICC-header:ColorSpaceData"), "RGB");
        EXPECT_NE(tag(tags, "ICC_Profile:ProfileDescription").find("sRGB"), std::string::npos)
            << tag(tags, "ICC_Profile:ProfileDescription");
        EXPECT_EQ(tag(tags, "XMP-dc:Rights"), "© 2024 Zoé Martin");
        EXPECT_EQ(tag(tags, "IPTC:CopyrightNotice"), "© 2024 Zoé Martin");
        EXPECT_EQ(tag(tags, "XMP-dc:Creator"), "Zoé Martin");
        EXPECT_EQ(tag(tags, "IPTC:By-line"), "Zoé Martin");
        EXPECT_EQ(tag(tags, "XMP-dc:Title"), "Le port");
        EXPECT_EQ(tag(tags, "XMP-dc:Description"), "Bateaux <au> port & quai");
        EXPECT_EQ(tag(tags, "IPTC:Caption-Abstract"), "Bateaux <au> port & quai");
        EXPECT_EQ(tag(tags, "IPTC:Keywords"), "mer | bateau");
        EXPECT_EQ(tag(tags, "XMP-dc:Subject"), "mer | bateau");
        EXPECT_EQ(tag(tags, "XMP-photoshop:City"), "Brest");
        EXPECT_EQ(tag(tags, "IPTC:Country-PrimaryLocationName"), "France");
        EXPECT_EQ(tag(tags, "XMP-xmp:Rating"), "4");
        EXPECT_EQ(tag(tags, "XMP-xmp:Label"), "Red");
        fs::remove(*written);
    }
}

// A reduced export with edits asks the decoder for the smallest DCT halving (1/8, 1/4, 1/2) whose
// crop still covers the exported size (libjpeg's scaled sides are rounded up), and full size
// whenever none does, the rows would be declined or nothing is reduced.
TEST(ExportEdits, ReducedDecodeScale) {
    struct Case {
        const char* what;
        uint32_t width, height;
        CropRect crop;
        uint32_t long_side;
        uint8_t channels;
        std::optional<decoder::Orientation> orientation;
        unsigned scale;
    };
    const CropRect none{};
    const Case cases[] = {
        // 5400 × 3200 cropped, 2048 × 1214 wanted: 2/8 gives 1350 wide, 4/8 gives 2700.
        {"24 MP cropped to 2048", 6000, 4000, {0.05f, 0.1f, 0.95f, 0.9f}, 2048, 3, decoder::Orientation::Normal, 4},
        {"24 MP whole to 1500", 6000, 4000, none, 1500, 3, std::nullopt, 2},
        {"24 MP whole to 750", 6000, 4000, none, 750, 3, std::nullopt, 1},
        // 1959 × 1713 cropped: 4/8 keeps 979 × 857, enough for 900 × 787 but not for 1024 × 895.
        {"8 MP cropped to 900", 3264, 2448, {0.1f, 0.2f, 0.7f, 0.9f}, 900, 3, decoder::Orientation::Normal, 4},
        {"8 MP cropped to 1024", 3264, 2448, {0.1f, 0.2f, 0.7f, 0.9f}, 1024, 3, decoder::Orientation::Normal, 8},
        {"a tall crop is judged on its height", 6000, 4000, {0.4f, 0.0f, 0.6f, 1.0f}, 1000, 3, std::nullopt, 2},
        {"the original size", 6000, 4000, none, 0, 3, std::nullopt, 8},
        {"the crop already fits", 6000, 4000, {0.0f, 0.0f, 0.3f, 0.3f}, 2048, 3, std::nullopt, 8},
        {"turned upright later", 6000, 4000, none, 2048, 3, decoder::Orientation::Rotate90, 8},
        {"grey rows", 6000, 4000, none, 2048, 1, std::nullopt, 8},
    };
    for (const Case& c : cases) {
        ExportSink sink(c.long_side, 85);
        EditingSink editing(sink, AdjustParams{}, c.crop, c.long_side);
        EXPECT_EQ(editing.row_scale(c.width, c.height, c.channels, c.orientation), c.scale) << c.what;
    }
}

// The reduced export with edits, decoded at a smaller DCT scale and adjusted there, against the
// full-size path: the crop adjusted at full size, then brought to the same size. The same size to
// the pixel, and the same picture up to the resampling.
TEST_F(ExportItem, ReducedEditedExportMatchesTheFullSizeRender) {
    const fs::path photo = src / "IMG_8MP.JPG";
    test::copy_sample(photo, "jolla_8mp.jpg");  // 3264 × 2448
    struct Case {
        CropRect crop;
        uint32_t long_side;
        AdjustParams adjustments;
    };
    for (const Case& c : {Case{{0.1f, 0.2f, 0.7f, 0.9f}, 900, five_adjustments()},
                          Case{{0.0f, 0.0f, 1.0f, 1.0f}, 1600, five_adjustments()},
                          Case{{0.33f, 0.05f, 0.71f, 0.97f}, 700, five_adjustments()},
                          Case{{0.0f, 0.0f, 1.0f, 1.0f}, 1600, AdjustParams{}}}) {  // nothing to apply
        SCOPED_TRACE(c.long_side);
        const TransferItem item{photo, {}, c.adjustments, c.crop};
        {
            ExportSink sink(c.long_side, 85);
            EditingSink editing(sink, item.adjustments, c.crop, c.long_side);
            ASSERT_LT(editing.row_scale(3264, 2448, 3, decoder::Orientation::Normal), 8u) << "the reduced decode is taken";
        }
        auto written = export_item(item, job(c.long_side, 95));
        ASSERT_TRUE(written.ok()) << written.error();
        const auto full = rendered(photo, item.adjustments, c.crop);
        const auto size = export_size(full.width, full.height, c.long_side);
        const auto back = rgb_of(*written);
        ASSERT_EQ(back.width, size.width);
        ASSERT_EQ(back.height, size.height);
        const auto want = decoder::resize(full, size.width, size.height, decoder::ResampleFilter::Lanczos3);
        EXPECT_GT(psnr(back, want), 38.0);
        // Mean brightness within a level: no shift from adjusting the smaller picture.
        double sum_back = 0, sum_want = 0;
        for (size_t i = 0; i < back.pixels.size(); ++i) sum_back += back.pixels[i], sum_want += want.pixels[i];
        EXPECT_NEAR(sum_back / double(back.pixels.size()), sum_want / double(want.pixels.size()), 1.0);
        fs::remove(*written);
    }
}

// With the box unchecked the pixels are the original ones, uncropped and unadjusted: the file is
// the plain export's, metadata added.
TEST_F(ExportItem, WithoutTheEditsThePixelsAreTheOriginals) {
    const fs::path photo = src / "IMG_8MP.JPG";
    test::copy_sample(photo, "jolla_8mp.jpg");
    const TransferItem item{photo, described(), five_adjustments(), CropRect{0.1f, 0.2f, 0.7f, 0.9f}};
    for (uint32_t side : {0u, 2048u}) {
        SCOPED_TRACE(side);
        TransferJob j = job(side, 90);
        j.apply_edits = false;
        auto written = export_item(item, j);
        ASSERT_TRUE(written.ok()) << written.error();
        auto whole = decoder::decode_photo(photo, true);
        ASSERT_TRUE(whole.ok());
        const auto size = export_size(whole->width, whole->height, side);
        if (size.width != whole->width) *whole = decoder::resize(*whole, size.width, size.height, decoder::ResampleFilter::Lanczos3);
        auto expected = encode_export_jpeg(*whole, 90);
        ASSERT_TRUE(expected.ok());
        EXPECT_TRUE(without_metadata(testkit::read_file(*written)) == Bytes(expected->begin(), expected->end()));
        EXPECT_EQ(tag(exiftool_tags(*written), "IPTC:Keywords"), "mer | bateau");
        fs::remove(*written);
    }
}

// The file name comes from the template; an empty result falls back to "photo".
TEST_F(ExportItem, FileNameFromTheTemplate) {
    test::copy_sample(src / "DSCN0010.jpg", "DSCN0010.jpg");
    struct Case {
        std::string templ;
        std::string name;
    };
    for (const Case& c : {Case{"{filename}", "DSCN0010.jpg"}, Case{"web_{filename}_{seq:3}", "web_DSCN0010_001.jpg"},
                          Case{"../", "photo.jpg"}}) {
        TransferJob j = job(64);
        j.name_template = c.templ;
        auto written = export_item(TransferItem{src / "DSCN0010.jpg", {}, {}, {}}, j);
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(*written, dst / c.name) << c.templ;
        fs::remove(*written);
    }
}

// EXIF blocks that do not parse are left out rather than copied half-patched.
TEST(ExportMetadata, BrokenExifIsLeftOut) {
    const std::string header("Exif\0\0", 6);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"no TIFF header", header + "XX*\0\x08\0\0\0"},
        {"first directory past the end", header + std::string("II*\0\xFF\0\0\0", 8)},
        {"directory cut short", header + std::string("II*\0\x08\0\0\0\x05\0\x12\x01", 12)},
        {"GPS directory past the end",
         header + std::string("II*\0\x08\0\0\0\x01\0\x25\x88\x04\0\x01\0\0\0\xF0\xFF\0\0\0\0\0\0", 26)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(exif_for_export(bytes, false), "") << name;
    // The same GPS-less directory is kept when the GPS is asked for (the link is not followed).
    EXPECT_NE(exif_for_export(cases.back().second, true), "");
}

}  // namespace
}  // namespace tessaron
