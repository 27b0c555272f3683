#pragma once
// Everything the sidecars of one folder are made from, as the writer thread owns it.
#include <memory>
#include <optional>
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
    // .tessaron.json was read (or written) by this writer, and `json_stamp` is what was there
    // then (none: no file). A file found changed since is read again and merged before it is
    // written; records handed over without reading the file are written as they are.
    bool json_read = false;
    std::optional<ContentStamp> json_stamp;
    // The records as they were before this writer changed them, since .tessaron.json was last
    // read or written: what the merge with another writer's file takes as the base.
    RecordBases json_base;
    // The records' texts of the last write of .tessaron.json: the next write formats only the
    // records that changed since.
    SidecarRecordTexts json_texts;
    XmpSidecarWriter xmp;      // knows which XMP sidecars already say the right thing
};

}  // namespace tessaron
