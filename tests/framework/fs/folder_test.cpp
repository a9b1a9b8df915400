/*
 * Tests three operations on a folder given as a location string: finding an existing child,
 * creating a new one and listing the contents. Each returns a result with a status and a message,
 * and the payload is meaningful only when the status is ok. Child names are checked before use, so
 * that a name cannot lead out of the folder. Symbolic links get special attention, as a link can
 * exist while its target does not.
 */
#include "framework/fs/folder.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace nimbrel::fs;
namespace stdfs = std::filesystem;

TEST(Folder, ResolveChild) {
    orv::test::TempDir dir("folder");
    stdfs::create_directories(dir / "sub");
    std::ofstream(dir / "sub/f") << "x";
    std::string folder = dir.path().string();

    // Finding a child accepts a path of several parts, as long as it stays below the folder.
    LocationResult ok = resolve_child(folder, "sub/f");
    EXPECT_EQ(ok.status, Status::ok);
    EXPECT_EQ(ok.location, (dir / "sub/f").string());
    EXPECT_TRUE(ok.message.empty());

    struct Case {
        std::string folder, child;
        Status status;
        const char* message;
    };
    const Case cases[] = {
        {folder, "../x", Status::failed, "Child path must be a safe relative path"},
        {folder, "/etc", Status::failed, "Child path must be a safe relative path"},
        {"bookmark://x", "a", Status::unsupported, "Bookmarks are not supported"},
        {"imported://x", "a", Status::unsupported, "Bookmarks are not supported"},
        {"zip://x", "a", Status::unsupported, "Folder scheme is not supported"},
        {folder, "missing", Status::not_found, "Child does not exist"},
    };
    for (const auto& c : cases) {
        LocationResult r = resolve_child(c.folder, c.child);
        EXPECT_EQ(r.status, c.status) << c.folder << " " << c.child;
        EXPECT_EQ(r.message, c.message);
        // No location is returned with a refusal, so a caller that skips the status has no path to
        // open by mistake.
        EXPECT_TRUE(r.location.empty());
    }
    // A result that nobody filled in reads as a failure, not as success.
    EXPECT_EQ(LocationResult{}.status, Status::failed);
}

TEST(Folder, CreateChildIsExclusive) {
    orv::test::TempDir dir("folder");
    std::string folder = dir.path().string();
    LocationResult made = create_child(folder, "new.tmp");
    ASSERT_EQ(made.status, Status::ok) << made.message;
    EXPECT_EQ(stdfs::file_size(dir / "new.tmp"), 0u);

    std::ofstream(dir / "keep") << "content";
    // The file already has content, so an open that truncated or reused it would show in the text
    // read back below.
    LocationResult again = create_child(folder, "keep");
    EXPECT_EQ(again.status, Status::already_exists);
    EXPECT_EQ(again.message, "Child already exists");
    std::ifstream in(dir / "keep");
    std::string s;
    in >> s;
    EXPECT_EQ(s, "content");

    // A dangling link is something standing at the name: never replaced or followed.
    stdfs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_EQ(create_child(folder, "dangling").status, Status::already_exists);
    // Had the link been followed, the new file would have appeared at its target.
    EXPECT_FALSE(stdfs::exists(dir / "nowhere"));

    EXPECT_EQ(create_child("", "a").message, "Folder location is empty");
    // Creation takes a single name, unlike resolve_child, which accepts "sub/f".
    EXPECT_EQ(create_child(folder, "a/b").message, "Child name must be a safe file name");
    EXPECT_EQ(create_child(folder, "..").status, Status::failed);
    EXPECT_EQ(create_child("bookmark://x", "a").status, Status::unsupported);
    // The folder itself is not created on demand.
    EXPECT_EQ(create_child((dir / "missing").string(), "a").status, Status::failed);
}

TEST(Folder, ListingIsSortedAndSurvivesUnreadableEntries) {
    orv::test::TempDir dir("folder");
    stdfs::create_directories(dir / "b_dir");
    std::ofstream(dir / "c") << "x";
    std::ofstream(dir / "a") << "x";
    std::ofstream(dir / "ab") << "x";
    stdfs::create_symlink(dir / "nowhere", dir / "d_dangling");
    stdfs::create_directory_symlink(dir / "b_dir", dir / "e_dirlink");

    ListResult r = list_folder(dir.path().string());
    ASSERT_EQ(r.status, Status::ok) << r.message;
    std::vector<std::string> names;
    for (const auto& e : r.entries) names.push_back(e.name);
    // Folders are not grouped apart from files: "b_dir" stands between "ab" and "c". The dangling
    // link is listed too, so one entry without a target does not end the listing.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "ab", "b_dir", "c", "d_dangling", "e_dirlink"}));
    // The indexes rely on the sorted order: 2 is "b_dir", 4 the dangling link and 5 the link to a
    // folder. The flag follows links, so 5 counts as a directory and 4, which leads nowhere, does
    // not.
    EXPECT_TRUE(r.entries[2].is_directory);
    EXPECT_FALSE(r.entries[4].is_directory);
    EXPECT_TRUE(r.entries[5].is_directory);
    EXPECT_EQ(r.entries[0].location, (dir / "a").string());

    ListResult missing = list_folder((dir / "missing").string());
    EXPECT_EQ(missing.status, Status::not_found);
    EXPECT_FALSE(missing.message.empty());
    // A regular file exists but cannot be listed, hence failed and not not_found.
    EXPECT_EQ(list_folder((dir / "c").string()).status, Status::failed);
    EXPECT_EQ(list_folder("bookmark://x").message, "Bookmarks are not supported");
    EXPECT_EQ(list_folder("x://y").message, "Folder scheme is not supported");
}

} // namespace
