#include "app/state/session_store.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "app/state/app_state.h"
#include "app/ui/layout.h"

namespace tessaron {

namespace {

// A folder's filters are everything but the order and the grouping, which are kept for all
// folders at once.
void take_folder_filters(FilterSettings& into, const FilterSettings& from) {
    const SortOrder sort = into.sort;
    const bool group = into.group_bursts;
    into = from;
    into.sort = sort;
    into.group_bursts = group;
}

bool same_folder_filters(const FilterSettings& a, const FilterSettings& b) {
    FilterSettings c = b;
    take_folder_filters(c, a);
    return c == b;
}

}  // namespace

struct SessionStore::Writes {
    std::mutex mutex;
    uint64_t next = 0;
    uint64_t written = 0;
};

void SessionStore::load(const AppServices& services) {
    if (!services.session_file || !services.run_in_pool) return;
    auto [tx, rx] = make_channel<Loaded>();
    receiver_ = std::move(rx);
    services.run_in_pool([file = *services.session_file, tx = std::move(tx)] {
        SessionRead read = load_session_file(file);
        // Never fatal: the session is a convenience, and the defaults are a fine start.
        if (!read.problem.empty())
            std::fprintf(stderr, "tessaron: session file ignored (%s): %s\n", read.problem.c_str(), file.string().c_str());
        Loaded loaded{std::move(read.state), false};
        if (loaded.state.last_folder) {
            std::error_code ec;
            loaded.last_folder_exists = std::filesystem::is_directory(*loaded.state.last_folder, ec);
        }
        tx.send(std::move(loaded));
    });
}

void SessionStore::folder_opening(const std::string& folder, FilterSettings& filters) {
    if (receiver_.valid()) {
        opened_before_load_ = folder;
        filters_at_open_ = filters;
        return;
    }
    if (!written_) return;  // no session kept
    if (const FilterSettings* remembered = filters_of_folder(state_, folder)) take_folder_filters(filters, *remembered);
}

std::optional<std::string> SessionStore::drain(ViewState& view, FilterSettings& filters,
                                               const std::optional<std::string>& open_folder) {
    if (!receiver_.valid()) return std::nullopt;
    auto r = receiver_.try_recv();
    if (r.status == RecvStatus::Empty) return std::nullopt;
    receiver_.close();
    Loaded loaded = r.status == RecvStatus::Value ? std::move(*r.value) : Loaded{};
    state_ = std::move(loaded.state);
    written_ = state_;
    // What the user set before the file arrived wins; the rest is taken from it.
    if (filters.sort == SortOrder::Name) filters.sort = state_.sort;
    if (!filters.group_bursts) filters.group_bursts = state_.group_bursts;
    if (view.thumb_size == ViewState::DEFAULT_THUMB_SIZE && state_.thumb_size)
        view.thumb_size = ui::resized_thumb(*state_.thumb_size, 0.0f);
    for (const auto& [key, folded] : state_.collapsed_sections) view.collapsed_sections.emplace(key, folded);
    if (open_folder && opened_before_load_ == open_folder && same_folder_filters(filters, filters_at_open_)) {
        if (const FilterSettings* remembered = filters_of_folder(state_, *open_folder)) take_folder_filters(filters, *remembered);
    }
    opened_before_load_.reset();
    if (reopen_ && !open_folder && loaded.last_folder_exists) return state_.last_folder;
    return std::nullopt;
}

void SessionStore::note(const ViewState& view, const FilterSettings& filters, const std::optional<std::string>& open_folder) {
    if (open_folder) {
        state_.last_folder = open_folder;
        note_folder_filters(state_, *open_folder, filters);
    }
    state_.sort = filters.sort;
    state_.group_bursts = filters.group_bursts;
    state_.collapsed_sections = view.collapsed_sections;
    state_.thumb_size = view.thumb_size;
    if (window_) state_.window = window_;
}

void SessionStore::follow(const AppServices& services, const ViewState& view, const FilterSettings& filters,
                          const std::optional<std::string>& open_folder) {
    // Until the file is read, nothing is written: a write then would lose what it holds.
    if (!written_ || !services.session_file || !services.run_in_pool) return;
    note(view, filters, open_folder);
    if (state_ == *written_) return;
    written_ = state_;
    if (!writes_) writes_ = std::make_shared<Writes>();
    uint64_t seq;
    {
        std::lock_guard lock(writes_->mutex);
        seq = ++writes_->next;
    }
    services.run_in_pool([writes = writes_, seq, file = *services.session_file, state = state_] {
        std::lock_guard lock(writes->mutex);
        if (seq <= writes->written) return;
        // A lost session costs a few clicks at the next start: a failed write is not reported.
        (void)save_session_file(file, state);
        writes->written = seq;
    });
}

void SessionStore::save_now(const AppServices& services, const ViewState& view, const FilterSettings& filters,
                            const std::optional<std::string>& open_folder) {
    if (!written_ || !services.session_file) return;
    note(view, filters, open_folder);
    if (!writes_) writes_ = std::make_shared<Writes>();
    std::lock_guard lock(writes_->mutex);
    // Every write asked for before is made needless by this one.
    const uint64_t seq = ++writes_->next;
    (void)save_session_file(*services.session_file, state_);
    writes_->written = seq;
    written_ = state_;
}

}  // namespace tessaron
