#include "platform/linux/memory_cards.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace tessaron::platform {

namespace {

std::string user_name() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return {};
}

}  // namespace

std::vector<fs::path> user_media_folders() {
    const std::string user = user_name();
    if (user.empty() || user.find('/') != std::string::npos) return {};
    return {fs::path("/media") / user, fs::path("/run/media") / user};
}

std::vector<MemoryCard> cards_under(const std::vector<fs::path>& media_folders) {
    std::vector<MemoryCard> cards;
    for (const auto& folder : media_folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (!it->is_directory(e2)) continue;
            fs::path dcim = it->path() / "DCIM";
            if (!fs::is_directory(dcim, e2)) continue;
            cards.push_back(MemoryCard{it->path().string(), std::move(dcim)});
        }
    }
    std::sort(cards.begin(), cards.end(), [](const MemoryCard& a, const MemoryCard& b) { return a.dcim < b.dcim; });
    return cards;
}

std::vector<MemoryCard> list_memory_cards() { return cards_under(user_media_folders()); }

}  // namespace tessaron::platform
