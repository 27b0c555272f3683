// The photo menu's local-AI half. Until a model can be chosen, it says why no action is offered.
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"

namespace tessaron::ui {

void photo_menu_ai_half(PhotoApp&, const std::string&) {
    text_item(text_size::BODY, color::HINT, "Aucun modèle sélectionné");
}

}  // namespace tessaron::ui
