/*
 * Checks how integer levels, printf-style calls and the vantor callback turn into log records. The
 * table test calls the mapping functions directly. The other tests attach a recording listener
 * through the fixture, send entries and compare the captured level, category and text by index, so
 * the order of the calls decides which record each check looks at.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/log/entry.h"
#include "framework/log/log_fixture.h"

namespace {

using namespace nimbrel::log;
using orv::test::LogTest;

TEST(LogEntryLevels, MappingTables) {
    const int from_int[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 2}, {-1, 2}, {7, 2}};
    for (const auto& row : from_int) EXPECT_EQ(level_from_int(row[0]), row[1]) << row[0];
    // Known values move up by one, so 0 becomes 1 and 4 becomes 5. Anything outside 0 to 4 falls
    // back to 2, which is info.
    const int from_vantor[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 2}, {9, 2}, {-3, 2}};
    for (const auto& row : from_vantor) EXPECT_EQ(from_vantor_level(row[0]), row[1]) << row[0];
    // Not an exact inverse: 0 and 1 both become 0, so 0 sent there and back returns as 1.
    const int to_vantor[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 1}, {-1, 1}};
    for (const auto& row : to_vantor) EXPECT_EQ(to_vantor_level(row[0]), row[1]) << row[0];
}

TEST_F(LogTest, PrintfEntriesFormatAndFilter) {
    auto l = listen();
    logf(7, nullptr, "value %d of %s", 3, "three"); // unknown level → info, no category → "app"
    logf(1, "game", "hidden %d", 1);                // debug below info: nothing
    logf(2, "game", nullptr);                       // null format: empty info text
    logf(3, "game", "%s|%5.2f|%c|%lld", "long argument list", 2.5, 'z', 1234567890123LL);
    write_cstr(4, "game", nullptr);
    write_cstr(2, nullptr, "plain");
    write_c(Level::warning, nullptr, "direct");
    auto records = l->records();
    // Seven calls give six records, because the filtered debug call leaves none; index 1 is
    // therefore the null-format call.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].level, Level::info);
    EXPECT_EQ(records[0].category, "app");
    EXPECT_EQ(records[0].text, "value 3 of three");
    EXPECT_EQ(records[1].text, "");
    EXPECT_EQ(records[1].level, Level::info);
    EXPECT_EQ(records[2].level, Level::warning);
    EXPECT_EQ(records[2].text, "long argument list| 2.50|z|1234567890123");
    EXPECT_EQ(records[3].level, Level::error);
    EXPECT_EQ(records[3].text, "");
    EXPECT_EQ(records[4].category, "app");
    EXPECT_EQ(records[5].text, "direct");
}

TEST_F(LogTest, LongFormattedTextIsComplete) {
    auto l = listen();
    std::string big(5000, 'q');
    // The expected text has 5006 characters: 5000 from the string, one bracket before it and
    // "][99]" after it.
    logf(2, "game", "[%s][%d]", big.c_str(), 99);
    ASSERT_EQ(l->records().size(), 1u);
    EXPECT_EQ(l->records()[0].text, "[" + big + "][99]");
}

TEST_F(LogTest, LayerBridgeMapsLevelsAndUsesExactLength) {
    auto l = listen();
    // Lets the level 0 entry below through as debug; once the override is cleared, the last call
    // is dropped.
    set_category_level("vantor", Level::debug);
    VantorLogSink sink = vantor_log_callback_ptr();
    ASSERT_EQ(sink, &vantor_log_callback);
    const char raw[] = {'a', 'b', 'c', 'X', 'Y'}; // no terminating NUL
    sink(3, "vantor::gpu", raw, 3);
    sink(9, "vantor::window", "odd", 3);
    sink(0, nullptr, "dbg", 3);
    // With null text the length of 50 must not be used; the record is empty.
    sink(1, "vantor", nullptr, 50);
    auto records = l->records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].level, Level::error);
    EXPECT_EQ(records[0].category, "vantor::gpu");
    EXPECT_EQ(records[0].text, "abc");
    EXPECT_EQ(records[1].level, Level::info);
    EXPECT_EQ(records[2].level, Level::debug);
    EXPECT_EQ(records[2].category, "vantor");
    EXPECT_EQ(records[3].text, "");
    clear_category_levels();
    sink(0, "vantor::gpu", "dropped", 7);
    EXPECT_EQ(l->records().size(), 4u);
}

} // namespace
