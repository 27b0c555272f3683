#pragma once
// The inspector's sections, each drawn by the file named after it, and the pure rules behind
// what they show, kept apart from the drawing so they can be checked on their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/app_state.h"
#include "app/ui/widgets.h"
#include "catalog/image_meta.h"
#include "develop/histogram.h"

namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

// Section ids: the inspector's keys of `ViewState::collapsed_sections`.
inline constexpr const char* SECTION_ID_HISTOGRAM = "histogramme";
inline constexpr const char* SECTION_ID_AI = "ia_locale";
inline constexpr const char* SECTION_ID_ADJUSTMENTS = "ajustements";
inline constexpr const char* SECTION_ID_RATING = "evaluation";
inline constexpr const char* SECTION_ID_IPTC = "iptc";
inline constexpr const char* SECTION_ID_METADATA = "metadonnees";

inline constexpr float SLIDER_ROW_HEIGHT = 22.0f;
inline constexpr float SLIDER_LABEL_WIDTH = 74.0f;
inline constexpr float SLIDER_VALUE_WIDTH = 44.0f;

// ---- Slider rules ----
struct SliderRange {
    float min = -100;
    float max = 100;
    // 1 for ranges wider than 50, else 0.01.
    float step() const { return max - min > 50 ? 1.0f : 0.01f; }
    bool wide() const { return max - min > 50; }
};
// The value at fraction `t` of the track (clamped to 0..1), snapped to the nearest step.
float slider_value_at(const SliderRange& range, float t);
// The value a click or drag at `t` stores: the snapped value when it differs from `old` by more
// than half a step, else `old` unchanged.
float slider_moved_value(const SliderRange& range, float old, float t);
// The value box: no decimals for wide ranges, two otherwise, "+" before positive values.
std::string slider_value_text(const SliderRange& range, float value);

// ---- MÉTADONNÉES ----
// "1.5 KB", "3.00 GB", "512 B".
std::string file_size_text(uint64_t bytes);
// The file name's extension in capitals ("CR2"); empty without one (a leading dot does not count).
std::string format_text(const std::string& path);

// ---- IPTC (LOT) ----
// Each text trimmed; keywords split at commas, each trimmed, empty pieces dropped.
IptcData iptc_from_form(const IptcForm& form);

// ---- HISTOGRAMME ----
// "R  45%", or "R —" without a histogram.
std::string channel_mean_text(std::string_view letter, const Histogram* histogram, HistogramChannel channel);
// The plot: 100 high, the given width; "—" without a histogram.
void draw_histogram_plot(const Histogram* histogram, float width);

// ---- Sections ----
void draw_histogram_section(PhotoApp& app, const std::optional<std::string>& photo);
void draw_ai_section(PhotoApp& app);
void draw_adjustments_section(PhotoApp& app, const std::optional<std::string>& photo);
// The develop section's last rows: copy and paste of the develop settings (details_settings_clipboard.cpp).
void draw_settings_clipboard(PhotoApp& app, const std::string& photo);
void draw_rating_section(PhotoApp& app, const std::optional<std::string>& photo);
void draw_iptc_section(PhotoApp& app);
void draw_metadata_section(PhotoApp& app, const std::optional<std::string>& photo);

// A section body without a photo: a single "—".
void missing_body();

}  // namespace tessaron::ui
