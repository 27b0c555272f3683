#include "app/ui/compare_layout.h"

#include <algorithm>
#include <cstdint>

namespace tessaron::ui {

namespace {

size_t wrap(size_t index, long by, size_t len) {
    const long l = static_cast<long>(len);
    return static_cast<size_t>(((static_cast<long>(index) + by) % l + l) % l);
}

// With a pin, the others are numbered without it. No pin is NO_PIN, which no index reaches.
constexpr size_t NO_PIN = SIZE_MAX;
size_t pin_of(std::optional<size_t> pinned, size_t n) { return pinned && *pinned < n && n >= 2 ? *pinned : NO_PIN; }
size_t rank_of(size_t index, size_t pin) { return index > pin ? index - 1 : index; }
size_t index_of(size_t rank, size_t pin) { return rank >= pin ? rank + 1 : rank; }

struct Window {
    size_t photos;  // photos the window moves over
    size_t slots;   // slots it has
};
Window window_of(size_t n, size_t count, size_t pin) {
    if (pin == NO_PIN) return {n, std::max<size_t>(1, count)};
    return {n > 0 ? n - 1 : 0, std::max<size_t>(1, count > 0 ? count - 1 : 0)};
}

size_t keep_shown(size_t rank, size_t first, size_t slots) {
    if (rank < first) return rank;
    if (rank >= first + slots) return rank - slots + 1;
    return first;
}

}  // namespace

CompareGrid compare_grid(size_t count, float aspect, float width, float height) {
    CompareGrid best;
    best.count = count;
    if (count == 0) return best;
    if (!(aspect > 0.0f)) aspect = 1.5f;
    float best_shown = -1.0f;
    // One row of all of them, or two rows (the second may hold one fewer): frames are compared
    // side by side, never in a column of their own.
    for (size_t rows = 1; rows <= std::min<size_t>(2, count); ++rows) {
        if (rows == 2 && count < 3) break;
        const size_t columns = (count + rows - 1) / rows;
        const float c = static_cast<float>(columns), r = static_cast<float>(rows);
        const float slot_w = std::max(0.0f, (width - COMPARE_SLOT_GAP * (c - 1)) / c);
        const float image_h = std::max(0.0f, (height - COMPARE_CAPTION * r - COMPARE_SLOT_GAP * (r - 1)) / r);
        // The picture's width once fitted in the slot: the same shape everywhere, so larger is
        // better; a tie keeps the single row.
        const float shown = std::min(slot_w, image_h * aspect);
        if (shown > best_shown + 0.5f) {
            best_shown = shown;
            best = CompareGrid{count, rows, columns, slot_w, image_h};
        }
    }
    return best;
}

size_t compare_slot_count(size_t base, size_t n, float aspect, float width, float height) {
    if (base < 4 || n <= base) return std::min(base, n);
    if (!(aspect > 0.0f)) aspect = 1.5f;
    // The fitted picture's width in one row of `k` slots (the same shape everywhere, so the width
    // compares sizes).
    const auto row_picture = [&](size_t k) {
        const float c = static_cast<float>(k);
        const float slot_w = std::max(0.0f, (width - COMPARE_SLOT_GAP * (c - 1)) / c);
        const float image_h = std::max(0.0f, height - COMPARE_CAPTION);
        return std::min(slot_w, image_h * aspect);
    };
    const float least = row_picture(base) - 0.5f;
    size_t count = base;
    while (count < n && row_picture(count + 1) >= least) ++count;
    return count;
}

SlotBox compare_slot_box(const CompareGrid& g, size_t i, float area_width) {
    const size_t row = i / g.columns, col = i % g.columns;
    const size_t in_row = row + 1 == g.rows ? g.count - row * g.columns : g.columns;
    const float row_w = static_cast<float>(in_row) * g.slot_width + COMPARE_SLOT_GAP * static_cast<float>(in_row - 1);
    const float x0 = (area_width - row_w) / 2;
    return SlotBox{x0 + static_cast<float>(col) * (g.slot_width + COMPARE_SLOT_GAP),
                   static_cast<float>(row) * (g.image_height + COMPARE_CAPTION + COMPARE_SLOT_GAP), g.slot_width,
                   g.image_height};
}

std::vector<size_t> compare_slot_photos(size_t n, size_t count, const CompareCursor& at, std::optional<size_t> pinned) {
    std::vector<size_t> out;
    const size_t pin = pin_of(pinned, n);
    const Window w = window_of(n, count, pin);
    if (pin != NO_PIN) out.push_back(pin);
    for (size_t r = at.first; r < std::min(w.photos, at.first + w.slots); ++r) out.push_back(index_of(r, pin));
    return out;
}

CompareCursor compare_cursor_step(size_t n, size_t count, CompareCursor at, long by, std::optional<size_t> pinned) {
    if (n == 0) return at;
    const size_t pin = pin_of(pinned, n);
    const Window w = window_of(n, count, pin);
    size_t rank;
    if (pin != NO_PIN && at.index == pin) {
        // Just pinned: the current photo stands between the others before it and those after it,
        // so one step right takes the first photo after it and one step left the last before it.
        rank = wrap(by > 0 ? (pin + w.photos - 1) % w.photos : pin % w.photos, by, w.photos);
    } else {
        rank = wrap(rank_of(std::min(at.index, n - 1), pin), by, w.photos);
    }
    return CompareCursor{index_of(rank, pin), keep_shown(rank, at.first, w.slots)};
}

CompareCursor compare_cursor_step_clamped(size_t n, size_t count, CompareCursor at, long by,
                                          std::optional<size_t> pinned) {
    if (n == 0) return at;
    const size_t pin = pin_of(pinned, n);
    const Window w = window_of(n, count, pin);
    const long last = static_cast<long>(w.photos) - 1;
    long from;
    if (pin != NO_PIN && at.index == pin)
        // Just pinned: between the others before it and those after it, as for one step.
        from = by > 0 ? static_cast<long>(pin) - 1 : static_cast<long>(pin);
    else
        from = static_cast<long>(rank_of(std::min(at.index, n - 1), pin));
    const size_t rank = static_cast<size_t>(std::clamp(from + by, 0L, last));
    return CompareCursor{index_of(rank, pin), keep_shown(rank, at.first, w.slots)};
}

CompareCursor compare_cursor_shown(size_t n, size_t count, CompareCursor at, std::optional<size_t> pinned) {
    if (n == 0) return {};
    const size_t pin = pin_of(pinned, n);
    const Window w = window_of(n, count, pin);
    const size_t rank = pin != NO_PIN && at.index == pin ? std::min(pin, w.photos - 1) : rank_of(at.index, pin);
    size_t first = keep_shown(rank, at.first, w.slots);
    if (w.photos >= w.slots) first = std::min(first, w.photos - w.slots);
    return CompareCursor{at.index, first};
}

}  // namespace tessaron::ui
