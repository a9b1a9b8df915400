/*
 * Checks where report and print text ends up: on a registered console, in the log, or in both. A
 * fake console with adjustable flags collects the lines while a log capture watches the other
 * side. The report and print consoles are registered globally, so each test sets its pointer back
 * to null before its local console is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "static/Qsystem/report_channel.h"
#include "support/log_capture.h"

namespace {

class Console : public QUTConsoleOutput {
public:
    int32_t output_flags() const override { return flags; }
    void print_text(const char* text) override { lines.emplace_back(text); }
    int32_t flags = 1;
    std::vector<std::string> lines;
};

TEST(ReportChannel, ReportsReachTheConsoleAndAlwaysTheLog) {
    orv::test::LogCapture log;
    qsu_report(":::cannot alloc memory (0x%x byte).\n", 0x40u); // no console yet
    EXPECT_TRUE(log.contains(":::cannot alloc memory (0x40 byte)."));
    bool warned = false;
    for (const auto& r : log.records()) warned |= r.category == "game" && r.level == nimbrel::log::Level::warning;
    EXPECT_TRUE(warned);

    Console console;
    qsu_set_report_console(&console);
    qsu_report_text("one\n");
    console.flags = 0;
    qsu_report_text("two\n");
    console.flags = 2;
    qsu_report("%s\n", std::string(300, 'x').c_str());
    qsu_set_report_console(nullptr);
    // Two lines, not three: "two" was sent while the flags were 0 and went to the log alone. The
    // 301 characters of the last report arrive cut to 255, so its newline is lost too.
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "one\n");
    EXPECT_EQ(console.lines[1].size(), 255u);
    EXPECT_TRUE(log.contains("two"));
}

TEST(ReportChannel, PrintsGoToOSReportWithoutAConsole) {
    orv::test::LogCapture log;
    qsu_print("value %d", 12);
    EXPECT_TRUE(log.contains("value 12"));
    Console console;
    qsu_set_print_console(&console);
    qsu_print("on screen %d", 3);
    qsu_set_print_console(nullptr);
    EXPECT_EQ(console.lines, std::vector<std::string>{"on screen 3"});
    EXPECT_FALSE(log.contains("on screen 3"));
}

} // namespace
