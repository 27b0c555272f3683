// The undo history on its own: what a step puts back, one step per batch and per slider drag,
// redo ended by a new decision, names that follow renames, and the oldest steps going first.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/state/decision_history.h"

using namespace tessaron;

namespace {

// A catalog that changes its values the way PhotoApp does: change, then note the change.
struct Catalog final : HistoryTarget {
    DecisionHistory history;
    std::map<std::string, ImageMeta> records;
    std::map<std::string, AdjustParams> adjust;
    std::map<std::string, std::optional<CropRect>> crops;

    void edit(const std::string& p, const std::function<void(ImageMeta&)>& change) {
        const ImageMeta before = records[p];
        change(records[p]);
        history.note_record(p, before, records[p]);
    }
    void set_adjust(const std::string& p, const AdjustParams& v, bool gesture = false) {
        const AdjustParams before = adjust[p];
        adjust[p] = v;
        history.note_adjust(p, before, v, gesture);
    }
    void set_crop(const std::string& p, std::optional<CropRect> c) {
        const std::optional<CropRect> before = crops[p];
        crops[p] = c;
        history.note_crop(p, before, c);
    }

    void restore_record(const std::string& p, const std::function<void(ImageMeta&)>& set) override {
        edit(p, set);  // the history notes nothing while it applies a step
    }
    void restore_adjust(const std::string& p, const AdjustParams& v) override { set_adjust(p, v); }
    void restore_crop(const std::string& p, const std::optional<CropRect>& c) override { set_crop(p, c); }
    // Renames are asked for; the test says when (and whether) they were done.
    std::vector<std::vector<std::pair<std::string, std::string>>> renames_asked;
    bool renames_start = true;
    bool restore_names(const std::vector<std::pair<std::string, std::string>>& moves) override {
        renames_asked.push_back(moves);
        return renames_start;
    }

    // Equal values, a photo with default values counting as one without any.
    bool operator==(const Catalog& o) const {
        return set(records) == set(o.records) && set(adjust) == set(o.adjust) && set(crops) == set(o.crops);
    }
    template <class Map>
    static Map set(const Map& m) {
        Map out;
        for (const auto& [k, v] : m)
            if (!(v == typename Map::mapped_type{})) out.emplace(k, v);
        return out;
    }
};

// "p12": built by appending (GCC 12 warns falsely on a literal plus a temporary string).
std::string photo_name(const char* prefix, size_t i, const char* suffix = "") {
    std::string s = prefix;
    s += std::to_string(i);
    s += suffix;
    return s;
}

AdjustParams bright(float v) {
    AdjustParams a;
    a.brightness = v;
    return a;
}

}  // namespace

TEST(DecisionHistory, UndoPutsBackExactlyWhatWasThereAndRedoWhatWasDecided) {
    IptcData iptc;
    iptc.creator = "Anne";
    iptc.keywords = {"mer", "été"};
    struct Case {
        const char* what;
        std::function<void(Catalog&)> setup;   // not undone by the test
        std::function<void(Catalog&)> change;  // one step
        size_t photos;
    };
    const Case cases[] = {
        {"stars", nullptr, [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.stars = 3; }); }, 1},
        {"stars over other stars, label and tag kept",
         [](Catalog& c) {
             c.edit("a", [](ImageMeta& m) { m.stars = 2, m.color = ColorLabel::Blue, m.tagged = true; });
         },
         [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.stars = 5; }); }, 1},
        {"label off", [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.color = ColorLabel::Red; }); },
         [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.color.reset(); }); }, 1},
        {"an unnamed label number", nullptr,
         [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.color = label_from_number(0); }); }, 1},
        {"stars beyond the usual five, from another program", nullptr,
         [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.stars = 9; }); }, 1},
        {"reject and tag", nullptr,
         [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.reject = true, m.tagged = true; }); }, 1},
        {"IPTC and stars at once", [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.stars = 1; }); },
         [&](Catalog& c) { c.edit("a", [&](ImageMeta& m) { m.iptc = iptc, m.stars = 4; }); }, 1},
        {"AI description replaced",
         [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.ai_description = "avant"; }); },
         [](Catalog& c) { c.edit("a", [](ImageMeta& m) { m.ai_description = "après", m.ai_rating_overall = 4; }); }, 1},
        {"develop values", [](Catalog& c) { c.set_adjust("a", bright(0.2f)); },
         [](Catalog& c) { c.set_adjust("a", bright(-0.5f)); }, 1},
        {"a crop, then another", [](Catalog& c) { c.set_crop("a", CropRect{0.1f, 0.1f, 0.9f, 0.9f}); },
         [](Catalog& c) { c.set_crop("a", CropRect{0.2f, 0, 1, 0.5f}); }, 1},
        {"a crop removed", [](Catalog& c) { c.set_crop("a", CropRect{0.1f, 0.1f, 0.9f, 0.9f}); },
         [](Catalog& c) { c.set_crop("a", std::nullopt); }, 1},
        {"a batch of stars, labels and values on three photos",
         [](Catalog& c) { c.edit("b", [](ImageMeta& m) { m.stars = 1; }); },
         [&](Catalog& c) {
             c.history.begin_step("lot");
             for (const char* p : {"a", "b", "c"}) {
                 c.edit(p, [](ImageMeta& m) { m.stars = 4, m.color = ColorLabel::Green; });
                 c.set_adjust(p, bright(0.3f));
             }
             c.edit("a", [](ImageMeta& m) { m.reject = true; });  // a second change of the same photo
             c.history.end_step();
         },
         3},
    };
    for (const Case& t : cases) {
        Catalog c;
        if (t.setup) t.setup(c);
        const Catalog before = c;
        const size_t steps = c.history.size();
        t.change(c);
        ASSERT_EQ(c.history.size(), steps + 1) << t.what;
        const Catalog after = c;
        const auto undone = c.history.undo(c);
        ASSERT_TRUE(undone) << t.what;
        EXPECT_EQ(undone->photos, t.photos) << t.what;
        EXPECT_EQ(undone->first_photo, "a") << t.what;
        EXPECT_TRUE(c == before) << t.what;
        ASSERT_TRUE(c.history.redo(c)) << t.what;
        EXPECT_TRUE(c == after) << t.what;
        // Applying a step noted nothing of its own.
        EXPECT_EQ(c.history.size(), steps + 1) << t.what;
        EXPECT_FALSE(c.history.redo(c)) << t.what;
    }
}

TEST(DecisionHistory, ANewDecisionEndsRedoButANonChangeDoesNot) {
    Catalog c;
    c.edit("a", [](ImageMeta& m) { m.stars = 2; });
    c.edit("a", [](ImageMeta& m) { m.stars = 3; });
    ASSERT_TRUE(c.history.undo(c));
    // Setting what is already there is no decision: the undone step can still be redone.
    c.edit("a", [](ImageMeta& m) { m.stars = 2; });
    ASSERT_TRUE(c.history.can_redo());
    c.edit("b", [](ImageMeta& m) { m.reject = true; });
    EXPECT_FALSE(c.history.can_redo());
    EXPECT_FALSE(c.history.redo(c));
    EXPECT_EQ(c.records["a"].stars, 2);
    // Undo goes back through b's reject, then a's first rating.
    ASSERT_TRUE(c.history.undo(c));
    ASSERT_TRUE(c.history.undo(c));
    EXPECT_EQ(c.records["a"].stars, 0);
    EXPECT_FALSE(c.records["b"].reject);
    EXPECT_FALSE(c.history.undo(c));
}

TEST(DecisionHistory, ASliderDragIsOneStepUntilItEnds) {
    Catalog c;
    c.set_adjust("a", bright(0.1f));
    for (float v : {0.2f, 0.3f, 0.45f}) c.set_adjust("a", bright(v), /*gesture=*/true);
    EXPECT_EQ(c.history.size(), 2u);
    c.history.end_gesture();
    c.set_adjust("a", bright(0.6f), true);
    EXPECT_EQ(c.history.size(), 3u);
    // A drag on another photo, even without a pause in between, is its own step.
    c.set_adjust("b", bright(0.6f), true);
    EXPECT_EQ(c.history.size(), 4u);
    c.history.end_gesture();
    // A drag that comes back to where it started leaves no step.
    c.set_adjust("a", bright(0.9f), true);
    c.set_adjust("a", bright(0.6f), true);
    EXPECT_EQ(c.history.size(), 4u);

    ASSERT_TRUE(c.history.undo(c));  // b's drag
    ASSERT_TRUE(c.history.undo(c));  // a: 0.45 -> 0.6
    EXPECT_EQ(c.adjust["a"], bright(0.45f));
    ASSERT_TRUE(c.history.undo(c));  // the whole first drag
    EXPECT_EQ(c.adjust["a"], bright(0.1f));
    // An undo ends the drag: the next frame's values are a new step, and redo is gone.
    c.set_adjust("a", bright(0.3f), true);
    EXPECT_FALSE(c.history.can_redo());
    ASSERT_TRUE(c.history.undo(c));
    EXPECT_EQ(c.adjust["a"], bright(0.1f));
}

TEST(DecisionHistory, StepsFollowARenamedPhotoAndSkipOneThatLeft) {
    Catalog c;
    c.history.begin_step("lot");
    c.edit("a", [](ImageMeta& m) { m.stars = 3; });
    c.edit("b", [](ImageMeta& m) { m.stars = 3; });
    c.history.end_step();
    // a is renamed to b's old name after b left: the record follows a.
    c.history.forget("b");
    c.history.renamed({{"a", "b"}});
    c.records = {{"b", c.records["a"]}};
    const auto undone = c.history.undo(c);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->first_photo, "b");
    EXPECT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records["b"].stars, 0);
}

TEST(DecisionHistory, KeepsTheLastThousandSteps) {
    Catalog c;
    const size_t made = DecisionHistory::MAX_STEPS + 5;
    for (size_t i = 0; i < made; ++i) c.edit(photo_name("p", i), [](ImageMeta& m) { m.tagged = true; });
    EXPECT_EQ(c.history.size(), DecisionHistory::MAX_STEPS);
    size_t undone = 0;
    while (c.history.undo(c)) ++undone;
    EXPECT_EQ(undone, DecisionHistory::MAX_STEPS);
    // The five oldest can no longer be undone; every later one was.
    for (size_t i = 0; i < made; ++i) EXPECT_EQ(c.records[photo_name("p", i)].tagged, i < 5) << i;
}

TEST(DecisionHistory, AThousandBatchesOfAThousandPhotosStayWithinSixteenMegabytes) {
    Catalog c;
    std::vector<std::string> names;
    for (size_t i = 0; i < 1000; ++i) names.push_back(photo_name("/photos/2026-06-01/IMG_", 10000 + i, ".JPG"));
    for (size_t s = 0; s < DecisionHistory::MAX_STEPS; ++s) {
        c.history.begin_step("lot");
        for (const auto& n : names) c.edit(n, [s](ImageMeta& m) { m.stars = static_cast<uint8_t>(s % 6); });
        c.history.end_step();
    }
    EXPECT_LE(c.history.memory_bytes(), 16u << 20);
}

TEST(DecisionHistory, ARenameIsUndoneOnceItsFilesAreBackAndStaysWhenRefused) {
    using Moves = std::vector<std::pair<std::string, std::string>>;
    Catalog c;
    c.edit("/f/a.jpg", [](ImageMeta& m) { m.stars = 2; });
    // A rotation: a -> b, b -> c, the names followed at once, then the step.
    const Moves moved = {{"/f/a.jpg", "/f/b.jpg"}, {"/f/b.jpg", "/f/c.jpg"}};
    c.history.renamed(moved);
    c.history.note_renames("Renommage", moved);
    ASSERT_EQ(c.history.size(), 2u);

    struct Case {
        const char* what;
        bool starts;
        std::optional<bool> done;  // none: no answer yet
        bool undone;               // the step counts as undone afterwards
    };
    const Case cases[] = {
        {"refused on disk (a name taken meanwhile)", true, false, false},
        {"could not start (a transfer runs)", false, std::nullopt, false},
        {"waiting for the files", true, std::nullopt, false},
        {"done", true, true, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        Catalog k = c;
        k.renames_asked.clear();
        k.renames_start = t.starts;
        const auto s = k.history.undo(k);
        ASSERT_EQ(s.has_value(), t.starts);
        ASSERT_EQ(k.renames_asked.size(), 1u);
        // From where each photo is now back to its name before; the record's step untouched.
        EXPECT_EQ(k.renames_asked[0], (Moves{{"/f/b.jpg", "/f/a.jpg"}, {"/f/c.jpg", "/f/b.jpg"}}));
        EXPECT_EQ(k.history.busy(), t.starts);
        EXPECT_FALSE(k.history.undo(k)) << "nothing else while the files move";
        if (t.done) k.history.finish_renames(*t.done);
        EXPECT_EQ(k.history.can_redo(), t.undone);
        EXPECT_EQ(k.history.can_undo(), true);
    }

    // Undone, the photos back under their names: the step before it applies to a.jpg again, and a
    // redo renames them forward from there.
    c.history.undo(c);
    c.history.renamed({{"/f/b.jpg", "/f/a.jpg"}, {"/f/c.jpg", "/f/b.jpg"}});
    c.history.finish_renames(true);
    c.records = {{"/f/a.jpg", c.records["/f/a.jpg"]}};
    c.renames_asked.clear();
    ASSERT_TRUE(c.history.redo(c));
    EXPECT_EQ(c.renames_asked.at(0), moved);
    c.history.renamed(moved);
    c.history.finish_renames(true);
    c.history.undo(c);  // the rename again, left waiting
    c.history.finish_renames(true);
    c.history.renamed({{"/f/b.jpg", "/f/a.jpg"}, {"/f/c.jpg", "/f/b.jpg"}});
    ASSERT_TRUE(c.history.undo(c));
    EXPECT_EQ(c.records["/f/a.jpg"].stars, 0);
}
