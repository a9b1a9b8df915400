/*
 * Covers two separate areas: the retrace counter with its callbacks, and finding, opening and
 * flushing save files on the host. Retrace state is global to the process, so the callbacks record
 * into globals and are uninstalled before the test ends. The finder works as a cursor: the name
 * buffer carries the last result in and the next one out, and an empty name starts the walk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/os/retrace.h"
#include "console/os/save_files.h"
#include "support/test_paths.h"

namespace {

std::vector<uint32_t> g_pre, g_post;

TEST(ViRetrace, CountsAndCallbacks) {
    const uint32_t start_count = vi_get_retrace_count();
    const uint32_t start_frames = vi_frame_counter;
    // Needs a process in which no retrace has been counted yet, since the callbacks below are
    // expected to receive 1, 2 and 3.
    ASSERT_EQ(start_count, 0u);
    EXPECT_EQ(vi_set_pre_retrace_callback([](uint32_t n) { g_pre.push_back(n); }), nullptr);
    auto post = [](uint32_t n) { g_post.push_back(n); };
    EXPECT_EQ(vi_set_post_retrace_callback(post), nullptr);
    for (int i = 0; i < 3; ++i) vi_wait_for_retrace();
    EXPECT_EQ(vi_get_retrace_count(), 3u);
    EXPECT_EQ(vi_frame_counter - start_frames, 3u);
    EXPECT_EQ(g_pre, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(g_post, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_NE(vi_set_pre_retrace_callback(nullptr), nullptr);
    EXPECT_EQ(vi_set_post_retrace_callback(nullptr), static_cast<VIRetraceCallback>(post));
    // With both callbacks removed, the fourth retrace still counts but records nothing.
    vi_wait_for_retrace();
    EXPECT_EQ(g_pre.size(), 3u);
    EXPECT_EQ(vi_get_retrace_count(), 4u);
    vi_set_black(1);
    vi_set_next_frame_buffer(nullptr);
    EXPECT_EQ(vi_get_dtv_status(), 0u);
    EXPECT_EQ(vi_get_retrace_count(), 4u);
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the finder looks at the file.
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(SaveFiles, FinderWalksSaveImagesInNameOrder) {
    orv::test::TempDir dir("finder");
    const auto& root = dir.path();
    write_file(root / "b.tsi", "QHW\x01rest");
    write_file(root / "a.tsi", "QHW\x00" + std::string(60, 'x'));
    write_file(root / "c.TSI", "QHW\x01");      // upper-case extension: not a save image
    write_file(root / "0.tsi", "XYZW");         // wrong first bytes
    write_file(root / "1.tsi", "QH");           // too short
    write_file(root / "aa.tsi.bak", "QHW\x01"); // another extension
    // Has the right extension and a name that sorts early, but it is a directory, so the finder
    // must pass over it.
    std::filesystem::create_directory(root / "0dir.tsi");
    char name[64] = "";
    std::vector<std::string> found;
    while (pc_find_save_image(root.c_str(), name, sizeof name) == 1) found.emplace_back(name);
    EXPECT_EQ(found, (std::vector<std::string>{"a.tsi", "b.tsi"}));

    // A name that does not fit the buffer is skipped even though it sorts first.
    write_file(root / "A-very-long-name.tsi", "QHW\x01");
    // a.tsi needs 6 bytes with its terminator and fits in 7. The 20-character name sorts ahead of
    // it because upper-case A precedes lower-case a.
    char small[7] = "";
    ASSERT_EQ(pc_find_save_image(root.c_str(), small, sizeof small), 1);
    EXPECT_STREQ(small, "a.tsi");

    EXPECT_EQ(pc_find_save_image((root / "missing").c_str(), name, sizeof name), 0);
    EXPECT_EQ(pc_find_save_image(nullptr, name, sizeof name), 0);
    EXPECT_EQ(pc_find_save_image(root.c_str(), nullptr, 8), 0);
    EXPECT_EQ(pc_find_save_image(root.c_str(), name, 0), 0);
    // An unterminated name filling the buffer is read within its bounds.
    char full[5] = {'z', 'z', 'z', 'z', 'z'};
    EXPECT_EQ(pc_find_save_image(root.c_str(), full, sizeof full), 0);
}

TEST(SaveFiles, OpenAndFlush) {
    orv::test::TempDir dir("flush");
    const std::string path = (dir.path() / "save.tsi").string();
    FILE* f = pc_open_file(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("QHW data", f);
    EXPECT_EQ(pc_flush_file(f), 1);
    std::fclose(f);
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
    EXPECT_EQ(pc_flush_file(nullptr), 0);
    EXPECT_EQ(pc_open_file((dir.path() / "no" / "such").c_str(), "rb"), nullptr);
    FILE* ro = pc_open_file(path.c_str(), "rb");
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(pc_flush_file(ro), 1);
    std::fclose(ro);
}

} // namespace
