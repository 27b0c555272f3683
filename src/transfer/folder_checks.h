#pragma once
// Checks the dialogs make before enabling their action button, with the grey line they show when
// the button stays disabled. Folders are compared as the folders themselves (device and inode),
// not as texts: "/photos/./shoot", a link to it or another mount of it are the same folder.
#include <filesystem>
#include <optional>
#include <string>

namespace tessaron {

inline constexpr const char* DESTINATION_IS_OPEN_FOLDER = "La destination est le dossier ouvert.";
inline constexpr const char* BACKUP_IS_DESTINATION = "Le backup doit être un autre dossier.";

// True when both paths name one existing folder, or are the same path once normalised.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// Copy and move into the open folder would rename every photo to "… (1)" beside itself and
// race the save pass for its ".tessaron.json": refused.
std::optional<std::string> copy_move_blocker(const std::filesystem::path& open_folder,
                                             const std::filesystem::path& destination);

// A backup into the main destination only makes " (1)" duplicates that look like a backup.
std::optional<std::string> ingest_backup_blocker(const std::filesystem::path& destination,
                                                 const std::filesystem::path& backup);

}  // namespace tessaron
