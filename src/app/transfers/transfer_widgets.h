#pragma once
// The pieces the transfer windows share: choices and check boxes drawn as data, the destination
// row, and the progress and error display of the running job.
#include <optional>
#include <string>
#include <string_view>

#include "app/transfers/transfer_state.h"

namespace tessaron {
class TransferDesk;
}

namespace tessaron::ui {

// A floating transfer window, centred when it appears; pair with ImGui::End() always.
bool begin_transfer_window(std::string_view title, bool* open);

// A radio choice: a ring, filled when `on`; returns whether it was clicked.
bool radio_choice(const char* id, std::string_view label, bool on);
// A check box bound to `value`.
void check_box(const char* id, std::string_view label, bool& value);
// A grey heading line.
void heading(std::string_view text);
// "{prefix}{n}{suffix}"
std::string counted(std::string_view prefix, size_t n, std::string_view suffix);

// "Dossier cible…" opening the folder picker for `which`, then the chosen folder or
// "Aucun dossier choisi".
void destination_row(TransferDesk& desk, const char* id, const std::optional<std::string>& chosen, TransferFolder which);
// The width the destination row gives the chosen folder's path.
inline constexpr float DESTINATION_TEXT_WIDTH = 300.0f;
// `text` whole when it fits in `width` at body size, else "…" and as much of its end as fits.
std::string tail_within(const std::string& text, float width);

// While a job runs: its bar "{done} / {total}  {name}" and "Annuler". Then, when the last job
// reported errors: "{} erreur(s)" in red and the last three, newest first.
void transfer_progress_panel(TransferDesk& desk);

// The width of the action buttons.
inline constexpr float ACTION_WIDTH = 220.0f;
inline constexpr float ACTION_HEIGHT = 26.0f;

}  // namespace tessaron::ui
