// The one way the program sets a segment: gfx_segment lends what the segment shows, with its size,
// for the frame; a segment the program's list sets over memory it did not lend is said; and no
// source file of the program writes the segment command by hand.
#include "support/log_capture.h"
#include "support/test_paths.h"

#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr GfxCommand kEnd{0xDF000000u, 0, 0};

// The segment a command sets, or -1 for any other command.
int segment_set_by(const GfxCommand& c) {
    return (c.w0 & 0xFFFF0000u) == 0xDB060000u ? static_cast<int>((c.w0 >> 2) & 0xF) : -1;
}

// Walks a list of the program's own in a new frame (what was lent before it serves it).
void walk(const std::vector<GfxCommand>& list) {
    gfxemu_begin_frame();
    gfxemu_run_list(gfxemu_state(), list.data());
}

TEST(GfxSegment, TheCommandSetsTheSegmentOverWhatItShowsAndLendsItsSize) {
    alignas(16) static uint8_t texture[512];
    alignas(16) static GfxCommand shown[3];
    const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    struct Case {
        const char* what;
        uint32_t segment;
        const void* shows;
        uint64_t bytes;
        GfxShows kind;
        uintptr_t base; // the segment's base in the walk
        bool lent;
    };
    const Case cases[] = {
        {"a texture", 8, texture, sizeof texture, GfxShows::data, at(texture), true},
        {"a list of three commands", 13, shown, sizeof shown, GfxShows::list, at(shown), true},
        {"nothing", 9, nullptr, 0, GfxShows::data, 0, false},
        {"segment 0, the console's address space", 0, texture, 64, GfxShows::data, 0x80000000u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gfxemu_begin_frame();
        const GfxCommand command = gfx_segment(c.segment, c.shows, c.bytes, c.kind);
        EXPECT_EQ(command.w0, 0xDB060000u | c.segment * 4);
        EXPECT_EQ(segment_set_by(command), static_cast<int>(c.segment));
        walk({command, kEnd});
        EXPECT_EQ(gfxemu_state()->segments[c.segment], c.base);
        uint64_t room = 0;
        EXPECT_TRUE(gfxemu_lent_fits(at(c.shows), 0, c.bytes, &room));
        if (!c.lent) continue;
        EXPECT_EQ(room, c.bytes);
        EXPECT_FALSE(gfxemu_lent_fits(c.base, 1, c.bytes, nullptr)) << "a read past the lent bytes";
    }
    EXPECT_EQ(segment_set_by({0xDB020000u, 24, 0}), -1) << "another move word";
    EXPECT_EQ(segment_set_by({0xDE000000u, 0x08000000u, 0}), -1);
}

// A segment command made by hand over the program's memory is said once for its segment, however
// often a list sets it; one made by gfx_segment is not.
TEST(GfxSegment, ASegmentSetOverMemoryThatWasNotLentIsSaid) {
    alignas(16) static uint8_t data[64];
    const auto ptr = reinterpret_cast<uintptr_t>(data);
    orv::test::LogCapture log;
    for (int frame = 0; frame < 2; ++frame) walk({{0xDB060038u, 0, ptr}, kEnd}); // segment 14
    EXPECT_EQ(log.count("The program set segment 14 over memory of its own that it did not lend"), 1);
    gfxemu_begin_frame();
    const GfxCommand lent = gfx_segment(15, data, sizeof data, GfxShows::data);
    gfxemu_run_list(gfxemu_state(), std::vector<GfxCommand>{lent, kEnd}.data());
    EXPECT_EQ(log.count("The program set segment 15"), 0);
    EXPECT_EQ(gfxemu_state()->segments[15], ptr);
}

// The pool holds 1024 pieces a frame: a lend past it is not made, and that is said once however
// many lends and frames go past it; the pieces lent before it stay lent.
TEST(GfxSegment, ALendPastThePoolIsSaidOnce) {
    constexpr int kPool = 1024;
    static uint8_t memory[kPool + 8][16];
    orv::test::LogCapture log;
    for (int frame = 0; frame < 2; ++frame) {
        gfxemu_begin_frame();
        for (auto& piece : memory) gfx_segment(8, piece, sizeof piece, GfxShows::data);
        uint64_t room = 0;
        EXPECT_TRUE(gfxemu_lent_fits(reinterpret_cast<uintptr_t>(memory[kPool - 1]), 0, 16, &room));
        EXPECT_EQ(room, 16u) << "the last piece the pool holds is lent";
        EXPECT_FALSE(gfxemu_lent_fits(reinterpret_cast<uintptr_t>(memory[kPool - 1]), 1, 16, nullptr));
        // Past the pool nothing is lent: no bound is known for the piece.
        EXPECT_TRUE(gfxemu_lent_fits(reinterpret_cast<uintptr_t>(memory[kPool]), 1, 16, nullptr));
    }
    EXPECT_EQ(log.count("The program lent more than 1024 pieces of its memory in one frame"), 1);
}

// No source file of the program but the one that makes it writes the command word that sets a
// segment (the move word of index 6, 0xDB06....): every segment the program sets goes through
// gfx_segment, which lends what it shows.
TEST(GfxSegment, NoSourceFileWritesTheSegmentCommandByHand) {
    namespace fs = std::filesystem;
    const fs::path src = orv::test::source_dir() / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    const std::regex by_hand(R"(0xdb06[0-9a-f]{4}|kgfxmovewordsegment|0xdbu?\s*<<\s*24)");
    const fs::path maker = src / "static" / "libbrakon" / "gfxemu" / "lent_memory.cpp";
    std::vector<std::string> found;
    int scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& p = entry.path();
        if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        if (fs::equivalent(p, maker)) continue;
        ++scanned;
        std::ifstream in(p);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if ((line.find("0xdb") != std::string::npos || line.find("kgfxmoveword") != std::string::npos) &&
                std::regex_search(line, by_hand))
                found.push_back(p.lexically_relative(src).string() + ":" + std::to_string(n));
        }
    }
    EXPECT_GT(scanned, 500);
    EXPECT_TRUE(found.empty()) << [&] {
        std::string s;
        for (const std::string& f : found) s += f + "\n";
        return s;
    }();
}

} // namespace
