// The one-pass text of .tessaron.json against the text the JSON library makes from a tree of the
// whole file (how it was written before): the two must agree byte for byte, since other windows,
// older versions and other programs read the file, and the records' texts kept between saves
// must follow every change of a record.
#include "catalog/sidecar_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/photo_list.h"
#include "catalog/sidecar_store.h"
#include "common/utf8.h"

using namespace tessaron;

namespace {

using ordered_json = nlohmann::ordered_json;

// The reference: the file built as one ordered JSON tree and dumped by the library.
ordered_json record_tree(const ImageMeta& m) {
    // ordered_json writes members in the order they were first set, so the order of these
    // assignments is the byte order of the record. Moving a line changes the reference text. The
    // first four members are always set, the others only when the record has them.
    ordered_json e = ordered_json::object();
    e["stars"] = m.stars;
    // Both branches are wrapped in ordered_json because a number and nullptr share no common type.
    // A record without a label still gets the member, as null.
    e["color"] = m.color ? ordered_json(label_number(*m.color)) : ordered_json(nullptr);
    e["reject"] = m.reject;
    e["tagged"] = m.tagged;
    if (m.iptc) {
        ordered_json i = ordered_json::object();
        i["creator"] = m.iptc->creator;
        i["copyright"] = m.iptc->copyright;
        i["headline"] = m.iptc->headline;
        i["caption"] = m.iptc->caption;
        i["keywords"] = m.iptc->keywords;
        i["city"] = m.iptc->city;
        i["country"] = m.iptc->country;
        e["iptc"] = std::move(i);
    }
    if (m.ai_description) e["ai_description"] = *m.ai_description;
    // The test is for presence, not for value: a rating of 0 that was set is written, as
    // full_record() relies on for the artistic one.
    if (m.ai_rating_artistic) e["ai_rating_artistic"] = *m.ai_rating_artistic;
    if (m.ai_rating_technical) e["ai_rating_technical"] = *m.ai_rating_technical;
    if (m.ai_rating_overall) e["ai_rating_overall"] = *m.ai_rating_overall;
    if (m.ai_rating_comment) e["ai_rating_comment"] = *m.ai_rating_comment;
    return e;
}

// Gives nothing for text the library cannot parse, so callers can drop one damaged piece and still
// write the rest. A valid value that is not an object is returned as it is, and callers that need
// an object check for that themselves.
std::optional<ordered_json> parse(const std::string& text) {
    try {
        return ordered_json::parse(text);
    } catch (const ordered_json::exception&) {
        return std::nullopt;
    }
}

// Builds the rows from the records, settles name collisions, adds the unknown members and records,
// then dumps the whole tree. Null metas or extras count as empty ones. An empty result means there
// is nothing to write.
std::string tree_built_text(const SidecarContent& content) {
    static const MetaMap NO_METAS;
    static const SidecarExtras NO_EXTRAS;
    static const ImageMeta EMPTY;
    const MetaMap& metas = content.metas ? *content.metas : NO_METAS;
    const SidecarExtras& extras = content.extras ? *content.extras : NO_EXTRAS;
    struct Row {
        std::string name, path;
        // Points into the caller's map or at EMPTY, so the map must not change while the rows are
        // in use.
        const ImageMeta* meta;
    };
    std::vector<Row> rows;
    for (const auto& [path, meta] : metas) {
        // An empty record is written only if it has unknown members or is in keep. This runs
        // before names are compared, so an empty record dropped here cannot take a name from a
        // filled one in another folder.
        if (meta.is_empty() && !extras.members.count(path) && !(content.keep && content.keep->count(path))) continue;
        if (is_valid_utf8(file_name_of(path))) rows.push_back({std::string(file_name_of(path)), path, &meta});
    }
    // Paths in keep that have no record at all get a default one. Those that have a record were
    // already taken by the loop above, hence the count check.
    if (content.keep)
        for (const std::string& path : *content.keep)
            if (!metas.count(path) && is_valid_utf8(file_name_of(path)))
                rows.push_back({std::string(file_name_of(path)), path, &EMPTY});
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.name != b.name ? a.name < b.name : a.path < b.path; });
    // std::unique leaves the first of each run of equal names. The sort put the smallest path
    // first, so that one wins. Without the path in the sort key, the winner would be left to
    // chance.
    rows.erase(std::unique(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name == b.name; }),
               rows.end());
    std::vector<std::pair<std::string, ordered_json>> records;
    for (const Row& row : rows) {
        // Known members go in first and unknown ones are appended after them in their own order.
        // The contains check looks at what was really written: with stars 1, an unknown "stars":9
        // is ignored, while an unknown "iptc" is added if the record has none.
        ordered_json e = record_tree(*row.meta);
        if (const auto it = extras.members.find(row.path); it != extras.members.end())
            if (const auto more = parse(it->second); more && more->is_object())
                for (auto m = more->begin(); m != more->end(); ++m)
                    if (!e.contains(m.key())) e[m.key()] = m.value();
        records.emplace_back(row.name, std::move(e));
    }
    for (const auto& [key, value] : extras.records) {
        auto v = parse(value);
        // A record from the folder beats an unknown record of the same name.
        const bool taken = std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == key; });
        // A value that does not parse is skipped before duplicates are removed, so it cannot hold
        // a name against a later valid one.
        if (v && !taken) records.emplace_back(key, std::move(*v));
    }
    // Only unknown records can still share a name here. The stable sort keeps them in the order
    // they were read, so the first valid one survives the erase.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    records.erase(std::unique(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                  records.end());
    ordered_json entries = ordered_json::object();
    for (auto& [name, value] : records) entries[name] = std::move(value);
    std::optional<ordered_json> top;
    if (!extras.top_level.empty()) top = parse(extras.top_level);
    // Only members or entries make a file. A top level of "3" is not empty for the library, so it
    // passes this test, adds no member below, and the result is a document with an empty "entries"
    // object.
    if (entries.empty() && (!top || top->empty())) return {};
    ordered_json doc = ordered_json::object();
    doc["entries"] = std::move(entries);
    // "entries" is skipped so that a stored member of that name cannot overwrite the records just
    // built.
    if (top && top->is_object())
        for (auto m = top->begin(); m != top->end(); ++m)
            if (m.key() != "entries") doc[m.key()] = m.value();
    // An indent of two, non-ASCII characters written as they are, and broken UTF-8 replaced by
    // U+FFFD. With the library's default handler, a text that is not UTF-8 would throw instead.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

const std::string F = "/photos/";

ImageMeta full_record() {
    ImageMeta m;
    m.stars = 5;
    m.color = ColorLabel::Purple;
    m.reject = true;
    m.tagged = true;
    m.iptc = IptcData{"Zoé Ñúñez", "© 2024 \"Studio\"", "Tête\\à\\tête", "ligne 1\nligne 2\r\n\ttab",
                      {"mariage", "église", "🎉", ""}, "Köln", "日本"};
    m.ai_description = "Un chat\b\f sur \x01 un \x1f toit \x7f";
    m.ai_rating_artistic = 0;
    m.ai_rating_technical = 255;
    m.ai_rating_overall = 7;
    m.ai_rating_comment = "net";
    return m;
}

struct Folder {
    const char* what;
    MetaMap metas;
    SidecarExtras extras;
    std::vector<std::string> keep;
};

std::vector<Folder> folders() {
    std::vector<Folder> out;
    // The reference points into the vector, and the next add may move its elements. Each block
    // must finish with its folder before another is added.
    auto add = [&](const char* what) -> Folder& { return out.emplace_back(Folder{what, {}, {}, {}}); };
    add("nothing to write");
    add("only empty records").metas[F + "a.jpg"];
    {
        Folder& f = add("stars only");
        f.metas[F + "IMG_1.jpg"].stars = 2;
    }
    {
        Folder& f = add("every member, escapes and unicode");
        f.metas[F + "été \"q\" \\ 日本.CR2"] = full_record();
        f.metas[F + "b.jpg"].color = label_from_number(200);  // a number no label names
    }
    {
        Folder& f = add("empty IPTC, no keywords, AI fields alone");
        ImageMeta& a = f.metas[F + "a.jpg"];
        a.stars = 1;
        a.iptc = IptcData{};
        ImageMeta& b = f.metas[F + "b.jpg"];
        b.ai_rating_overall = 3;  // written: an overall rating says something
        b.ai_rating_comment = "";
        f.metas[F + "c.jpg"].ai_rating_artistic = 9;  // alone: nothing to say
        f.metas[F + "d.jpg"].iptc = IptcData{};       // all empty: nothing to say
    }
    {
        Folder& f = add("texts that are not UTF-8");
        ImageMeta& m = f.metas[F + "a.jpg"];
        m.stars = 1;
        // In turn: a lead byte without its continuation, twice, an encoded surrogate, a four-byte
        // sequence cut short, and a byte UTF-8 does not use. The next line adds an overlong form,
        // a cut at the very end, lone continuation bytes and a code point above U+10FFFF. Both
        // writers must agree on how many replacement characters each one gives.
        m.ai_description = std::string("caf\xe9 \xc3\x28 \xed\xa0\x80 \xf0\x9f\x98 fin \xff");
        m.iptc = IptcData{"\xc0\xaf", "", "", "\xe2\x82", {"ok", "\x80\x80"}, "", "\xf4\x90\x80\x80"};
        f.metas[F + "\xff.jpg"].stars = 3;  // a name that is not text: left out
    }
    {
        Folder& f = add("records kept empty for a twin's sake, with and without a record");
        // This one is an empty record that keep saves from being skipped; DSC_2.ARW below has no
        // record and comes from keep alone. Both are written with 0 stars.
        f.metas[F + "DSC_1.ARW"];
        f.metas[F + "DSC_1.JPG"].stars = 4;
        f.keep = {F + "DSC_1.ARW", F + "DSC_2.ARW"};
    }
    {
        Folder& f = add("colliding names: the first path in byte order");
        // All three are named a.jpg. "/photos/a.jpg" sorts before "/photos/x/a.jpg" and
        // "/photos/y/a.jpg", so the one with 2 stars is written.
        f.metas[F + "x/a.jpg"].stars = 1;
        f.metas[F + "a.jpg"].stars = 2;
        f.metas[F + "y/a.jpg"].stars = 3;
    }
    {
        Folder& f = add("a later version's members, records and top level");
        f.metas[F + "a.jpg"].stars = 1;
        f.metas[F + "only-future.jpg"];
        // Copying this text unchanged would not match: the library writes 1e300 as 1e+300 and
        // indents nested values to their depth, while empty objects and arrays stay on one line.
        f.extras.members[F + "a.jpg"] = R"({"future":{"x":[1,2.5,-3,1e300,null,{}],"y":[]},"label_v2":"rouge\n","z":{}})";
        f.extras.members[F + "only-future.jpg"] = R"({"future":true})";
        f.extras.members[F + "gone.jpg"] = R"({"nobody":"reads this"})";  // no record: not written
        f.extras.records = {{"sub/dir.jpg", R"({"stars":5})"}, {"odd.jpg", "7"}, {"", R"("empty key")"},
                            {"zz", "[1,[2,[]]]"}, {"odd.jpg", "8"}, {"a.jpg", R"({"stars":4})"}};
        f.extras.top_level = R"({"version":9,"tool":{"name":"x","list":[true,false]},"entries":1})";
    }
    {
        Folder& f = add("unknown members named like known ones");
        ImageMeta& m = f.metas[F + "a.jpg"];
        m.stars = 1;
        // "stars" was written, so it stays ours; "iptc" and "ai_description" were not, so they stay.
        f.extras.members[F + "a.jpg"] = R"({"stars":9,"iptc":{"city":"X"},"ai_description":5})";
    }
    {
        Folder& f = add("damaged extras are dropped, not fatal");
        f.metas[F + "a.jpg"].stars = 1;
        f.extras.members[F + "a.jpg"] = "{not json";
        f.extras.records = {{"b.jpg", "{oops"}, {"b.jpg", "2"}};
        f.extras.top_level = "[1,2]";
    }
    {
        Folder& f = add("only top-level members");
        f.extras.top_level = R"({"version":9})";
    }
    {
        Folder& f = add("a top level that is not an object");
        f.extras.top_level = "3";
    }
    return out;
}

// An empty keep is passed as null, so the null case is tested too. The local set has to live until
// sidecar_json returns. Without texts, nothing is kept between calls.
std::string stream_text(const Folder& f, SidecarRecordTexts* texts = nullptr) {
    const std::unordered_set<std::string> keep(f.keep.begin(), f.keep.end());
    return sidecar_json(SidecarContent{&f.metas, &f.extras, f.keep.empty() ? nullptr : &keep, texts});
}

std::string reference_text(const Folder& f) {
    const std::unordered_set<std::string> keep(f.keep.begin(), f.keep.end());
    return tree_built_text(SidecarContent{&f.metas, &f.extras, f.keep.empty() ? nullptr : &keep});
}

}  // namespace

TEST(SidecarText, SameBytesAsTheTreeBuiltFile) {
    for (const Folder& f : folders()) {
        const std::string expected = reference_text(f);
        EXPECT_EQ(stream_text(f), expected) << f.what;
        // Kept texts give the same file, on the first save and on the next one.
        SidecarRecordTexts texts;
        // The first call starts with no kept texts and fills them, the second finds them filled.
        EXPECT_EQ(stream_text(f, &texts), expected) << f.what;
        EXPECT_EQ(stream_text(f, &texts), expected) << f.what;
    }
}

// A shoot of random records, random bytes in every text: what a table cannot think of.
TEST(SidecarText, SameBytesOverManyRandomRecords) {
    // The fixed seed gives the same records on each run of a build, so a failure can be repeated.
    std::mt19937 rng(7);
    auto random_text = [&] {
        static const std::vector<std::string> pieces = {"a", "Z", " ", "é", "日", "🎉", "\"", "\\", "\n", "\t", "\x01",
                                                        "\x7f", "\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80", "/"};
        std::string s;
        for (unsigned n = rng() % 6; n > 0; --n) s += pieces[rng() % pieces.size()];
        return s;
    };
    Folder f{"random", {}, {}, {}};
    for (int i = 0; i < 3000; ++i) {
        // 3000 draws over 2500 numbers make names repeat, and "sub/" puts some of them in a second
        // folder, so collisions are tested. A random piece in the name can add another folder
        // through "/" or make the name invalid UTF-8, which leaves the record out.
        const std::string path = F + (rng() % 8 == 0 ? "sub/" : "") + "IMG_" + std::to_string(rng() % 2500) +
                                 (rng() % 20 == 0 ? random_text() : "") + ".JPG";
        ImageMeta& m = f.metas[path];
        m.stars = static_cast<uint8_t>(rng() % 7);
        if (rng() % 3 == 0) m.color = label_from_number(static_cast<uint8_t>(rng() % 7));
        m.reject = rng() % 9 == 0;
        m.tagged = rng() % 5 == 0;
        if (rng() % 4 == 0) {
            IptcData d{random_text(), random_text(), random_text(), random_text(), {}, random_text(), random_text()};
            for (unsigned k = rng() % 4; k > 0; --k) d.keywords.push_back(random_text());
            m.iptc = d;
        }
        if (rng() % 6 == 0) m.ai_description = random_text();
        if (rng() % 6 == 0) m.ai_rating_overall = static_cast<uint8_t>(rng() % 11);
        if (rng() % 6 == 0) m.ai_rating_comment = random_text();
        if (rng() % 50 == 0) f.extras.members[path] = R"({"later":[1,"deux"]})";
        if (rng() % 40 == 0) f.keep.push_back(path);
    }
    EXPECT_EQ(stream_text(f), reference_text(f));
}

// Every kind of change made between two saves shows in the second save: a kept text that was not
// made again would write the record as it was.
TEST(SidecarText, AKeptTextFollowsEveryChangeOfItsRecord) {
    struct Change {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; F is a namespace
        // constant.
        void (*apply)(Folder&);
    } changes[] = {
        {"stars", [](Folder& f) { f.metas[F + "a.jpg"].stars = 1; }},
        {"label", [](Folder& f) { f.metas[F + "a.jpg"].color.reset(); }},
        {"reject", [](Folder& f) { f.metas[F + "a.jpg"].reject = false; }},
        {"a keyword", [](Folder& f) { f.metas[F + "a.jpg"].iptc->keywords[1] = "mairie"; }},
        {"IPTC removed", [](Folder& f) { f.metas[F + "a.jpg"].iptc.reset(); }},
        {"AI comment", [](Folder& f) { f.metas[F + "a.jpg"].ai_rating_comment = "flou"; }},
        {"unknown members changed", [](Folder& f) { f.extras.members[F + "a.jpg"] = R"({"future":2})"; }},
        {"unknown members gone", [](Folder& f) { f.extras.members.erase(F + "a.jpg"); }},
        {"unknown members came", [](Folder& f) { f.extras.members[F + "b.jpg"] = R"({"future":3})"; }},
        {"record removed", [](Folder& f) { f.metas.erase(F + "a.jpg"); }},
        {"record emptied", [](Folder& f) { f.metas[F + "b.jpg"] = ImageMeta{}; }},
        {"record added", [](Folder& f) { f.metas[F + "c.jpg"].tagged = true; }},
    };
    for (const Change& c : changes) {
        Folder f{c.what, {}, {}, {}};
        f.metas[F + "a.jpg"] = full_record();
        f.metas[F + "b.jpg"].stars = 3;
        f.extras.members[F + "a.jpg"] = R"({"future":1})";
        // New for each change, so the first save below formats both records and the second meets
        // texts kept from exactly that state.
        SidecarRecordTexts texts;
        const std::string before = stream_text(f, &texts);
        c.apply(f);
        const std::string after = stream_text(f, &texts);
        // Guards the test itself: if a change did not alter the file, an outdated kept text would
        // pass the next check unnoticed.
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(after, reference_text(f)) << c.what;
    }
}

// A save after one decision formats that record only, and the texts of records that left the
// folder are let go; a record that comes back is formatted again.
TEST(SidecarText, KeptTextsAreReusedAndLetGo) {
    Folder f{"folder", {}, {}, {}};
    for (int i = 0; i < 100; ++i) f.metas[F + "IMG_" + std::to_string(i) + ".JPG"].stars = 2;
    SidecarRecordTexts texts;
    (void)stream_text(f, &texts);
    // made() counts over the life of the object, not per save: 100 after the first, then 101 once
    // IMG_7 alone has changed.
    EXPECT_EQ(texts.made(), 100u);
    f.metas[F + "IMG_7.JPG"].stars = 5;
    EXPECT_EQ(stream_text(f, &texts), reference_text(f));
    EXPECT_EQ(texts.made(), 101u);

    // A copy, since erasing the record destroys the one in the map.
    const ImageMeta gone = f.metas[F + "IMG_8.JPG"];
    f.metas.erase(F + "IMG_8.JPG");
    (void)stream_text(f, &texts);
    EXPECT_EQ(texts.size(), 99u);
    f.metas[F + "IMG_8.JPG"] = gone;
    EXPECT_EQ(stream_text(f, &texts), reference_text(f));
    // The record is the same as before, yet it counts as one more because its text was dropped
    // while it was away. The other 99 are reused.
    EXPECT_EQ(texts.made(), 102u);
}
