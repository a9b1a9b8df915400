/*
 * Checks replace_file, which moves a source file over a destination and reports through a bool and
 * an error string. The prefix of the error tells which step failed, opening the source or
 * replacing the destination. After a failed replacement the source must still hold its data, so
 * that the caller loses nothing.
 */
#include <gtest/gtest.h>

#include "framework/common/file_text.h"
#include "framework/files/replace_file.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using nimbrel::fs::replace_file;
using orv::test::TempDir;

void put(const fs::path& p, const std::string& text) { orv::test::write_text(p, text); }
std::string get(const fs::path& p) { return orv::test::read_text(p); }

TEST(ReplaceFile, MovesOverAbsentOrPresentDestination) {
    TempDir dir("replace");
    for (bool present : {false, true}) {
        put(dir / "new.tmp", "new");
        if (present) put(dir / "config.json", "old");
        // A marker text instead of an empty string shows that success leaves the argument alone
        // and does not even clear it.
        std::string error = "untouched";
        EXPECT_TRUE(replace_file(dir / "new.tmp", dir / "config.json", error));
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(get(dir / "config.json"), "new");
        EXPECT_FALSE(fs::exists(dir / "new.tmp"));
    }
}

TEST(ReplaceFile, ReportsFailuresAndLeavesSource) {
    TempDir dir("replace");
    std::string error;
    EXPECT_FALSE(replace_file(dir / "missing", dir / "dest", error));
    EXPECT_EQ(error, "Failed to open replacement file: No such file or directory");

    put(dir / "src", "data");
    error.clear();
    // The source opens this time, so the missing folder is only noticed at the replacing step.
    EXPECT_FALSE(replace_file(dir / "src", dir / "no_folder" / "dest", error));
    EXPECT_EQ(error, "Failed to replace file: No such file or directory");
    EXPECT_EQ(get(dir / "src"), "data");

    // A folder that holds something cannot be replaced by a file.
    fs::create_directories(dir / "busy" / "inner");
    error.clear();
    EXPECT_FALSE(replace_file(dir / "src", dir / "busy", error));
    EXPECT_EQ(error.rfind("Failed to replace file: ", 0), 0u) << error;
    EXPECT_EQ(get(dir / "src"), "data");
}

TEST(ReplaceFile, SamePathAndRelativeDestination) {
    TempDir dir("replace");
    put(dir / "same", "x");
    std::string error;
    // Moving a file onto itself must neither fail nor delete it.
    EXPECT_TRUE(replace_file(dir / "same", dir / "same", error));
    EXPECT_EQ(get(dir / "same"), "x");

    fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    put("rel.tmp", "rel");
    // A bare name has an empty parent path, which code working on the destination's folder has to
    // cope with.
    bool ok = replace_file("rel.tmp", "rel.json", error);
    // Restored before the checks, because the working directory belongs to the whole process and
    // would affect later tests.
    fs::current_path(previous);
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(get(dir / "rel.json"), "rel");
}

} // namespace
