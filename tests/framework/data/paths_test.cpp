/*
 * Checks the path comparisons on a real folder tree with a directory link, and the lexical helpers
 * on fixed strings.
 */
#include "framework/data/paths.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

using namespace nimbrel::data;
namespace stdfs = std::filesystem;

TEST(DataPaths, EqualityNestingAndRelation) {
    orv::test::TempDir dir("paths");
    stdfs::create_directories(dir / "a/b");
    stdfs::create_directory_symlink(dir / "a", dir / "link");
    const stdfs::path root = dir.path();

    EXPECT_TRUE(paths_equal(root / "a", root / "a/./b/.."));
    EXPECT_TRUE(paths_equal(root / "a", (root / "a").string() + "/"));
    EXPECT_TRUE(paths_equal(root / "link/b", root / "a/b"));
    EXPECT_FALSE(paths_equal(root / "a", root / "A"));
    // Equality must also work when nothing exists on disk to resolve.
    EXPECT_TRUE(paths_equal(root / "missing/x/..", root / "missing"));

    EXPECT_TRUE(is_within(root / "a", root / "a"));
    EXPECT_TRUE(is_within(root / "a", root / "a/b/c"));
    EXPECT_TRUE(is_within(root / "a", root / "link/b"));
    // Containment goes by whole components; a plain string prefix test would accept ab.
    EXPECT_FALSE(is_within(root / "a", root / "ab"));
    EXPECT_FALSE(is_within(root / "a/b", root / "a"));

    struct Case {
        const char* path;
        const char* base;
        const char* rel;
    };
    // Climbing from /q/r takes two steps up before x/y is appended; a relative path against an
    // absolute base has no answer and gives an empty path.
    const Case cases[] = {
        {"/x/y/z", "/x", "y/z"},       {"/x", "/x", "."}, {"/x", "/x/y", ".."}, {"x/y", "/x", ""},
        {"/x/y", "/q/r", "../../x/y"},
    };
    for (const auto& c : cases) EXPECT_EQ(relative_path(c.path, c.base).string(), c.rel) << c.path << " " << c.base;

    EXPECT_EQ(absolute_normal("a/../b"), stdfs::current_path() / "b");
    EXPECT_EQ(normalize(root / "a/./b"), stdfs::canonical(root / "a/b"));
}

} // namespace
