#pragma once
// Opening a folder after a crash: what the journals of transfer_journal.h name is finished or
// rolled back, and what a killed run left hidden is given back.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "transfer/transfer_journal.h"

namespace tessaron {

// What opening a folder found and did.
struct FolderRecovery {
    // One text per thing restored, finished, rolled back or removed, for the status line.
    std::vector<std::string> done;
    // What could not be recovered ("{} : {}" with the file name and the error).
    std::vector<std::string> errors;
    // A journal of a process still running was left alone.
    bool journal_in_use = false;
    bool empty() const { return done.empty() && errors.empty(); }
};

// Run when a folder is opened, before it is listed and before the writer takes it over:
// finishes an interrupted rename or move whose process is gone (a journal of a live process is
// left alone), restores ".ts_ren_*" files no journal names to a free visible name, and removes
// the ".tessaron-part-*" partial copies of processes that are gone. Moves records in
// ".tessaron.json" (here and, for a move, in the destination) to where their photos now are.
// When the folder holds none of these, this costs two status queries and one folder read.
FolderRecovery recover_folder(const fs::path& folder, const platform::FileOps& ops = platform::system_file_ops());

}  // namespace tessaron
