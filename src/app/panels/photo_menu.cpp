// The photo menu of a card: for now only its local-AI half.
#include "app/panels/panels.h"

namespace tessaron::ui {

void photo_menu(PhotoApp& app, const std::string& path) {
    ImGui::Dummy(ImVec2(200, 0));
    photo_menu_ai_half(app, path);
}

}  // namespace tessaron::ui
