// The no-graphics notice's text cut into lines, into a new list and into a kept one.
#include <gtest/gtest.h>

#include "port/main/no_graphics_notice.h"

#include <string>
#include <vector>

namespace {

using hmts::video::wrap_notice;

TEST(NoGraphicsNotice, LinesBreakAtSpacesOrAtTheColumn) {
    struct Case {
        const char* text;
        std::size_t columns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"The quick brown fox", 10, {"The quick", "brown fox"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a b", 0, {"a", "b"}}, // no columns: one each
        {"word spaced", 6, {"word", "spaced"}},
        {"", 5, {}},
    };
    std::vector<std::string> kept = {"left", "from", "before", "here"};
    for (const Case& c : cases) {
        EXPECT_EQ(wrap_notice(c.text, c.columns), c.lines) << c.text;
        wrap_notice(c.text, c.columns, kept);
        EXPECT_EQ(kept, c.lines) << c.text;
    }
}

TEST(NoGraphicsNotice, AKeptListReusesItsLines) {
    std::vector<std::string> lines;
    wrap_notice("a first line longer than a short string", 60, lines);
    ASSERT_EQ(lines.size(), 1u);
    const char* storage = lines[0].data();
    wrap_notice("short, then more", 6, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"short,", "then", "more"}));
    EXPECT_EQ(lines[0].data(), storage);
}

} // namespace
