/*
 * Checks that LineReader hands over the same lines however the input is cut into chunks, and that
 * its handler can stop it. Each table row is fed chunk by chunk, then finish() is called to
 * deliver a last line that had no line feed.
 */
#include "ai/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessaron::ai::LineReader;

struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    size_t skipped = 0;
};

TEST(LineReader, SplitsLinesWhateverTheChunks) {
    const std::string long_line(40, 'x');
    // The reader is built with a limit of 16. Sixteen letters plus CRLF still pass, so the
    // carriage return does not count, while the lines of 40 and 22 letters are dropped, counted
    // once each, and do not disturb the "ok" beside them.
    const Case cases[] = {
        {"one chunk", {"a\nbb\n"}, {"a", "bb"}},
        {"split inside a line", {"ab", "c\nd", "e\n"}, {"abc", "de"}},
        {"CRLF, and a CR split from its LF", {"a\r\nb\r", "\n"}, {"a", "b"}},
        {"CR inside a line is kept", {"a\rb\n"}, {"a\rb"}},
        {"empty lines", {"\n\na\n"}, {"", "", "a"}},
        {"last line without a line feed", {"a\nb"}, {"a", "b"}},
        {"line at the limit", {std::string(16, 'y') + "\r\n"}, {std::string(16, 'y')}},
        {"overlong line skipped in one chunk", {long_line + "\nok\n"}, {"ok"}, 1},
        {"overlong line skipped across chunks", {"xxxxxxxxxx", "xxxxxxxxxx", "xx\nok", "\n"}, {"ok"}, 1},
        {"overlong last line without a line feed", {"ok\n" + long_line}, {"ok"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        LineReader reader(
            [&](std::string_view l) {
                got.emplace_back(l);
                return true;
            },
            16);
        for (const auto& chunk : c.chunks) EXPECT_TRUE(reader.feed(chunk)) << c.name;
        EXPECT_TRUE(reader.finish()) << c.name;
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_EQ(reader.skipped_lines(), c.skipped) << c.name;
    }
}

TEST(LineReader, StopsWhenTheHandlerSaysSo) {
    std::vector<std::string> got;
    LineReader reader([&](std::string_view l) {
        got.emplace_back(l);
        return l != "stop";
    });
    EXPECT_FALSE(reader.feed("a\nstop\nb\n"));
    // Once the handler has returned false, later calls fail too and deliver nothing, not even the
    // "b" already fed.
    EXPECT_FALSE(reader.feed("c\n"));
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(got, (std::vector<std::string>{"a", "stop"}));
}

}  // namespace
