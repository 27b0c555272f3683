/*
 * Decides whether two paths lead to the same folder, and turns a match into the message a dialog
 * shows; no value means nothing blocks the action.
 */
#include "transfer/folder_checks.h"

#include "platform/platform.h"

namespace tessaron {

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    // The text test needs no folder on disk. "/a/b" and "/a/b/" differ here even when normalised
    // and are left to the identity test.
    if (a.lexically_normal() == b.lexically_normal()) return true;
    const auto ia = platform::file_identity(a);
    const auto ib = platform::file_identity(b);
    return ia && ib && *ia == *ib;
}

std::optional<std::string> copy_move_blocker(const std::filesystem::path& open_folder,
                                             const std::filesystem::path& destination) {
    if (same_folder(open_folder, destination)) return std::string(DESTINATION_IS_OPEN_FOLDER);
    return std::nullopt;
}

std::optional<std::string> ingest_backup_blocker(const std::filesystem::path& destination,
                                                 const std::filesystem::path& backup) {
    if (same_folder(destination, backup)) return std::string(BACKUP_IS_DESTINATION);
    return std::nullopt;
}

}  // namespace tessaron
