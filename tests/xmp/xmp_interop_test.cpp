// Our sidecars as other photo software reads them: exiftool and exiv2 read every document this
// program writes (and one it updated for other software), and must find the same values. Any
// disagreement is a defect in our document.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <pugixml.hpp>
#include <sstream>

#include "testkit.h"
#include "xmp/xmp_sidecar_writer.h"
#include "xmp/xmp_values.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// Lets a test skip when the tool is absent; otherwise a failed launch would look like an empty
// reading and fail it. An unset PATH gives false, and empty PATH entries are passed over.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':'))
        if (!d.empty() && ::access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs a program with fixed arguments (no shell) and returns what it printed on standard output.
std::optional<std::string> run(const std::vector<std::string>& argv) {
    int fds[2];
    // The child writes into fds[1] and the parent reads from fds[0]. Only standard output is
    // redirected; error messages still go where the test's own do.
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // After dup2 standard output is its own handle on the pipe, so both original descriptors
        // can be closed before the program starts.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        // execvp takes non-const pointers although it does not change the strings. They point into
        // argv, which the child has as its own copy after fork.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed. _exit ends the child without running the test process's
        // exit handlers or flushing its copied buffers, and 127 reaches the parent as a failure.
        _exit(127);
    }
    // The parent must drop its write end, or read would never see end of file and the loop below
    // would hang.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Zero means the child closed its output and ends the loop. A read interrupted by a signal is
    // retried, and any other error stops reading.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the output is drained: a child that fills the pipe blocks until somebody
    // reads, so waiting first could deadlock.
    waitpid(pid, &status, 0);
    // A nonzero exit or death by signal discards the output, even if some was printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// What a peer read: property name -> value; lists hold their items.
using PeerView = std::map<std::string, std::vector<std::string>>;

// Failure to run or to parse gives an empty view, which the caller must check for. Option -X asks
// for RDF/XML and -n for raw values instead of ones formatted for people.
PeerView read_with_exiftool(const fs::path& sidecar) {
    PeerView view;
    const auto out = run({"exiftool", "-X", "-n", sidecar.string()});
    if (!out) return view;
    pugi::xml_document doc;
    if (!doc.load_string(out->c_str())) return view;
    for (pugi::xml_node d : doc.child("rdf:RDF").children("rdf:Description")) {
        for (pugi::xml_node p : d.children()) {
            std::vector<std::string>& items = view[p.name()];
            // A bag adds one entry per item and a plain property adds one entry, so both shapes
            // can be compared as a vector.
            if (pugi::xml_node bag = p.first_element_by_path("rdf:Bag")) {
                for (pugi::xml_node li : bag.children("rdf:li")) items.push_back(li.text().get());
            } else {
                items.push_back(p.text().get());
            }
        }
    }
    return view;
}

// exiv2 -PX prints one property per line: key, type, count, value.
PeerView read_with_exiv2(const fs::path& sidecar) {
    PeerView view;
    const auto out = run({"exiv2", "-PX", sidecar.string()});
    if (!out) return view;
    std::stringstream lines(*out);
    std::string line;
    while (std::getline(lines, line)) {
        // Splitting by line is enough here because the texts of photos_to_write hold no line
        // breaks; exiv2_views below copes with values that do.
        std::stringstream fields(line);
        std::string key, type, count;
        fields >> key >> type >> count;
        std::string value;
        std::getline(fields, value);
        // Removes just the two separator blanks, so blanks that belong to the value itself remain.
        if (value.starts_with("  ")) value.erase(0, 2);
        // The vector has fixed places here, unlike exiftool's item lists: 0 is the type, 1 the
        // count, 2 the value.
        view[key] = {type, count, value};
    }
    return view;
}

// Rebuilds the way exiv2 prints a list on one line: "un" and "deux" become "un, deux".
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
    return out;
}

// Initialised by position in photos_to_write and SetUp, so the order of the fields matters.
struct Photo {
    std::string name;
    ImageMeta meta;
    AdjustParams adjust;
    std::optional<CropRect> crop;
};

std::vector<Photo> photos_to_write() {
    std::vector<Photo> out;
    // The full case: all thirteen adjustments are nonzero, and label, tag, crop and each IPTC text
    // are set.
    Photo a{"IMG_0001.CR2", {}, {0.5f, -40, 25, 10, -10, 35, 10, -3, 20, -15, 5, 12, 8}, CropRect{0.1f, 0.05f, 0.9f, 0.8f}};
    a.meta.stars = 5;
    a.meta.color = ColorLabel::Red;
    a.meta.tagged = true;
    a.meta.iptc = IptcData{"Émile & <Zola> \"fils\"", "© 2024 A&B <C> \"D\"", "Titre & <sous> \"titre\" été",
                           "Légende: a & b < c > d \"e\" — 日本語", {"été", "a&b", "<c>", "\"d\"", "日本"},
                           "Saint-Étienne & <co>", "Côte d'Ivoire \"CI\""};
    out.push_back(a);
    // Rejected and starred at once, with brightness at -1, no crop, and keywords as the only IPTC
    // content.
    Photo b{"IMG_0002.JPG", {}, {-1.0f, 0, 0, 0, 0, 0, -100, 0, 0, 0, 0, 0, 0}, std::nullopt};
    b.meta.stars = 3;
    b.meta.reject = true;
    b.meta.color = ColorLabel::Purple;
    b.meta.iptc = IptcData{};
    b.meta.iptc->keywords = {"un", "deux"};
    out.push_back(b);
    // Nearly empty on purpose: the readers must also agree on which properties are absent.
    Photo c{"IMG_0003.JPG", {}, {}, std::nullopt};
    c.meta.tagged = true;
    c.meta.color = ColorLabel::Green;
    c.meta.iptc = IptcData{};
    c.meta.iptc->caption = "Seule légende";
    out.push_back(c);
    return out;
}

class PeerReaders : public ::testing::Test {
protected:
    void SetUp() override {
        auto list = photos_to_write();
        // Photo 4's sidecar was written by other software: it is updated, not replaced.
        Photo d{"IMG_0004.JPG", {}, {}, std::nullopt};
        d.meta.stars = 2;
        d.meta.iptc = IptcData{};
        d.meta.iptc->keywords = {"nouveau"};
        list.push_back(d);
        // Must exist before write_all, since a sidecar already in place is what leads to an
        // update. Its rating of 4 has to become 2, while CreatorTool has to survive.
        testkit::write_text(dir / "IMG_0004.xmp",
                            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                            "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'>\n"
                            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                            " <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
                            "  <xmp:Rating>4</xmp:Rating>\n  <xmp:CreatorTool>Other</xmp:CreatorTool>\n"
                            " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>\n");
        std::vector<std::string> paths;
        MetaMap metas;
        AdjustMap adjusts;
        CropMap crops;
        for (const Photo& p : list) {
            const std::string path = (dir / p.name).string();
            paths.push_back(path);
            metas[path] = p.meta;
            adjusts[path] = p.adjust;
            // A photo without a crop gets no map entry at all, rather than an empty one.
            if (p.crop) crops[path] = *p.crop;
        }
        XmpSidecarWriter writer;
        const auto report = writer.write_all(paths, metas, adjusts, crops);
        // A fatal failure in SetUp keeps the test body from running, so the readers are not blamed
        // for a sidecar that was not written.
        ASSERT_EQ(report.written, list.size());
        // The order is kept, so the photo with the foreign sidecar stays last; the CreatorTool
        // check relies on written.back().
        written = list;
    }

    fs::path sidecar(const Photo& p) const { return dir / (fs::path(p.name).stem().string() + ".xmp"); }

    testkit::TempDir dir;
    std::vector<Photo> written;
};

TEST_F(PeerReaders, ExiftoolReadsWhatWeWrote) {
    if (!on_path("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    for (const Photo& p : written) {
        const PeerView v = read_with_exiftool(sidecar(p));
        // An empty view means the tool failed or found nothing. Without this stop, each property
        // expected to be present would report its own failure.
        ASSERT_FALSE(v.empty()) << p.name;
        // The expected values are the raw property strings, not the fields of p. An unset one
        // demands that the reader finds no such property, so stray output fails as well.
        const XmpRawProperties want = xmp_properties_for(p.meta, p.adjust, p.crop);
        // Missing maps to an unset optional, so one comparison checks both presence and value.
        auto one = [&](const std::string& key) {
            const auto it = v.find(key);
            return it == v.end() || it->second.empty() ? std::optional<std::string>() : it->second.front();
        };
        EXPECT_EQ(one("XMP-xmp:Rating"), want.rating) << p.name;
        EXPECT_EQ(one("XMP-xmp:Label"), want.label) << p.name;
        EXPECT_EQ(one("XMP-photomech:Tagged"), want.tagged) << p.name;
        EXPECT_EQ(one("XMP-photoshop:Headline"), want.headline) << p.name;
        EXPECT_EQ(one("XMP-photoshop:City"), want.city) << p.name;
        EXPECT_EQ(one("XMP-photoshop:Country"), want.country) << p.name;
        // Gives an empty list the same meaning as a missing property, to match what one returns.
        auto first = [](const std::vector<std::string>& l) {
            return l.empty() ? std::optional<std::string>() : l.front();
        };
        EXPECT_EQ(one("XMP-dc:Creator"), first(want.creator)) << p.name;
        EXPECT_EQ(one("XMP-dc:Rights"), first(want.rights)) << p.name;
        EXPECT_EQ(one("XMP-dc:Description"), first(want.description)) << p.name;
        // Keywords are compared as a whole list, order included.
        const auto subject = v.find("XMP-dc:Subject");
        EXPECT_EQ(subject == v.end() ? std::vector<std::string>{} : subject->second, want.subject) << p.name;
        for (size_t i = 0; i < 13; ++i) {
            // exiftool calls crs:Temperature ColorTemperature.
            const std::string name = i == TEMPERATURE_INDEX ? "ColorTemperature" : std::string(ADJUST_PROPERTY_NAMES[i]);
            EXPECT_EQ(one("XMP-crs:" + name), want.adjust[i]) << p.name << " " << name;
        }
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(one("XMP-crs:" + std::string(CROP_PROPERTY_NAMES[i])), want.crop[i]) << p.name;
    }
    // The last photo's sidecar came from other software, and its CreatorTool must still be there
    // after the update.
    EXPECT_EQ(read_with_exiftool(sidecar(written.back()))["XMP-xmp:CreatorTool"], std::vector<std::string>{"Other"});
}

TEST_F(PeerReaders, Exiv2ReadsWhatWeWrote) {
    if (!on_path("exiv2")) GTEST_SKIP() << "exiv2 is not installed";
    for (const Photo& p : written) {
        const PeerView v = read_with_exiv2(sidecar(p));
        ASSERT_FALSE(v.empty()) << p.name;
        const XmpRawProperties want = xmp_properties_for(p.meta, p.adjust, p.crop);
        // Index 2 is the value column stored by read_with_exiv2.
        auto value = [&](const std::string& key) {
            const auto it = v.find(key);
            return it == v.end() ? std::optional<std::string>() : it->second[2];
        };
        // exiv2 prints the language in front of a language alternative's text, so the expected
        // string needs the same prefix. Rights and description are of that kind; creator is not.
        auto alt = [](const std::vector<std::string>& l) {
            return l.empty() ? std::optional<std::string>() : "lang=\"x-default\" " + l.front();
        };
        EXPECT_EQ(value("Xmp.xmp.Rating"), want.rating) << p.name;
        EXPECT_EQ(value("Xmp.xmp.Label"), want.label) << p.name;
        EXPECT_EQ(value("Xmp.photomechanic.Tagged"), want.tagged) << p.name;
        EXPECT_EQ(value("Xmp.photoshop.Headline"), want.headline) << p.name;
        EXPECT_EQ(value("Xmp.photoshop.City"), want.city) << p.name;
        EXPECT_EQ(value("Xmp.photoshop.Country"), want.country) << p.name;
        EXPECT_EQ(value("Xmp.dc.creator"),
                  want.creator.empty() ? std::optional<std::string>() : want.creator.front()) << p.name;
        EXPECT_EQ(value("Xmp.dc.rights"), alt(want.rights)) << p.name;
        EXPECT_EQ(value("Xmp.dc.description"), alt(want.description)) << p.name;
        if (want.subject.empty()) {
            EXPECT_FALSE(v.count("Xmp.dc.subject")) << p.name;
        } else {
            ASSERT_TRUE(v.count("Xmp.dc.subject")) << p.name;
            // The count column tells two keywords from one keyword that happens to contain a comma
            // and a blank, which the joined text cannot.
            EXPECT_EQ(v.at("Xmp.dc.subject")[1], std::to_string(want.subject.size())) << p.name;
            EXPECT_EQ(v.at("Xmp.dc.subject")[2], join(want.subject)) << p.name;
        }
        for (size_t i = 0; i < 13; ++i)
            EXPECT_EQ(value("Xmp.crs." + std::string(ADJUST_PROPERTY_NAMES[i])), want.adjust[i])
                << p.name << " " << ADJUST_PROPERTY_NAMES[i];
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(value("Xmp.crs." + std::string(CROP_PROPERTY_NAMES[i])), want.crop[i]) << p.name;
    }
}


// Hostile texts through both writers (the template, and an update of another program's sidecar),
// read back by exiftool and exiv2: each must find exactly the text we meant, less the control
// characters XML cannot carry. One run of each tool reads every file.
struct HostileCase {
    // The label identifies the case in failure messages, where the text itself may be unprintable
    // or very long.
    std::string label;
    std::string text;
    std::optional<std::string> meant = std::nullopt;  // spelled out where characters are dropped

    // Without a spelled-out result the expectation comes from the program's own xml_text. Cases
    // that set meant therefore check the dropped or replaced characters independently of that
    // function.
    std::string want() const { return meant ? *meant : xml_text(text); }
};

std::vector<HostileCase> hostile_cases() {
    std::vector<HostileCase> cases;
    // Covers codes 0 to 31, built through std::string so that code 0 stays inside the text instead
    // of ending it. XML 1.0 can carry just three of them: tab, line feed and carriage return.
    for (int c = 0; c < 32; ++c) cases.push_back({"control " + std::to_string(c), std::string("a") + char(c) + "b"});
    // XML parsers turn a raw carriage return into a line feed, so \r comes back only if it was
    // written as a character reference.
    cases.push_back({"line ends and tabs", "L1\r\nL2\nL3\rL4\tT"});
    // The text holds a literal &amp;, which must come back as those five characters and not as a
    // bare ampersand. The sequence ]]> may not appear unescaped in XML text.
    cases.push_back({"markup characters", "&amp; & <b> \"q\" 'a' x>y ]]>"});
    cases.push_back({"scripts", "日本語 Ελληνικά العربية עברית русский हिन्दी 🙂"});
    // One of these alone made exiv2 reject the whole sidecar ("XMP Toolkit error 201").
    cases.push_back({"U+FFFE and U+FFFF", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", std::string("abc")});
    // UTF-8 forms of U+D800 and U+DFFF, which are dropped whole. The literals are split because e
    // and f would otherwise be read as further hex digits of the escape.
    cases.push_back({"lone surrogates", "d\xED\xA0\x80" "e\xED\xBF\xBF" "f", std::string("def")});
    // A lone 0xE9 is not dropped like the characters above but replaced by U+FFFD, whose UTF-8
    // bytes are EF BF BD.
    cases.push_back({"bytes that are not UTF-8", "caf\xE9", std::string("caf\xEF\xBF\xBD")});
    std::string big;
    while (big.size() < 200'000) big += "Ligne é & <200 kB> \"x\"\n";
    // The repeated line ends in a line feed, so this value also spreads over thousands of lines of
    // exiv2 output.
    cases.push_back({"200 kB", big});
    return cases;
}

// Has no rating, headline, description or keywords, so the update must add them all. The escaped >
// in CreatorTool shows whether foreign text passes through without being escaped twice.
const std::string FOREIGN_BASE =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    " <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
    "  <xmp:CreatorTool>Other &gt; Co</xmp:CreatorTool>\n"
    " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>\n";

// What exiftool read per file: tag -> items, from one run over all of them. Carriage returns are
// kept (no end-of-line normalisation of its output).
std::map<std::string, PeerView> exiftool_views(const std::vector<fs::path>& files) {
    std::vector<std::string> argv = {"exiftool", "-X", "-n"};
    for (const auto& f : files) argv.push_back(f.string());
    std::map<std::string, PeerView> views;
    const auto out = run(argv);
    // With one run for all files, a nonzero exit loses the views of all of them, and the callers
    // then report each file as unread.
    if (!out) return views;
    pugi::xml_document doc;
    // Default parsing would turn \r\n and \r into \n and so hide a lost carriage return. Passing
    // the size avoids relying on a terminator.
    if (!doc.load_buffer(out->data(), out->size(), pugi::parse_default & ~pugi::parse_eol)) return views;
    for (pugi::xml_node d : doc.child("rdf:RDF").children("rdf:Description")) {
        // exiftool names the source file in rdf:about. Reducing it to the file name gives keys
        // such as c3_own.xmp, the form that file() builds.
        PeerView& view = views[fs::path(d.attribute("rdf:about").value()).filename().string()];
        for (pugi::xml_node p : d.children()) {
            std::vector<std::string>& items = view[p.name()];
            if (pugi::xml_node bag = p.first_element_by_path("rdf:Bag")) {
                for (pugi::xml_node li : bag.children("rdf:li")) items.push_back(li.text().get());
            } else {
                items.push_back(p.text().get());
            }
        }
    }
    return views;
}

// exiv2 -PX over several files: "file  key  type  count  value", a value running on over the
// following lines until the next line that starts with one of the file names.
std::map<std::string, PeerView> exiv2_views(const std::vector<fs::path>& files) {
    std::vector<std::string> argv = {"exiv2", "-PX"};
    for (const auto& f : files) argv.push_back(f.string());
    std::map<std::string, PeerView> views;
    const auto out = run(argv);
    if (!out) return views;
    // Points at the value still being collected. It stays valid while views grows, because
    // inserting into a std::map does not move existing elements.
    std::string* value = nullptr;
    size_t pos = 0;
    while (pos < out->size()) {
        size_t end = out->find('\n', pos);
        // The last line may lack a line feed; pos then steps past the end and the loop stops.
        if (end == std::string::npos) end = out->size();
        const std::string line = out->substr(pos, end - pos);
        pos = end + 1;
        std::string owner;
        // A property line starts with the full path as it was passed on the command line, followed
        // by a blank. The path must contain no blanks itself, since the fields below are split at
        // whitespace.
        for (const auto& f : files)
            if (line.starts_with(f.string() + " ")) owner = f.filename().string();
        if (owner.empty()) {
            // Puts back the line feed that the splitting removed. Lines ahead of the first
            // property have no value to join and are dropped.
            if (value) *value += "\n" + line;
            continue;
        }
        std::stringstream fields(line);
        std::string file, key, type, count;
        fields >> file >> key >> type >> count;
        std::string rest;
        std::getline(fields, rest);
        if (rest.starts_with("  ")) rest.erase(0, 2);
        views[owner][key] = {type, count, rest};
        // Taken after the assignment, which replaces the vector's contents.
        value = &views[owner][key][2];
    }
    return views;
}

// Compares without printing 200 kB values: the first difference and its surroundings are enough.
::testing::AssertionResult same_text(const std::optional<std::string>& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    if (!got) return ::testing::AssertionFailure() << "missing";
    // Stops at the first differing byte or at the end of the shorter text, so it is never beyond
    // the size of either.
    size_t at = 0;
    while (at < got->size() && at < want.size() && (*got)[at] == want[at]) ++at;
    // Starts up to 20 bytes before the difference: one at byte 50 shows bytes 30 to 89 of both
    // texts. As from never exceeds at, both substr calls stay in range.
    const size_t from = at < 20 ? 0 : at - 20;
    return ::testing::AssertionFailure() << "differs at byte " << at << " of " << want.size() << " (got "
                                         << got->size() << "): got \"" << got->substr(from, 60) << "\", want \""
                                         << want.substr(from, 60) << "\"";
}

::testing::AssertionResult same_items(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    // Checked first because the loop indexes want by the size of got.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " items instead of " << want.size();
    // Ends at the first item that differs and adds its index to the message.
    for (size_t i = 0; i < got.size(); ++i)
        if (auto r = same_text(got[i], want[i]); !r) return r << " (item " << i << ")";
    return ::testing::AssertionSuccess();
}

// Each case yields two files, one per writer, and both tests read the complete set in a single run
// of their tool: 39 cases make 78 files.
class HostileInterop : public ::testing::Test {
protected:
    void SetUp() override {
        cases = hostile_cases();
        std::vector<std::string> photos;
        MetaMap metas;
        for (size_t i = 0; i < cases.size(); ++i) {
            for (const char* writer : {"own", "foreign"}) {
                // file() must build the same names, for example c3_foreign.xmp, because the tests
                // use them as keys into the views.
                const std::string stem = "c" + std::to_string(i) + "_" + writer;
                const std::string photo = (dir / (stem + ".jpg")).string();
                // Only the foreign variant finds a sidecar in place and is updated; the own
                // variant starts from nothing and gets a new document.
                if (std::string(writer) == "foreign") testkit::write_text(dir / (stem + ".xmp"), FOREIGN_BASE);
                ImageMeta& m = metas[photo];
                m.stars = 3;
                m.iptc = IptcData{};
                m.iptc->headline = cases[i].text;
                m.iptc->caption = cases[i].text;
                // The second keyword shows that the hostile text neither swallows nor splits the
                // items next to it.
                m.iptc->keywords = {cases[i].text, "second"};
                photos.push_back(photo);
                files.push_back(dir / (stem + ".xmp"));
            }
        }
        XmpSidecarWriter writer;
        const auto report = writer.write_all(photos, metas, {}, {});
        // A refused text would leave its file unwritten, so the count has to match before any
        // reader is asked.
        ASSERT_EQ(report.written, photos.size());
    }

    // The file of case i written by one writer.
    std::string file(size_t i, const char* writer) const { return "c" + std::to_string(i) + "_" + writer + ".xmp"; }

    testkit::TempDir dir;
    std::vector<HostileCase> cases;
    std::vector<fs::path> files;
};

TEST_F(HostileInterop, ExiftoolReadsTheTextsWeMeant) {
    if (!on_path("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    const auto views = exiftool_views(files);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string want = cases[i].want();
        for (const char* writer : {"own", "foreign"}) {
            const auto it = views.find(file(i, writer));
            ASSERT_NE(it, views.end()) << cases[i].label << " " << writer << ": exiftool read nothing";
            const PeerView& v = it->second;
            // A missing property gives an empty list, which same_items reports as a wrong number
            // of items.
            auto items = [&](const std::string& key) {
                const auto f = v.find(key);
                return f == v.end() ? std::vector<std::string>{} : f->second;
            };
            EXPECT_TRUE(same_items(items("XMP-photoshop:Headline"), {want})) << cases[i].label << " " << writer;
            EXPECT_TRUE(same_items(items("XMP-dc:Description"), {want})) << cases[i].label << " " << writer;
            EXPECT_TRUE(same_items(items("XMP-dc:Subject"), {want, "second"})) << cases[i].label << " " << writer;
            // A plain value beside the hostile ones: it must still read correctly, whatever the
            // texts contain.
            EXPECT_EQ(items("XMP-xmp:Rating"), std::vector<std::string>{"3"}) << cases[i].label << " " << writer;
            if (std::string(writer) == "foreign") {
                // The entity was decoded exactly once: a second escaping during the update would
                // show here as &gt;.
                EXPECT_EQ(items("XMP-xmp:CreatorTool"), std::vector<std::string>{"Other > Co"}) << cases[i].label;
            }
            // exiftool puts its complaints into the same output as the values. A document that
            // reads correctly but draws a warning still fails, with the warning in the message.
            EXPECT_TRUE(items("ExifTool:Warning").empty()) << cases[i].label << " " << writer << ": "
                                                           << join(items("ExifTool:Warning"));
            EXPECT_TRUE(items("ExifTool:Error").empty()) << cases[i].label << " " << writer;
        }
    }
}

TEST_F(HostileInterop, Exiv2ReadsTheTextsWeMeant) {
    if (!on_path("exiv2")) GTEST_SKIP() << "exiv2 is not installed";
    const auto views = exiv2_views(files);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string want = cases[i].want();
        for (const char* writer : {"own", "foreign"}) {
            const auto it = views.find(file(i, writer));
            // exiv2 drops a sidecar it cannot parse as a whole, so a missing key means the file
            // was rejected and there is nothing further to compare.
            ASSERT_NE(it, views.end()) << cases[i].label << " " << writer << ": exiv2 rejected the file";
            const PeerView& v = it->second;
            auto value = [&](const std::string& key) {
                const auto f = v.find(key);
                return f == v.end() ? std::optional<std::string>() : f->second[2];
            };
            EXPECT_TRUE(same_text(value("Xmp.photoshop.Headline"), want)) << cases[i].label << " " << writer;
            // The language prefix belongs to exiv2's output, not to the stored text.
            EXPECT_TRUE(same_text(value("Xmp.dc.description"), "lang=\"x-default\" " + want))
                << cases[i].label << " " << writer;
            // exiv2 joins the keywords into one line of output, so the hostile text and its
            // neighbour are checked as a single string.
            EXPECT_TRUE(same_text(value("Xmp.dc.subject"), want + ", second")) << cases[i].label << " " << writer;
            EXPECT_EQ(value("Xmp.xmp.Rating"), "3") << cases[i].label << " " << writer;
        }
    }
}

}  // namespace
}  // namespace tessaron
