/*
 * Exercises the move of selected entries from an old data root to a new one, mostly on real folder
 * trees in temporary directories. A typical test builds a source and perhaps a target with put,
 * calls migrate with the shared policy, then compares the returned counters, the log and the trees
 * left on both sides. Where a volume boundary or a failed copy is needed, a MigrationIo with
 * replaced hooks takes the place of the real rename and copy. One test runs this same binary again
 * under strace to read the order of its system calls.
 */
#include "framework/data/migration.h"

#include "framework/common/child_process.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace nimbrel::data;
namespace stdfs = std::filesystem;
using orv::test::get;
using orv::test::put;
using orv::test::tree;
using Tree = std::set<std::string>;

// Shared by the tests below, so changing a name here shifts their expected counters and trees.
// Matching is case-sensitive: Config.json and PAD.CONTROLLER stay behind.
MigrationPolicy policy() {
    MigrationPolicy p;
    p.dir_names = {"save", "texture_pack", "qvn_roms"};
    p.file_names = {"config.json", "settings.ini", "input.json"};
    p.extensions = {".controller", ".tsi"};
    // A prefix and a suffix with anything between them, even nothing: crash-1.txt and crash-.txt
    // match, crash.txt lacks the hyphen and does not.
    p.name_patterns = {{"crash-", ".txt"}};
    return p;
}

// dir must stay the first member, because the three paths are initialised from it and members are
// initialised in declaration order. A test creates the folders it needs, so a target can also
// start out missing.
struct Roots {
    orv::test::TempDir dir{"migrate"};
    stdfs::path source = dir / "old";
    stdfs::path target = dir / "new";
    stdfs::path elsewhere = dir / "elsewhere";
};

TEST(Migration, MovesSelectedEntriesAndLeavesEverythingElse) {
    Roots r;
    put(r.source / "config.json", "cfg");
    put(r.source / "pad.controller", "pad");
    put(r.source / "crash-1.txt", "crash");
    put(r.source / "Config.json", "case differs");
    put(r.source / "PAD.CONTROLLER", "upper-case extension");
    // std::filesystem sees a name whose only dot is the leading one as having no extension, so the
    // .controller rule must not pick it up.
    put(r.source / ".controller", "no extension");
    put(r.source / "notes.txt", "mine");
    put(r.source / "data_location.json", "{}");
    put(r.source / "save/card_a/town.dat", "town");
    stdfs::create_directories(r.source / "save/card_b");
    put(r.source / "texture_pack/hd/a.png", "png");
    stdfs::create_directories(r.source / "Music/empty"); // the user's own empty folders
    // One letter short of the policy's qvn_roms, so a looser comparison than equality would show
    // up here.
    stdfs::create_directories(r.source / "qvn_rom");
    put(r.elsewhere / "shared/x", "x");
    // Nothing creates settings.ini in elsewhere, so this link dangles; it has to be moved as a
    // link, without looking at what it points to.
    stdfs::create_symlink(r.elsewhere / "settings.ini", r.source / "settings.ini");
    // This link lies inside save and travels with the renamed folder, which is why the symlink
    // counter below stays at 1.
    stdfs::create_directory_symlink(r.elsewhere / "shared", r.source / "save/linked");

    orv::test::LogCapture log;
    MigrationStats s = migrate(r.source, r.target, r.dir / "system", policy());
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(s.files, 3u);       // config.json, pad.controller, crash-1.txt
    EXPECT_EQ(s.symlinks, 1u);    // settings.ini
    EXPECT_EQ(s.directories, 2u); // save and texture_pack, each renamed whole
    // Counts what was moved at the top level, not what lies below it: 3 files + 1 link + 2 folders
    // = 6.
    EXPECT_EQ(s.sources_removed, 6u);
    EXPECT_EQ(s.descriptor_skipped, 1u);
    EXPECT_EQ(s.empty_dirs_removed, 0u);
    EXPECT_EQ(s.failures, 0u);

    EXPECT_EQ(tree(r.source), (Tree{"Config.json", "PAD.CONTROLLER", ".controller", "notes.txt", "data_location.json",
                                    "Music/", "Music/empty/", "qvn_rom/"}));
    EXPECT_EQ(tree(r.target),
              (Tree{"config.json", "pad.controller", "crash-1.txt",
                    "settings.ini -> " + (r.elsewhere / "settings.ini").string(), "save/", "save/card_a/",
                    "save/card_a/town.dat", "save/card_b/", "save/linked -> " + (r.elsewhere / "shared").string(),
                    "texture_pack/", "texture_pack/hd/", "texture_pack/hd/a.png"}));
    EXPECT_EQ(get(r.elsewhere / "shared/x"), "x"); // a link's target is never touched
    EXPECT_TRUE(log.contains("Finished data migration from"));
}

// save stands on both sides, so it cannot be renamed whole and is merged entry by entry. A taken
// name is skipped and counted, while its free neighbours still move.
TEST(Migration, ExistingTargetsAreNeverOverwritten) {
    Roots r;
    put(r.source / "config.json", "old cfg");
    put(r.source / "save/card_a/town.dat", "old town");
    put(r.source / "save/card_a/backup.dat", "backup");
    stdfs::create_directories(r.source / "save/card_a/empty");
    stdfs::create_directory_symlink(r.elsewhere, r.source / "save/dirlink");
    put(r.target / "config.json", "new cfg");
    put(r.target / "save/card_a/town.dat", "new town");

    MigrationStats s = migrate(r.source, r.target, r.dir / "system", policy());
    EXPECT_FALSE(s.complete());
    // config.json and save/card_a/town.dat; skipped conflicts are enough to make complete() false.
    EXPECT_EQ(s.existing_skipped, 2u);
    EXPECT_EQ(s.files, 1u);
    EXPECT_EQ(s.symlinks, 1u);
    EXPECT_EQ(get(r.target / "config.json"), "new cfg");
    EXPECT_EQ(get(r.target / "save/card_a/town.dat"), "new town");
    EXPECT_EQ(get(r.target / "save/card_a/backup.dat"), "backup");
    // A folder that was empty in the source must reach the target too, although no file inside it
    // would cause it to be created.
    EXPECT_TRUE(stdfs::is_directory(r.target / "save/card_a/empty"));
    EXPECT_EQ(stdfs::read_symlink(r.target / "save/dirlink"), r.elsewhere);
    // The conflicting sources stay where they were, in the folders that still hold them.
    EXPECT_EQ(tree(r.source), (Tree{"config.json", "save/", "save/card_a/", "save/card_a/town.dat"}));
}

TEST(Migration, EmptiedFoldersAndTheEmptiedRootAreRemoved) {
    Roots r;
    put(r.source / "save/card_a/town.dat", "town");
    stdfs::create_directories(r.source / "save/card_b");
    stdfs::create_directories(r.target / "save/card_a"); // forces a file-by-file move
    MigrationStats s = migrate(r.source, r.target, r.dir / "system", policy());
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(s.files, 1u);
    EXPECT_EQ(s.empty_dirs_removed, 3u); // save/card_a, save, and the source root
    EXPECT_FALSE(stdfs::exists(r.source));
    EXPECT_EQ(tree(r.target), (Tree{"save/", "save/card_a/", "save/card_a/town.dat", "save/card_b/"}));

    // The system root stays even when the migration empties it.
    put(r.dir / "system/config.json", "cfg");
    // Here the source equals the third argument, the system root. In the first half the two
    // differed, and the emptied source was removed.
    MigrationStats sys = migrate(r.dir / "system", r.dir / "third", r.dir / "system", policy());
    EXPECT_EQ(sys.files, 1u);
    EXPECT_TRUE(stdfs::is_directory(r.dir / "system"));
}

// The target is a child of the source, so the walk over the source meets it. Entering it could
// treat freshly moved files as sources again or clear away empty folders that belong to the
// target.
TEST(Migration, TargetInsideSourceIsNeverEntered) {
    Roots r;
    stdfs::path target = r.source / "data";
    put(r.source / "config.json", "cfg");
    put(r.source / "save/s.dat", "s");
    // Having save in the target already forces a merge, and keep_empty must survive it.
    stdfs::create_directories(target / "save/keep_empty");
    stdfs::create_directories(target / "unrelated_empty");
    MigrationStats s = migrate(r.source, target, r.dir / "system", policy());
    EXPECT_EQ(s.inside_target, 1u);
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(tree(target), (Tree{"config.json", "save/", "save/s.dat", "save/keep_empty/", "unrelated_empty/"}));
}

TEST(Migration, NothingHappensBetweenTheSameOrNestedOrMissingRoots) {
    Roots r;
    put(r.source / "config.json", "cfg");
    stdfs::create_directories(r.source / "sub");
    // Adds up the counters that stand for work done, failed or skipped; not_selected and
    // empty_dirs_removed are not part of the sum.
    auto zero = [](const MigrationStats& s) {
        return s.files + s.directories + s.symlinks + s.sources_removed + s.failures + s.existing_skipped == 0;
    };
    orv::test::LogCapture log;
    // Two spellings of the same folder must be recognised as one, or config.json would be found to
    // conflict with itself and be counted as skipped.
    EXPECT_TRUE(zero(migrate(r.source, r.source / "sub/..", {}, policy())));
    EXPECT_TRUE(zero(migrate(r.source, (r.source / ".").string() + "/", {}, policy())));
    EXPECT_TRUE(zero(migrate(r.dir / "missing", r.target, {}, policy())));
    EXPECT_TRUE(zero(migrate({}, r.target, {}, policy())));
    // The reverse nesting of the previous test: here the source lies inside the target, and the
    // call does nothing.
    MigrationStats inside = migrate(r.source / "sub", r.source, {}, policy());
    EXPECT_TRUE(zero(inside));
    EXPECT_TRUE(log.texts().empty());
    EXPECT_TRUE(stdfs::exists(r.source / "config.json"));
}

TEST(Migration, FailedCopyLeavesNoPartialTargetAndTheNextRunResumes) {
    Roots r;
    put(r.source / "config.json", std::string(100000, 'c'));
    put(r.source / "save/a.dat", std::string(100000, 'a'));
    put(r.source / "save/b.dat", std::string(100000, 'b'));
    put(r.source / "save/c.dat", std::string(100000, 'd'));
    stdfs::create_directories(r.target / "save");

    // Renames fail as they do across volumes; the second copy dies halfway through.
    int copies = 0;
    MigrationIo io;
    // A finished copy gets its final name through a rename from the staging file in the same
    // folder, so that rename has to work. Other renames report a volume boundary, which pushes
    // migrate into copying.
    io.rename = [&](const stdfs::path& from, const stdfs::path& to) -> std::error_code {
        if (stdfs::path(from).filename().string().find(".nimbrel-migrate.tmp") != std::string::npos)
            return default_migration_io().rename(from, to);
        return std::make_error_code(std::errc::cross_device_link);
    };
    io.copy = [&](const stdfs::path& from, const stdfs::path& to) -> std::error_code {
        // Writes 50000 of the 100000 bytes before reporting a full disk, so there is a real
        // partial file for migrate to clean up. The second copy falls inside save whichever
        // top-level entry comes first, as save holds three of the four files.
        if (++copies == 2) {
            put(to, get(from).substr(0, 50000));
            return std::make_error_code(std::errc::no_space_on_device);
        }
        return default_migration_io().copy(from, to);
    };
    orv::test::LogCapture log;
    MigrationStats first = migrate(r.source, r.target, r.dir / "system", policy(), io);
    EXPECT_FALSE(first.complete());
    EXPECT_EQ(first.failures, 1u);
    // One failure does not end the run: of the four files, the other three still arrive.
    EXPECT_EQ(first.files, 3u);
    EXPECT_TRUE(log.contains("Failed to migrate file"));
    // Nothing half-written stands in the target, under its name or as a staging file.
    for (const auto& entry : tree(r.target)) {
        EXPECT_EQ(entry.find(".nimbrel-migrate"), std::string::npos) << entry;
        if (!entry.ends_with("/")) {
            EXPECT_EQ(get(r.target / entry).size(), 100000u) << entry;
        }
    }
    EXPECT_EQ(tree(r.source).size(), 2u); // the failed file and its folder

    // Runs with the default operations, so the file left behind now moves and the emptied source
    // root goes with it.
    MigrationStats second = migrate(r.source, r.target, r.dir / "system", policy());
    EXPECT_TRUE(second.complete());
    EXPECT_EQ(second.files, 1u);
    EXPECT_FALSE(stdfs::exists(r.source));
    // config.json, save/ and its three files.
    EXPECT_EQ(tree(r.target).size(), 5u);
}

// Renames fail as they do across volumes, so every file is copied (staging renames pass).
MigrationIo cross_volume_io() {
    // Replaces just the rename hook; copying stays real, so the traced child issues genuine sync
    // and rename calls.
    MigrationIo io = default_migration_io();
    io.rename = [](const stdfs::path& from, const stdfs::path& to) -> std::error_code {
        if (from.filename().string().find(".nimbrel-migrate.tmp") != std::string::npos)
            return default_migration_io().rename(from, to);
        return std::make_error_code(std::errc::cross_device_link);
    };
    return io;
}

// Run by the test below in a child process traced by strace; not run on its own.
TEST(Migration, DISABLED_CrossVolumeChild) {
    const char* source = std::getenv("ORV_MIGRATION_SOURCE");
    const char* target = std::getenv("ORV_MIGRATION_TARGET");
    // Stops here when a variable is unset, before a null pointer could be turned into a path.
    ASSERT_TRUE(source && target);
    // A failed expectation gives the child a nonzero exit code, which is how the parent test
    // learns of it.
    EXPECT_TRUE(migrate(source, target, {}, policy(), cross_volume_io()).complete());
}

// A copy that a power cut could still undo must not cost the source: the copy's data is
// committed before it takes the target's name, and the target's folder before the source
// is removed. Seen through the system calls of a child process.
TEST(Migration, CopyIsCommittedBeforeItsSourceIsRemoved) {
    // Tracing may be forbidden even where strace is installed, as in some containers, so a trivial
    // program is traced first.
    if (orv::test::run_child({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exit_code != 0)
        GTEST_SKIP() << "strace cannot trace here";
    Roots r;
    put(r.source / "save/card/town.dat", "town");
    stdfs::create_directories(r.target / "save/card"); // the folder exists: its files are copied one by one
    const stdfs::path trace = r.dir / "trace.txt";
    // With -y strace prints the path behind each file descriptor, which the sync matchers below
    // rely on; -f follows threads and child processes. The link /proc/self/exe is read here
    // because, further down the chain, it would name strace or env instead of this test binary.
    const auto child =
        orv::test::run_child({"/usr/bin/strace", "-f", "-qq", "-y", "-o", trace.string(), "-e",
                              "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat", "/usr/bin/env",
                              "ASAN_OPTIONS=detect_leaks=0", // the leak checker refuses to run under a tracer
                              "ORV_MIGRATION_SOURCE=" + r.source.string(), "ORV_MIGRATION_TARGET=" + r.target.string(),
                              stdfs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                              "--gtest_filter=Migration.DISABLED_CrossVolumeChild"});
    ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_EQ(get(r.target / "save/card/town.dat"), "town");
    EXPECT_FALSE(stdfs::exists(r.source / "save/card/town.dat"));

    const stdfs::path target_file = r.target / "save/card/town.dat";
    // Must match the staging name migrate builds: a dot, the file name, then the suffix, in the
    // target's own folder.
    const std::string staging = (r.target / "save/card/.town.dat.nimbrel-migrate.tmp").string();
    std::vector<std::string> calls;
    std::istringstream lines(orv::test::get(trace));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    // Gives the index of the first matching call, or calls.size() when there is none, so a missing
    // call sorts after all real ones.
    auto first = [&](const std::function<bool(const std::string&)>& match) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (match(calls[i])) return i;
        return calls.size();
    };
    auto is_sync = [](const std::string& line) {
        return line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos;
    };
    const std::size_t synced =
        first([&](const std::string& l) { return is_sync(l) && l.find("<" + staging + ">") != std::string::npos; });
    // The failing rename hook returns without a system call, so the first direct move leaves no
    // trace line. The closing quote keeps a longer name that merely begins with the target's from
    // matching.
    const std::size_t renamed = first([&](const std::string& l) {
        return l.find("rename") != std::string::npos && l.find(staging) != std::string::npos &&
               l.find(target_file.string() + "\"") != std::string::npos;
    });
    // The angle brackets demand the folder itself: a sync of the staging file also contains this
    // path, but continues with a slash.
    const std::size_t folder_synced = first([&](const std::string& l) {
        return is_sync(l) && l.find("<" + target_file.parent_path().string() + ">") != std::string::npos;
    });
    const std::size_t removed = first([&](const std::string& l) {
        return l.find("unlink") != std::string::npos &&
               l.find((r.source / "save/card/town.dat").string()) != std::string::npos;
    });
    std::string all;
    for (const auto& c : calls) all += c + "\n";
    // Once removed is known to be a real index, the strict chain below also proves that the other
    // three calls took place, since a missing one would have the index calls.size().
    ASSERT_LT(removed, calls.size()) << all;
    EXPECT_LT(synced, renamed) << all;
    EXPECT_LT(renamed, folder_synced) << all;
    EXPECT_LT(folder_synced, removed) << all;
}

TEST(Migration, CrossVolumeMoveCopiesThenRemoves) {
    if (!stdfs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    orv::test::TempDir disk("xvol");
    // The process id keeps parallel runs apart; the removal below clears leftovers of an earlier
    // process with the same id.
    stdfs::path shm = stdfs::path("/dev/shm") / ("orv-xvol-" + std::to_string(::getpid()));
    stdfs::remove_all(shm);
    struct stat a {
    }, b{};
    stdfs::create_directories(shm);
    // Equal device numbers mean one file system, where a plain rename would succeed and the copy
    // path would go untested.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(disk.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        stdfs::remove_all(shm);
        GTEST_SKIP() << "/dev/shm is on the same volume";
    }
    put(shm / "config.json", "cfg");
    put(shm / "save/card_a/town.dat", "town");
    ::chmod((shm / "config.json").c_str(), 0600);
    MigrationStats s = migrate(shm, disk.path(), disk / "system", policy());
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(get(disk / "config.json"), "cfg");
    EXPECT_EQ(get(disk / "save/card_a/town.dat"), "town");
    // The copy must carry over the 0600 set above instead of taking default permissions. The mask
    // limits the comparison to the read, write and execute bits.
    EXPECT_EQ(stdfs::status(disk / "config.json").permissions() & stdfs::perms::all,
              stdfs::perms::owner_read | stdfs::perms::owner_write);
    EXPECT_FALSE(stdfs::exists(shm));
    // Cleans up when an expectation above failed; on a path that is already gone this does
    // nothing.
    stdfs::remove_all(shm);
}

// An entry the policy does not select is counted, but does not by itself justify a log line.
TEST(Migration, SummaryOnlyWhenSomethingMovedOrWasSkipped) {
    Roots r;
    put(r.source / "notes.txt", "mine");
    orv::test::LogCapture log;
    MigrationStats s = migrate(r.source, r.target, r.dir / "system", policy());
    EXPECT_EQ(s.not_selected, 1u);
    EXPECT_TRUE(log.texts().empty());
}

// Works on bare paths that need not exist, which is why the caller states whether an entry is a
// folder.
TEST(Migration, SelectionRules) {
    const stdfs::path root = "/r";
    struct Case {
        const char* entry;
        bool dir;
        bool selected;
    };
    // A selected folder name covers everything below it, as with save/x/y.bin, whereas file names
    // count directly under the root, so other/config.json is refused. The root itself, paths
    // outside it and a folder named config.json are refused too.
    const Case cases[] = {
        {"/r/save", true, true},
        {"/r/save/x/y.bin", false, true},
        {"/r/other", true, false},
        {"/r/other/config.json", false, false},
        {"/r/config.json", false, true},
        {"/r/a.tsi", false, true},
        {"/r/a.TSI", false, false},
        {"/r/crash-.txt", false, true},
        {"/r/crash.txt", false, false},
        {"/r", true, false},
        {"/elsewhere/config.json", false, false},
        {"/r/config.json", true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_selected(c.entry, root, policy(), c.dir), c.selected) << c.entry;
}

} // namespace
