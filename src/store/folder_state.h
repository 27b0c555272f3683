#pragma once
// Everything the sidecars of one folder are made from, as the writer thread owns it.
#include <memory>
#include <string>
#include <vector>

#include "catalog/sidecar_store.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_sidecar_writer.h"

namespace tessaron {

struct SidecarFolderState {
    std::string folder;
    std::vector<std::string> photos;  // list order: which twin decides a shared XMP sidecar
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    SidecarExtras extras;      // what .tessaron.json held that this version does not understand
    bool needs_backup = false;  // .tessaron.json could not be loaded whole: back it up before writing
    XmpSidecarWriter xmp;      // knows which XMP sidecars already say the right thing
};

}  // namespace tessaron
