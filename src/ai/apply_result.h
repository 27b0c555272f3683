#pragma once
// Applying an AI result to the open folder's catalog, on the GUI thread. Results only ever touch
// photos of the open list: a result that arrives after the folder changed is dropped, never filed
// under a name of the new folder.
#include <string>
#include <vector>
#include <utility>

#include "ai/ai_types.h"
#include "catalog/sidecar_store.h"
#include "xmp/xmp_catalog.h"

namespace tessaron::ai {

// The application's catalog, as the results see it.
struct AiCatalog {
    const std::vector<std::string>& photos;  // the open folder's photos
    MetaMap& metas;
    AdjustMap& adjusts;
};

// What the application has to do after a result was applied.
struct AiApplied {
    std::vector<std::string> develop_changed;  // photos whose AdjustParams were replaced: release
                                               // their develop textures, note the edit time
    // Photo → new AI description, for the caller to hand to its sidecar writer, which puts it
    // into the photo's XMP sidecar at once.
    std::vector<std::pair<std::string, std::string>> descriptions;
};

// Exposure is clamped to -1…+1, the others to -100…+100; all zero gives none (nothing changes).
std::optional<AdjustParams> corrections_to_adjust(const XmpCorrections& c);

AiApplied apply_ai_result(const AiResult& result, AiCatalog& catalog);

}  // namespace tessaron::ai
