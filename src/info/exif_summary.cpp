/*
 * Picks the shooting facts out of parsed EXIF data and formats the two display lines from the
 * result. Each tag lookup yields a pointer, possibly null, that goes straight to a rule from
 * field_rules, so a missing or unusable value empties its own field and leaves the others alone.
 * The date is the exception: fill_date checks its value itself and sets both the text and the
 * capture time. The file time is not touched here, because this code sees only EXIF data and no
 * path.
 */
#include "info/exif_summary.h"

#include <cstdio>

#include "common/utf8.h"
#include "info/exif_date.h"
#include "info/field_rules.h"

namespace tessaron {

namespace {

using exif::Ifd;

// Make, Model and DateTime are looked up in Ifd0, the others in the Exif directory; a tag asked of
// the wrong directory would simply seem absent.
constexpr uint16_t TAG_MAKE = 0x010F;
constexpr uint16_t TAG_MODEL = 0x0110;
constexpr uint16_t TAG_DATE_TIME = 0x0132;
constexpr uint16_t TAG_EXPOSURE_TIME = 0x829A;
constexpr uint16_t TAG_F_NUMBER = 0x829D;
constexpr uint16_t TAG_PHOTOGRAPHIC_SENSITIVITY = 0x8827;
constexpr uint16_t TAG_ISO_SPEED = 0x8833;
constexpr uint16_t TAG_DATE_TIME_ORIGINAL = 0x9003;
constexpr uint16_t TAG_FOCAL_LENGTH = 0x920A;
constexpr uint16_t TAG_SUB_SEC_TIME_ORIGINAL = 0x9291;
constexpr uint16_t TAG_PIXEL_X_DIMENSION = 0xA002;
constexpr uint16_t TAG_PIXEL_Y_DIMENSION = 0xA003;
constexpr uint16_t TAG_LENS_MODEL = 0xA434;

const char* const SEPARATOR = " · ";

std::optional<std::string> camera_text(const exif::ExifData& data) {
    auto make = info::text_rule(data.find(Ifd::Ifd0, TAG_MAKE));
    auto model = info::text_rule(data.find(Ifd::Ifd0, TAG_MODEL));
    if (make && model) {
        // Cameras often repeat the maker in the model ("Canon" / "Canon EOS R5").
        if (utf8_lower(*model).starts_with(utf8_lower(*make))) return model;
        // The maker is dropped only when the whole of it starts the model: "ABC Corp" with "ABC
        // 10" gives "ABC Corp ABC 10".
        return *make + " " + *model;
    }
    return make ? make : model;
}

void fill_date(const exif::ExifData& data, ExifSummary& s) {
    // DateTime stands in only for a missing DateTimeOriginal, not for an unusable one.
    const exif::Value* chosen = data.find(Ifd::Exif, TAG_DATE_TIME_ORIGINAL);
    if (!chosen) chosen = data.find(Ifd::Ifd0, TAG_DATE_TIME);
    if (!chosen || chosen->type() != exif::Type::Ascii) return;
    const auto strings = chosen->ascii_strings();
    if (strings.empty()) return;
    // Trimming comes first because the date is cut at fixed byte positions, which leading white
    // space would shift.
    const auto normalised = info::normalise_exif_date(info::trim_white_space(utf8_lossy(strings.front())));
    s.date = normalised.text;
    if (!normalised.cut_cleanly) return;
    const int64_t ms =
        info::subsec_milliseconds(info::text_rule(data.find(Ifd::Exif, TAG_SUB_SEC_TIME_ORIGINAL)));
    // May still be none while the date text stays set; read_exif_summary_with_file_time then falls
    // back on the file's time.
    s.capture_ms = info::capture_ms_from_date(normalised.text, ms);
}

}  // namespace

ExifSummary summary_from_exif(const exif::ExifData& data) {
    ExifSummary s;
    s.f_number = info::rational_rule(data.find(Ifd::Exif, TAG_F_NUMBER));
    s.focal_mm = info::rational_rule(data.find(Ifd::Exif, TAG_FOCAL_LENGTH));
    s.iso = info::number_rule(data.find(Ifd::Exif, TAG_PHOTOGRAPHIC_SENSITIVITY));
    // Unlike the date's fallback, this one also applies when the first tag is present but gives no
    // number.
    if (!s.iso) s.iso = info::number_rule(data.find(Ifd::Exif, TAG_ISO_SPEED));
    s.width = info::number_rule(data.find(Ifd::Exif, TAG_PIXEL_X_DIMENSION));
    s.height = info::number_rule(data.find(Ifd::Exif, TAG_PIXEL_Y_DIMENSION));
    s.lens = info::text_rule(data.find(Ifd::Exif, TAG_LENS_MODEL));
    s.camera = camera_text(data);
    s.exposure = info::exposure_text(data.find(Ifd::Exif, TAG_EXPOSURE_TIME));
    fill_date(data, s);
    return s;
}

ExifSummary summary_from_exif_bytes(std::span<const uint8_t> bytes) {
    const auto data = exif::parse_exif(bytes);
    if (!data) return {};
    return summary_from_exif(*data);
}

std::string camera_line(const ExifSummary& s) {
    if (s.camera && s.lens) return *s.camera + SEPARATOR + *s.lens;
    if (s.camera) return *s.camera;
    if (s.lens) return *s.lens;
    return {};
}

std::string camera_line(const ExifSummary* s) { return s ? camera_line(*s) : std::string(); }

std::string exposure_line(const ExifSummary& s) {
    std::string out;
    // The separator goes in only before a second or later item, so absent items leave no stray
    // dots.
    auto add = [&out](const std::string& item) {
        if (!out.empty()) out += SEPARATOR;
        out += item;
    };
    char buf[64];
    if (s.iso) add("ISO " + std::to_string(*s.iso));
    if (s.f_number) {
        std::snprintf(buf, sizeof buf, "f/%.1f", *s.f_number);
        add(buf);
    }
    if (s.exposure) add(*s.exposure);
    if (s.focal_mm) {
        // Rounded to whole millimetres: 4.25 shows as "4 mm". Reusing buf is fine because add has
        // already copied the aperture text.
        std::snprintf(buf, sizeof buf, "%.0f mm", *s.focal_mm);
        add(buf);
    }
    return out;
}

std::string exposure_line(const ExifSummary* s) { return s ? exposure_line(*s) : std::string(); }

}  // namespace tessaron
