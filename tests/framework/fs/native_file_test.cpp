/*
 * Tests open_native and the file it returns, which reads at a given offset instead of keeping a
 * position. A read reports a byte count and an error code separately, because a count of 0 alone
 * could mean the end of the file or a failure.
 */
#include "framework/fs/native_file.h"

#include "support/as_nobody.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

using namespace nimbrel::fs;

TEST(NativeFile, ReadsBeyondFourGiBOnASparseFile) {
    orv::test::TempDir dir("native");
    auto path = dir / "sparse.bin";
    const uint64_t size = (uint64_t(5) << 30) + 17;
    // Cut to 32 bits, this offset would be 123, where the file holds only zeros, so a lost upper
    // half cannot go unnoticed.
    const uint64_t mark = (uint64_t(4) << 30) + 123;
    {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data. The gaps read as zeros and take little disk space
        // where the file system supports holes.
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ASSERT_EQ(::pwrite(fd, "MARK", 4, off_t(mark)), 4);
        ASSERT_EQ(::pwrite(fd, "END", 3, off_t(size - 3)), 3);
        ::close(fd);
    }
    NativeOpenResult opened = open_native(path);
    ASSERT_EQ(opened.status, Status::ok) << opened.message;
    EXPECT_EQ(opened.file.size(), size);

    char buf[8] = {};
    std::error_code ec;
    // Starting two bytes early must return the mark with two zeros on either side.
    EXPECT_EQ(opened.file.read_at(mark - 2, buf, 8, ec), 8u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(std::string(buf, 8), std::string("\0\0MARK\0\0", 8));

    // A read across the end returns what is there; past the end returns nothing.
    EXPECT_EQ(opened.file.read_at(size - 3, buf, 8, ec), 3u);
    EXPECT_EQ(std::string(buf, 3), "END");
    EXPECT_EQ(opened.file.read_at(size + 100, buf, 8, ec), 0u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(opened.file.read_at(0, buf, 0, ec), 0u);
    EXPECT_TRUE(opened.file.close());
    EXPECT_TRUE(opened.file.close());
    // Also a count of 0, but here the code is set, unlike the read past the end.
    EXPECT_EQ(opened.file.read_at(0, buf, 1, ec), 0u);
    EXPECT_TRUE(ec);
}

TEST(NativeFile, OpenFailures) {
    orv::test::TempDir dir("native");
    NativeOpenResult missing = open_native(dir / "missing");
    EXPECT_EQ(missing.status, Status::not_found);
    EXPECT_EQ(missing.message.rfind("Failed to open file: ", 0), 0u);
    EXPECT_EQ(open_native(dir / "missing/below").status, Status::not_found);
    EXPECT_EQ(open_native(dir.path()).status, Status::failed);

    auto secret = dir / "secret";
    std::ofstream(secret) << "x";
    ::chmod(secret.c_str(), 0);
    // Root would pass the mode check, so this runs unprivileged. The codes 1 and 2 tell a wrong
    // status from a wrong message.
    int rc = orv::test::run_unprivileged([&] {
        NativeOpenResult r = open_native(secret);
        if (r.status != Status::failed) return 1;
        return r.message == "Failed to open file: " + std::system_category().message(EACCES) ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
