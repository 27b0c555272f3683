// PhotoApp's transitions: the selection, the view mode, the burst open in the loupe, the
// comparison and the crop tool change only here.
#include <algorithm>

#include "app/photo_app.h"

namespace tessaron {

namespace {

size_t wrap(size_t index, long step, size_t len) {
    const long l = static_cast<long>(len);
    return static_cast<size_t>(((static_cast<long>(index) + step) % l + l) % l);
}

}  // namespace

std::optional<std::string> PhotoApp::current_photo() const {
    if (nav_.mode == ViewMode::Compare) {
        if (nav_.compare_index < nav_.compare_list.size()) return nav_.compare_list[nav_.compare_index];
        return std::nullopt;
    }
    if (nav_.open_burst && !nav_.open_burst->empty())
        return (*nav_.open_burst)[std::min(nav_.burst_pos, nav_.open_burst->size() - 1)];
    if (nav_.selection && *nav_.selection < nav_.visible.size()) return nav_.visible[*nav_.selection];
    return std::nullopt;
}

void PhotoApp::select(size_t visible_index) {
    if (visible_index < nav_.visible.size()) nav_.selection = visible_index;
}

void PhotoApp::step(long by) {
    if (nav_.mode == ViewMode::Compare) {
        if (nav_.compare_list.empty()) return;
        nav_.compare_index = wrap(nav_.compare_index, by, nav_.compare_list.size());
        const size_t shown = std::max<size_t>(1, std::min(nav_.compare_columns, nav_.compare_list.size()));
        if (nav_.compare_index < nav_.compare_first)
            nav_.compare_first = nav_.compare_index;
        else if (nav_.compare_index >= nav_.compare_first + shown)
            nav_.compare_first = nav_.compare_index - shown + 1;
    } else if (nav_.open_burst) {
        if (nav_.open_burst->empty()) return;
        nav_.burst_pos = wrap(std::min(nav_.burst_pos, nav_.open_burst->size() - 1), by, nav_.open_burst->size());
        // The grid's selection follows the burst position when that photo is visible.
        if (auto i = position_in(nav_.visible, (*nav_.open_burst)[nav_.burst_pos])) nav_.selection = *i;
    } else {
        if (nav_.visible.empty()) return;
        nav_.selection = wrap(nav_.selection.value_or(0), by, nav_.visible.size());
    }
}

void PhotoApp::set_view(ViewMode mode) {
    if (mode == ViewMode::Compare) {
        toggle_compare();
        return;
    }
    if (nav_.mode == ViewMode::Compare) leave_compare();
    close_burst();
    nav_.mode = mode;
}

void PhotoApp::open_loupe() {
    if (nav_.mode == ViewMode::Grid) nav_.mode = ViewMode::Loupe;
}

void PhotoApp::leave_loupe() {
    if (nav_.mode != ViewMode::Loupe) return;
    nav_.crop_mode = false;
    close_burst();
    nav_.mode = ViewMode::Grid;
}

void PhotoApp::open_burst(size_t visible_index) {
    if (visible_index >= nav_.visible.size()) return;
    nav_.selection = visible_index;
    close_burst();
    const std::string& path = nav_.visible[visible_index];
    if (const auto* group = bursts_.groups.burst_of(path)) {
        nav_.open_burst = *group;
        nav_.burst_pos = *position_in(*group, path);
    }
    nav_.mode = ViewMode::Loupe;
}

void PhotoApp::close_burst() {
    nav_.open_burst.reset();
    nav_.burst_pos = 0;
}

// C leaves the comparison view when it is shown; with no comparison list it has nothing to
// compare, and the other views stay as they are.
void PhotoApp::toggle_compare() {
    if (nav_.mode == ViewMode::Compare) leave_compare();
}

void PhotoApp::leave_compare() {
    nav_.mode = ViewMode::Grid;
    nav_.compare_list.clear();
    nav_.compare_index = 0;
    nav_.compare_first = 0;
}

// R in the loupe: without a crop tool to open, the view stays as it is.
void PhotoApp::enter_crop() {}

void PhotoApp::commit_crop() { nav_.crop_mode = false; }

void PhotoApp::cancel_crop() { nav_.crop_mode = false; }

}  // namespace tessaron
