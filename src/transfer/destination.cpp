#include "transfer/destination.h"

#include <atomic>
#include <system_error>

#include "common/utf8.h"
#include "platform/platform.h"
#include "vars/name_parts.h"

namespace tessaron {

namespace {

// Far more numbered copies than a folder ever holds: a bound so a folder that refuses every name
// in a way that looks like "taken" cannot keep the job going for ever.
constexpr uint32_t MAX_NUMBER = 1'000'000;

}  // namespace

bool something_at(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

std::string numbered_name(const std::string& file_name, uint32_t n) {
    if (n == 0) return file_name;
    NameParts parts = split_file_name(file_name);
    std::string stem = parts.stem.empty() || !is_valid_utf8(parts.stem) ? std::string("photo") : parts.stem;
    std::string name = stem + " (" + std::to_string(n) + ")";
    if (parts.extension) name += "." + *parts.extension;
    return name;
}

fs::path unique_destination(const fs::path& folder, const std::string& file_name) {
    for (uint32_t n = 0; n < MAX_NUMBER; ++n) {
        fs::path candidate = folder / numbered_name(file_name, n);
        if (!something_at(candidate)) return candidate;
    }
    return folder / numbered_name(file_name, MAX_NUMBER);
}

Result<fs::path> place_unique(const fs::path& folder, const std::string& file_name,
                              const std::function<Status(const fs::path&)>& create,
                              const std::function<bool(const fs::path&)>& also_free) {
    Status last = make_error(std::system_category().message(EEXIST));
    for (uint32_t n = 0; n < MAX_NUMBER; ++n) {
        fs::path candidate = folder / numbered_name(file_name, n);
        if (something_at(candidate) || (also_free && !also_free(candidate))) continue;
        last = create(candidate);
        if (last.ok()) return candidate;
        if (!platform::is_name_taken(last)) return make_error(last.error());
    }
    return make_error(last.error());
}

}  // namespace tessaron

namespace tessaron {

fs::path hidden_temporary_in(const fs::path& folder) {
    static std::atomic<unsigned long> counter{0};
    return folder / (".tessaron-part-" + std::to_string(platform::current_process_id()) + "-t" + std::to_string(counter.fetch_add(1)) +
                     ".tmp");
}

std::string incomplete_copy_text(uint64_t copied, uint64_t expected) {
    return "copie incomplète (" + std::to_string(copied) + " / " + std::to_string(expected) + " octets)";
}

Result<fs::path> copy_to_temporary(const fs::path& source, const fs::path& folder, const platform::FileOps& ops) {
    std::error_code ec;
    const uint64_t expected = fs::file_size(source, ec);
    if (ec) return make_error(ec.message());
    const fs::path temporary = hidden_temporary_in(folder);
    // Not flushed: the source stays where it is, as with cp; moves, which delete it, flush.
    if (Status copied = ops.copy(source, temporary, platform::Existing::fail, false); !copied)
        return make_error(copied.error());
    // The platform copy checks this too; checking here as well keeps a faulty or lying layer
    // underneath (a driver, a network share) from passing a short file off as the photo.
    const uint64_t got = fs::file_size(temporary, ec);
    if (ec || got != expected) {
        ops.remove(temporary);
        return make_error(incomplete_copy_text(ec ? 0 : got, expected));
    }
    return temporary;
}

Result<fs::path> copy_into(const fs::path& source, const fs::path& folder, const std::string& file_name,
                           const platform::FileOps& ops, const std::function<bool(const fs::path&)>& also_free) {
    auto temporary = copy_to_temporary(source, folder, ops);
    if (!temporary) return temporary;
    auto placed = place_unique(
        folder, file_name, [&](const fs::path& candidate) { return ops.rename(*temporary, candidate); }, also_free);
    if (!placed) ops.remove(*temporary);
    return placed;
}

}  // namespace tessaron
