// The details column on the right of the window (draw_inspector): six sections in a fixed order,
// each under a header that folds it.
#include <string>

#include "app/panels/details_sections.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/ui/widgets.h"

namespace tessaron::ui {

void missing_body() { text_item(text_size::BODY, color::HINT, txt::MISSING); }

void draw_inspector(PhotoApp& app, const Rect& r) {
    begin_panel("##inspector", r, color::PANEL, ImVec2(8, 8), /*scroll=*/true);
    // The photo every section works on: the loupe's choice, read once for the whole panel.
    const std::optional<std::string> photo = app.current_photo();
    auto unfolded = [&app](const char* id, std::string_view title) {
        return ui::section_header(app.view.collapsed_sections, id, title, SectionLook::inspector);
    };
    if (unfolded(SECTION_ID_HISTOGRAM, txt::SECTION_HISTOGRAM)) draw_histogram_section(app, photo);
    if (unfolded(SECTION_ID_AI, txt::SECTION_AI)) draw_ai_section(app);
    if (unfolded(SECTION_ID_ADJUSTMENTS, txt::SECTION_ADJUSTMENTS)) draw_adjustments_section(app, photo);
    if (unfolded(SECTION_ID_RATING, txt::SECTION_RATING)) draw_rating_section(app, photo);
    if (unfolded(SECTION_ID_IPTC, txt::SECTION_IPTC)) draw_iptc_section(app);
    if (unfolded(SECTION_ID_METADATA, txt::SECTION_METADATA)) draw_metadata_section(app, photo);
    end_panel();
}

}  // namespace tessaron::ui
