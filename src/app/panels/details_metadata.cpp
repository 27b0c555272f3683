// The inspector's "MÉTADONNÉES" section: the current photo's EXIF summary, its file size (asked of
// the file system every frame, the panel's one file-system call) and its format.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/panels/details_sections.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "common/path_names.h"
#include "common/utf8.h"

namespace tessaron::ui {

namespace {

// Collects up to ten optional texts for one photo, then draws them as label and value rows, with
// the missing text wherever a value is absent. The camera data is only looked up in the summaries
// already held by app.exif(), so those rows fill in once a summary is there. Size and format come
// from the path itself and do not wait for it.
constexpr float LABEL_WIDTH = 90.0f;
constexpr float ROW_HEIGHT = 18.0f;

// The format decides the decimals, whatever the name says: callers also pass "%.0f" and "%.2f".
// Output is cut to 47 characters by the buffer.
std::string one_decimal(double v, const char* format) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

// Each unit starts at its exact power of 1024: 1023 stays a whole byte count, 1536 becomes "1.5"
// in the next unit. The largest unit gets two decimals, so that big files still differ visibly.
std::string file_size_text(uint64_t bytes) {
    constexpr uint64_t KIB = 1024, MIB = KIB * 1024, GIB = MIB * 1024;
    const double b = static_cast<double>(bytes);
    if (bytes < KIB) return std::to_string(bytes) + std::string(txt::SIZE_UNITS[0]);
    if (bytes < MIB) return one_decimal(b / KIB, "%.1f") + std::string(txt::SIZE_UNITS[1]);
    if (bytes < GIB) return one_decimal(b / MIB, "%.1f") + std::string(txt::SIZE_UNITS[2]);
    return one_decimal(b / GIB, "%.2f") + std::string(txt::SIZE_UNITS[3]);
}

std::string format_text(const std::string& path) {
    const std::string name(file_name_of(path));
    const size_t dot = name.rfind('.');
    // No format for a name without a dot, with its only dot in front (".hidden"), or ending in one
    // ("photo."). Otherwise the text after the last dot counts: "a.b.jpg" gives "JPG".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    std::string ext = name.substr(dot + 1);
    // toupper is undefined for negative values, which bytes above 127 become where char is signed;
    // hence the cast.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

void draw_metadata_section(PhotoApp& app, const std::optional<std::string>& photo) {
    if (!photo) return missing_body();
    const ExifSummary* s = nullptr;
    if (auto it = app.exif().summaries.find(*photo); it != app.exif().summaries.end()) s = &it->second;
    // Slots follow the order of txt::META_LABELS, which the drawing loop reads with the same
    // index; moving one means moving the other.
    std::optional<std::string> values[10];
    if (s) {
        if (s->camera) values[0] = utf8_lossy(*s->camera);
        if (s->lens) values[1] = utf8_lossy(*s->lens);
        if (s->f_number) values[2] = std::string(txt::F_NUMBER_PREFIX) + one_decimal(*s->f_number, "%.1f");
        if (s->exposure) values[3] = utf8_lossy(*s->exposure);
        if (s->iso) values[4] = std::to_string(*s->iso);
        if (s->focal_mm) values[5] = one_decimal(*s->focal_mm, "%.0f") + std::string(txt::MILLIMETRES);
        if (s->date) values[6] = utf8_lossy(*s->date);
        // A lone width or height would mislead, so the row needs both.
        if (s->width && s->height)
            values[7] = std::to_string(*s->width) + std::string(txt::DIMENSIONS_BY) + std::to_string(*s->height);
    }
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, so a photo that was moved or
    // deleted just leaves the size row missing.
    const uint64_t size = std::filesystem::file_size(*photo, ec);
    if (!ec) values[8] = file_size_text(size);
    if (std::string format = format_text(*photo); !format.empty()) values[9] = utf8_lossy(format);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < 10; ++i) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float cy = p.y + ROW_HEIGHT / 2;
        draw_text_vcentered(dl, p.x, cy, text_size::SMALL, color::HINT, txt::META_LABELS[i]);
        const float value_w = std::max(10.0f, ImGui::GetContentRegionAvail().x - LABEL_WIDTH);
        // Keeps a long lens or camera name inside its own column and row. The dummy below then
        // advances the layout, since drawn text takes no room by itself.
        dl->PushClipRect(ImVec2(p.x + LABEL_WIDTH, p.y), ImVec2(p.x + LABEL_WIDTH + value_w, p.y + ROW_HEIGHT), true);
        draw_text_vcentered(dl, p.x + LABEL_WIDTH, cy, text_size::SMALL, color::PRIMARY,
                            values[i] ? std::string_view(*values[i]) : txt::MISSING);
        dl->PopClipRect();
        ImGui::Dummy(ImVec2(LABEL_WIDTH + value_w, ROW_HEIGHT));
    }
}

}  // namespace tessaron::ui
