// What reaches the log of what the program is told: unprintable bytes escaped, records and
// quoted inputs cut short, and a warning that repeats written at most once a second.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "framework/common/file_text.h"
#include "framework/log/log_fixture.h"
#include "framework/log/record_text.h"
#include "framework/log/repeats.h"
#include "support/test_paths.h"

namespace {

using namespace nimbrel::log;
using orv::test::LogTest;

TEST(LogRecordText, UnprintableBytesAndBrokenUtf8AreEscaped) {
    struct Case {
        std::string in;
        const char* out; // null: passes unchanged
    } cases[] = {
        {"plain text, tabs\tand\nline feeds", nullptr},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", nullptr}, // two, three and four-byte characters
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bell\a, escape\x1b[31m, carriage return\r", "bell\\x07, escape\\x1b[31m, carriage return\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"\xFF\xFE lone bytes", "\\xff\\xfe lone bytes"},
        {"\xC0\xAF overlong slash", "\\xc0\\xaf overlong slash"},
        {"\xED\xA0\x80 surrogate", "\\xed\\xa0\\x80 surrogate"},
        {"\xF4\x90\x80\x80 beyond U+10FFFF", "\\xf4\\x90\\x80\\x80 beyond U+10FFFF"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
        {"\x80 continuation first", "\\x80 continuation first"},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        const bool changed = clean_record_text(c.in, out);
        EXPECT_EQ(changed, c.out != nullptr) << c.in;
        EXPECT_EQ(out, c.out ? c.out : "untouched") << c.in;
    }
}

TEST(LogRecordText, LongRecordsAndExcerptsAreCut) {
    std::string out;
    // 19 bytes of room: "0123456789abcdef" fits, the four of the next byte's escape would not.
    ASSERT_TRUE(clean_record_text(std::string("0123456789abcdef\x01tail"), out, 19));
    EXPECT_EQ(out, "0123456789abcdef [5 more bytes]");
    // A character is never split.
    ASSERT_TRUE(clean_record_text("abc\xE2\x82\xAC", out, 5));
    EXPECT_EQ(out, "abc [3 more bytes]");

    EXPECT_EQ(excerpt("short", 200), "short");
    EXPECT_EQ(excerpt(std::string(200, 'k'), 200), std::string(200, 'k'));
    EXPECT_EQ(excerpt("abcdefghij", 4), "abcd... (10 bytes in all)");
    // "ab€" with a limit of 3 would end inside the euro sign: the cut falls before it.
    EXPECT_EQ(excerpt("ab\xE2\x82\xAC and more", 3), "ab... (14 bytes in all)");
}

TEST(LogRepeats, AWarningIsWrittenAtMostOnceASecondWithTheCountHeldBack) {
    using namespace std::chrono_literals;
    RepeatFilter filter;
    const RepeatFilter::Clock::time_point t0{};
    std::string note;
    const auto admit = [&](Level level, const char* text, RepeatFilter::Clock::duration at) {
        note.clear();
        return filter.admit(level, "hmts::audio", text, t0 + at, note);
    };
    EXPECT_TRUE(admit(Level::warning, "dropped", 0ms));
    EXPECT_TRUE(note.empty());
    for (int i = 1; i <= 57; ++i) EXPECT_FALSE(admit(Level::warning, "dropped", i * 10ms));
    // Other texts, other levels and records below the warning level are not held by it.
    EXPECT_TRUE(admit(Level::warning, "dropped twice", 100ms));
    EXPECT_TRUE(admit(Level::error, "dropped", 100ms));
    EXPECT_TRUE(admit(Level::info, "dropped", 100ms));
    EXPECT_TRUE(admit(Level::info, "dropped", 110ms));
    EXPECT_FALSE(admit(Level::warning, "dropped", 999ms));
    // A second after it was written it is written again, with the 58 held back since 10 ms.
    EXPECT_TRUE(admit(Level::warning, "dropped", 1000ms));
    EXPECT_EQ(note, " [repeated 58 more times in 1.0 s]");
    EXPECT_FALSE(admit(Level::warning, "dropped", 1500ms));
    EXPECT_TRUE(admit(Level::warning, "dropped", 2500ms));
    EXPECT_EQ(note, " [repeated 1 more time in 1.0 s]");
    EXPECT_TRUE(admit(Level::warning, "dropped", 4000ms));
    EXPECT_TRUE(note.empty());
}

TEST_F(LogTest, RepeatsHeldBackAreToldAtShutdownAndRecordsStayText) {
    orv::test::TempDir folder{"log-record-text"};
    Config config;
    config.directory = folder.path();
    config.app_name = "records";
    reinit(config);
    auto listener = listen();
    for (int i = 0; i < 1000; ++i)
        log_limited("hmts::audio", Level::warning, "Sound commands dropped this frame: {}", "full");
    // Records not limited are all written.
    for (int i = 0; i < 2; ++i) log("hmts::data", Level::warning, "Folder is not writable");
    log("hmts::input", Level::warning, "Ignoring unknown legacy key '{}' for {}", std::string(20 << 20, 'k') + "\x01",
        "A");
    EXPECT_EQ(listener->texts().size(), 4u);
    const char* file = file_path();
    ASSERT_NE(file, nullptr);
    const std::string path = file;
    shutdown();

    const std::string text = orv::test::read_text(path);
    EXPECT_LT(text.size(), kMaxRecordBytes + 1024) << "the 20 MB record is cut";
    EXPECT_NE(text.find("[WARNING | hmts::audio] Sound commands dropped this frame: full\n"), std::string::npos);
    EXPECT_NE(text.find("[WARNING | hmts::audio] Sound commands dropped this frame: full [repeated 999 more times in "),
              std::string::npos)
        << text.substr(0, 2000);
    // The cut record says what it left out; its control byte never reaches the file.
    EXPECT_NE(text.find(" more bytes]\n"), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
}

} // namespace
