// The twins' records kept at each save, worked out again only for the groups that changed, must
// always be what the whole folder's answer would be.
#include "store/twin_records.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "xmp/xmp_import.h"

using namespace tessaron;

namespace {

// The photos form a pair (A), a photo alone (B) and a group of three (C). Steps rewrite photos[0]
// and photos[1] by index, so both A files must stay first.
struct Folder {
    std::vector<std::string> photos = {"/f/A.ARW", "/f/A.JPG", "/f/B.JPG", "/f/C.CR2", "/f/C.JPG", "/f/C.TIF"};
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A set iterates in no fixed order, so its paths are copied out and sorted before being compared.
std::vector<std::string> sorted(const std::unordered_set<std::string>& s) { return sorted(std::vector(s.begin(), s.end())); }

}  // namespace

// Steps build on one another, so their order matters. Renaming changes only the photo list: once
// both A files have become Z, the ratings are still keyed by the A paths and the Z pair has none.
TEST(TwinRecordsToKeep, FollowsEveryChangeAsTheWholeFolderWould) {
    struct Step {
        const char* what;
        void (*apply)(Folder&);
    } steps[] = {
        {"nothing said yet", [](Folder&) {}},
        {"the JPEG twin rated", [](Folder& f) { f.metas["/f/A.JPG"].stars = 4; }},
        {"the RAW twin rated the same", [](Folder& f) { f.metas["/f/A.ARW"].stars = 4; }},
        {"the RAW twin given another label", [](Folder& f) { f.metas["/f/A.ARW"].color = ColorLabel::Red; }},
        {"a develop value on the last twin", [](Folder& f) { f.adjusts["/f/C.TIF"].contrast = 20; }},
        {"a crop on the first twin", [](Folder& f) { f.crops["/f/C.CR2"] = CropRect{0.1f, 0.1f, 0.8f, 0.8f}; }},
        {"the develop value gone", [](Folder& f) { f.adjusts.erase("/f/C.TIF"); }},
        {"a photo alone rated", [](Folder& f) { f.metas["/f/B.JPG"].reject = true; }},
        {"a twin renamed away", [](Folder& f) { f.photos[1] = "/f/Z.JPG"; }},
        {"its twin renamed to join it", [](Folder& f) { f.photos[0] = "/f/Z.ARW"; }},
        {"no twins left", [](Folder& f) { f.photos = {"/f/B.JPG"}; }},
    };
    // Both live across all steps, so each update starts from what the previous one left.
    Folder f;
    TwinRecordsToKeep twins;
    for (const Step& s : steps) {
        s.apply(f);
        EXPECT_EQ(sorted(twins.update(f.photos, f.metas, f.adjusts, f.crops)),
                  sorted(twin_records_to_keep(f.photos, f.metas, f.adjusts, f.crops)))
            << s.what;
    }
}
