// Template expansion and file-name clean-up: a table of templates against one photo context, then
// the escapes a hostile camera text or sub-folder template could try, which must all stay one name.
#include "vars/template.h"

#include <gtest/gtest.h>

#include <set>

#include "vars/file_name.h"
#include "vars/variable_help.h"

namespace tessaron {
namespace {

ExifSummary full_summary() {
    ExifSummary s;
    s.f_number = 5.6;
    s.focal_mm = 50.0;
    s.date = "2024-05-17 14:30:05";
    s.camera = "Canon EOS R5";
    s.lens = "RF24-70mm F2.8 L IS USM";
    s.exposure = "1/250";
    s.iso = 400;
    s.width = 8192;
    s.height = 5464;
    return s;
}

TemplateContext context(std::optional<ExifSummary> summary = full_summary(), uint32_t seq = 7) {
    return TemplateContext{"/photos/IMG_0042.CR2", std::move(summary), seq, 4};
}

TEST(ExpandTemplate, Table) {
    ExifSummary short_date = full_summary();
    short_date.date = "2024:05:17";
    ExifSummary odd = full_summary();
    odd.camera = "Canon EOS R5: test?";
    odd.f_number = 8.0;
    ExifSummary near_whole = full_summary();
    near_whole.f_number = 1.04;
    ExifSummary multibyte = full_summary();
    multibyte.date = "2024-0é-17";  // the month cut ends inside "é"

    struct Case {
        const char* templ;
        TemplateContext ctx;
        const char* expected;
    };
    const Case cases[] = {
        {"{date}_{seq:4}", context(), "20240517_0007"},
        {"{time}", context(), "143005"},
        {"{year}/{month}/{day}", context(), "2024/05/17"},  // literal text is the caller's to split
        {"{seq:2}", context(full_summary(), 123), "123"},
        {"{seq:0}", context(full_summary(), 5), "5"},
        {"{seq:}", context(), "{seq:}"},
        {"{seq:x}", context(), "{seq:x}"},
        {"{seq:+3}", context(full_summary(), 5), "005"},
        {"{seq:+}", context(), "{seq:+}"},
        {"{seq:-}", context(), "{seq:-}"},
        {"{seq:-3}", context(), "{seq:-3}"},
        {"{seq:65536}", context(), "{seq:65536}"},
        {"{seq:99999999999999999999999}", context(), "{seq:99999999999999999999999}"},
        {"{filename}_{iso}", context(std::nullopt), "IMG_0042_{iso}"},
        {"{filename}.{ext}", context(), "IMG_0042.cr2"},
        {"{date}-{time}", context(short_date), "20240517-{time}"},
        {"{camera}", context(odd), "Canon EOS R5- test-"},
        {"{fnum}", context(), "5.6"},
        {"{fnum}", context(odd), "8"},
        {"{fnum}", context(near_whole), "1"},
        {"{shutter} {focal} {iso} {stars} {width}x{height}", context(), "1-250 50 400 4 8192x5464"},
        {"{lens}", context(), "RF24-70mm F2.8 L IS USM"},
        {"{month}", context(multibyte), "{month}"},
        {"{year}", context(multibyte), "2024"},
        {"abc{date", context(), "abc{date"},
        {"{}", context(), "{}"},
        {"{ date}{DATE}{nope}", context(), "{ date}{DATE}{nope}"},
        {"{{seq}}", context(), "{{seq}}"},  // the name is "{seq", unresolved
    };
    for (const auto& c : cases) EXPECT_EQ(expand_template(c.templ, c.ctx), c.expected) << c.templ;
}

TEST(ExpandTemplate, FileNameVariables) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/p/.profile", ".profile|{ext}"},
        {"/p/archive.tar.GZ", "archive.tar|gz"},
        {"/p/README", "README|{ext}"},
        {"/p/bad\xff.jpg", "{filename}|{ext}"},  // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand_template("{filename}|{ext}", TemplateContext{c.path, std::nullopt, 0, 0}), c.expected)
            << c.path;
}

TEST(SequenceNumber, Saturates) {
    EXPECT_EQ(sequence_number(1, 0), 1u);
    EXPECT_EQ(sequence_number(999999, 4), 1000003u);
    EXPECT_EQ(sequence_number(4294967290u, 10), 4294967295u);
    EXPECT_EQ(sequence_number(1, uint64_t{1} << 40), 4294967295u);
}

TEST(SanitizeFileName, Table) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"  ..my:name..  ", "my-name"},
        {"...", ""},
        {"  ", ""},
        {"a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
        {std::string("x\0y\x1f" "z\x7f", 6), "x-y-z-"},
        {"c1\xc2\x85" "ok", "c1-ok"},
        {"\xc2\xa0 .hidden. \xe3\x80\x80", "hidden"},
        {"{braces} stay", "{braces} stay"},
        {"Éric à l'été", "Éric à l'été"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

// Whatever a camera writes in its EXIF fields or the user types as a template, the cleaned name is
// one plain component: never empty-with-a-slash, never "." or "..", never absolute.
TEST(SanitizeFileName, NothingEscapesTheFolder) {
    ExifSummary hostile = full_summary();
    hostile.camera = "../../x";
    hostile.lens = "/etc/passwd";
    const char* templates[] = {"{camera}", "{lens}", "../{year}", "/abs", "C:\\x", " .. ", "a\x01" "b",
                               "..", ".", "{camera}/{lens}", "..\\..\\windows"};
    for (const char* t : templates) {
        const std::string name = sanitize_file_name(expand_template(t, context(hostile)));
        EXPECT_EQ(name.find('/'), std::string::npos) << t;
        EXPECT_EQ(name.find('\\'), std::string::npos) << t;
        EXPECT_NE(name, ".") << t;
        EXPECT_NE(name, "..") << t;
        EXPECT_TRUE(name.empty() || (name.front() != '.' && name.back() != '.')) << t;
        EXPECT_TRUE(name.empty() || name.front() != '-') << t;
        for (unsigned char c : name) EXPECT_GE(c, 0x20) << t;
    }
    EXPECT_EQ(sanitize_file_name(expand_template("{camera}", context(hostile))), "x");
    EXPECT_EQ(sanitize_file_name("C:\\x"), "C--x");
}

// A made name never starts with a dash (an option to any command-line tool given the file) nor
// a dot (a hidden file), whatever mix of dots, dashes, blanks and replaced characters leads; dashes
// and dots inside and a dash at the end stay.
TEST(SanitizeFileName, NeverALeadingDashOrDot) {
    ExifSummary hostile = full_summary();
    hostile.camera = "-rf *";
    struct Case {
        const char* templ;
        std::string name;
    };
    const Case cases[] = {
        {"../../x", "x"},
        {"--help", "help"},
        {" - .x", "x"},
        {"-", ""},
        {".-.-", ""},
        {"/x", "x"},
        {"\x01x", "x"},
        {"\xC2\x85x", "x"},  // a C1 control, replaced by a dash
        {"-.\xE3\x80\x80-x", "x"},  // an ideographic space between them
        {"{camera}", "rf -"},
        {"-{seq:4}", "0007"},
        {"a-b.c-", "a-b.c-"},
        {"x-..", "x-"},
    };
    for (const Case& c : cases) {
        const std::string name = sanitize_file_name(expand_template(c.templ, context(hostile)));
        EXPECT_EQ(name, c.name) << c.templ;
        EXPECT_TRUE(name.empty() || (name.front() != '-' && name.front() != '.')) << c.templ;
    }
}

TEST(VariableHelp, SeventeenVariablesInOrder) {
    const auto help = variable_help();
    ASSERT_EQ(help.size(), 17u);
    EXPECT_EQ(help.front().variable, "{filename}");
    EXPECT_EQ(help[2].text, "numéro de séquence — {seq:4} = complété à 4 chiffres");
    EXPECT_EQ(help.back().variable, "{height}");
    // Every listed variable resolves against a full context: the help never names a dead variable.
    for (const auto& row : help)
        EXPECT_EQ(expand_template(row.variable, context()).find('{'), std::string::npos) << row.variable;
}

}  // namespace
}  // namespace tessaron
