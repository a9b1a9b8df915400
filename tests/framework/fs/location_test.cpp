/*
 * Covers the text rules for locations and the status queries built on them. A location is either a
 * plain path or has a scheme before "://", and that form decides whether there is a path to look
 * up at all. The name checks work on text alone, while the status tests need real files in a
 * TempDir.
 */
#include "framework/fs/location.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace nimbrel::fs;

TEST(Location, SafeNameTable) {
    struct Case {
        const char* text;
        bool relative;
        bool file_name;
    };
    // Both slashes separate parts, and empty, "." and ".." parts are refused. One trailing
    // separator is allowed in a relative path, so "a/" passes and "a//" does not. A single letter
    // before a colon counts as a drive: "C:x" fails, "ab:c" passes.
    const Case cases[] = {
        {"", false, false},     {"/a", false, false},     {"\\a", false, false},  {"C:x", false, false},
        {"ab:c", true, true},   {"a/b", true, false},     {"a\\b", true, false},  {"a/", true, false},
        {"a//b", false, false}, {".", false, false},      {"..", false, false},   {"a/./b", false, false},
        {"...", true, true},    {"a/../b", false, false}, {"./a", false, false},  {"save.dat", true, true},
        {"a/b/", true, false},  {"a//", false, false},    {"con", true, true},    {"a*?<>|\"", true, true},
        {"x\x01y", true, true}, {"a/..", false, false},   {"../a", false, false}, {"\\\\server", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_safe_relative_path(c.text), c.relative) << '"' << c.text << '"';
        EXPECT_EQ(is_safe_file_name(c.text), c.file_name) << '"' << c.text << '"';
    }
}

TEST(Location, FormsAndDisplayNames) {
    struct Case {
        const char* text;
        LocationForm form;
        const char* display;
        bool has_path;
    };
    // A scheme needs a name before "://", so "://b" and "bookmark:/x" are paths. The display name
    // is the last part once a trailing separator is dropped: "dir/" gives "dir" and "/" gives
    // nothing.
    const Case cases[] = {
        {"", LocationForm::empty, "", false},
        {"bookmark://x", LocationForm::bookmark, "", false},
        {"imported://x", LocationForm::imported, "", false},
        {"bookmark:/x", LocationForm::path, "x", true},
        {"a://b", LocationForm::other_scheme, "b", false},
        {"://b", LocationForm::path, "b", true},
        {"/", LocationForm::path, "", true},
        {"dir/", LocationForm::path, "dir", true},
        {"x", LocationForm::path, "x", true},
        {"C:\\Games\\disc.rvz\\", LocationForm::path, "disc.rvz", true},
        {"/games/disc.iso", LocationForm::path, "disc.iso", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(location_form(c.text), c.form) << c.text;
        EXPECT_EQ(display_location(c.text), c.display) << c.text;
        EXPECT_EQ(!location_path(c.text).empty(), c.has_path) << c.text;
    }
    EXPECT_FALSE(has_scheme("ab"));
    EXPECT_TRUE(has_scheme("s://"));
}

TEST(Location, StatusOfPathsAndSchemes) {
    orv::test::TempDir dir("loc");
    std::ofstream(dir / "f") << "x";
    EXPECT_EQ(path_status((dir / "f").string()), Status::ok);
    // A folder is ok as well: the query asks for existence, not for a regular file.
    EXPECT_EQ(path_status(dir.path().string()), Status::ok);
    EXPECT_EQ(path_status((dir / "missing").string()), Status::not_found);
    EXPECT_EQ(path_status(""), Status::not_found);
    EXPECT_EQ(location_status("bookmark://x"), Status::unsupported);
    EXPECT_EQ(location_status("https://host/x"), Status::unsupported);
    EXPECT_EQ(location_status((dir / "f").string()), Status::ok);
}

} // namespace
