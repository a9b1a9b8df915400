/*
 * Checks the parsers for configuration text against tables of input and expected result, from
 * trimming and booleans to numbers, JSON and placeholders. Refused text is an empty optional,
 * which keeps it apart from a parsed zero or false. The tests share no state and call the parsers
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "framework/config/parse.h"

namespace {

using namespace nimbrel::config;

TEST(ConfigParse, TrimAndIequals) {
    EXPECT_EQ(trim(" \t\n\v\f\r x y \r\n"), "x y");
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_TRUE(iequals("ABC", "abc"));
    EXPECT_FALSE(iequals("abc", "abcd"));
    EXPECT_FALSE(iequals("\xC3\x89", "\xC3\xA9")); // É and é: only ASCII letters fold
    // '[' is 0x5B and '{' is 0x7B, 0x20 apart just like 'A' and 'a', so folding by that bit
    // without a check for letters would call them equal.
    EXPECT_FALSE(iequals("[", "{"));
}

TEST(ConfigParse, Bool) {
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {" \tYES \t", true},     {"On", true},       {"1", true},          {"TRUE", true},      {"0", false},
        {"off", false},          {"No", false},      {"false", false},     {"y", std::nullopt}, {"2", std::nullopt},
        {"truee", std::nullopt}, {"", std::nullopt}, {"o n", std::nullopt}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_bool(text), expected) << "'" << text << "'";
}

TEST(ConfigParse, SignedIntegers) {
    // The rows cover both ends of the 64-bit range and one step past each. The sign goes before
    // the hex prefix: "-0x80" is -128, while "0x-1" is refused.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"+42", 42},
        {"-0x80", -128},
        {"0x", std::nullopt},
        {"0x1", 1},
        {"0XfF", 255},
        {"- 5", std::nullopt},
        {" -5 ", -5},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", std::nullopt},
        {"1e3", std::nullopt},
        {"1_000", std::nullopt},
        {"+-1", std::nullopt},
        {"1.0", std::nullopt},
        {"", std::nullopt},
        {"0x-1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_int(text), expected) << "'" << text << "'";
}

TEST(ConfigParse, UnsignedIntegers) {
    // 18446744073709551616 and 0x10000000000000000 are both 2^64, one more than the type holds, so
    // overflow has to be caught in decimal and in hex.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"-1", std::nullopt},
        {"0XfF", 255},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"0x10000000000000000", std::nullopt},
        {"007", 7},
        {"+7", 7},
        {"++7", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_uint(text), expected) << "'" << text << "'";
}

TEST(ConfigParse, Doubles) {
    EXPECT_EQ(parse_double(" 2.5 "), 2.5);
    EXPECT_EQ(parse_double("1e3"), 1000.0);
    // A hex float: 1 times 2 to the power of 4.
    EXPECT_EQ(parse_double("0x1p4"), 16.0);
    EXPECT_TRUE(std::isinf(*parse_double("inf")));
    EXPECT_TRUE(std::isnan(*parse_double("nan")));
    // Too large for a double, so it is refused and not turned into infinity, although the word
    // "inf" is accepted.
    EXPECT_EQ(parse_double("1e999"), std::nullopt);
    EXPECT_EQ(parse_double("2.5x"), std::nullopt);
    EXPECT_EQ(parse_double(""), std::nullopt);
    EXPECT_EQ(parse_double("  "), std::nullopt);
}

TEST(ConfigParse, JsonTextFloatsAndPlaceholders) {
    EXPECT_EQ(parse_json_text(R"({"a": [1, 2]})")["a"][1], 2);
    // Comments are refused here, while a config file loaded by the store may contain them.
    EXPECT_THROW(parse_json_text("{} // comment"), nlohmann::json::parse_error);
    EXPECT_THROW(parse_json_text("{} extra"), nlohmann::json::parse_error);
    // Plain widening of 0.1f gives about 0.1000000015, which is not the double 0.1; the helper
    // must return the short decimal value.
    EXPECT_EQ(float_to_double(0.1f), 0.1);
    EXPECT_EQ(float_to_double(-2.5f), -2.5);
    EXPECT_EQ(replace_placeholders("{} of {}", 3), "3 of 3");
    EXPECT_EQ(replace_placeholders("none", 3), "none");
    EXPECT_EQ(replace_placeholders("{}{}", 12), "1212");
}

} // namespace
