/*
 * Table-driven checks of version parsing and ordering, where each row is one input with its
 * expected result. The ordering test feeds the output of parse_version into compare_versions, so a
 * parsing fault can show up there as well. The identifier test calls compare_identifiers and
 * is_identifier_list directly on raw strings, without a version around them.
 */
#include "framework/update/version.h"

#include <gtest/gtest.h>

namespace {

using namespace nimbrel::update;

TEST(Version, Parse) {
    struct Case {
        const char* text;
        bool valid;
        int major, minor, patch;
        std::vector<std::string> prerelease;
        std::string revision;
    };
    // Digits after a hyphen become the revision in "1.0.0-3" and "1.0.0-rc.1-2", but "rc1-2" stays
    // one prerelease identifier. The revision is kept as text, so "007" keeps its zeros.
    // 2147483647 is the largest number accepted; one more is rejected, not wrapped.
    const Case cases[] = {
        {"1.2.3", true, 1, 2, 3, {}, ""},
        {"v1.2.3", true, 1, 2, 3, {}, ""},
        {"01.002.0003", true, 1, 2, 3, {}, ""},
        {"2147483647.0.0", true, 2147483647, 0, 0, {}, ""},
        {"1.0.0+5", true, 1, 0, 0, {}, ""},
        {"1.0.0+build.7-x", true, 1, 0, 0, {}, ""},
        {"1.0.0-rc.1", true, 1, 0, 0, {"rc", "1"}, ""},
        {"1.0.0-rc.1+meta", true, 1, 0, 0, {"rc", "1"}, ""},
        {"1.0.0-dirty", true, 1, 0, 0, {}, ""},
        {"1.0.0-DIRTY", true, 1, 0, 0, {"DIRTY"}, ""},
        {"1.0.0-3", true, 1, 0, 0, {}, "3"},
        {"1.0.0-3-dirty", true, 1, 0, 0, {}, "3"},
        {"1.0.0-rc.1-2", true, 1, 0, 0, {"rc", "1"}, "2"},
        {"1.0.0-rc1-2", true, 1, 0, 0, {"rc1-2"}, ""},
        {"1.0.0-rc.1-2-dirty", true, 1, 0, 0, {"rc", "1"}, "2"},
        {"1.0.0-007", true, 1, 0, 0, {}, "007"},
        {"V1.2.3", false},
        {"1.2", false},
        {"1.2.3.4", false},
        {"1.2.3 ", false},
        {" 1.2.3", false},
        {"1.2.3-", false},
        {"1.2.3+", false},
        {"1.2.3-rc..1", false},
        {"1.2.3-rc_1", false},
        {"1.2.3-rc.1+", false},
        {"1.2.3-rc+a..b", false},
        {"2147483648.0.0", false},
        {"0.2147483648.0", false},
        {"0.0.99999999999", false},
        {"", false},
        {"v", false},
        {"1..3", false},
        {"1.2.x", false},
        {"1.2.3x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = parse_version(c.text);
        // Stops the whole test on a mismatch, since the field checks below dereference v.
        ASSERT_EQ(v.has_value(), c.valid);
        // Rejected rows leave their remaining fields zero or empty, and those are not compared.
        if (!v) continue;
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
        EXPECT_EQ(v->prerelease, c.prerelease);
        EXPECT_EQ(v->revision, c.revision);
    }
}

TEST(Version, Ordering) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // A prerelease sorts below the plain version and a revision above it: 1.0.0-rc.1 < 1.0.0 <
    // 1.0.0-3. Numeric parts compare by value, so rc.2 < rc.10 although the text "10" sorts before
    // "2".
    const Case cases[] = {
        {"1.2.3", "v1.2.3", 0},
        {"1.0.0", "2.0.0", -1},
        {"1.10.0", "1.9.0", 1},
        {"1.0.10", "1.0.9", 1},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0-rc.2", "1.0.0-rc.10", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-1.x", "1.0.0-a.x", -1}, // a numeric identifier ranks below an alphanumeric one
        {"1.0.0-alpha.beta", "1.0.0-beta", -1},
        {"1.0.0-Beta", "1.0.0-alpha", -1}, // byte order: capitals first
        {"1.0.0+5", "1.0.0", 0},
        {"1.0.0-dirty", "1.0.0", 0},
        {"1.0.0-DIRTY", "1.0.0", -1},
        {"1.0.0-3", "1.0.0", 1},
        {"1.0.0-3-dirty", "1.0.0-3", 0},
        {"1.0.0-0", "1.0.0", 0},
        {"1.0.0-10", "1.0.0-9", 1},
        {"1.0.0-rc.1-2", "1.0.0-rc.1", 1},
        {"1.0.0-rc.01", "1.0.0-rc.1", 0},
        {"1.1.0-rc.1", "1.0.0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto a = parse_version(c.a);
        const auto b = parse_version(c.b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(compare_versions(*a, *b), c.expected);
        // Swapping the operands must negate the result, and equal versions must give 0 both ways.
        EXPECT_EQ(compare_versions(*b, *a), -c.expected);
    }
}

TEST(Version, Identifiers) {
    struct Case {
        const char* x;
        const char* y;
        int expected;
    };
    // The 30-digit pair exceeds 64 bits and differs only in its last digit, so converting to a
    // built-in integer would not do. "0010" beats "9" because leading zeros don't count: 10 > 9.
    const Case cases[] = {
        {"1", "a", -1},
        {"a", "1", 1},
        {"0010", "9", 1},
        {"000", "0", 0},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"", "", 0},
        {"", "a", -1},
        {"\xc3\xa9", "z", 1}, // bytes compare unsigned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " vs " + c.y);
        EXPECT_EQ(compare_identifiers(c.x, c.y), c.expected);
    }
    // Leading zeros are allowed here, but an empty identifier is not, even at either end.
    EXPECT_TRUE(is_identifier_list("a.b-c.007"));
    EXPECT_FALSE(is_identifier_list(""));
    EXPECT_FALSE(is_identifier_list(".a"));
    EXPECT_FALSE(is_identifier_list("a."));
    EXPECT_FALSE(is_identifier_list("a b"));
}

} // namespace
