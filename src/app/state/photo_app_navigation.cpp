// PhotoApp's transitions: the selection, the view mode, the burst open in the loupe, the
// comparison and the crop tool change only here.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "app/photo_app.h"
#include "app/ui/compare_layout.h"
#include "catalog/photo_list.h"
#include "develop/sharpness.h"

namespace tessaron {

namespace {

// The frames the comparison shows at once: its columns, or more when its panel found they fit.
size_t compare_slots_shown(const Navigation& nav, const LoupeView& loupe) {
    return std::max<size_t>(1, std::min(std::max(nav.compare_columns, loupe.compare_fits), nav.compare_list.size()));
}

size_t wrap(size_t index, long step, size_t len) {
    const long l = static_cast<long>(len);
    return static_cast<size_t>(((static_cast<long>(index) + step) % l + l) % l);
}

// Moves without wrapping: stops at the first or the last index.
size_t clamp_step(size_t index, long step, size_t len) {
    const long to = static_cast<long>(std::min(index, len - 1)) + step;
    return static_cast<size_t>(std::clamp(to, 0L, static_cast<long>(len) - 1));
}

// Where the selection goes when the selected photo left the list: the photo that took its place,
// which is the first photo after it in the old list that is still shown, or, when none is (it was
// last), the nearest one before it.
std::optional<size_t> successor(const std::vector<std::string>& before, size_t selected,
                                const std::vector<std::string>& now) {
    if (now.empty() || selected >= before.size()) return std::nullopt;
    // Usually only the selected photo left, and its follower now stands at its index.
    if (selected + 1 < before.size() && selected < now.size() && now[selected] == before[selected + 1]) return selected;
    if (selected + 1 == before.size() && selected > 0 && now.back() == before[selected - 1]) return now.size() - 1;
    std::unordered_map<std::string_view, size_t> index;
    index.reserve(now.size());
    for (size_t i = 0; i < now.size(); ++i) index.emplace(now[i], i);
    for (size_t j = selected + 1; j < before.size(); ++j)
        if (auto it = index.find(before[j]); it != index.end()) return it->second;
    for (size_t j = selected; j-- > 0;)
        if (auto it = index.find(before[j]); it != index.end()) return it->second;
    return std::nullopt;
}

// A burst compared is the burst open: its position follows the compared photo, so that the
// filmstrip and "✓ Garder cette photo" act on the photo outlined.
void follow_compared_photo(Navigation& nav) {
    if (!nav.open_burst || nav.compare_index >= nav.compare_list.size()) return;
    if (auto at = position_in(*nav.open_burst, nav.compare_list[nav.compare_index])) nav.burst_pos = *at;
}

// What the crop tool starts from on a photo: its stored crop when that is usable, else the frame.
CropRect crop_start(const PhotoApp& app, const std::string& photo) {
    const auto it = app.edits().crops.find(photo);
    if (it != app.edits().crops.end())
        if (auto usable = usable_crop(it->second)) return *usable;
    return CropRect{};
}

// Closes the crop tool without losing its edit: the edit is committed on the photo it was made on
// when it changes that photo's crop, and simply left otherwise, so that passing through photos
// with the tool open writes nothing.
void keep_crop_edit(PhotoApp& app) {
    if (!app.loupe.crop.open) return;
    const CropTool& tool = app.loupe.crop;
    const CropRect start = crop_start(app, tool.photo);
    const bool changed = tool.edit.is_full_frame() ? !start.is_full_frame() : !(tool.edit == start);
    if (changed)
        app.commit_crop();
    else
        app.cancel_crop();
}

// After a move of the current photo: the crop tool stays open (the user crops photo after photo),
// but an edit belongs to the photo it was made on. When another photo became current, the edit is
// kept on its own photo and the tool opens again on the new one, with that photo's own crop.
void crop_follows_current(PhotoApp& app) {
    if (!app.loupe.crop.open) return;
    const std::optional<std::string> now = app.current_photo();
    if (now && *now == app.loupe.crop.photo) return;
    keep_crop_edit(app);
    app.enter_crop();
}

}  // namespace

std::optional<std::string> PhotoApp::current_photo() const {
    if (nav_.mode == ViewMode::Compare) {
        if (nav_.compare_index < nav_.compare_list.size()) return nav_.compare_list[nav_.compare_index];
        return std::nullopt;
    }
    if (nav_.open_burst && !nav_.open_burst->empty())
        return (*nav_.open_burst)[std::min(nav_.burst_pos, nav_.open_burst->size() - 1)];
    if (nav_.selection && *nav_.selection < nav_.visible.size()) return nav_.visible[*nav_.selection];
    return std::nullopt;
}

void PhotoApp::select(size_t visible_index) {
    if (visible_index < nav_.visible.size()) nav_.selection = visible_index;
    crop_follows_current(*this);
}

void PhotoApp::step(long by) {
    if (nav_.mode == ViewMode::Compare) {
        if (nav_.compare_list.empty()) return;
        const size_t shown = compare_slots_shown(nav_, loupe);
        const ui::CompareCursor to = ui::compare_cursor_step(nav_.compare_list.size(), shown,
                                                             {nav_.compare_index, nav_.compare_first}, by,
                                                             nav_.compare_pinned);
        nav_.compare_index = to.index;
        nav_.compare_first = to.first;
        follow_compared_photo(nav_);
    } else if (nav_.open_burst) {
        if (nav_.open_burst->empty()) return;
        nav_.burst_pos = wrap(std::min(nav_.burst_pos, nav_.open_burst->size() - 1), by, nav_.open_burst->size());
        // The grid's selection follows the burst position when that photo is visible.
        if (auto i = position_in(nav_.visible, (*nav_.open_burst)[nav_.burst_pos])) nav_.selection = *i;
    } else {
        if (nav_.visible.empty()) return;
        nav_.selection = wrap(nav_.selection.value_or(0), by, nav_.visible.size());
    }
    crop_follows_current(*this);
}

void PhotoApp::step_within(long by) {
    if (nav_.mode == ViewMode::Compare) {
        if (nav_.compare_list.empty()) return;
        const ui::CompareCursor to =
            ui::compare_cursor_step_clamped(nav_.compare_list.size(), compare_slots_shown(nav_, loupe),
                                            {nav_.compare_index, nav_.compare_first}, by, nav_.compare_pinned);
        nav_.compare_index = to.index;
        nav_.compare_first = to.first;
        follow_compared_photo(nav_);
    } else if (nav_.open_burst) {
        if (nav_.open_burst->empty()) return;
        const size_t pos = std::min(nav_.burst_pos, nav_.open_burst->size() - 1);
        step(static_cast<long>(clamp_step(pos, by, nav_.open_burst->size())) - static_cast<long>(pos));
    } else {
        if (nav_.visible.empty()) return;
        nav_.selection = clamp_step(nav_.selection.value_or(0), by, nav_.visible.size());
    }
    crop_follows_current(*this);
}

void PhotoApp::step_to_end(bool last) {
    // Further than any list is long: the move stops at the end.
    const long far = static_cast<long>(std::max({nav_.visible.size(), nav_.compare_list.size(),
                                                 nav_.open_burst ? nav_.open_burst->size() : size_t{0}})) + 1;
    step_within(last ? far : -far);
}

void PhotoApp::reselect_after_refresh(const std::optional<std::string>& kept) {
    const std::optional<size_t> before = nav_.selection;
    nav_.selection.reset();
    if (nav_.visible.empty()) return;
    if (kept) nav_.selection = position_in(nav_.visible, *kept);
    // A photo folded into its burst's card (grouping turned on) is still selected through it.
    if (!nav_.selection && kept)
        if (const auto* burst = bursts_.groups.burst_of(*kept))
            for (const std::string& frame : *burst)
                if ((nav_.selection = position_in(nav_.visible, frame))) break;
    if (!nav_.selection && before) nav_.selection = successor(nav_.previous_visible, *before, nav_.visible);
    if (!nav_.selection) nav_.selection = 0;
    crop_follows_current(*this);
}

void PhotoApp::set_view(ViewMode mode) {
    if (mode == ViewMode::Compare) {
        toggle_compare();
        return;
    }
    // The crop tool lives in the loupe only: leaving it keeps the edit on its photo.
    if (mode != ViewMode::Loupe) keep_crop_edit(*this);
    if (nav_.mode == ViewMode::Compare) leave_compare();
    close_burst();
    nav_.mode = mode;
    crop_follows_current(*this);
}

void PhotoApp::open_loupe() {
    if (nav_.mode == ViewMode::Grid) nav_.mode = ViewMode::Loupe;
}

void PhotoApp::leave_loupe() {
    if (nav_.mode != ViewMode::Loupe) return;
    keep_crop_edit(*this);
    close_burst();
    nav_.mode = ViewMode::Grid;
    // The grid comes back on the photo last shown, wherever the loupe's moves left it.
    view.reveal_selection = true;
}

void PhotoApp::open_burst(size_t visible_index) {
    if (visible_index >= nav_.visible.size()) return;
    nav_.selection = visible_index;
    close_burst();
    const std::string& path = nav_.visible[visible_index];
    if (const auto* group = bursts_.groups.burst_of(path)) {
        nav_.open_burst = *group;
        nav_.burst_pos = *position_in(*group, path);
    }
    nav_.mode = ViewMode::Loupe;
    crop_follows_current(*this);
}

void PhotoApp::close_burst() {
    nav_.open_burst.reset();
    nav_.burst_pos = 0;
}

void PhotoApp::open_current_burst() {
    const std::optional<std::string> photo = current_photo();
    if (!photo) return;
    if (nav_.mode == ViewMode::Compare) leave_compare();
    const std::vector<std::string>* burst = bursts_.groups.burst_of(*photo);
    if (!burst) {
        open_loupe();
        return;
    }
    // A copy: `burst` lives in the groups, which the transitions below never change.
    nav_.open_burst = *burst;
    nav_.burst_pos = position_in(*burst, *photo).value_or(0);
    if (auto i = position_in(nav_.visible, *photo)) nav_.selection = *i;
    nav_.mode = ViewMode::Loupe;
    crop_follows_current(*this);
}

void PhotoApp::toggle_compare() {
    if (nav_.mode == ViewMode::Compare) {
        leave_compare();
        return;
    }
    const std::optional<std::string> photo = current_photo();
    if (!photo) return;
    std::vector<std::string> list;
    size_t columns = 2, index = 0;
    const std::vector<std::string>* burst = bursts_.groups.burst_of(*photo);
    if (burst && burst->size() > 1) {
        list = *burst;
        columns = std::min<size_t>(list.size(), 4);
        index = position_in(list, *photo).value_or(0);
    } else {
        list = nav_.visible;
        index = nav_.selection.value_or(0);
    }
    if (list.size() < 2) return;
    nav_.compare_columns = columns;
    loupe.compare_fits = 0;
    nav_.compare_index = std::min(list.size() - 1, index);
    nav_.compare_first = std::min(list.size() - columns, nav_.compare_index);
    // The burst compared is open too, so that its keep action is at hand (the filmstrip's button,
    // K); a list comparison has none.
    if (burst && burst->size() > 1) {
        nav_.open_burst = list;
        nav_.burst_pos = nav_.compare_index;
    } else {
        close_burst();
    }
    nav_.compare_pinned.reset();
    nav_.compare_list = std::move(list);
    if (nav_.compare_by_sharpness) order_compare_by_sharpness(true);
    loupe.zoom = 1.0f;
    loupe.pan = {};
    keep_crop_edit(*this);
    nav_.mode = ViewMode::Compare;
}

void PhotoApp::leave_compare() {
    if (nav_.compare_index < nav_.compare_list.size())
        if (auto i = position_in(nav_.visible, nav_.compare_list[nav_.compare_index])) nav_.selection = *i;
    // Back in the grid, the highlighted card is the current photo: a burst left open would keep
    // the keys acting on one of its frames instead.
    close_burst();
    nav_.mode = ViewMode::Grid;
    view.reveal_selection = true;
    nav_.compare_list.clear();
    nav_.compare_index = 0;
    nav_.compare_first = 0;
    nav_.compare_pinned.reset();
}

void PhotoApp::compare_step(long by) {
    if (nav_.mode == ViewMode::Compare) step(by);
}

void PhotoApp::compare_pick(size_t list_index) {
    if (nav_.mode != ViewMode::Compare || list_index >= nav_.compare_list.size()) return;
    nav_.compare_index = list_index;
    const size_t shown = compare_slots_shown(nav_, loupe);
    nav_.compare_first = ui::compare_cursor_shown(nav_.compare_list.size(), shown,
                                                  {nav_.compare_index, nav_.compare_first}, nav_.compare_pinned)
                             .first;
    follow_compared_photo(nav_);
}

void PhotoApp::toggle_compare_pin() {
    if (nav_.mode != ViewMode::Compare || nav_.compare_index >= nav_.compare_list.size()) return;
    if (nav_.compare_pinned)
        nav_.compare_pinned.reset();
    else
        nav_.compare_pinned = nav_.compare_index;
    const size_t shown = compare_slots_shown(nav_, loupe);
    nav_.compare_first = ui::compare_cursor_shown(nav_.compare_list.size(), shown,
                                                  {nav_.compare_index, nav_.compare_first}, nav_.compare_pinned)
                             .first;
}

void PhotoApp::move_to_next_burst(const std::vector<std::string>& kept) {
    if (kept.empty() || (nav_.mode != ViewMode::Loupe && nav_.mode != ViewMode::Compare)) return;
    // From the kept burst's place in the visible list (its first frame still shown), the next
    // photo that stands for another burst.
    std::optional<size_t> from;
    for (const std::string& frame : kept)
        if (auto i = position_in(nav_.visible, frame); i && (!from || *i < *from)) from = i;
    if (!from) return;
    for (size_t i = *from + 1; i < nav_.visible.size(); ++i) {
        const std::vector<std::string>* burst = bursts_.groups.burst_of(nav_.visible[i]);
        // The kept burst's other frames, when the list shows them, are passed over.
        if (!burst || std::find(kept.begin(), kept.end(), nav_.visible[i]) != kept.end()) continue;
        const std::vector<std::string> next = *burst;
        nav_.open_burst = next;
        nav_.burst_pos = 0;
        nav_.selection = position_in(nav_.visible, next.front()).value_or(i);
        if (nav_.mode == ViewMode::Compare) {
            nav_.compare_columns = std::min<size_t>(next.size(), 4);
            loupe.compare_fits = 0;
            nav_.compare_index = 0;
            nav_.compare_first = 0;
            nav_.compare_pinned.reset();
            nav_.compare_list = next;
            if (nav_.compare_by_sharpness) order_compare_by_sharpness(true);
        }
        crop_follows_current(*this);
        return;
    }
}

void PhotoApp::jump_to_sharpest() {
    const std::optional<std::string> photo = current_photo();
    if (!photo) return;
    const std::vector<std::string>* burst = bursts_.groups.burst_of(*photo);
    if (!burst) return;
    const std::optional<std::string> sharpest = images_->sharpness().sharpest_of(*burst);
    if (!sharpest) return;
    if (nav_.mode == ViewMode::Compare) {
        if (auto i = position_in(nav_.compare_list, *sharpest))
            step(static_cast<long>(*i) - static_cast<long>(nav_.compare_index));
    } else if (nav_.open_burst) {
        if (auto i = position_in(*nav_.open_burst, *sharpest)) select_burst_position(*i);
    } else if (auto i = position_in(nav_.visible, *sharpest)) {
        nav_.selection = *i;
    }
}

void PhotoApp::order_compare_by_sharpness(bool on) {
    nav_.compare_by_sharpness = on;
    nav_.compare_ordered_at = images_->sharpness().arrivals();
    auto& list = nav_.compare_list;
    if (list.empty()) return;
    const std::string current = list[std::min(nav_.compare_index, list.size() - 1)];
    // The pinned reference is a photo, not a place: it stays pinned wherever the order puts it.
    std::optional<std::string> pinned;
    if (nav_.compare_pinned && *nav_.compare_pinned < list.size()) pinned = list[*nav_.compare_pinned];
    if (on) {
        std::vector<std::optional<float>> scores;
        for (const std::string& p : list) scores.push_back(images_->sharpness().score(p));
        std::vector<std::string> sorted;
        for (size_t i : order_by_sharpness(scores)) sorted.push_back(list[i]);
        list = std::move(sorted);
    } else {
        // Back to the order it was opened in: the burst's, else the visible list's; photos found
        // in neither go last.
        const std::vector<std::string>* burst = bursts_.groups.burst_of(current);
        const std::vector<std::string>& order = burst && burst->size() == list.size() ? *burst : nav_.visible;
        std::unordered_map<std::string_view, size_t> rank;
        for (size_t i = 0; i < order.size(); ++i) rank.emplace(order[i], i);
        std::stable_sort(list.begin(), list.end(), [&](const std::string& a, const std::string& b) {
            const auto ra = rank.find(a), rb = rank.find(b);
            const size_t ia = ra == rank.end() ? order.size() : ra->second;
            const size_t ib = rb == rank.end() ? order.size() : rb->second;
            return ia < ib;
        });
    }
    // The same photo stays current, and in view; the open burst's position follows it.
    nav_.compare_index = position_in(list, current).value_or(0);
    if (pinned) nav_.compare_pinned = position_in(list, *pinned);
    const size_t shown = compare_slots_shown(nav_, loupe);
    nav_.compare_first =
        ui::compare_cursor_shown(list.size(), shown, {nav_.compare_index, nav_.compare_first}, nav_.compare_pinned)
            .first;
    follow_compared_photo(nav_);
}

void PhotoApp::select_burst_position(size_t pos) {
    if (!nav_.open_burst || pos >= nav_.open_burst->size()) return;
    // Compared, the burst's photo becomes the compared one.
    if (nav_.mode == ViewMode::Compare) {
        if (auto at = position_in(nav_.compare_list, (*nav_.open_burst)[pos])) compare_pick(*at);
        return;
    }
    nav_.burst_pos = pos;
    if (auto i = position_in(nav_.visible, (*nav_.open_burst)[pos])) nav_.selection = *i;
    crop_follows_current(*this);
}

void PhotoApp::enter_crop() {
    if (nav_.mode != ViewMode::Loupe) return;
    const std::optional<std::string> photo = current_photo();
    if (!photo) return;
    loupe.crop.photo = *photo;
    loupe.crop.edit = crop_start(*this, *photo);
    loupe.crop.drag = CropDrag::none;
    loupe.zoom = 1.0f;
    loupe.pan = {};
    loupe.crop.ratio.reset();
    loupe.crop.open = true;
}

void PhotoApp::commit_crop() {
    if (!loupe.crop.open) return;
    // The edit goes to the photo the tool was opened on, wherever the loupe is now; a photo that
    // left the folder since (moved, renamed) takes nothing.
    const std::string& photo = loupe.crop.photo;
    if (std::find(folder_.photos.begin(), folder_.photos.end(), photo) != folder_.photos.end())
        set_crop(photo, loupe.crop.edit);
    loupe.crop.open = false;
    loupe.crop.drag = CropDrag::none;
}

void PhotoApp::cancel_crop() {
    loupe.crop.open = false;
    loupe.crop.drag = CropDrag::none;
}

// ---- Moving on after a decision ----

PhotoApp::DecisionPlace PhotoApp::decision_place() const {
    DecisionPlace place;
    place.photo = current_photo();
    if (!place.photo) return place;
    // The list the keys step through where the decision is made: the comparison's, the open
    // burst's, or the visible list.
    const std::vector<std::string>* list = &nav_.visible;
    size_t at = nav_.selection.value_or(0);
    if (nav_.mode == ViewMode::Compare) {
        list = &nav_.compare_list;
        at = nav_.compare_index;
    } else if (nav_.open_burst) {
        list = &*nav_.open_burst;
        at = std::min(nav_.burst_pos, list->size() - 1);
    }
    if (at + 1 < list->size()) place.next = (*list)[at + 1];
    return place;
}

void PhotoApp::advance_after_decision(const DecisionPlace& place) {
    // The last photo stays: moving on past the end would wrap round to the first.
    if (!place.photo || !place.next) return;
    if (nav_.mode == ViewMode::Compare || nav_.open_burst) {
        // Neither the comparison's list nor the open burst changes with a decision.
        step_within(1);
        return;
    }
    // A photo that left the visible list because of the decision was replaced by the one that
    // followed it already (reselect_after_refresh, drop_from_visible): that is the move.
    std::optional<size_t> decided = nav_.selection;
    if (!decided || *decided >= nav_.visible.size() || nav_.visible[*decided] != *place.photo)
        decided = position_in(nav_.visible, *place.photo);
    if (!decided) return;
    // Usually the next photo still follows it; with the order by stars the decided photo may have
    // moved, and the move is still to the photo that followed it where the decision was made.
    if (*decided + 1 < nav_.visible.size() && nav_.visible[*decided + 1] == *place.next)
        select(*decided + 1);
    else if (const std::optional<size_t> next = position_in(nav_.visible, *place.next))
        select(*next);
}

// ---- The visible list and the folder's start, for the catalog and the folder files ----

void PhotoApp::rebuild_visible_list() {
    // The list before the rebuild stays at hand (the next rebuild reuses its strings): a selected
    // photo that leaves is replaced by the one that took its place.
    nav_.previous_visible.swap(nav_.visible);
    build_visible_list(folder_.photos, edits_.metas, exif_.summaries, bursts_.groups, filters, nav_.visible);
    if (!nav_.shown_anyway) return;
    // A photo an undo brought back stays in the list, at its place in the order, until the user
    // changes the filters (or it left the folder).
    const std::string& shown = *nav_.shown_anyway;
    if (filters != nav_.shown_anyway_filters ||
        std::find(folder_.photos.begin(), folder_.photos.end(), shown) == folder_.photos.end()) {
        nav_.shown_anyway.reset();
        return;
    }
    if (position_in(nav_.visible, shown)) return;
    const auto stars = [this](const std::string& p) {
        const auto it = edits_.metas.find(p);
        return it == edits_.metas.end() ? 0 : it->second.stars;
    };
    const int shown_stars = stars(shown);
    const int64_t shown_time = sort_time(exif_.summaries, shown);
    // Where the list's own order puts it: the first photo that sorts after it.
    const auto comes_after = [&](const std::string& other) {
        if (filters.sort == SortOrder::Rating && stars(other) != shown_stars) return stars(other) < shown_stars;
        if (filters.sort == SortOrder::Date) {
            const int64_t t = sort_time(exif_.summaries, other);
            if (t != shown_time) return t > shown_time;
        }
        return path_less(shown, other);
    };
    nav_.visible.insert(std::find_if(nav_.visible.begin(), nav_.visible.end(), comes_after), shown);
}

void PhotoApp::reveal_photo(const std::string& path) {
    if (!position_in(nav_.visible, path)) {
        nav_.shown_anyway = path;
        nav_.shown_anyway_filters = filters;
        rebuild_visible_list();
    }
    if (const std::optional<size_t> at = position_in(nav_.visible, path)) {
        // In the loupe with a burst open, the burst follows the photo when it is one of its frames.
        if (nav_.open_burst) {
            if (const std::optional<size_t> pos = position_in(*nav_.open_burst, path)) {
                nav_.selection = *at;
                nav_.burst_pos = *pos;
                crop_follows_current(*this);
                return;
            }
            close_burst();
        }
        select(*at);
    }
}

void PhotoApp::drop_from_visible(const std::string& path) {
    // Usually the selected photo, whose place is known.
    std::optional<size_t> at;
    if (nav_.selection && *nav_.selection < nav_.visible.size() && nav_.visible[*nav_.selection] == path)
        at = nav_.selection;
    else
        at = position_in(nav_.visible, path);
    if (!at) return;
    const std::optional<std::string> keep = current_photo();
    nav_.visible.erase(nav_.visible.begin() + static_cast<std::ptrdiff_t>(*at));
    if (nav_.visible.empty()) {
        nav_.selection.reset();
    } else if (keep && *keep != path) {
        // The current photo is another (a frame of the open burst): the selection keeps its photo.
        if (nav_.selection) {
            const size_t s = *nav_.selection > *at ? *nav_.selection - 1 : *nav_.selection;
            nav_.selection = std::min(s, nav_.visible.size() - 1);
        }
    } else {
        // The photo that took its place: the next one, or the one before when it was the last.
        nav_.selection = std::min(*at, nav_.visible.size() - 1);
    }
    crop_follows_current(*this);
}

void PhotoApp::reset_navigation() { nav_ = {}; }

void PhotoApp::select_first_visible() {
    nav_.selection = nav_.visible.empty() ? std::nullopt : std::optional<size_t>(0);
}

// The photo menu's "⊞ Comparer la rafale" (the local AI's half of the menu): the selection moves
// here rather than in the menu, like every other transition.
void PhotoApp::compare_from_menu(const std::string& path) {
    if (!nav_.visible.empty()) {
        const auto it = std::find(nav_.visible.begin(), nav_.visible.end(), path);
        if (it != nav_.visible.end())
            select(static_cast<size_t>(it - nav_.visible.begin()));
        else
            nav_.selection.reset();
    }
    toggle_compare();
}

}  // namespace tessaron
