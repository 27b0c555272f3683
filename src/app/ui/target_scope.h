#pragma once
// The row of three radio buttons that chooses which photos a batch operation works on (the
// inspector's IPTC form, the copy, move, export and rename windows). Drawing only: the photos
// themselves are PhotoApp::target_photos, the counts PhotoApp::target_counts.
#include <string>

#include "app/state/target_scope.h"

namespace tessaron::ui {

// The three choices on one row, labelled with their counts; a click changes `scope`. `id` keeps
// the buttons of two rows in one window apart.
void target_scope_row(const char* id, TargetScope& scope, const TargetCounts& counts);

// The label of one choice, as the row draws it.
std::string target_scope_label(TargetScope scope, const TargetCounts& counts);

}  // namespace tessaron::ui
