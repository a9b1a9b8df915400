/*
 * Tests File and the functions that produce one from a location string. open_location returns a
 * status, a message and a File together, so callers look at the status first and use the file only
 * when it is ok. File keeps its last error as text: calls return false or 0, and error() explains
 * why. read_all does the open and the read in one call and returns the bytes with the same kind of
 * status.
 */
#include "framework/fs/file.h"

#include "support/as_nobody.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using namespace nimbrel::fs;

// Reads through the standard library instead of File, so that a fault in File's reading cannot
// hide one in its writing.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(File, OpenRefusalsAndMissingFiles) {
    orv::test::TempDir dir("file");
    struct Case {
        std::string location;
        Status status;
        // Null leaves the wording open and asks only that there is some message.
        const char* message;
    };
    const Case cases[] = {
        {"", Status::not_found, "Location is empty"},
        {"bookmark://x", Status::unsupported, "Bookmarks are not supported on this platform"},
        {"imported://x", Status::unsupported, "Bookmarks are not supported on this platform"},
        {"ftp://x", Status::unsupported, "Location scheme is not supported"},
        {(dir / "missing").string(), Status::not_found, nullptr},
        {(dir / "no/dir/file").string(), Status::not_found, nullptr},
    };
    for (const auto& c : cases) {
        OpenResult r = open_location(c.location, OpenMode::read);
        EXPECT_EQ(r.status, c.status) << c.location;
        EXPECT_FALSE(r.file.is_open());
        if (c.message)
            EXPECT_EQ(r.message, c.message);
        else
            EXPECT_FALSE(r.message.empty());
    }
    // A folder exists but cannot be opened as a file.
    EXPECT_EQ(open_location((dir / "nope/").string(), OpenMode::write).status, Status::not_found);
}

TEST(File, WriteReadSeekAppendAndClose) {
    orv::test::TempDir dir("file");
    std::string path = (dir / "data.bin").string();
    {
        OpenResult w = open_location(path, OpenMode::write);
        ASSERT_EQ(w.status, Status::ok) << w.message;
        EXPECT_TRUE(w.file.write("hello world", 11));
        EXPECT_TRUE(w.file.close());
        EXPECT_TRUE(w.file.close()); // closing twice is fine
    }
    {
        // Append continues after the 11 bytes already written, which gives the 12 that size()
        // reports below.
        OpenResult a = open_location(path, OpenMode::append);
        ASSERT_EQ(a.status, Status::ok);
        EXPECT_TRUE(a.file.write("!", 1));
    } // destruction closes
    EXPECT_EQ(slurp(path), "hello world!");

    OpenResult r = open_location(path, OpenMode::read);
    ASSERT_EQ(r.status, Status::ok);
    EXPECT_EQ(r.file.size(), 12u);
    // A refused write does not spoil the handle: the seek and read that follow still work, and the
    // error text is empty again after them.
    EXPECT_FALSE(r.file.write("x", 1));
    EXPECT_EQ(r.file.error(), "File is not writable");
    // Offset 6 skips "hello " and leaves 6 bytes, fewer than the 16 the buffer can take.
    ASSERT_TRUE(r.file.seek(6));
    char buf[16] = {};
    EXPECT_EQ(r.file.read(buf, sizeof buf), 6u); // short count at the end is no error
    EXPECT_EQ(std::string(buf, 6), "world!");
    EXPECT_TRUE(r.file.error().empty());
    // 2^63 is one more than a signed 64-bit offset can hold, so a plain conversion would make it
    // negative.
    EXPECT_FALSE(r.file.seek(uint64_t(1) << 63));
    EXPECT_EQ(r.file.error(), "File offset is too large");

    File moved = std::move(r.file);
    // The moved-from object must count as closed, or two objects would own one handle.
    EXPECT_FALSE(r.file.is_open());
    EXPECT_TRUE(moved.is_open());
}

TEST(File, ClosedFileOperations) {
    File f;
    // With nothing to do there is nothing to fail: an empty write, flush and close succeed on a
    // closed file, while a real read, write or seek does not.
    EXPECT_TRUE(f.write(nullptr, 0));
    char c;
    EXPECT_EQ(f.read(&c, 1), 0u);
    EXPECT_EQ(f.error(), "File is not open");
    EXPECT_FALSE(f.write("a", 1));
    EXPECT_EQ(f.error(), "File is not open");
    EXPECT_FALSE(f.seek(0));
    EXPECT_TRUE(f.flush());
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.size(), 0u);
}

TEST(File, ReadAll) {
    orv::test::TempDir dir("file");
    // The explicit length 3 keeps the zero byte. Built from the literal alone, the string would
    // end after "a".
    std::ofstream(dir / "a", std::ios::binary) << std::string("a\0b", 3);
    // Creating and destroying the stream is enough to leave an empty file, which must read as ok
    // with no bytes, not as an error.
    std::ofstream(dir / "empty", std::ios::binary);
    ReadResult full = read_all((dir / "a").string());
    ASSERT_EQ(full.status, Status::ok);
    EXPECT_EQ(full.bytes, (std::vector<uint8_t>{'a', 0, 'b'}));
    ReadResult empty = read_all((dir / "empty").string());
    EXPECT_EQ(empty.status, Status::ok);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(read_all((dir / "missing").string()).status, Status::not_found);
    EXPECT_EQ(read_all("bookmark://a").status, Status::unsupported);
}

TEST(File, UnreadableFileFailsRatherThanMissing) {
    orv::test::TempDir dir("file");
    std::string path = (dir / "secret").string();
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), 0);
    ::chmod(dir.path().c_str(), 0755);
    // Root may read a file of mode 0, so the check has to run without privileges. The folder is
    // set to 0755 so that the refusal comes from the file itself and not from the way to it.
    int rc = orv::test::run_unprivileged([&] {
        OpenResult r = open_location(path, OpenMode::read);
        // Permission errors read as "not there" for existence, but opening reports failure.
        return r.status == Status::failed && !r.message.empty() ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
