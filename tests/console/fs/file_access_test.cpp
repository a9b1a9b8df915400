/*
 * Tests the file helpers against real files in a temporary directory and against an SDL memory
 * stream. The atomic writer tests count directory entries to see when the temporary file exists,
 * and read the destination to see when new content becomes visible. The remaining tests cover
 * argument checks with their exact SDL error texts, whole-file reads and writes, and path
 * conversion.
 */
#include <gtest/gtest.h>

#include "console/fs/file_access.h"
#include "support/test_paths.h"

#include <SDL3/SDL.h>

#include <regex>

using namespace vantor::fs;

namespace {
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
size_t count_files(const std::filesystem::path& dir) {
    size_t n = 0;
    // Adds 1 for each regular file directly in dir; subdirectories are neither counted nor
    // entered.
    for (auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
    return n;
}
} // namespace

TEST(FileAccess, AtomicWriterCopyModesAndCommit) {
    orv::test::TempDir dir("fs");
    auto dest = dir / "sub/card.raw";
    // Required on a missing destination fails and leaves no temporary.
    AtomicFileWriter missing = AtomicFileWriter::open(dest, CopyMode::Required);
    EXPECT_FALSE(missing.is_open());
    // directory_iterator throws on a missing directory, so this also needs "sub" to exist after
    // the failed open.
    EXPECT_EQ(count_files(dir / "sub"), 0u);

    // IfExists on a missing destination starts empty.
    AtomicFileWriter w = AtomicFileWriter::open(dest, CopyMode::IfExists);
    ASSERT_TRUE(w.is_open());
    // regex_match has to cover the whole path, so the leading .* takes the directories. Twenty
    // digits are enough for any unsigned 64-bit number.
    EXPECT_TRUE(std::regex_match(w.temp_path(), std::regex(".*card\\.raw\\.tmp-[0-9]{1,20}")));
    EXPECT_EQ(SDL_GetIOSize(w.stream()), 0);
    ASSERT_TRUE(write_all(w.stream(), "abcdefgh", 8));
    ASSERT_TRUE(w.commit());
    // A successful commit closes the writer, so a second one fails with an error and leaves the
    // destination as it was.
    EXPECT_FALSE(w.commit());
    EXPECT_STREQ(SDL_GetError(), "Atomic file writer is not open");
    EXPECT_EQ(read_file(dest), bytes("abcdefgh"));

    // The copied content is kept where not overwritten, and the stream starts at 0.
    AtomicFileWriter again = AtomicFileWriter::open(dest, CopyMode::Required);
    ASSERT_TRUE(again.is_open());
    EXPECT_EQ(SDL_TellIO(again.stream()), 0);
    ASSERT_TRUE(write_at(again.stream(), 4, "XY", 2));
    ASSERT_TRUE(again.commit());
    // Two bytes written at offset 4 replace only "ef"; the rest comes from the copy.
    EXPECT_EQ(read_file(dest), bytes("abcdXYgh"));
    EXPECT_EQ(count_files(dir / "sub"), 1u);
}

TEST(FileAccess, DestroyedOrMovedOverWritersRemoveTheirTemporary) {
    orv::test::TempDir dir("fs");
    auto dest = dir / "x.bin";
    ASSERT_TRUE(write_file(dest, bytes("old")));
    {
        AtomicFileWriter w = AtomicFileWriter::open(dest, CopyMode::None);
        ASSERT_TRUE(write_all(w.stream(), "new!", 4));
        // The old destination and the temporary: the new bytes are not in x.bin yet.
        EXPECT_EQ(count_files(dir.path()), 2u);
    }
    // Leaving the scope without a commit removes the temporary and keeps the old content.
    EXPECT_EQ(count_files(dir.path()), 1u);
    EXPECT_EQ(read_file(dest), bytes("old"));

    AtomicFileWriter a = AtomicFileWriter::open(dest, CopyMode::None);
    AtomicFileWriter b = AtomicFileWriter::open(dest, CopyMode::None);
    std::string b_temp = b.temp_path();
    a = std::move(b); // a's temporary is discarded
    EXPECT_FALSE(b.is_open());
    EXPECT_EQ(a.temp_path(), b_temp);
    // Three files existed before the move: the destination and two temporaries. Now the
    // destination and the one taken over from b remain.
    EXPECT_EQ(count_files(dir.path()), 2u);
    ASSERT_TRUE(write_all(a.stream(), "moved", 5));
    ASSERT_TRUE(a.commit());
    EXPECT_EQ(read_file(dest), bytes("moved"));
    EXPECT_EQ(count_files(dir.path()), 1u);
}

TEST(FileAccess, ArgumentAndOffsetChecks) {
    char buf[4];
    EXPECT_FALSE(read_exact(nullptr, buf, 4));
    EXPECT_STREQ(SDL_GetError(), "Parameter 'stream' is invalid");
    SDL_IOStream* mem = SDL_IOFromMem(buf, sizeof(buf));
    EXPECT_FALSE(read_exact(mem, nullptr, 1));
    EXPECT_STREQ(SDL_GetError(), "Parameter 'dst' is invalid");
    EXPECT_FALSE(write_all(mem, nullptr, 1));
    EXPECT_STREQ(SDL_GetError(), "Parameter 'src' is invalid");
    // A null buffer is accepted when the size is 0.
    EXPECT_TRUE(read_exact(mem, nullptr, 0));
    // 2^63 is one more than the largest signed 64-bit value, the type SDL uses for stream offsets.
    EXPECT_FALSE(read_at(mem, uint64_t(1) << 63, buf, 1));
    EXPECT_STREQ(SDL_GetError(), "Read offset is too large");
    // The position is still 0, so the oversized offset was refused without moving the stream.
    EXPECT_EQ(SDL_TellIO(mem), 0);
    EXPECT_FALSE(write_at(mem, uint64_t(1) << 63, buf, 1));
    EXPECT_STREQ(SDL_GetError(), "Write offset is too large");
    // Only 2 of the 4 requested bytes lie after offset 2, and a partial read counts as failure.
    EXPECT_FALSE(read_at(mem, 2, buf, 4)); // runs past the end
    // The stream works directly on buf, so it is closed while buf is still in scope.
    SDL_CloseIO(mem);
}

TEST(FileAccess, WholeFiles) {
    orv::test::TempDir dir("fs");
    ASSERT_TRUE(write_file(dir / "empty", {}));
    auto empty = read_file(dir / "empty");
    // An empty file yields an engaged optional holding no bytes, unlike the absent file below,
    // which yields none.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(read_file(dir / "absent").has_value());
    std::vector<uint8_t> big(200000);
    // The value changes with each byte and repeats only every 256, so most lost or shifted data
    // would show: index 37 holds 259 - 256 = 3.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    ASSERT_TRUE(write_file_atomic(dir / "deep/er/big", big));
    EXPECT_EQ(read_file(dir / "deep/er/big"), big);
    // copy_stream over more than one chunk
    Stream src = open_io(dir / "deep/er/big", "rb");
    Stream dst = open_io(dir / "copy", "wb");
    ASSERT_TRUE(copy_stream(src.get(), dst.get()));
    // Closes the copy first, so that buffered bytes reach the file before it is read back.
    dst.reset();
    EXPECT_EQ(read_file(dir / "copy"), big);
    // An empty path counts as success, as there is nothing to create.
    EXPECT_TRUE(create_directory(""));
    // The non-ASCII letter checks that the round trip keeps UTF-8 whatever the platform's native
    // path encoding.
    EXPECT_EQ(path_to_utf8(utf8_to_path("dir/é.txt")), "dir/é.txt");
}
