/*
 * Finds camera cards by looking one level below the current user's mount folders for a DCIM
 * folder. The account name comes first, since both mount folders are built from it; without one
 * there are no roots and the card list is empty. cards_under does the search on whatever roots it
 * is given and keeps no state between calls.
 */
#include "platform/linux/memory_cards.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace tessaron::platform {

std::optional<std::string> account_name() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    std::string name = found->pw_name;
    // The name becomes one path component: ".." would turn /media/<name> into the root folder, and
    // a slash would add levels.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    return name;
}

std::vector<fs::path> user_media_folders() {
    const auto user = account_name();
    if (!user) return {};
    return {fs::path("/run/media") / *user, fs::path("/media") / *user};
}

std::vector<fs::path> removable_media_roots() { return user_media_folders(); }

std::vector<MemoryCard> cards_under(const std::vector<fs::path>& media_roots) {
    std::vector<MemoryCard> cards;
    for (const auto& root : media_roots) {
        std::error_code ec;
        // A root that is missing or unreadable sets ec and is passed over, while the other roots
        // are still searched.
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            // A mount point is a real folder; a link planted there (to the home folder, say) is not a card.
            std::error_code e2;
            if (!it->is_directory(e2) || it->is_symlink(e2)) continue;
            fs::path dcim = it->path() / "DCIM";
            if (!fs::is_directory(dcim, e2) || e2) continue;  // a failing query means no card
            cards.push_back(MemoryCard{it->path().filename().string(), std::move(dcim)});
        }
    }
    // Directory order is arbitrary, so sorting by path bytes gives the same list for the same
    // cards.
    std::sort(cards.begin(), cards.end(),
              [](const MemoryCard& a, const MemoryCard& b) { return a.dcim.native() < b.dcim.native(); });
    return cards;
}

std::vector<MemoryCard> list_memory_cards() { return cards_under(removable_media_roots()); }

}  // namespace tessaron::platform
