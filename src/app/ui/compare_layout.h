#pragma once
// Where the comparison puts its photos: how the slots share the area (rows and columns chosen from
// the pictures' shape), and which photo each slot shows, with or without a photo pinned as the
// reference. Plain arithmetic, read by the comparison panel and by the navigation.
#include <cstddef>
#include <optional>
#include <vector>

namespace tessaron::ui {

inline constexpr float COMPARE_SLOT_GAP = 8.0f;  // between slots, both ways
inline constexpr float COMPARE_CAPTION = 30.0f;  // under each slot's picture

// `count` slots in rows of `columns` (the last row may hold fewer; it is centred), each slot's
// picture part `slot_width` × `image_height` points, its caption below it.
struct CompareGrid {
    size_t count = 0;
    size_t rows = 1;
    size_t columns = 1;
    float slot_width = 0;
    float image_height = 0;
};

// The arrangement that shows `count` pictures of `aspect` (width over height) largest in an area of
// `width` × `height` points: all of them in one row, or in two rows (2 + 1, 2 × 2) when that shows
// them larger, as landscape frames usually are; a tie keeps the row. The row is one of the two,
// so no slot is ever smaller than in a row of all of them.
CompareGrid compare_grid(size_t count, float aspect, float width, float height);

// How many of a burst's `n` frames are shown at once: `base`, or more when one row of more still
// shows each picture at least as large as one row of `base` does (narrow portrait frames in a
// wide area). A `base` under 4 (two photos compared, or a short burst) never grows.
size_t compare_slot_count(size_t base, size_t n, float aspect, float width, float height);

// Slot `i`'s picture part, from the area's top-left corner.
struct SlotBox {
    float x = 0, y = 0, width = 0, height = 0;
};
SlotBox compare_slot_box(const CompareGrid& g, size_t i, float area_width);

// The current photo and the first photo of the window the slots show. With a pinned photo,
// `first` counts the other photos only: the pinned one always takes the first slot.
struct CompareCursor {
    size_t index = 0;
    size_t first = 0;
};

// The list positions the `count` slots show, in slot order.
std::vector<size_t> compare_slot_photos(size_t n, size_t count, const CompareCursor& at, std::optional<size_t> pinned);

// Right or Left (`by` photos): the current photo moves, wrapping at both ends, and the window
// moves as little as keeps it shown. With a pinned photo the current one moves over the others
// only, starting next to the pinned one.
CompareCursor compare_cursor_step(size_t n, size_t count, CompareCursor at, long by, std::optional<size_t> pinned);

// Home, End, PageUp and PageDown: the same move stopping at the first or last photo instead of
// wrapping; with a pinned photo, the first or last of the others.
CompareCursor compare_cursor_step_clamped(size_t n, size_t count, CompareCursor at, long by,
                                          std::optional<size_t> pinned);

// The window brought onto the current photo after the pin changed.
CompareCursor compare_cursor_shown(size_t n, size_t count, CompareCursor at, std::optional<size_t> pinned);

}  // namespace tessaron::ui
