#pragma once
// The XMP part of the save pass: brings every sidecar of the open folder in line with the catalog.
//
// What ends up on disk, for each sidecar path (twins such as IMG_1.CR2 and IMG_1.JPG share one):
// - the last twin in list order that has something to say decides; when none has, the sidecar
//   is deleted;
// - a sidecar this program wrote is replaced by the template document, byte for byte; one that
//   other software wrote is never deleted nor replaced: only the properties this program owns
//   are updated inside it, and one it cannot parse is left alone;
// - every write goes through a temporary file renamed over the sidecar.
// - a sidecar that is not a regular file, is larger than 16 MB or is not a well-formed XMP
//   document is never written (nor imported): it is reported in every pass.
// The writer remembers, per sidecar, what the file on disk was last made from (by its own writes
// or by the import) and the file's size, times and identity then; a sidecar whose inputs have not
// changed and whose file is still that one is not read again, so a pass after one edit reads one
// file whatever the size of the folder (and looks at the others' metadata only).
// A sidecar another program (or another window) changed since is read again, and with
// merge_and_write_all its values are taken, field by field, wherever this program did not change
// the field since: what it last read or wrote is the base, the catalog is ours, the file is
// theirs. Only a sidecar this writer created can be deleted (when no twin has anything to say
// any more); one it found is rewritten without the values instead. A sidecar that is a symbolic
// link is never written, replaced nor deleted.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/regular_file.h"
#include "common/result.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_import.h"

namespace tessaron {

class XmpSidecarWriter {
public:
    struct PassReport {
        size_t written = 0;     // documents written (created, replaced or updated in place)
        size_t deleted = 0;     // sidecars deleted
        size_t checked = 0;     // read back and found to say the right thing already
        size_t unchanged = 0;   // same inputs as last time: not looked at
        size_t left_alone = 0;  // other software's sidecars that cannot be parsed
        size_t failed = 0;      // read, write or delete failures (retried at the next pass)
        bool interrupted = false;  // keep_going stopped the pass before the end

        // A sidecar that does not say what the catalog says after this pass.
        struct Problem {
            std::string sidecar;
            std::vector<std::string> photos;  // the photos sharing it, in list order
            std::string error;
            bool failed = false;  // true: a failure retried at the next pass; false: left alone
            bool link = false;    // left alone because it is a symbolic link
        };
        std::vector<Problem> problems;
        // Photos whose records took values another program wrote in their sidecar
        // (merge_and_write_all only), in list order.
        std::vector<std::string> taken_from_disk;
    };

    // Writes, updates or deletes the sidecar of every photo of the list as described above.
    // Failures are counted and skipped; the photo's sidecar is retried at the next pass.
    // `keep_going`, when given, is asked after every file written: when it answers false the pass
    // stops there (`interrupted`), and the next pass takes up what is left.
    PassReport write_all(const std::vector<std::string>& photos, const MetaMap& metas, const AdjustMap& adjusts,
                         const CropMap& crops, const std::function<bool()>& keep_going = {});

    // write_all, but a sidecar changed on disk since this writer last read or wrote it first gives
    // the catalog its values for the fields the catalog did not change since (see above).
    // `before_taking`, when given, is called with a photo's path before its records are changed.
    PassReport merge_and_write_all(const std::vector<std::string>& photos, MetaMap& metas, AdjustMap& adjusts,
                                   CropMap& crops, const std::function<bool()>& keep_going = {},
                                   const std::function<void(const std::string&)>& before_taking = {});

    // A new folder: forgets everything, then remembers every sidecar of `seen` (what the import
    // read) that already says what the next pass would make of it.
    void adopt_folder(const XmpFolderSnapshot& seen, const std::vector<std::string>& photos, const MetaMap& metas,
                      const AdjustMap& adjusts, const CropMap& crops);

    // The photo's sidecar was changed by something else (a copy, a move, a rename, the AI
    // description): the next pass looks at it again.
    void forget(std::string_view photo_path);

    // update_xmp_description, then forget: the next pass puts the document back in line.
    Status update_description(const std::string& photo_path, std::string_view description);

    // What one sidecar was last made from; public for the comparison helpers only.
    struct Inputs {
        bool content = false;  // false: no twin has anything to say
        std::string file_name;
        uint8_t stars = 0;
        std::optional<ColorLabel> color;
        bool reject = false;
        bool tagged = false;
        IptcData iptc;
        AdjustParams adjust;
        std::optional<CropRect> crop;  // only a crop that counts
    };

private:
    struct Group {
        std::string sidecar;
        std::vector<size_t> members;  // photo indices, in list order
    };
    const std::vector<Group>& groups_for(const std::vector<std::string>& photos);
    PassReport pass(const std::vector<std::string>& photos, const MetaMap& metas, const AdjustMap& adjusts,
                    const CropMap& crops, const std::function<bool()>& keep_going, MetaMap* merge_metas,
                    AdjustMap* merge_adjusts, CropMap* merge_crops,
                    const std::function<void(const std::string&)>& before_taking);

    struct Remembered {
        Inputs inputs;
        std::optional<ContentStamp> on_disk;  // none: no file there
        bool photos_gone = false;          // the sidecar went away with its photos
        bool left_alone = false;
        bool link = false;
        std::string left_alone_why;
    };

    std::vector<std::string> grouped_photos_;
    std::vector<Group> groups_;
    std::unordered_map<std::string, Remembered> remembered_;
    // Sidecars this writer created (the only ones it may delete), until it deletes them.
    std::unordered_set<std::string> created_;
};

}  // namespace tessaron
