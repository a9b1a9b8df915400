// The display-list writers: the frame set-up of every list, fades, rectangles, texture
// rectangles with clipping, fog and the tile-size lists.
#include "support/game/game_harness.h"

#include "game/gfx_setup.h"
#include "game/two_end_arena.h"
#include "game/svc_engine.h"
#include "static/Qsystem/QFrame/qc_interface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// Copies the commands between the list's recorded start and its write cursor, so a list that
// nothing was written to comes back empty.
std::vector<GfxCommand> list_contents(GraphList l) {
    GraphContext* g = graph_context();
    std::vector<GfxCommand> out;
    for (const GfxCommand* c = g->list_start[l]; c < gfx_list_cursor(graph_list(g, l)); ++c) out.push_back(*c);
    return out;
}

class GfxSetupTest : public ::testing::Test {
protected:
    // The core is reset before the lists are set up, because the tests read the list starts and
    // cursors that the set-up leaves in the graph context.
    void SetUp() override {
        reset_game_core();
        graph_setup_lists(graph_context());
    }
    FakeNeighbours fakes_;
};

// The frame set-up's clear colour reaches the engine's display through the program's table: the
// engine then holds (10, 20, 30), so setting it again changes nothing.
TEST_F(GfxSetupTest, FrameSetupClearColourReachesTheDisplayThroughTheProgramTable) {
    qc_reset_for_testing();
    EngineServices engine = engine_services();
    // Only this entry is replaced; the other services stay as they were. The call from the frame
    // set-up then goes through the program's table into the engine's own display state, which the
    // two checks below read back.
    engine.QC_QFWDisplay_setClearColor = engine_program_table().QC_QFWDisplay_setClearColor;
    install_engine_services(engine);
    gfx_frame_setup(graph_context(), 10, 20, 30);
    // The return value tells whether the colour changed: 0 for the colour already held, 1 once
    // blue goes from 30 to 31.
    EXPECT_EQ(QC_QFWDisplay_setClearColor(10, 20, 30), 0);
    EXPECT_EQ(QC_QFWDisplay_setClearColor(10, 20, 31), 1);
    // Reset again so that the colour set here does not carry over into another test.
    qc_reset_for_testing();
}

TEST_F(GfxSetupTest, FrameSetupCallsItsListInEveryListButTheHead) {
    gfx_frame_setup(graph_context(), 10, 20, 30);
    struct Case {
        GraphList list;
        const GfxCommand* called; // null: nothing written
    };
    const Case cases[] = {
        {kListOpaque, gfx_list_frame_setup},
        {kListTranslucent, gfx_list_frame_setup},
        {kListOverlay, gfx_list_frame_setup},
        {kListFont, gfx_list_frame_setup},
        {kListPreShadow, gfx_list_frame_setup},
        {kListPostShadow, gfx_list_common},
        {kListShadow, gfx_list_common},
        {kListLate, gfx_list_common},
        {kListHead, nullptr},
    };
    for (const Case& c : cases) {
        const auto cmds = list_contents(c.list);
        if (c.called == nullptr) {
            EXPECT_TRUE(cmds.empty());
            continue;
        }
        // Two commands per list: the call to the shared list, then the scissor. ASSERT is used
        // because the lines below index both.
        ASSERT_EQ(cmds.size(), 2u) << c.list;
        EXPECT_EQ(cmds[0].w0, kGfxCallList);
        EXPECT_EQ(cmds[0].ptr, reinterpret_cast<uintptr_t>(c.called));
        // Corners are 10.2 fixed point with x shifted up by 12: 640 * 4 = 0xA00 and 480 * 4 =
        // 0x780, which pack into 0x00A00780.
        EXPECT_EQ(cmds[1].w0, 0xED000000u); // the full 640 by 480 scissor
        EXPECT_EQ(cmds[1].w1, 0x00A00780u);
    }
    EXPECT_EQ(fakes_.log.starting("setClearColor"), std::vector<std::string>{"setClearColor(10,20,30)"});
    // The font list is prepared last.
    EXPECT_EQ(fakes_.log.all().back(), "font_list_prepare");
    // The frame set-up list, walked: pipe sync first, the clip words carry their values in the
    // pointer half, and it ends.
    const auto walked = walk_gfx(gfx_list_frame_setup);
    ASSERT_EQ(walked.size(), 12u);
    EXPECT_EQ(walked.front().w0, kGfxPipeSync);
    EXPECT_EQ(walked[7].w0, 0xDB040004u);
    EXPECT_EQ(walked[7].ptr, 2u);
    EXPECT_EQ(walked[10].ptr, 0xFFFEu);
    EXPECT_EQ(walked.back().w0, kGfxEndList);
}

TEST_F(GfxSetupTest, PrimAndNoDitherCallsAddTheirCommands) {
    GfxCommand buf[4]{};
    EXPECT_EQ(gfx_call_list_f_prim(buf), buf + 3);
    EXPECT_EQ(buf[0].ptr, reinterpret_cast<uintptr_t>(gfx_list_f));
    EXPECT_EQ(buf[1].w0, kGfxPipeSync);
    EXPECT_EQ(buf[2].w0, 0xFA000080u);
    EXPECT_EQ(buf[2].w1, 0xFFFFFFFFu);
    // The same buffer is written again from its start, so buf[1], a pipe sync until now, has to
    // hold the new command.
    EXPECT_EQ(gfx_call_list_d_nodither(buf), buf + 2);
    EXPECT_EQ(buf[1].w0, 0xE3001801u);
    EXPECT_EQ(buf[1].w1, 0xC0u);
}

// A fade writes a colour command and then the call to the list that draws with it, so w0 and w1
// describe buf[0] and called is the target of buf[1]. Opaque black and white go through the fill
// colour, whose word repeats one 16-bit pixel twice; the translucent colour keeps its 32 bits
// unchanged.
TEST_F(GfxSetupTest, FadeColours) {
    struct Case {
        uint32_t colour;
        size_t written;
        uint32_t w0, w1;
        const GfxCommand* called;
    };
    const Case cases[] = {
        {0x000000FFu, 2, 0xF7000000u, 0x00010001u, gfx_list_fade_fill}, // black fill word
        {0xFFFFFFFFu, 2, 0xF7000000u, 0xFFFFFFFFu, gfx_list_fade_fill}, // white
        {0x20406080u, 2, 0xFA000000u, 0x20406080u, gfx_list_fade_colour},
        {0xFFFFFF00u, 0, 0, 0, nullptr}, // alpha 0 writes nothing
    };
    for (const Case& c : cases) {
        GfxCommand buf[3]{};
        GfxCommand* cursor = buf;
        gfx_set_fade_colour_at(&cursor, c.colour);
        ASSERT_EQ(static_cast<size_t>(cursor - buf), c.written) << std::hex << c.colour;
        // With nothing written there is no command to compare, and the buffer still holds its
        // zeros.
        if (c.written == 0) continue;
        EXPECT_EQ(buf[0].w0, c.w0);
        EXPECT_EQ(buf[0].w1, c.w1);
        EXPECT_EQ(buf[1].ptr, reinterpret_cast<uintptr_t>(c.called));
    }
}

// Coordinates are doubled and then given two fraction bits, so each is multiplied by 8: 320
// becomes 2560 (0xA00) and 30 becomes 240. The first word holds the lower right corner, the second
// the upper left.
TEST_F(GfxSetupTest, RectanglesAreDoubled) {
    GfxCommand c{};
    EXPECT_EQ(gfx_fill_rect(&c, 0, 0, 320, 240), &c + 1);
    EXPECT_EQ(c.w0, 0xF6A00780u);
    EXPECT_EQ(c.w1, 0u);
    gfx_fill_rect(&c, 10, 20, 30, 40);
    EXPECT_EQ(c.w0, 0xF6000000u | 240u << 12 | 320u); // (60, 80) in 10.2 of 640 by 480
    EXPECT_EQ(c.w1, 80u << 12 | 160u);
    gfx_fill_rect_inclusive(&c, 0, 0, 320, 240);
    // The inclusive form ends on the last pixel, not one past it: 640 - 1 = 639 and 480 - 1 = 479.
    // The shifts of 14 and 2 are the field positions 12 and 0 plus the two fraction bits.
    EXPECT_EQ(c.w0, 0xF6000000u | 639u << 14 | 479u << 2);
}

// The corners arrive with two fraction bits and are doubled, while the steps are halved to match.
// A left of -8 becomes -16, which is 4 pixels off the screen; at the halved step of 512, half a
// texel per pixel, that skips 2 texels, or 64 in the 1/32 texel units of s. The right and bottom
// edges, 100 and 80, become 200 and 160 in every case.
TEST_F(GfxSetupTest, ClippedTextureRectanglesMoveTheStartAlongTheStep) {
    struct Case {
        int32_t left, top, dsdx, dtdy;
        uint32_t x, y;
        int32_t s, t;
    };
    const Case cases[] = {
        {-8, 12, 1024, 1024, 0, 24, 100 + 64, 200},  // 64 units further in, drawn from x 0
        {-8, 12, -1024, 1024, 0, 24, 100 - 64, 200}, // a negative step moves the other way
        {8, -4, 1024, 1024, 16, 0, 100, 200 + 32},
        {8, 12, 1024, 1024, 16, 24, 100, 200}, // nothing clipped
    };
    for (const Case& c : cases) {
        GfxCommand buf[3]{};
        EXPECT_EQ(gfx_texture_rectangle_clipped(buf, c.left, c.top, 100, 80, 1, 100, 200, c.dsdx, c.dtdy), buf + 3);
        EXPECT_EQ(buf[0].w0, 0xE4000000u | 200u << 12 | 160u);
        EXPECT_EQ(buf[0].w1, 1u << 24 | c.x << 12 | c.y) << c.left << "," << c.top;
        EXPECT_EQ(buf[1].w0, 0xE1000000u);
        // s and t share one word as 16-bit halves, so the expected values are masked to 16 bits
        // before the comparison. The halved step below needs the same, since -1024 >> 1 is
        // negative.
        EXPECT_EQ(buf[1].w1 >> 16, static_cast<uint32_t>(c.s) & 0xFFFF) << c.dsdx;
        EXPECT_EQ(buf[1].w1 & 0xFFFF, static_cast<uint32_t>(c.t) & 0xFFFF);
        EXPECT_EQ(buf[2].w1 >> 16, static_cast<uint32_t>(c.dsdx >> 1) & 0xFFFF);
    }
}

TEST_F(GfxSetupTest, FogRange) {
    struct Case {
        int32_t near_z, far_z;
        uint32_t range;
    };
    // The multiplier is 128000 / (far - near) and the offset (500 - near) * 256 / (far - near),
    // each kept to 16 bits. For 996 and 1000 that gives 32000 and -31744, stored as 0x8400; for 0
    // and 1000 both are 128. Equal distances would divide by zero, so the expected range there is
    // 0.
    const Case cases[] = {
        {996, 1000, 32000u << 16 | 0x8400u}, // offset trunc(-126976 / 4) = -31744
        {0, 1000, 128u << 16 | 128u},
        {500, 500, 0u},
    };
    for (const Case& c : cases) {
        GfxCommand buf[2]{};
        EXPECT_EQ(gfx_set_fog(buf, 1, 2, 3, 4, c.near_z, c.far_z), buf + 2);
        EXPECT_EQ(buf[0].w0, 0xF8000000u);
        EXPECT_EQ(buf[0].w1, 0x01020304u);
        EXPECT_EQ(buf[1].w0, 0xDB080000u);
        EXPECT_EQ(buf[1].w1, c.range) << c.near_z;
    }
}

TEST_F(GfxSetupTest, TileSizeLists) {
    GfxCommand* t = gfx_tile_size_tail(graph_context(), 0x1804, 8, 32, 16);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].w0, 0xE8000000u);
    EXPECT_EQ(t[1].w0, 0xF2000000u | 0x004u << 12 | 8u); // s masked to 11 bits
    // The far corner adds (32 - 1) * 4 = 124 and (16 - 1) * 4 = 60 to the start. It is worked out
    // from the unmasked s and then kept to 12 bits: 0x1804 + 124 = 0x1880, stored as 0x880.
    EXPECT_EQ(t[1].w1, ((0x1804u + 124) & 0xFFF) << 12 | (8u + 60));
    EXPECT_EQ(t[2].w0, kGfxEndList);

    GfxCommand buf[8]{};
    GfxCommand* cursor = buf;
    GfxCommand* in_list = gfx_tile_size_in_list(&cursor, 0x804, 0, 32, 16);
    EXPECT_EQ(in_list[1].w0, 0xF2000000u | 0x804u << 12); // 12 bits inside a list
    EXPECT_EQ(in_list[2].w0, kGfxEndList);
    // The tile list lives inside the caller's buffer, so the cursor has to come out just past its
    // end command, or the next write would land on it.
    EXPECT_EQ(cursor, in_list + 3);

    GfxCommand* two = gfx_two_tile_sizes(graph_context(), 1, 0, 0, 8, 8, 2, 4, 4, 16, 16);
    // Each tile takes two commands, with the tile number in the top byte of the size command's
    // second word. The end command therefore comes fifth.
    EXPECT_EQ(two[1].w1 >> 24, 1u);
    EXPECT_EQ(two[3].w1 >> 24, 2u);
    EXPECT_EQ(two[4].w0, kGfxEndList);

    GfxCommand* scroll = gfx_two_tile_scroll(graph_context(), 0, 3, 5, 32, 64, 1, 7, 9, 16, 8);
    // The first word pairs the x scroll with width - 1 and the second the y scroll with height -
    // 1: 3 with 31 and 5 with 63 for the first tile. No sync comes before them, so the list is
    // three commands long.
    EXPECT_EQ(scroll[0].w0, 0xF2000000u | 3u << 11 | 31u);
    EXPECT_EQ(scroll[0].w1, 0x80000000u | 5u << 11 | 63u);
    EXPECT_EQ(scroll[1].w1, 0x81000000u | 9u << 11 | 7u);
    EXPECT_EQ(scroll[2].w0, kGfxEndList);
    EXPECT_EQ(gfx_tile_size_list(graph_context(), 1, 2, 3, 4)[1].w0, kGfxEndList);
}

TEST_F(GfxSetupTest, TileListsOfAFullFrameAreNull) {
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    // Two commands of room: the two-command list fits, the three-command ones do not.
    const uintptr_t tail16 = reinterpret_cast<uintptr_t>(opaque->tail) & ~uintptr_t{15};
    // Rounding the tail down and the head up to 16 bytes measures only the space that whole
    // aligned commands can use. Taking all of it but 32 bytes leaves exactly two commands.
    const uintptr_t head16 = (reinterpret_cast<uintptr_t>(opaque->head) + 15) & ~uintptr_t{15};
    two_end_arena_alloc_tail(opaque, static_cast<uint32_t>(tail16 - head16 - 32));
    // Kept to show that the refused calls below leave the tail where it was, so that a shorter
    // list can still fit afterwards.
    void* const tail = opaque->tail;
    EXPECT_EQ(gfx_two_tile_scroll(graph_context(), 0, 0, 0, 16, 16, 1, 0, 0, 64, 32), nullptr);
    EXPECT_EQ(gfx_tile_size_tail(graph_context(), 0, 0, 32, 32), nullptr);
    EXPECT_EQ(gfx_two_tile_sizes(graph_context(), 0, 0, 0, 8, 8, 1, 0, 0, 8, 8), nullptr);
    EXPECT_EQ(opaque->tail, tail) << "nothing taken past the head";
    // The first call uses up the last 32 bytes, so the same call straight after it has to fail.
    EXPECT_NE(gfx_tile_size_list(graph_context(), 1, 2, 3, 4), nullptr);
    EXPECT_EQ(gfx_tile_size_list(graph_context(), 1, 2, 3, 4), nullptr);
}

} // namespace
