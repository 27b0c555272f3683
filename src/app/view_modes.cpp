// Comparison view and crop tool entry points. The comparison view and the crop tool are not part
// of the program yet: until they are, these leave the state as it is (the key map may call them).
#include "app/photo_app.h"

namespace tessaron {

void PhotoApp::toggle_compare() {
    if (view == ViewMode::Compare) leave_compare();
}

void PhotoApp::leave_compare() {
    view = ViewMode::Grid;
    compare_list.clear();
    compare_index = 0;
    compare_first = 0;
}

void PhotoApp::enter_crop() {}

void PhotoApp::commit_crop() { crop_mode = false; }

}  // namespace tessaron
