/*
 * Follows a message from the log calls to its destination: the level filter, the formatting, the
 * installed sink or standard error, and the abort after a fatal message. The fixture installs a
 * sink that copies each line into g_lines, and resets sink and minimum level around each test
 * because both are global.
 */
#include <gtest/gtest.h>

#include "console/log/log.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Line {
    int32_t level;
    std::string module;
    std::string text;
};
std::vector<Line> g_lines;

void capture(int32_t level, const char* module, const char* message, uint32_t length) {
    // Both strings are copied, and the text is built from its length, not from a terminator. The
    // module must not be null here; a null one reaches the sink as an empty name.
    g_lines.push_back({level, module, std::string(message, length)});
}

// An argument that counts how often it is formatted, which shows whether a filtered line still
// paid for formatting.
struct Counted {
    int* formats;
};

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        vantor::set_log_sink(&capture);
        vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    }
    void TearDown() override {
        vantor::set_log_sink(nullptr);
        vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    }
};

} // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
    auto format(const Counted& c, fmt::format_context& ctx) const {
        // Counts before printing, so the first formatting prints 1 and gives "w 1" below.
        ++*c.formats;
        return fmt::formatter<int>::format(*c.formats, ctx);
    }
};

TEST_F(LogTest, LinesBelowTheMinimumAreNeitherFormattedNorPassedOn) {
    vantor::set_minimum_log_level(VANTOR_LOG_WARNING);
    int formats = 0;
    vantor::log_at(vantor::modules::window, VANTOR_LOG_DEBUG, "d {}", Counted{&formats});
    vantor::log_at(vantor::modules::window, VANTOR_LOG_INFO, "i {}", Counted{&formats});
    EXPECT_EQ(formats, 0);
    EXPECT_TRUE(g_lines.empty());
    vantor::log_at(vantor::modules::window, VANTOR_LOG_WARNING, "w {}", Counted{&formats});
    EXPECT_EQ(formats, 1);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].level, VANTOR_LOG_WARNING);
    EXPECT_EQ(g_lines[0].module, "vantor::window");
    EXPECT_EQ(g_lines[0].text, "w 1");
}

TEST_F(LogTest, SinkReceivesExactLengthAndEmptyNameForNullModule) {
    const char text[] = "abcdef";
    // Length 3 cuts "abcdef" to "abc", though the buffer goes on.
    vantor::log(VANTOR_LOG_ERROR, nullptr, text, 3);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].module, "");
    EXPECT_EQ(g_lines[0].text, "abc");
    EXPECT_EQ(g_lines[0].level, VANTOR_LOG_ERROR);
}

TEST_F(LogTest, FallbackPrintsToStandardError) {
    vantor::set_log_sink(nullptr);
    struct Case {
        int32_t level;
        const char* module;
        const char* text;
        const char* expected;
    };
    // Level 7 has no name but is still printed, a null module leaves empty brackets, and the
    // fallback adds the newline itself.
    const Case cases[] = {
        {3, "vantor::window", "Failed to show window: x", "[error] [vantor::window] Failed to show window: x\n"},
        {7, "vantor", "odd", "[unknown] [vantor] odd\n"},
        {0, nullptr, "", "[debug] [] \n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        vantor::log(c.level, c.module, c.text, std::strlen(c.text));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

TEST(LogLevel, NamesAndFormatting) {
    EXPECT_EQ(vantor::level_name(0), "debug");
    EXPECT_EQ(vantor::level_name(1), "info");
    EXPECT_EQ(vantor::level_name(2), "warning");
    EXPECT_EQ(vantor::level_name(3), "error");
    EXPECT_EQ(vantor::level_name(4), "fatal");
    EXPECT_EQ(vantor::level_name(-1), "unknown");
    // Width and precision apply to the level's name: "info" is padded to 8 characters, and ".4"
    // first cuts "warning" to "warn", then five stars fill it up to 9.
    EXPECT_EQ(fmt::format("[{:>8}]", VANTOR_LOG_INFO), "[    info]");
    EXPECT_EQ(fmt::format("[{:*<9.4}]", VANTOR_LOG_WARNING), "[warn*****]");
    EXPECT_EQ(fmt::format("{}", static_cast<VantorLogLevel>(9)), "unknown");
}

TEST(LogFatalDeathTest, LogsThenAborts) {
    // The statement runs in a child process, so removing the sink there does not affect this one.
    EXPECT_DEATH(
        {
            vantor::set_log_sink(nullptr);
            vantor::log_fatal(vantor::modules::core, "Error initializing {}", "window");
        },
        "\\[fatal\\] \\[vantor\\] Error initializing window");
}
