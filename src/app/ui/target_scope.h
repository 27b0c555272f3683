#pragma once
// Which photos a batch operation works on, and the row of three radio buttons that chooses it.
// The inspector's IPTC form uses it, and so do the copy, move and export windows.
#include <string>
#include <vector>

namespace tessaron {

class PhotoApp;

enum class TargetScope {
    Current,    // "Photo courante": the current photo, when there is one
    Displayed,  // "Photos affichées (n)": the displayed list, in its order
    Tagged,     // "Photos taguées (n)": the folder's tagged photos, in folder order
};

// The photos of `scope`, in the order given above.
std::vector<std::string> target_photos(const PhotoApp& app, TargetScope scope);

// How many photos of the folder are tagged.
size_t tagged_count(const PhotoApp& app);

namespace ui {

// The three choices on one row, labelled with their counts; a click changes `scope`. `id` keeps
// the buttons of two rows in one window apart.
void target_scope_row(const PhotoApp& app, const char* id, TargetScope& scope);

// The label of one choice, as the row draws it.
std::string target_scope_label(const PhotoApp& app, TargetScope scope);

}  // namespace ui

}  // namespace tessaron
