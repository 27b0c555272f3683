#pragma once
// Which photos a batch operation works on: the inspector's IPTC form and the transfer windows
// (copy, move, export, batch rename). PhotoApp::target_photos gathers them; the row that chooses
// is drawn by ui/target_scope.h.
#include <cstddef>

namespace tessaron {

enum class TargetScope {
    Current,    // "Photo courante": the current photo, when there is one
    Displayed,  // "Photos affichées (n)": the displayed list, in its order
    Tagged,     // "Photos taguées (n)": the folder's tagged photos, in folder order
};

// What the row shows beside its choices.
struct TargetCounts {
    size_t displayed = 0;
    size_t tagged = 0;  // of the folder's photos
};

}  // namespace tessaron
