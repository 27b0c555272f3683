// The card of a grouped burst: the best decision of its frames, rejected only when all are.
#include "catalog/burst_cover.h"

#include <gtest/gtest.h>

using namespace tessaron;

namespace {

// The fields are filled by position, so a row writes a value for each field up to the last one it
// needs: {0, false, false, 0, false} reaches has_record, while {1, true} is a rejected one-star
// frame that does have a record. A new field in the middle would shift the rows.
struct Frame {
    uint8_t stars = 0;
    bool reject = false;
    bool tagged = false;
    uint8_t label = 0;  // 0: none
    bool has_record = true;
};

}  // namespace

TEST(BurstCover, ShowsTheBestFrameAndRejectsOnlyAWhollyRejectedBurst) {
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        uint8_t stars;
        uint8_t label;
        bool tagged;
        size_t rejected;
        bool all_rejected;
    } cases[] = {
        {"first frame rejected, a 5-star frame inside",
         {{0, true}, {2, false}, {5, false, false, 3}, {1, true}, {0, false}}, 5, 3, false, 2, false},
        {"a rejected frame's stars do not count", {{5, true}, {1, false}}, 1, 0, false, 1, false},
        {"every frame rejected: the first frame's marks", {{3, true, false, 2}, {4, true}}, 3, 2, false, 2, true},
        {"frames without a record", {{0, false, false, 0, false}, {0, false, false, 0, false}}, 0, 0, false, 0, false},
        {"equal stars: the earliest frame's label", {{4, false, false, 1}, {4, false, true, 5}}, 4, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths;
        MetaMap metas;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            paths.push_back("/p/b" + std::to_string(i) + ".jpg");
            const Frame& f = c.frames[i];
            // The path is already in paths, so cover.frames still counts this frame although metas
            // holds nothing for it.
            if (!f.has_record) continue;
            ImageMeta m;
            m.stars = f.stars;
            m.reject = f.reject;
            m.tagged = f.tagged;
            // Label 0 leaves color unset, and the expectation below turns an unset color back into
            // 0.
            if (f.label) m.color = label_from_number(f.label);
            metas[paths.back()] = m;
        }
        const BurstCover cover = burst_cover(paths, metas);
        EXPECT_EQ(cover.stars, c.stars) << c.what;
        EXPECT_EQ(cover.color ? label_number(*cover.color) : 0, c.label) << c.what;
        // The tag need not come from the frame that gives the label: with equal stars the label is
        // 1, from the first frame, but tagged is true because of the second.
        EXPECT_EQ(cover.tagged, c.tagged) << c.what;
        EXPECT_EQ(cover.rejected, c.rejected) << c.what;
        EXPECT_EQ(cover.frames, c.frames.size()) << c.what;
        EXPECT_EQ(cover.all_rejected(), c.all_rejected) << c.what;
    }
}
