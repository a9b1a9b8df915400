/*
 * Drives AtomicFile, which gathers writes in a temporary file and puts it at the destination only
 * on commit. Each test opens an object by create, create_at or adopt, writes, then commits, aborts
 * or simply drops it, and looks at the disk afterwards. Two things are checked: what the
 * destination holds, and how many entries its folder has, since the count also catches a leftover
 * temporary whose name is not known in advance. When a step fails, the object keeps the stage and
 * an error text for the caller.
 */
#include <gtest/gtest.h>

#include <regex>

#include "framework/common/file_text.h"
#include "framework/files/atomic_file.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using nimbrel::fs::AtomicFile;
using orv::test::TempDir;

void put(const fs::path& p, const std::string& text) { orv::test::write_text(p, text); }
std::string get(const fs::path& p) { return orv::test::read_text(p); }
// Counts direct children only, so a folder tree counts as 1. A default-constructed
// directory_iterator is the end of the range.
size_t entries(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, CommitReplacesTheDestinationAndLeavesNoTemporary) {
    TempDir dir("atomic");
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        // In the first pass the folder "sub" does not exist yet, so create has to make it.
        const fs::path dest = dir / "sub" / "input.json";
        // If the new text were written over the old without truncation, the tail of this one would
        // remain and the content check would fail.
        if (present) put(dest, "old content, longer than the new");
        AtomicFile file = AtomicFile::create(dest);
        ASSERT_TRUE(file.is_open()) << file.error();
        EXPECT_TRUE(std::regex_match(file.temp_path().filename().string(), std::regex(R"(input\.json\.tmp-\d{1,20})")));
        EXPECT_TRUE(file.write("new"));
        // Until the commit readers see the old file (or none).
        EXPECT_EQ(fs::exists(dest), present);
        ASSERT_TRUE(file.commit()) << file.error();
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(get(dest), "new");
        EXPECT_EQ(entries(dir / "sub"), 1u);
    }
}

TEST(AtomicFile, UncommittedWritesNeverReachTheDestination) {
    TempDir dir("atomic");
    const fs::path dest = dir / "config.json";
    put(dest, "old");
    {
        AtomicFile dropped = AtomicFile::create(dest);
        ASSERT_TRUE(dropped.write("half"));
    } // destroyed without commit
    AtomicFile aborted = AtomicFile::create(dest);
    ASSERT_TRUE(aborted.write("half"));
    aborted.abort();
    EXPECT_FALSE(aborted.commit());
    EXPECT_EQ(get(dest), "old");
    // The aborted object is still alive here, so its temporary must have been removed by abort
    // itself and not by the destructor.
    EXPECT_EQ(entries(dir.path()), 1u);

    // Two writers at once get different temporaries; the later commit wins.
    AtomicFile a = AtomicFile::create(dest);
    AtomicFile b = AtomicFile::create(dest);
    ASSERT_NE(a.temp_path(), b.temp_path());
    ASSERT_TRUE(a.write("a") && b.write("b"));
    // && runs left to right, so b is committed last and its content stays.
    ASSERT_TRUE(a.commit() && b.commit());
    EXPECT_EQ(get(dest), "b");
}

TEST(AtomicFile, NamedTemporaryIsEmptiedAndAdoptedOneIsMoved) {
    TempDir dir("atomic");
    // Text left under the fixed temporary name must be cut off: otherwise the three new bytes
    // would be followed by "bage from an earlier crash".
    put(dir / "config.json.tmp", "garbage from an earlier crash");
    AtomicFile named = AtomicFile::create_at(dir / "config.json", dir / "config.json.tmp");
    ASSERT_TRUE(named.write("{}\n"));
    ASSERT_TRUE(named.commit());
    EXPECT_EQ(get(dir / "config.json"), "{}\n");
    EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));

    put(dir / ".staged", "copied");
    AtomicFile adopted = AtomicFile::adopt(dir / "export.bin", dir / ".staged");
    ASSERT_TRUE(adopted.commit());
    EXPECT_EQ(get(dir / "export.bin"), "copied");
    // Adopting takes ownership: dropping the object deletes the staged file, though nothing was
    // written through it.
    put(dir / ".staged", "dropped");
    { AtomicFile dropped = AtomicFile::adopt(dir / "export.bin", dir / ".staged"); }
    EXPECT_FALSE(fs::exists(dir / ".staged"));
    EXPECT_EQ(get(dir / "export.bin"), "copied");
}

TEST(AtomicFile, FailuresNameTheirStageAndKeepTheDestination) {
    TempDir dir("atomic");
    put(dir / "plain", "a file, not a folder");
    // "plain" is a regular file, so no folder can be made there. The object still comes back,
    // closed, and carries the reason.
    AtomicFile no_folder = AtomicFile::create(dir / "plain" / "x.json");
    EXPECT_FALSE(no_folder.is_open());
    EXPECT_EQ(no_folder.failed_stage(), AtomicFile::Stage::write);
    EXPECT_FALSE(no_folder.error().empty());
    EXPECT_FALSE(no_folder.write("x"));

    // A folder that holds something cannot be replaced by a file.
    fs::create_directories(dir / "busy" / "inner");
    AtomicFile busy = AtomicFile::create(dir / "busy");
    ASSERT_TRUE(busy.write("x"));
    EXPECT_FALSE(busy.commit());
    EXPECT_EQ(busy.failed_stage(), AtomicFile::Stage::replace);
    EXPECT_EQ(busy.error().rfind("Failed to replace file: ", 0), 0u) << busy.error();
    EXPECT_TRUE(busy.error_code());
    EXPECT_TRUE(fs::is_directory(dir / "busy" / "inner"));
    // The two entries are "plain" and "busy".
    EXPECT_EQ(entries(dir.path()), 2u); // the temporary is gone

    std::string error;
    EXPECT_FALSE(nimbrel::fs::write_file_atomically(dir / "plain" / "y", "y", error));
    EXPECT_FALSE(error.empty());
    // As with create, the missing folder "ok" is made on the way.
    EXPECT_TRUE(nimbrel::fs::write_file_atomically(dir / "ok" / "y", "y", error));
    EXPECT_EQ(get(dir / "ok" / "y"), "y");
}

} // namespace
