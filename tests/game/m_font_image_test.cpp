// A line of text on lavapipe through the display-list interpreter and the whole console layer:
// the glyphs of the font's sheet show their shapes where the line puts them on the screen.
#include "gfxemu_image.h"
#include "gx_frame.h"

#include "fixtures/game_disc.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "game/gfx_list.h"
#include "game/m_font.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace orv::test::gx_frame;
using orv::test::gfxemu_image::draw_list;

namespace {

class FontImage : public HeadlessVulkanTest {
protected:
    FontImage() : HeadlessVulkanTest("font-image") {}
};

// Sets texel (x, y) of the 192 x 256 sheet of 4-bit intensity in GX layout: blocks of 8 x 8
// texels, 32 bytes each, left to right and then down; in a block, rows of four bytes, the left
// texel of each byte in its high half.
void sheet_texel(int x, int y, uint8_t value) {
    const int block = (y / 8) * (192 / 8) + x / 8;
    uint8_t& byte = font_texture[block * 32 + (y % 8) * 4 + (x % 8) / 2];
    byte =
        (x % 2) == 0 ? static_cast<uint8_t>((byte & 0x0F) | value << 4) : static_cast<uint8_t>((byte & 0xF0) | value);
}

// The screen black: a fill in fill cycle over the whole 640 x 480 target.
void black_screen(TwoEndArena* list) {
    gfx_list_append(list, 0xE7000000u, 0, nullptr);
    gfx_list_append(list, 0xEFB02C30u, 0, nullptr);
    gfx_list_append(list, 0xF7000000u, 0, nullptr);
    gfx_list_append(list, 0xF69FC77Cu, 0, nullptr);
    gfx_list_append(list, 0xE7000000u, 0, nullptr);
}

// A line of `length` characters of `text` at (x, y), at scale 1, in the ink (240, 200, 40).
FontLine ink_line(const uint8_t* text, int32_t length, uint32_t style, float x, float y) {
    FontLine line{};
    line.text = text;
    line.length = length;
    line.style = style;
    line.x = x;
    line.y = y;
    line.scale_x = line.scale_y = line.line_size = 1.0f;
    line.colour[0] = 240;
    line.colour[1] = 200;
    line.colour[2] = 40;
    line.colour[3] = 255;
    line.voice_position = -1;
    return line;
}

// A display list that starts with the black screen, with the matrix stack at `stack` holding the
// identity.
struct BlackScreenList {
    std::vector<uint8_t> memory = std::vector<uint8_t>(64 * 1024);
    TwoEndArena list{};
    explicit BlackScreenList(Matrix4f* stack) {
        two_end_arena_init(&list, memory.data(), static_cast<uint32_t>(memory.size()));
        black_screen(&list);
        mtxstk_init_at(stack);
        mtxf_identity(stack);
    }
};

// "HIH" in one colour over a black screen, once in each form of glyph: quads through the 2-D
// projection at (100, 140), then screen-space rectangles at (100, 80). Only the cell of H is inked (all
// of it), so both H's show as solid blocks 8 x 16 (H is 12 - 4 wide) and the I between them
// (12 - 6 wide) shows nothing.
TEST_F(FontImage, AGlyphShowsItsCellOfTheSheetWhereTheLinePutsIt) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    std::memset(font_texture, 0, sizeof font_texture);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 12; x++) sheet_texel(('H' % 16) * 12 + x, ('H' / 16) * 16 + y, 15);
    static Matrix4f stack[kMatrixStackDepth];
    BlackScreenList frame(stack);
    TwoEndArena& list = frame.list;
    const uint8_t text[] = {'H', 'I', 'H'};
    const struct {
        uint32_t style;
        float y;
    } forms[] = {{kFontProportional | kFontQuads, 140.0f}, {kFontProportional, 80.0f}};
    for (const auto& form : forms) {
        FontLine line = ink_line(text, 3, form.style, 100.0f, form.y);
        if (form.style & kFontQuads) font_begin_in(&list);
        font_draw_line(&line, nullptr, &list);
        if (form.style & kFontQuads) mtxstk_pop();
    }
    gfx_list_append(&list, kGfxEndList, 0, nullptr);
    const Image image = draw_list(reinterpret_cast<const GfxCommand*>(list.base));
    ASSERT_GT(image.width, 0u);
    // Console pixels (twice the game screen's): the first H over x 200-216, the I over 216-228,
    // the second H over 228-244; the lines over y 280-312 and 160-192. The quads' corners come a
    // few pixels off through the fixed-point projection, so the glyphs are probed in their
    // middles.
    const Rgb ink{240, 200, 40}, black{0, 0, 0};
    for (const auto& form : forms) {
        const float top = 2.0f * form.y;
        const struct {
            float x, y;
            Rgb want;
            const char* where;
        } points[] = {
            {208, top + 4, ink, "first H, top"},
            {208, top + 28, ink, "first H, bottom"},
            {222, top + 16, black, "the I"},
            {236, top + 16, ink, "second H"},
            {208, top - 4, black, "above the line"},
            {208, top + 36, black, "below the line"},
            {192, top + 16, black, "left of the line"},
            {252, top + 16, black, "right of the line"},
            {104, top / 2 + 8, black, "where the line would lie on a 320 x 240 target"},
        };
        const char* name = (form.style & kFontQuads) ? "quads: " : "rectangles: ";
        for (const auto& p : points)
            EXPECT_TRUE(near(image.at(p.x, p.y), p.want, 8))
                << name << p.where << ": " << to_string(image.at(p.x, p.y));
    }
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

// Quads go through the model-view matrix the list has loaded, once, whatever the matrix stack
// holds: a window's transform loaded into the list (as the message and answer windows load
// theirs before their texts) moves "HIH" at (100, 100) by the window's (60, 40) to (160, 140);
// a menu piece's matrix (scale 16, moved by (30, 20)) left on the stack under the identity that
// the menus load before their texts leaves it at (100, 100).
TEST_F(FontImage, QuadsGoThroughTheLoadedMatrixOnce) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    std::memset(font_texture, 0, sizeof font_texture);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 12; x++) sheet_texel(('H' % 16) * 12 + x, ('H' / 16) * 16 + y, 15);
    static Matrix4f stack[kMatrixStackDepth];
    const struct {
        const char* name;
        bool window; // the window's transform on the stack and loaded into the list
        float x, y;  // where the line shows on the 320 x 240 screen
    } cases[] = {{"a window's transform", true, 160.0f, 140.0f},
                 {"a piece's matrix left on the stack", false, 100.0f, 100.0f}};
    const Rgb ink{240, 200, 40}, black{0, 0, 0};
    for (const auto& c : cases) {
        BlackScreenList frame(stack);
        TwoEndArena& list = frame.list;
        font_begin_in(&list);
        static Q64Mtx window;
        if (c.window) {
            mtxstk_push();
            mtxstk_translate(60.0f * 16.0f, -40.0f * 16.0f, 0.0f, kMtxCompose);
            mtxstk_to_fixed(&window);
            gfx_list_append(&list, 0xDA380003u, gfx_addr32(&window), &window);
        } else {
            mtxstk_scale(16.0f, 16.0f, 1.0f, 0);
            mtxstk_translate(30.0f, 20.0f, 140.0f, kMtxCompose);
        }
        const uint8_t text[] = {'H', 'I', 'H'};
        FontLine line = ink_line(text, 3, kFontProportional | kFontQuads, 100.0f, 100.0f);
        font_draw_line(&line, nullptr, &list);
        gfx_list_append(&list, kGfxEndList, 0, nullptr);
        const Image image = draw_list(reinterpret_cast<const GfxCommand*>(list.base));
        ASSERT_GT(image.width, 0u);
        // Console pixels: the first H over 16 x 32 from twice the line's place, the I 16 to its
        // right, the second H 28 to its right.
        const float left = 2.0f * c.x, top = 2.0f * c.y;
        const struct {
            float x, y;
            Rgb want;
            const char* where;
        } points[] = {
            {left + 8, top + 4, ink, "first H, top"},     {left + 8, top + 28, ink, "first H, bottom"},
            {left + 22, top + 16, black, "the I"},        {left + 36, top + 16, ink, "second H"},
            {left + 8, top - 4, black, "above the line"}, {left - 8, top + 16, black, "left of the line"},
        };
        for (const auto& p : points)
            EXPECT_TRUE(near(image.at(p.x, p.y), p.want, 8))
                << c.name << ": " << p.where << ": " << to_string(image.at(p.x, p.y));
    }
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

// The synthetic disc's font sheet, drawn as the game draws it: "Wm a" (W 12 - 2 wide, m 12 - 3,
// the space 12 - 7, a 12 - 5) at (100, 100) in both forms of glyph. The letters of a word stand
// close whatever their widths (no gap after a wide letter), and nothing of a neighbouring cell of
// the sheet shows above or below the line (the filtered glyph reaches half a texel past its cell;
// a space is empty).
TEST_F(FontImage, TheSyntheticFontsWordsStandCloseWithNothingAboveOrBelowThem) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    const orv::fixtures::Bytes sheet = orv::fixtures::game_font_sheet();
    ASSERT_EQ(sheet.size(), sizeof font_texture);
    std::memcpy(font_texture, sheet.data(), sizeof font_texture);
    const uint8_t text[] = {'W', 'm', ' ', 'a'};
    const float x = 100.0f, y = 100.0f, m_end = x + 10.0f + 9.0f, line_end = m_end + 5.0f + 7.0f;
    static Matrix4f stack[kMatrixStackDepth];
    for (const uint32_t style : {uint32_t{kFontProportional | kFontQuads}, uint32_t{kFontProportional}}) {
        const std::string name = (style & kFontQuads) ? "quads: " : "rectangles: ";
        BlackScreenList frame(stack);
        TwoEndArena& list = frame.list;
        FontLine line = ink_line(text, 4, style, x, y);
        if (style & kFontQuads) font_begin_in(&list);
        font_draw_line(&line, nullptr, &list);
        gfx_list_append(&list, kGfxEndList, 0, nullptr);
        const Image image = draw_list(reinterpret_cast<const GfxCommand*>(list.base));
        ASSERT_GT(image.width, 0u);
        // Console pixels, twice the game screen's: the line over 200-248 across, 200-232 down.
        const auto inked = [&](int px, int py) {
            const Rgb c = image.at(static_cast<float>(px), static_cast<float>(py));
            return *std::max_element(c.begin(), c.end()) > 40;
        };
        const int top = static_cast<int>(2 * y), bottom = top + 32;
        for (int px = static_cast<int>(2 * x) - 8; px < static_cast<int>(2 * line_end) + 8; ++px) {
            for (int py = top - 8; py < top; ++py) EXPECT_FALSE(inked(px, py)) << name << "above the line at " << px;
            for (int py = bottom; py < bottom + 8; ++py)
                EXPECT_FALSE(inked(px, py)) << name << "below the line at " << px << ", " << py;
        }
        // The columns of "Wm" with ink: from W's first to m's last, no run of blank ones wider
        // than the two texels (four pixels) between letters, and a pixel to spare.
        std::vector<bool> column;
        for (int px = static_cast<int>(2 * x); px < static_cast<int>(2 * m_end); ++px) {
            bool any = false;
            for (int py = top; py < bottom && !any; ++py) any = inked(px, py);
            column.push_back(any);
        }
        const auto first = std::find(column.begin(), column.end(), true);
        const auto last = std::find(column.rbegin(), column.rend(), true).base();
        ASSERT_TRUE(first < last) << name << "no ink";
        int run = 0, widest = 0;
        for (auto it = first; it != last; ++it) widest = std::max(widest, run = *it ? 0 : run + 1);
        EXPECT_LE(widest, 5) << name << "a gap inside \"Wm\"";
        // The space is empty.
        for (int px = static_cast<int>(2 * m_end) + 2; px < static_cast<int>(2 * (m_end + 5.0f)); ++px)
            for (int py = top; py < bottom; ++py) EXPECT_FALSE(inked(px, py)) << name << "the space at " << px;
        if (style & kFontQuads) mtxstk_pop();
        if (HasFailure()) return;
    }
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

} // namespace
