// Behaviour that needs a fresh process: the early phase, fatal records and terminal colour.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/common/child_process.h"
#include "framework/common/file_text.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using orv::test::run_child;
using orv::test::TempDir;

std::string only_log_file(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    if (files.empty()) return {};
    return orv::test::read_text(files[0]);
}

std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

TEST(LogProcess, EarlyBufferKeepsNewest1024AndReplaysBeforeInitLine) {
    TempDir dir("early");
    auto r = run_child({LOG_CHILD_PATH, "early", dir.path().string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // All early records were echoed at once, uncoloured, the trace one included.
    EXPECT_EQ(count(r.out, "[INFO | early] early "), 1025u);
    EXPECT_NE(r.out.find("[TRACE | early] trace before init\n"), std::string::npos);
    EXPECT_NE(r.out.find("[INFO | late] after init\n"), std::string::npos);
    EXPECT_EQ(r.out.find("File logging initialized"), std::string::npos);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);

    std::string file = only_log_file(dir.path());
    EXPECT_EQ(file.find("early 0\n"), std::string::npos);         // the oldest fell out of the buffer
    EXPECT_EQ(file.find("trace before init"), std::string::npos); // below info at init
    EXPECT_EQ(count(file, "[INFO | early] early "), 1024u);
    std::size_t last_early = file.find("[INFO | early] early 1024\n");
    std::size_t init_line = file.find("[INFO | nimbrel::log] File logging initialized\n");
    std::size_t late = file.find("[INFO | late] after init\n");
    ASSERT_NE(last_early, std::string::npos);
    EXPECT_EQ(file.find("[INFO | early] early 1\n"), 0u);
    EXPECT_LT(last_early, init_line);
    EXPECT_LT(init_line, late);
}

// A run that ends without flushing its streams (killed, or stuck and watched meanwhile) has lost
// no console line, and from its log file nothing older than a second: each console line is flushed
// as it is written; the file at a warning, by the first record a second or more after its last
// flush, and by the frame's catch-up once a second while no record comes.
TEST(LogProcess, ConsoleLinesAreFlushedAtOnceAndTheFileEverySecond) {
    TempDir dir("live");
    auto r = run_child({LOG_CHILD_PATH, "live", dir.path().string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "[INFO | hmts] one\n[WARNING | hmts] two\n[INFO | hmts] three\n[INFO | hmts] four\n"
                     "[INFO | hmts] five\n");
    EXPECT_EQ(r.err, "after the warning the file has it: yes\nbefore a second the file has five: no\n");
    const std::string file = only_log_file(dir.path());
    EXPECT_NE(file.find("[INFO | hmts] one\n[WARNING | hmts] two\n[INFO | hmts] three\n[INFO | hmts] four\n"
                        "[INFO | hmts] five\n"),
              std::string::npos)
        << file;
}

TEST(LogProcess, FatalBeforeInitGoesToStandardErrorAndAborts) {
    auto r = run_child({LOG_CHILD_PATH, "fatal-early"});
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.err, "[FATAL | boot] boom\n");
    EXPECT_EQ(r.out, "[INFO | boot] starting\n");
}

TEST(LogProcess, FatalAfterInitReachesFileThenHookThenAborts) {
    TempDir dir("fatal");
    auto r = run_child({LOG_CHILD_PATH, "fatal-hook", dir.path().string()});
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.err, "[FATAL | game] panic 42\nhook saw 'panic 42'\n");
    EXPECT_NE(only_log_file(dir.path()).find("[FATAL | game] panic 42\n"), std::string::npos);
}

TEST(LogProcess, PlainPrefixesAndStreamsWithoutTerminal) {
    auto r = run_child({LOG_CHILD_PATH, "plain"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "[WARNING | hmts] careful\n");
    EXPECT_EQ(r.err, "[ERROR | hmts] bad\n");
}

// ORV_TEST_FAIL_OPENPTY makes the terminal fail to open, as in a container without /dev/pts.
int terminal_opener(int* master, int* slave) {
    if (std::getenv("ORV_TEST_FAIL_OPENPTY") != nullptr) {
        errno = ENOENT;
        return -1;
    }
    return orv::test::open_pseudo_terminal(master, slave);
}

TEST(LogProcess, ColouredPrefixOnTerminal) {
    auto r = run_child({LOG_CHILD_PATH, "color"}, /*stdout_terminal=*/true, terminal_opener);
    if (!r.no_terminal.empty()) GTEST_SKIP() << "no pseudo-terminal can be opened here: " << r.no_terminal;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "\x1b[0m[INFO | hmts]\x1b[0m hello\n");
    // Standard error is a pipe here, but the colour decision follows standard output.
    EXPECT_EQ(r.err, "\x1b[31m[ERROR | hmts]\x1b[0m bad\n");
}

} // namespace
