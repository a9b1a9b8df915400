// Image-drawing lists: the background object and its command sequence, and the strip copy of
// one image into another.
#include "support/game/game_harness.h"

#include "game/gfx_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// The commands from buf to the cursor, walked over the object's branch.
std::vector<GfxCommand> walked(const GfxCommand* buf, const GfxCommand* end) {
    // The background object lies inline in the buffer, straight after the branch command.
    // Following the branch's pointer steps over it; moving on by one would read the object's
    // fields as commands.
    std::vector<GfxCommand> out;
    for (const GfxCommand* c = buf; c < end;) {
        out.push_back(*c);
        c = c->w0 == kGfxBranchList ? reinterpret_cast<const GfxCommand*>(c->ptr) : c + 1;
    }
    return out;
}

std::vector<uint32_t> top_bytes(const std::vector<GfxCommand>& cmds) {
    std::vector<uint32_t> out;
    for (const GfxCommand& c : cmds) out.push_back(c.w0 >> 24);
    return out;
}

class GfxImageTest : public ::testing::Test {
protected:
    void SetUp() override { reset_game_core(); }
    FakeNeighbours fakes_;
};

TEST_F(GfxImageTest, CopyModeWithKeptOtherModeWritesTheMinimalSequence) {
    uint16_t pixels[4]{};
    std::vector<GfxCommand> buf(32);
    GfxCommand* cursor = buf.data();
    gfx_texture_rect_params(&cursor, pixels, nullptr, 16, 8, 0, 2, 0x30, 0, 10.5f, 4.0f, 1.0f, 1.0f,
                            kTexRectCopy | kTexRectKeepOtherMode);
    const auto cmds = walked(buf.data(), cursor);
    EXPECT_EQ(top_bytes(cmds), (std::vector<uint32_t>{0xDE, 0xE7, 0x0A, 0xE7}));
    const auto* obj = reinterpret_cast<const GfxBgObject*>(buf.data() + 1);
    EXPECT_EQ(cmds[2].ptr, reinterpret_cast<uintptr_t>(obj));
    // Sizes and positions are stored in quarters: a width of 16 gives 64, or 65 with bit 0 set,
    // and x 10.5 gives a frame_x of 42. At scale 1 the frame is as wide as the image, so frame_w
    // is the plain 64.
    EXPECT_EQ(obj->image_w, 16 * 4 | 1);
    EXPECT_EQ(obj->frame_x, 42);
    EXPECT_EQ(obj->frame_w, 64);
    EXPECT_EQ(obj->image_h, 8 * 4 | 1);
    EXPECT_EQ(obj->frame_y, 16);
    EXPECT_EQ(obj->image_ptr, reinterpret_cast<uintptr_t>(pixels));
    EXPECT_EQ(obj->image_load, 0xFFF4);
    EXPECT_EQ(obj->image_size, 2);
}

TEST_F(GfxImageTest, ScaledPalettedImageInTheSpriteMicrocode) {
    uint8_t pixels[4]{}, palette[32]{};
    std::vector<GfxCommand> buf(32);
    GfxCommand* cursor = buf.data();
    gfx_texture_rect_params(&cursor, pixels, palette, 32, 32, 2, 0, 0xFFFFFF, 16, 0.0f, 0.0f, 2.0f, 0.5f,
                            kTexRect2dMicrocode | kTexRectOtherModeLow);
    const auto cmds = walked(buf.data(), cursor);
    EXPECT_EQ(top_bytes(cmds), (std::vector<uint32_t>{0xDE, 0xE1, 0xDD, 0xFD, 0xE8, 0xF5, 0xE6, 0xF0, 0xE7, 0xEF, 0xFC,
                                                      0x0B, 0x09, 0xE7, 0xE1, 0xDD}));
    EXPECT_EQ(cmds[7].w1, ((15u | 0x1C00u) << 14));
    // The caller's bits are cut to the mask 0xFFF30F before they join the fixed word: 0xEF000CF0 |
    // 0xFFF30F = 0xEFFFFFFF.
    EXPECT_EQ(cmds[9].w0, 0xEF000CF0u | (0xFFFFFFu & 0xFFF30Fu));
    EXPECT_EQ(cmds[9].w1, 0x00A03009u);
    EXPECT_EQ(cmds[11].w1, 12u);
    const auto* obj = reinterpret_cast<const GfxBgObject*>(buf.data() + 1);
    // The frame grows with the scale while the step shrinks: 32 * 2.0 * 4 = 256 and 32 * 0.5 * 4 =
    // 64, against 1024 / 2.0 = 512 and 1024 / 0.5 = 2048.
    EXPECT_EQ(obj->frame_w, 256);
    EXPECT_EQ(obj->frame_h, 64);
    EXPECT_EQ(obj->scale_w, 512);
    EXPECT_EQ(obj->scale_h, 2048);
}

// A row takes width * 2 bytes, and a strip holds as many whole rows as fit in 4096. 64 wide is 128
// bytes a row, so 32 rows; 320 wide is 640 bytes, so 6 rows (3840 bytes), and 20 rows split into 6
// + 6 + 6 + 2.
TEST_F(GfxImageTest, StripCopiesLoadAtMost4KiBPerStrip) {
    struct Case {
        uint16_t width, height;
        std::vector<int32_t> strips;
    };
    const Case cases[] = {
        {64, 64, {32, 32}},
        {320, 20, {6, 6, 6, 2}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> src(static_cast<size_t>(c.width) * c.height), dst(640 * 480);
        GfxImagePair pair;
        gfx_image_pair_clear(&pair);
        gfx_image_desc_init(&pair, 640, 480, dst.data(), 0);
        gfx_image_desc_init_b(&pair, c.width, c.height, src.data(), 0, 0);
        std::vector<GfxCommand> buf(400);
        GfxCommand* cursor = buf.data();
        // EXPECT_EQ takes cursor by reference, so the returned pointer is compared with the cursor
        // as the call left it.
        EXPECT_EQ(gfx_copy_image_strips(&pair, &cursor, 8, 0), cursor);
        // Each strip loads its rows as 8-bit texels of twice the width and draws them at the
        // destination rows it covers.
        std::vector<int32_t> strips;
        int32_t row = 0;
        for (const GfxCommand& cmd : walked(buf.data(), cursor)) {
            if ((cmd.w0 & 0xFFFF0000u) == 0xFD880000u) {
                EXPECT_EQ(cmd.w0 & 0xFFF, 2u * c.width - 1);
                EXPECT_EQ(cmd.ptr, reinterpret_cast<uintptr_t>(src.data() + static_cast<size_t>(row) * c.width));
            } else if (cmd.w0 >> 24 == 0xE4) {
                // Rectangle corners carry two fraction bits, hence the division by 4. The bottom
                // edge is exclusive, so it is also the row where the next strip has to start.
                const auto bottom = static_cast<int32_t>(cmd.w0 & 0xFFF) / 4;
                const auto top = static_cast<int32_t>(cmd.w1 & 0xFFF) / 4;
                EXPECT_EQ(top, row);
                strips.push_back(bottom - top);
                row = bottom;
            }
        }
        EXPECT_EQ(strips, c.strips) << c.width;
        EXPECT_EQ(gfx_copy_strip_rows(c.width), c.strips[0]);
    }
}

// At x -64 a 64-wide source ends exactly on the left edge, and at y -16 a 16-high one ends on the
// top edge: the nearest positions that leave no pixel to draw.
TEST_F(GfxImageTest, SourcesWhollyOutsideWriteNothing) {
    std::vector<uint16_t> src(64 * 16);
    GfxImagePair pair;
    gfx_image_pair_clear(&pair);
    gfx_image_desc_init_b(&pair, 64, 16, src.data(), 0, 0);
    GfxCommand buf[4]{};
    for (auto [x, y] : {std::pair{-64, 0}, std::pair{0, -16}, std::pair{-100, -100}}) {
        GfxCommand* cursor = buf;
        EXPECT_EQ(gfx_copy_image_strips(&pair, &cursor, x, y), buf);
        EXPECT_EQ(cursor, buf);
    }
    // The buffer starts zeroed, so this also catches a command written without moving the cursor.
    EXPECT_EQ(buf[0].w0, 0u);
}

} // namespace
