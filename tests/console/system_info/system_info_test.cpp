/*
 * Checks the CPU model parser and the host report by comparing text. The parser gets temporary
 * files with made-up contents, while the report is read back through a log sink, capture, which
 * appends to the shared g_lines. A logging test therefore clears g_lines, installs the sink, makes
 * its call, resets the sink and only then looks at the lines.
 */
#include <gtest/gtest.h>

#include "console/log/log.h"
#include "console/system_info/system_info.h"
#include "support/test_paths.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;

void capture(int32_t, const char* module, const char* message, uint32_t length) {
    // Takes exactly length characters, so the message need not end in a zero byte.
    g_lines.push_back(std::string(module) + ": " + std::string(message, length));
}

TEST(SystemInfo, CpuModelFromCpuinfoText) {
    orv::test::TempDir dir("cpuinfo");
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"processor\t: 0\nmodel name\t: Example CPU 3000\nflags\t\t: fpu\n", "Example CPU 3000"},
        {"model name : first\nmodel name :   second core  \r\n", "second core"}, // last wins, trimmed
        {"processor : 0\nvendor_id : x\n", ""},                                  // no model line
        {"model name\n", ""},                                                    // no colon
        {"", ""},
    };
    for (const Case& c : cases) {
        auto path = dir / "cpuinfo";
        // The temporary stream truncates the file and closes it at the end of this statement, so a
        // case reads only its own text.
        std::ofstream(path) << c.text;
        EXPECT_EQ(vantor::system_info::cpu_model_from(path), c.expected) << c.text;
    }
    EXPECT_EQ(vantor::system_info::cpu_model_from(dir / "missing"), "");
}

TEST(SystemInfo, ReportLinesDescribeThisHost) {
    g_lines.clear();
    vantor::set_log_sink(&capture);
    vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    vantor::system_info::log_all();
    vantor::set_log_sink(nullptr);

    // Searches the whole line, not just its start, because capture puts the module name in front
    // of the message.
    auto has_prefix = [](const std::string& prefix) {
        for (const auto& l : g_lines)
            if (l.find(prefix) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has_prefix("CPU model: "));
    EXPECT_TRUE(has_prefix("Memory: "));
    EXPECT_TRUE(has_prefix("Architecture: x86_64"));
    EXPECT_TRUE(has_prefix("OS: Linux "));
    // The host's lines only: the adapter line comes from the program's own device.
    EXPECT_FALSE(has_prefix("Detected GPU: ")) << (g_lines.empty() ? "" : g_lines.back());
    // One line for each of the four prefixes expected above, so an extra line of any text fails.
    EXPECT_EQ(g_lines.size(), 4u);
    EXPECT_GT(vantor::system_info::total_memory(), 0u);
}

TEST(SystemInfo, AdapterLineNamesTheGivenDevice) {
    g_lines.clear();
    vantor::set_log_sink(&capture);
    vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    vantor::system_info::log_adapter("Example Adapter 7");
    vantor::set_log_sink(nullptr);
    EXPECT_EQ(g_lines, std::vector<std::string>{"vantor::system_info: Detected GPU: Example Adapter 7"});
}

} // namespace
