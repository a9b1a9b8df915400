// The display-list text printer: its opening commands, glyph rectangles at both sizes with the
// drop shadow, tabs, kana mapping and ignored bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "static/debug/game_core_links.h"
#include "static/debug/gfxprint.h"
#include "support/log_capture.h"

namespace {

struct Cmd {
    uint32_t w0, w1;
    bool operator==(const Cmd&) const = default;
};

std::vector<Cmd> words(const GfxCommand* from, const GfxCommand* to) {
    std::vector<Cmd> out;
    for (const GfxCommand* c = from; c != to; ++c) out.push_back({c->w0, c->w1});
    return out;
}

// Cuts a host address to 32 bits, which is what w1 holds for the two image commands; the full
// address is checked in ptr.
uint32_t low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

class GfxPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Setup reads this byte through the link, so the link must be in place before
        // gfxprint_setup; the double-size case changes the byte and runs setup again.
        game_core_links().double_size = &double_size_;
        // The nonzero fill makes the zero and null checks after setup prove a write: 0xAA & 0x30
        // is 0x20, the one old bit that stays in the flags.
        std::memset(&p_, 0xAA, sizeof p_);
        gfxprint_setup(&p_);
    }
    // The link points into this fixture, so it is dropped before the object dies.
    void TearDown() override { game_core_links().double_size = nullptr; }
    // Opens on the list and skips the opening commands and the first glyph's set-up.
    GfxCommand* open_past_setup() {
        gfxprint_open(&p_, list_);
        p_.flags &= static_cast<uint8_t>(~kGfxPrintSetupPending);
        return p_.cursor;
    }
    // The texture-rectangle commands written since `from`.
    std::vector<Cmd> rects(const GfxCommand* from) const {
        std::vector<Cmd> out;
        // A glyph pass writes one 0xE4 command, so the count equals the cells drawn when the
        // shadow is off; with it on, a glyph would count twice.
        for (const GfxCommand* c = from; c != p_.cursor; ++c)
            if ((c->w0 >> 24) == 0xE4) out.push_back({c->w0, c->w1});
        return out;
    }
    uint8_t double_size_ = 0;
    gfxprint p_;
    GfxCommand list_[4096];
};

TEST_F(GfxPrintTest, SetupAndOpeningCommandsFollowTheFixedList) {
    // Setup keeps bits 4 and 5 only, and sets shadow and the pending render set-up.
    EXPECT_EQ(p_.flags, (0xAA & 0x30) | kGfxPrintShadow | kGfxPrintSetupPending);
    EXPECT_EQ(p_.output, &gfxprint_output);
    EXPECT_EQ(p_.cursor, nullptr);
    EXPECT_EQ(p_.color, 0u);

    gfxprint_open(&p_, list_);
    const uint32_t image = low32(gfxprint_font_image()), palette = low32(gfxprint_font_palette());
    const std::vector<Cmd> expected = {
        {0xE7000000, 0},          {0xEF00ECF0, 0x00504244}, {0xFCFFFFFF, 0xFFFCF279}, {0xFD500000, image},
        {0xF5500000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x073FF800}, {0xE7000000, 0},
        {0xF5400200, 0x00080200}, {0xF2000000, 0x0003C3FC}, {0xFD100000, palette},    {0xE8000000, 0},
        {0xF5000100, 0x07000000}, {0xE6000000, 0},          {0xF0000000, 0x070FC000}, {0xE7000000, 0},
        {0xF5400200, 0x02180200}, {0xF2000000, 0x0203C3FC}, {0xF5400200, 0x04280200}, {0xF2000000, 0x0403C3FC},
        {0xF5400200, 0x06380200}, {0xF2000000, 0x0603C3FC}, {0xFA000000, 0},
    };
    EXPECT_EQ(words(list_, p_.cursor), expected);
    EXPECT_EQ(list_[3].ptr, reinterpret_cast<uintptr_t>(gfxprint_font_image()));
    EXPECT_EQ(list_[10].ptr, reinterpret_cast<uintptr_t>(gfxprint_font_palette()));
    EXPECT_NE(p_.flags & kGfxPrintOpen, 0);

    // A second open is refused and leaves the list alone.
    orv::test::LogCapture log;
    GfxCommand* at = p_.cursor;
    // A different start address makes a wrongly accepted open show up as a moved cursor.
    gfxprint_open(&p_, list_ + 100);
    EXPECT_EQ(p_.cursor, at);
    EXPECT_TRUE(log.contains("gfxprint_open:２重オープンです"));

    GfxCommand* end = gfxprint_finish(&p_);
    // Finish appends one command at the old cursor and returns the place after it. The printer's
    // own cursor becomes null, so a caller continues the list from the returned value.
    EXPECT_EQ(end, at + 1);
    EXPECT_EQ((Cmd{at->w0, at->w1}), (Cmd{0xE7000000, 0}));
    EXPECT_EQ(p_.cursor, nullptr);
    EXPECT_EQ(p_.flags & kGfxPrintOpen, 0);
}

TEST_F(GfxPrintTest, GlyphRectanglesWithShadowAtBothSizes) {
    gfxprint_open(&p_, list_);
    gfxprint_set_rgba(&p_, 255, 0, 0, 255);
    GfxCommand* from = p_.cursor;
    gfxprint_locate(&p_, 10, 20); // quarter pixels 40, 80
    gfxprint_put_char(&p_, 'A');  // 0x41: tile 2, s 0, t 64
    // The first five commands are the pending set-up, then come two passes of colour, rectangle,
    // texture origin and step. The shadow pass is first, one pixel right and down: left 40 + 4 =
    // 44, right 44 + 28 = 72. A rectangle holds its lower right corner in w0, and the tile and
    // upper left corner in w1. Texture origins count 1/32 texel, and 0x0400 is a step of one
    // texel.
    const std::vector<Cmd> normal = {
        {0xE7000000, 0},
        {0xE3001001, 0x0000C000},
        {0xE3000A01, 0},
        {0xE200001C, 0x00504240},
        {0xFC11FE23, 0xFFFFF3F9},
        {0xFA000000, 0},
        {0xE4000000 | 72 << 12 | 112, 2 << 24 | 44 << 12 | 84},
        {0xE1000000, 64 * 32},
        {0xF1000000, 0x04000400},
        {0xFA000000, 0xFF0000FF},
        {0xE4000000 | 68 << 12 | 108, 2 << 24 | 40 << 12 | 80},
        {0xE1000000, 64 * 32},
        {0xF1000000, 0x04000400},
    };
    EXPECT_EQ(words(from, p_.cursor), normal);
    EXPECT_EQ(p_.x, 72);

    // Double size: corners doubled, 56 quarter pixels across, shadow 8 away, half-texel steps.
    double_size_ = 1;
    gfxprint_setup(&p_);
    EXPECT_NE(p_.flags & kGfxPrintDoubleSize, 0);
    GfxCommand* start = open_past_setup();
    gfxprint_set_rgba(&p_, 0, 255, 0, 128);
    gfxprint_locate(&p_, 10, 20);
    from = p_.cursor;
    gfxprint_put_char(&p_, 0x66); // 'f': tile 4, s 8, t 96
    // The left edge is 40 x 2 = 80 and the right 80 + 56 = 136; the shadow spans 88 to 144. Twice
    // the width over the same texels needs the step halved to 0x0200.
    const std::vector<Cmd> twice = {
        {0xFA000000, 0},
        {0xE4000000 | 144 << 12 | 224, 4 << 24 | 88 << 12 | 168},
        {0xE1000000, (8 * 32) << 16 | 96 * 32},
        {0xF1000000, 0x02000200},
        {0xFA000000, 0x00FF0080},
        {0xE4000000 | 136 << 12 | 216, 4 << 24 | 80 << 12 | 160},
        {0xE1000000, (8 * 32) << 16 | 96 * 32},
        {0xF1000000, 0x02000200},
    };
    EXPECT_EQ(words(from, p_.cursor), twice);
    EXPECT_GT(from, start);
}

TEST_F(GfxPrintTest, TabsLineFeedsAndSpacesMoveByCells) {
    p_.flags &= static_cast<uint8_t>(~kGfxPrintShadow);
    GfxCommand* from = open_past_setup();
    gfxprint_put_byte(&p_, '\t'); // at the margin: a full stop of eight cells
    EXPECT_EQ(rects(from).size(), 8u);
    EXPECT_EQ(p_.x, 256);

    p_.origin_x = 8;
    gfxprint_move_to_cell(&p_, 1, 2); // one cell right of the margin
    EXPECT_EQ(p_.x, 8 + 32);
    EXPECT_EQ(p_.y, 64);
    from = p_.cursor;
    // Stops are counted from origin_x: one cell in, seven cells remain to the stop at 8 + 8 x 32 =
    // 264.
    gfxprint_put_byte(&p_, '\t');
    EXPECT_EQ(rects(from).size(), 7u);
    EXPECT_EQ(p_.x, 8 + 256);

    from = p_.cursor;
    gfxprint_put_byte(&p_, ' ');
    EXPECT_EQ(p_.cursor, from); // nothing drawn
    EXPECT_EQ(p_.x, 8 + 288);
    gfxprint_put_byte(&p_, '\n');
    EXPECT_EQ(p_.x, 8);
    EXPECT_EQ(p_.y, 96);
    // Moves x off the margin first, so that the carriage return has something to undo.
    gfxprint_put_byte(&p_, 'Z');
    gfxprint_put_byte(&p_, '\r');
    EXPECT_EQ(p_.x, 8);
}

TEST_F(GfxPrintTest, KanaModeMapsHalfWidthBytesAndOtherBytesAreIgnored) {
    p_.flags &= static_cast<uint8_t>(~kGfxPrintShadow);
    GfxCommand* from = open_past_setup();
    // The texture origin word names the glyph's row: t = 8 x (code >> 3).
    auto drawn_t = [&](uint8_t byte) {
        // With no shadow and no pending set-up, a glyph starts with its rectangle, so at[1] is the
        // texture origin: s in the high half, t in the low half.
        GfxCommand* at = p_.cursor;
        gfxprint_put_byte(&p_, byte);
        return at + 1 != p_.cursor ? (at[1].w1 & 0xFFFF) / 32 : 0xFFFFu;
    };
    EXPECT_EQ(drawn_t(0xC1), 8u * (0xC1 >> 3));
    EXPECT_EQ(drawn_t(0xA5), 8u * (0xA5 >> 3));
    p_.flags |= kGfxPrintKana;
    // Kana mode flips bit 0x20 of these two codes: 0xC1 becomes 0xE1, moving t from 192 to 224,
    // and 0xA5 becomes 0x85, moving it from 160 to 128.
    EXPECT_EQ(drawn_t(0xC1), 8u * (0xE1 >> 3));
    EXPECT_EQ(drawn_t(0xA5), 8u * (0x85 >> 3));

    from = p_.cursor;
    const uint16_t x = p_.x;
    std::vector<int> ignored;
    // Kana mode is still on, so the bytes are filtered before the mapping: 0x85 is dropped here
    // although 0xA5 has just drawn that glyph. The first range stops short of 0x09, the tab.
    for (int b = 0x00; b <= 0x08; ++b) ignored.push_back(b);
    for (int b = 0x7F; b <= 0x9F; ++b) ignored.push_back(b);
    for (int b = 0xE0; b <= 0xFF; ++b) ignored.push_back(b);
    for (int b : ignored) gfxprint_put_byte(&p_, static_cast<uint8_t>(b));
    EXPECT_EQ(p_.cursor, from);
    EXPECT_EQ(p_.x, x);
}

TEST_F(GfxPrintTest, FormattedTextGoesThroughTheOutputProcedure) {
    p_.flags &= static_cast<uint8_t>(~kGfxPrintShadow);
    GfxCommand* from = open_past_setup();
    EXPECT_EQ(gfxprint_format(&p_, "%d:%s", 42, "AB"), 5);
    EXPECT_EQ(rects(from).size(), 5u);
    EXPECT_EQ(p_.x, 5 * 32);
}

TEST(GfxPrintFont, PalettesShowOneBitPlaneEach) {
    const uint16_t* palette = gfxprint_font_palette();
    // Palette p turns white exactly the indices with bit p set, so one 4-bit image can carry four
    // glyph layers: index 2 is white in palette 1 and clear in the other three.
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(palette[16 * p + i], ((i >> p) & 1) ? 0xFFFF : 0x0000) << p << " " << i;
    // 'I' (0x49): plane 1, left half, rows 72 to 79; its middle column is set in plane 1 only.
    const uint8_t* image = gfxprint_font_image();
    bool any = false;
    for (int t = 72; t < 80; ++t)
        for (int s = 0; s < 8; ++s) {
            // A row is 8 bytes of two texels each, the even one in the high nibble: s 3 is the low
            // nibble of byte 1.
            const uint8_t nibble = (image[t * 8 + s / 2] >> ((s & 1) ? 0 : 4)) & 0xF;
            any = any || (nibble & 0x2) != 0;
        }
    EXPECT_TRUE(any);
}

} // namespace
