// PhotoApp: the culling actions on the current photo. Each edits the photo's record (created when
// it has none) through edit_record and updates the visible list at once, so a photo that stops
// passing the filters leaves the grid.
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron {

void PhotoApp::set_stars(uint8_t n) {
    const auto p = current_photo();
    if (!p || n > 5) return;
    history_.name_next(std::to_string(n) + std::string(txt::STEP_STARS));
    refresh_after_edit(*p, edit_record(*p, [n](ImageMeta& m) { m.stars = n; }));
}

void PhotoApp::toggle_label(uint8_t n) {
    const auto p = current_photo();
    if (!p || n > 5) return;
    history_.name_next(std::string(txt::STEP_LABEL) +
                       (n >= 1 ? std::string(txt::LABEL_NAMES_FR[n - 1]) : std::to_string(n)));
    refresh_after_edit(*p, edit_record(*p, [n](ImageMeta& m) {
                           if (m.color && label_number(*m.color) == n)
                               m.color.reset();
                           else
                               m.color = label_from_number(n);
                       }));
}

void PhotoApp::toggle_reject() {
    const auto p = current_photo();
    if (!p) return;
    history_.name_next(std::string(txt::STEP_REJECT));
    refresh_after_edit(*p, edit_record(*p, [](ImageMeta& m) { m.reject = !m.reject; }));
}

void PhotoApp::toggle_tag() {
    const auto p = current_photo();
    if (!p) return;
    history_.name_next(std::string(txt::STEP_TAG));
    refresh_after_edit(*p, edit_record(*p, [](ImageMeta& m) { m.tagged = !m.tagged; }));
}

}  // namespace tessaron
