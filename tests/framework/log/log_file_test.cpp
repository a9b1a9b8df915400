/*
 * Checks how log files are named, recognised, pruned and opened. The first tests work on names and
 * sizes alone, while the fixture tests run a real init in a temporary directory and then look at
 * which files are left. Pruning goes by the start time written in the name, so the tests build
 * names with chosen seconds and replace the logger's clock with a fixed one. Files and clock must
 * be in place before reinit, because init both prunes and picks the new name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "framework/common/file_text.h"
#include "framework/log/log_file.h"
#include "framework/log/log_fixture.h"
#include "support/test_paths.h"

namespace {

using namespace nimbrel::log;
namespace fs = std::filesystem;
using orv::test::LogTest;
using orv::test::TempDir;

// Years count from 1900 and months from 0, so this is 31 January 2024, 23:59:59, which appears in
// names as 20240131-235959. The -1 lets mktime work out daylight saving itself.
std::time_t fixed_time() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    t.tm_isdst = -1;
    return std::mktime(&t); // local time, as the names are
}

void make_file(const fs::path& p, std::size_t size) {
    std::ofstream out(p, std::ios::binary);
    std::string bytes(size, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Folders are listed as well as files, which lets a test check that a folder with a log-like name
// survives.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::string read_file(const fs::path& p) { return orv::test::read_text(p); }

// "hmts-20240101-0000SS.log" for second s, so larger s is newer.
std::string stamped(const std::string& prefix, int s, const std::string& extra = "") {
    // Seconds are padded to two digits, so 5 gives "000005" and the time keeps the six digits that
    // a recognised name needs.
    return fmt::format("{}-20240101-0000{:02}{}.log", prefix, s, extra);
}

TEST(LogFileName, RecognisesOwnNamesOnly) {
    struct Case {
        const char* name;
        bool own;
    };
    // An own name is the exact prefix, eight digits, six digits, an optional dash with a number,
    // and ".log", with nothing after it. Upper and lower case count as different.
    const Case cases[] = {
        {"hmts-20240131-235959.log", true},    {"hmts-20240131-235959-1.log", true},
        {"hmts-20240131-235959-12.log", true}, {"hmts-20240131-235959-.log", false},
        {"hmts-20240131.log", false},          {"hmts-20240131-235959.log.bak", false},
        {"Hmts-20240131-235959.log", false},   {"hmts-2024013a-235959.log", false},
        {"hmts-20240131_235959.log", false},   {"hmts20240131-235959.log", false},
        {"hmts-20240131-235959.LOG", false},   {"hmts-20240131-235959-1x.log", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matches_log_name(c.name, "hmts"), c.own) << c.name;
    // The attempt comes back as a number, apart from the time stamp.
    auto stamp = log_name_stamp("hmts-20240131-235959-12.log", "hmts");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->stamp, "20240131-235959");
    EXPECT_EQ(stamp->attempt, 12u);
}

TEST(LogFileName, UsesLocalStartTimeAndAttempt) {
    // This test has no fixture to put the clock back, so it does so itself in its last line. The
    // checks between are EXPECT, which do not return early and skip that reset.
    detail::set_time_source(&fixed_time);
    EXPECT_EQ(make_file_name("hmts", 0), "hmts-20240131-235959.log");
    EXPECT_EQ(make_file_name("hmts", 1), "hmts-20240131-235959-1.log");
    EXPECT_EQ(make_file_name("hmts", 9), "hmts-20240131-235959-9.log");
    detail::set_time_source(nullptr);
}

TEST(LogFilePrune, SelectsNewestByStartTimeAcrossPrefixes) {
    const std::vector<std::string> prefixes = {"hmts", "nimbrel"};
    auto files = [](std::initializer_list<std::pair<std::string, std::uint64_t>> list) {
        std::vector<OldLogFile> out;
        for (const auto& [name, size] : list) out.push_back({name, name, size});
        return out;
    };
    // Keeps the order of the indices, so the comparisons also fix the order of removal: newest of
    // the removed files first.
    auto removed_names = [](const std::vector<OldLogFile>& c, const std::vector<std::size_t>& idx) {
        std::vector<std::string> out;
        for (std::size_t i : idx) out.push_back(c[i].name);
        return out;
    };
    // Name order would keep every "nimbrel-" file over newer "hmts-" ones; start time must win.
    auto c = files({{stamped("nimbrel", 1), 1},
                    {stamped("hmts", 5), 1},
                    {stamped("nimbrel", 3), 1},
                    {stamped("hmts", 4), 1},
                    {stamped("hmts", 4, "-1"), 1}});
    // A limit of 4 leaves three old files, since the file about to be opened takes one place.
    // Second 5, second 4 attempt 1 and second 4 stay; seconds 3 and 1 go.
    EXPECT_EQ(removed_names(c, select_removed_files(c, prefixes, 4, 100)),
              (std::vector<std::string>{stamped("nimbrel", 3), stamped("nimbrel", 1)}));
    // Bytes: 3 MiB newest plus 4 MiB exceed 5 MiB, so only the newest stays; equal to the limit is fine.
    const std::uint64_t mib = 1024 * 1024;
    c = files({{stamped("hmts", 1), 4 * mib}, {stamped("hmts", 2), 3 * mib}});
    EXPECT_EQ(removed_names(c, select_removed_files(c, prefixes, 10, 5 * mib)),
              std::vector<std::string>{stamped("hmts", 1)});
    EXPECT_TRUE(select_removed_files(c, prefixes, 10, 7 * mib).empty());
    // max_files 0 or 1 keeps nothing.
    EXPECT_EQ(select_removed_files(c, prefixes, 1, 100 * mib).size(), 2u);
    EXPECT_EQ(select_removed_files(c, prefixes, 0, 100 * mib).size(), 2u);
}

TEST_F(LogTest, InitPrunesBeyondTenFilesAndOpensNamedFile) {
    TempDir dir("logs");
    for (int s = 0; s < 12; ++s) make_file(dir / stamped("hmts", s), 1024);
    // Neither this name nor the ".bak" one matches the prefix and pattern, so they are not counted
    // and not removed.
    make_file(dir / "other-20240101-000000.log", 10);
    make_file(dir / "hmts-20240101-000000.log.bak", 10);
    fs::create_directory(dir / stamped("hmts", 0, "-7")); // a folder named like a log file stays
    detail::set_time_source(&fixed_time);

    Config config;
    config.directory = dir.path();
    config.app_name = "hmts";
    reinit(config);
    auto names = names_in(dir.path());
    // Twelve matching files meet the default limit of ten. One place is for the new file, so nine
    // stay, seconds 3 to 11, and the oldest three go.
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(names.count(stamped("hmts", s))) << s;
    for (int s = 3; s < 12; ++s) EXPECT_TRUE(names.count(stamped("hmts", s))) << s;
    EXPECT_TRUE(names.count("other-20240101-000000.log"));
    EXPECT_TRUE(names.count("hmts-20240101-000000.log.bak"));
    EXPECT_TRUE(names.count(stamped("hmts", 0, "-7")));
    ASSERT_NE(file_path(), nullptr);
    EXPECT_EQ(fs::path(file_path()), dir / "hmts-20240131-235959.log");
    EXPECT_GE(file_descriptor(), 0);

    log("hmts", Level::info, "hello {}", 1);
    log("hmts", Level::debug, "hidden");
    // Info records may still sit in the file's buffer, so the text is read only after shutdown.
    shutdown();
    EXPECT_EQ(file_path(), nullptr);
    EXPECT_EQ(file_descriptor(), -1);
    EXPECT_EQ(read_file(dir / "hmts-20240131-235959.log"),
              "[INFO | nimbrel::log] File logging initialized\n[INFO | hmts] hello 1\n");

    // A second start within the same second gets the next attempt's name; the first file stays.
    reinit(config);
    EXPECT_EQ(fs::path(file_path()), dir / "hmts-20240131-235959-1.log");
    EXPECT_TRUE(fs::exists(dir / "hmts-20240131-235959.log"));
}

TEST_F(LogTest, InitPrunesByTotalSize) {
    TempDir dir("logs");
    make_file(dir / stamped("hmts", 1), 4000);
    make_file(dir / stamped("hmts", 2), 3000);
    Config config;
    config.directory = dir.path();
    config.app_name = "hmts";
    // The newest file's 3000 bytes fit; adding the older 4000 would make 7000, so the older one
    // goes.
    config.max_total_bytes = 5000;
    reinit(config);
    auto names = names_in(dir.path());
    EXPECT_FALSE(names.count(stamped("hmts", 1)));
    EXPECT_TRUE(names.count(stamped("hmts", 2)));
    EXPECT_EQ(names.size(), 2u); // the kept one and the new file
}

TEST_F(LogTest, NoFileWhenAllNamesTakenOrDirectoryUnusable) {
    TempDir dir("logs");
    detail::set_time_source(&fixed_time);
    // Takes the plain name and the suffixes 1 to 9, which are all the names init tries.
    for (int attempt = 0; attempt < 10; ++attempt) make_file(dir / make_file_name("hmts", attempt), 1);
    Config config;
    config.directory = dir.path();
    config.app_name = "hmts";
    // With the default limit of ten, pruning would remove one of these ten files and free its
    // name, and the open would then succeed.
    config.max_files = 100;
    testing::internal::CaptureStderr();
    reinit(config);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(file_path(), nullptr);
    // The warning names the last attempt. It reaches standard error even though the fixture turns
    // console output off.
    EXPECT_NE(err.find("[WARNING | nimbrel::log] Failed to open log file '" +
                       (dir / "hmts-20240131-235959-9.log").string() + "'"),
              std::string::npos)
        << err;

    make_file(dir / "plain", 1);
    // A directory cannot be created below a regular file, so this fails whatever rights the test
    // runs with.
    config.directory = dir / "plain" / "sub";
    testing::internal::CaptureStderr();
    reinit(config);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(file_path(), nullptr);
    EXPECT_NE(err.find("Failed to create log directory"), std::string::npos) << err;
    log("x", Level::info, "still logging"); // other sinks go on

    // An empty directory means that no file is wanted, so unlike the cases above it gives no
    // warning.
    config.directory.clear();
    testing::internal::CaptureStderr();
    reinit(config);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(file_path(), nullptr);
}

} // namespace
