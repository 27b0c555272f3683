#pragma once
// What only the headless tests and the benchmarks may do to a PhotoApp: show photos without a
// folder on disk, hand EXIF summaries in as the reader threads would, and see whether the folder
// picker is open. PhotoApp names this class its friend; the program never includes this header.
// Header-only, so that the benchmarks reach it through tessaron_headless as the tests do.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/photo_app.h"

namespace tessaron {

class PhotoAppTestAccess {
public:
    // Shows these photos, with these records, as if the folder `shown_folder` held them: nothing
    // is read from disk, no background work starts, and nothing is saved unless `saves` (then the
    // sidecars go into `shown_folder`).
    static void show_photos(PhotoApp& app, std::vector<ImageEntry> photos, MetaMap records = {},
                            std::optional<std::string> shown_folder = std::nullopt, bool saves = false) {
        app.show_photos(std::move(photos), std::move(records), std::move(shown_folder), saves);
    }
    // Where the EXIF reader threads send their summaries.
    static Sender<ExifMessage> exif_inbox(const PhotoApp& app) { return app.exif_sender_; }
    static bool folder_picker_open(const PhotoApp& app) { return static_cast<bool>(app.picker_); }
};

}  // namespace tessaron
