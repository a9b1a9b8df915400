// Resource fonts from built big-endian resources, drawn into the recording GX double.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_test_support.h"
#include "fixtures/font_builder.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "support/gx_double/gx_double.h"

namespace gxd = orv::test::gxd;
using orv::fixtures::Bytes;
using orv::fixtures::FontBuilder;
using orv::fixtures::FontGlyphPages;

namespace {

constexpr FontGlyphPages kPages{0, 15, 16, 20, 0, 4, 2, 64, 64, 64, 2};   // 8 glyphs a page, 2 pages
constexpr FontGlyphPages kSecond{16, 23, 16, 20, 0, 4, 2, 64, 64, 64, 1}; // a second block

// One-byte font: ascent 14, descent 6, width 12, default glyph 2; 'A' to 'X' are glyphs 0 to 23.
FontBuilder standard_font(uint16_t type = 0) {
    FontBuilder b;
    b.info(type, 14, 6, 12, 22, 2).widths(0, {{1, 10}, {2, 8}, {0, 12}, {3, 5}}).glyphs(kPages).glyphs(kSecond);
    b.map(0, 'A', 'X', {});
    return b;
}

// A built resource converted to host order.
Bytes swapped(const Bytes& be) {
    Bytes out = be;
    font_resource_swap(out.data(), uint32_t(out.size()));
    return out;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        gxd::reset();
        heap_ = std::make_unique<engine_test::ScopedHeap>(64 * 1024);
    }
    QKRHeap* heap() { return heap_->get(); }
    // Loads a resource and sets up the text state (vertex formats and descriptor).
    bool load(QUTResFont& font, const Bytes& resource) {
        data_ = swapped(resource);
        const bool ok = font.initialise(data_.data(), heap(), uint32_t(data_.size()));
        font.apply_gx_state();
        return ok;
    }
    const uint8_t* page_data(uint32_t block_offset, uint32_t page) const {
        return data_.data() + block_offset + 32 + page * 64;
    }

    std::unique_ptr<engine_test::ScopedHeap> heap_;
    Bytes data_;
};

uint16_t host16(const Bytes& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

TEST_F(FontTest, SwapConvertsKnownBlocksAndStopsAtABrokenOne) {
    const Bytes be = standard_font().build();
    const Bytes host = swapped(be);
    EXPECT_EQ(host16(host, 32 + 10), 14); // INF1 ascent
    EXPECT_EQ(host16(host, 32 + 18), 2);  // default glyph

    // Fewer than 32 bytes: untouched.
    Bytes small(be.begin(), be.begin() + 31);
    EXPECT_EQ(swapped(small), small);

    // A WID1 block whose size is below 8 ends the conversion: INF1 is converted, WID1 and the
    // rest stay big-endian.
    Bytes broken = be;
    const size_t wid = 32 + 20;
    orv::fixtures::put_be32(broken, wid + 4, 4);
    const Bytes out = swapped(broken);
    EXPECT_EQ(host16(out, 32 + 10), 14);
    EXPECT_TRUE(std::equal(out.begin() + wid, out.end(), broken.begin() + wid));
}

TEST_F(FontTest, MetricsWidthsAndDefaultGlyph) {
    QUTResFont font;
    ASSERT_TRUE(load(font, standard_font().build()));
    EXPECT_EQ(font.ascent(), 14);
    EXPECT_EQ(font.descent(), 6);
    EXPECT_EQ(font.height(), 20);
    EXPECT_EQ(font.width(), 12);
    EXPECT_EQ(font.leading(), 22);
    EXPECT_EQ(font.glyph_box_width(), 16);
    EXPECT_EQ(font.glyph_box_height(), 20);
    struct Case {
        int32_t code, glyph;
        uint8_t left, width;
    } cases[] = {
        {'A', 0, 1, 10},  {'B', 1, 2, 8}, {'D', 3, 3, 5}, {'E', 4, 0, 12}, // in no WID1 block: the default width
        {'z', 2, 0, 12},                                                   // in no map: the default glyph and its width
        {'Q', 16, 0, 12},                                                  // second glyph block
    };
    for (const Case& c : cases) {
        QUTCharWidth w;
        font.char_width(c.code, &w);
        EXPECT_EQ(font.glyph_number(c.code), c.glyph) << char(c.code);
        EXPECT_EQ(w.left, c.left) << char(c.code);
        EXPECT_EQ(w.width, c.width) << char(c.code);
    }
}

TEST_F(FontTest, CodeMaps) {
    FontBuilder b;
    b.info(2, 14, 6, 12, 22, 7)
        .map(1, 0x8890, 0x89FF, {})                                // kanji, default base
        .map(1, 0xE040, 0xE0FC, {100})                             // kanji, base from its one entry
        .map(2, 0x8250, 0x8253, {7, 5, 3, 1}, 6)                   // table: count beyond its entries
        .map(3, 0x8300, 0x8400, {0x8310, 4, 0x8350, 6, 0x83A0, 9}) // searched, 3 pairs
        .map(0, 0x8260, 0x8279, {});                               // linear
    QUTResFont font;
    ASSERT_TRUE(load(font, b.build()));
    struct Case {
        int32_t code, glyph;
    } cases[] = {
        {0x889F, 796}, // 0x9F - 1 + 0x88 * 188 - 25726 + 796
        {0x8940, 890}, // 0x40 is below 0x80: nothing subtracted
        {0xE040, 0x40 + 0xE0 * 188 - 25726 + 100},
        {0x8252, 3},
        {0x8254, 7}, // past the block's entries: the default glyph
        {0x8350, 6},
        {0x83A0, 9},
        {0x8351, 7}, // not found
        {'A', 0},    // Shift JIS font with every map at 0x8000 or above: 'A' is 8260
        {'z', 7},    // 829A: no map covers it
        {' ', 7},    // 8140: no map covers it
    };
    for (const Case& c : cases) EXPECT_EQ(font.glyph_number(c.code), c.glyph) << std::hex << c.code;

    // A map starting at 0x20 stops the substitution: 'A' is code 0x41.
    FontBuilder low;
    low.info(2, 14, 6, 12, 22, 7).map(0, 0x8260, 0x8279, {}).map(0, 0x20, 0x7E, {});
    QUTResFont plain;
    ASSERT_TRUE(load(plain, low.build()));
    EXPECT_EQ(plain.glyph_number('A'), 0x41 - 0x20);
}

TEST_F(FontTest, LeadBytesByFontType) {
    struct Case {
        uint16_t type;
        int32_t byte;
        bool lead;
    } cases[] = {{0, 0x81, false}, {1, 0x41, true},  {2, 0x81, true},  {2, 0x9F, true}, {2, 0xE0, true},
                 {2, 0xFC, true},  {2, 0x80, false}, {2, 0xA0, false}, {2, 0xFD, false}};
    for (const Case& c : cases) {
        QUTResFont font;
        ASSERT_TRUE(load(font, standard_font(c.type).build()));
        EXPECT_EQ(font.two_byte_lead(c.byte), c.lead) << c.type << " " << c.byte;
    }
}

void expect_quad(const gxd::Primitive& p, float x0, float y0, float x1, float y1, float s0, float t0, float s1,
                 float t1) {
    ASSERT_EQ(p.type, 0x80);
    ASSERT_EQ(p.vertices.size(), 4u);
    ASSERT_TRUE(p.decoded);
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p.vertices[i].position[0], xs[i]) << i;
        EXPECT_FLOAT_EQ(p.vertices[i].position[1], ys[i]) << i;
        EXPECT_FLOAT_EQ(p.vertices[i].tex[0], ss[i]) << i;
        EXPECT_FLOAT_EQ(p.vertices[i].tex[1], ts[i]) << i;
    }
}

TEST_F(FontTest, GlyphQuadsAdvanceAndColours) {
    QUTResFont font;
    ASSERT_TRUE(load(font, standard_font().build()));
    font.set_gradient({255, 0, 0, 255}, {0, 0, 255, 128});
    // Cell 16 drawn 32 wide: scale 2; height 20 drawn 40 high: top y - 28, bottom y + 12.
    // Flag clear: 'A' at x without its left offset, advancing 2 * (1 + 10); 'B' then shifted
    // left by 2 * 2 and advancing 2 * 8.
    EXPECT_FLOAT_EQ(font.draw_string(100.0f, 50.0f, 32.0f, 40.0f, "AB", 2, false), 38.0f);
    const auto& prims = gxd::recording().primitives;
    ASSERT_EQ(prims.size(), 2u);
    // 'A' is glyph 0: cell (0, 0); 'B' glyph 1: cell (16, 0) on a 64 by 64 page.
    expect_quad(prims[0], 100, 22, 132, 62, 0.0f, 0.0f, 0.25f, 0.3125f);
    expect_quad(prims[1], 118, 22, 150, 62, 0.25f, 0.0f, 0.5f, 0.3125f);
    EXPECT_EQ(prims[0].vertices[0].color[0], 255);
    EXPECT_EQ(prims[0].vertices[1].color[0], 255);
    EXPECT_EQ(prims[0].vertices[2].color[2], 255);
    EXPECT_EQ(prims[0].vertices[3].color[3], 128);
    EXPECT_EQ(gxd::shadow().format[0][gxd::kAttrPosition].type, 3u);

    // Flag set from the start: the first glyph is shifted too.
    EXPECT_FLOAT_EQ(font.draw_string(100.0f, 50.0f, 32.0f, 40.0f, "AB", 2, true), 36.0f);
    EXPECT_FLOAT_EQ(prims[2].vertices[0].position[0], 98.0f);

    // Fixed width: no shift, every advance 2 * 9.
    font.set_fixed_width(true, 9);
    EXPECT_FLOAT_EQ(font.draw_string(100.0f, 50.0f, 32.0f, 40.0f, "AB", 2, true), 36.0f);
    EXPECT_FLOAT_EQ(prims[4].vertices[0].position[0], 100.0f);
    EXPECT_FLOAT_EQ(prims[5].vertices[0].position[0], 118.0f);

    // 'F' is glyph 5: cell (16, 20).
    font.set_fixed_width(false, 0);
    font.draw_string(0, 30, "F", 1, false); // the font's own width 12 and height 20
    const auto& f = prims[6];
    EXPECT_FLOAT_EQ(f.vertices[0].tex[0], 0.25f);
    EXPECT_FLOAT_EQ(f.vertices[0].tex[1], 0.3125f);
    EXPECT_FLOAT_EQ(f.vertices[2].tex[1], 0.625f);
    EXPECT_FLOAT_EQ(f.vertices[0].position[1], 16.0f);
    EXPECT_FLOAT_EQ(f.vertices[2].position[0], 12.0f);
}

TEST_F(FontTest, PageChangesWithinABlockOnlyRepointTheTexture) {
    QUTResFont font;
    ASSERT_TRUE(load(font, standard_font().build()));
    const uint32_t first_block = 32 + 20 + 20; // after INF1 (20 bytes) and WID1 (20 bytes)
    const uint32_t second_block = first_block + 32 + 2 * 64;
    font.draw_text(0, 0, 16, 20, "AJBQ", false); // pages 0, 1, 0 of block 0, then block 1
    const auto& prims = gxd::recording().primitives;
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(prims[0].state.texture_map[0].data, page_data(first_block, 0));
    EXPECT_EQ(prims[1].state.texture_map[0].data, page_data(first_block, 1));
    EXPECT_EQ(prims[2].state.texture_map[0].data, page_data(first_block, 0));
    EXPECT_EQ(prims[3].state.texture_map[0].data, page_data(second_block, 0));
    EXPECT_EQ(*static_cast<const uint8_t*>(prims[1].state.texture_map[0].data), 2); // page 1's fill
    EXPECT_EQ(prims[0].state.texture_map[0].width, 64u);
    EXPECT_EQ(gxd::count_calls("gx_init_texture_object"), 2u); // block 0, then block 1
    EXPECT_EQ(gxd::count_calls("gx_set_texture_object_data"), 2u);
    EXPECT_EQ(gxd::count_calls("gx_release_texture_object"), 1u);
    EXPECT_EQ(gxd::count_calls("gx_load_texture_object"), 4u);
    EXPECT_EQ(font.current_page(), 0);
}

TEST_F(FontTest, InvalidResourcesDrawNothing) {
    std::vector<uint8_t> zeroed(kSystemFontSize, 0); // a system font that was never read
    Bytes type3 = standard_font(3).build();
    FontBuilder no_info;
    no_info.widths(0, {{1, 2}}).glyphs(kPages).map(0, 'A', 'X', {});
    for (int i = 0; i < 3; ++i) {
        QUTResFont font;
        if (i == 0) {
            EXPECT_FALSE(font.initialise(zeroed.data(), heap(), uint32_t(zeroed.size())));
        } else {
            EXPECT_FALSE(load(font, i == 1 ? type3 : no_info.build()));
        }
        EXPECT_FALSE(font.valid());
        EXPECT_EQ(font.draw_text(0, 0, 16, 20, "AB", false), 0.0f);
        EXPECT_EQ(font.render_glyph(0, 0, 16, 20, 'A', false), 0.0f);
        EXPECT_EQ(font.height(), 0);
        EXPECT_EQ(font.width(), 0);
        EXPECT_EQ(font.glyph_number('A'), 0);
        EXPECT_FALSE(font.two_byte_lead(0x81));
    }
    EXPECT_TRUE(gxd::recording().primitives.empty());
}

TEST_F(FontTest, BrokenGlyphBlocksAreNotUsed) {
    // Zero cells per row, and a glyph whose page lies past its block (one page stored, glyph
    // 9 on page 1).
    FontGlyphPages no_rows = kPages;
    no_rows.per_row = 0;
    FontGlyphPages short_block = kPages;
    short_block.pages = 1;
    for (const FontGlyphPages& pages : {no_rows, short_block}) {
        gxd::reset();
        FontBuilder b;
        b.info(0, 14, 6, 12, 22, 2).glyphs(pages).map(0, 'A', 'X', {});
        QUTResFont font;
        ASSERT_TRUE(load(font, b.build()));
        font.draw_text(0, 0, 16, 20, "J", false);
        EXPECT_EQ(gxd::count_calls("gx_init_texture_object"), 0u);
        EXPECT_EQ(gxd::count_calls("gx_load_texture_object"), 0u);
        ASSERT_EQ(gxd::recording().primitives.size(), 1u); // drawn with no page
    }
}

TEST_F(FontTest, LeadByteAtTheEndOfAText) {
    FontBuilder b;
    b.info(2, 14, 6, 12, 22, 0).map(0, 0x20, 0x7E, {}).map(0, 0x8800, 0x88FF, {});
    QUTResFont font;
    ASSERT_TRUE(load(font, b.build()));
    // With a length the lead byte in the last position ends the string.
    char text[3] = {'A', char(0x88), 'Z'};
    font.draw_string(0.0f, 0.0f, 12.0f, 20.0f, text, 2, false);
    EXPECT_EQ(gxd::recording().primitives.size(), 1u);
    // Zero-terminated: the terminator is taken as the trail byte (code 8800) and ends it.
    font.draw_text(0.0f, 0.0f, 12.0f, 20.0f, "A\x88", false);
    EXPECT_EQ(gxd::recording().primitives.size(), 3u);
}

TEST_F(FontTest, UnknownBlocksAreReportedAndSkipped) {
    engine_test::ScopedReports reports;
    FontBuilder b = standard_font();
    b.block("XYZ1", Bytes(4, 0));
    QUTResFont font;
    ASSERT_TRUE(load(font, b.build()));
    EXPECT_EQ(reports.console.joined(), "QUTResFont: Unknown data block\nUnknown data block\n");
    EXPECT_EQ(font.glyph_number('B'), 1);
}

} // namespace
