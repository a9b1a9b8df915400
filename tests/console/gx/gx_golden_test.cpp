// Golden bytes: GX calls recorded into a display list and compared with hex.
#include "console/gx/command_stream.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

// Compares the bytes that GX calls emit with hex text, so a change in encoding, order or redundant
// writes shows up as a text difference. Calls run inside record_list, whose result is turned into
// hex; pad adds the zero bytes that ending a display list appends. The fixture initialises GX
// before the recording, and state left dirty by that setup does not appear in the list. Most cases
// sit in one table, where each row starts again from SetUp.
std::string pad(std::string hex_text, size_t bytes, size_t padded) {
    for (size_t i = bytes; i < padded; ++i) hex_text += " 00";
    return hex_text;
}

class GxGoldenTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        gx_init(nullptr, 0);
    }
};

TEST_F(GxGoldenTest, InitAndTheFirstPrimitive) {
    auto list = record_list([] {
        // Initialising again inside the recording puts the default register writes and the dirty
        // state into this list.
        gx_init(nullptr, 0);
        GXBegin(GX_TRIANGLES, 0, 3);
        for (int i = 0; i < 3; ++i) gx_vertex_2x8(1, 2);
        GXEnd();
    });
    std::string text = hex(list);
    // The VAT B words of all eight formats, XF 0x1000 = 0x3F, XF 0x1012 = 1, BP 0x58 = 0xF, then
    // the copy clear values.
    const std::string head = "08 80 80 00 00 00 08 81 80 00 00 00 08 82 80 00 00 00 08 83 80 00 00 00 "
                             "08 84 80 00 00 00 08 85 80 00 00 00 08 86 80 00 00 00 08 87 80 00 00 00 "
                             "10 00 00 10 00 00 00 00 3F 10 00 00 10 12 00 00 00 01 61 58 00 00 0F "
                             "61 4F 00 FF 40 61 50 00 40 40 61 51 FF FF FF";
    // Only the start is compared here; the writes between this head and the first primitive are
    // not pinned down by the test.
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Before the first primitive: scales of coordinate 0, the indirect mask, gen mode, the vertex
    // descriptor and the XF vertex specification; then the draw.
    const std::string first_primitive = "61 30 00 00 00 61 31 00 00 00 61 0F 00 00 00 61 00 00 40 01 "
                                        "08 50 00 00 02 00 08 60 00 00 00 00 10 00 00 10 08 00 00 00 00 "
                                        "90 00 03 01 02 01 02 01 02";
    size_t at = text.rfind("61 30 00 00 00 61 31 00 00 00 61 0F");
    ASSERT_NE(at, std::string::npos);
    // Padding is stripped by removing trailing zero bytes. This cannot eat into the draw, because
    // its last byte is 02.
    std::string tail = text.substr(at);
    while (tail.size() >= 3 && tail.substr(tail.size() - 3) == " 00") tail.resize(tail.size() - 3);
    EXPECT_EQ(tail, first_primitive.substr(0, first_primitive.size() - 0));
    EXPECT_EQ(list.size() % 32, 0u);
}

TEST_F(GxGoldenTest, SecondPrimitiveWritesNoDirtyState) {
    // Two unsigned bytes per position make each vertex 2 bytes long. The change is made before
    // recording, so it stays out of the list.
    gx_set_vertex_attr_format(0, GX_VA_POS, GX_POS_XY, GX_U8, 0);
    auto list = record_list([] {
        for (int p = 0; p < 2; ++p) {
            GXBegin(GX_POINTS, 0, 1);
            gx_vertex_2x8(7, 8);
            GXEnd();
        }
    });
    // Each point is an opcode, a 16-bit count and 2 coordinate bytes, 5 in all. Two of them back
    // to back make 10, with no register writes in between.
    EXPECT_EQ(hex(list), pad("B8 00 01 07 08 B8 00 01 07 08", 10, 32));
}

struct GoldenCase {
    const char* name;
    std::function<void()> calls;
    std::string expected; // without padding
};

TEST_F(GxGoldenTest, Rows) {
    static const uint8_t kTexels[32] = {};
    (void)kTexels;
    const GoldenCase cases[] = {
        {"viewport", [] { gx_set_viewport(0, 0, 640, 480, 0, 1); },
         "10 00 05 10 1A 43 A0 00 00 C3 70 00 00 4B 7F FF FF 44 25 00 00 44 11 00 00 4B 7F FF FF"},
        {"viewport with field 0", [] { gx_set_viewport_jitter(0, 0, 640, 480, 0, 1, 0); },
         "10 00 05 10 1A 43 A0 00 00 C3 70 00 00 4B 7F FF FF 44 25 00 00 44 10 E0 00 4B 7F FF FF"},
        {"scissor", [] { gx_set_scissor(0, 0, 640, 480); }, "61 20 15 61 56 61 21 3D 53 35"},
        {"scissor box offset", [] { gx_set_scissor_box_offset(0, 0); }, "61 59 0D 57 55"},
        {"offscreen",
         [] {
             // The begin command carries the width and height as 32-bit values, 0x140 and 0xF0;
             // the end command has no payload.
             gx_begin_offscreen(320, 240);
             gx_end_offscreen();
         },
         "50 00 39 00 00 01 40 00 00 00 F0 50 00 3A"},
        {"debug group",
         [] {
             // Text is sent as a 16-bit length and the characters without a terminator, so an
             // empty name still sends a push with length 0.
             gx_push_debug_group("");
             gx_push_debug_group("GX");
             gx_insert_debug_marker("m");
             gx_pop_debug_group();
         },
         "50 00 20 00 00 50 00 20 00 02 47 58 50 00 22 00 01 6D 50 00 21"},
        {"begin",
         [] {
             // The vertex format sits in the low bits of the opcode: triangles 0x90 with format 2
             // give 0x92.
             GXBegin(GX_TRIANGLES, 2, 3);
             for (int i = 0; i < 3; ++i) gx_position_3f32(1, 2, 3);
             GXEnd();
         },
         "92 00 03 3F 80 00 00 40 00 00 00 40 40 00 00 3F 80 00 00 40 00 00 00 40 40 00 00 "
         "3F 80 00 00 40 00 00 00 40 40 00 00"},
        {"begin indexed",
         [] {
             const uint16_t indices[3] = {0, 1, 2};
             // After the prefix and opcode come a 16-bit vertex count, a 32-bit index count and
             // the 16-bit indices; the vertex data follows them.
             GXBeginIndexed(1, 3, indices, 3);
             for (int i = 0; i < 3; ++i) gx_vertex_1x8(i);
             GXEnd();
         },
         "50 00 41 91 00 03 00 00 00 03 00 00 01 00 02 00 00 01 02"},
        {"textures",
         [] {
             GXTextureObject texture;
             // The address is made up and only has to appear in the stream as 64 bits. Sizes are
             // stored less one: 8 by 4 in format 9 gives 90 0C 07, with 7 in the low bits and 3 <<
             // 10 above.
             gx_init_indexed_texture_object(&texture, reinterpret_cast<const void*>(0x1122334455667788), 8, 4, 9, 0, 0,
                                            false, 3);
             gx_load_texture_object(&texture, 5);
         },
         "61 A1 00 00 90 61 A5 00 00 00 61 A9 90 0C 07 61 AD 00 00 00 61 B1 00 00 00 61 B5 00 00 00 "
         "61 B9 00 00 03 50 00 30 05 11 22 33 44 55 66 77 88 00 00 00 08 00 00 00 04 00 00 00 09 "
         "00 00 00 03 00 00 00 00 01 00 00 00 01 61 30 00 00 00 61 31 00 00 00"},
        {"palette",
         [] {
             GXPaletteObject palette;
             gx_init_palette_object(&palette, reinterpret_cast<const void*>(0xA0), 1, 16);
             gx_load_palette_object(&palette, 2);
             gx_release_palette_object(&palette);
             // The second release sends nothing, so the expected bytes hold a single release
             // command.
             gx_release_palette_object(&palette);
         },
         "61 0F 00 00 00 61 64 00 00 00 61 65 00 3C 02 61 0F 00 00 00 "
         "50 00 31 02 00 00 00 00 00 00 00 A0 00 00 00 01 00 10 00 00 00 01 00 00 00 01 "
         "50 00 33 00 00 00 01"},
        {"TEV",
         [] {
             // With op 9 the bias field of the word is 3 and the scale field 0, not the 2 and 3
             // passed in.
             gx_set_tev_color_op(0, 9, 2, 3, true, 1);
             // Map 0x102 is map 2 with flag 0x100, which leaves the texture enable bit clear. In
             // 00 A0 52, stage 3 has map 2 at bits 12 to 14 and coordinate 1 at bits 15 to 17.
             gx_set_tev_stage_sources(3, 1, 0x102, 4);
             gx_set_tev_swap_table(1, 0, 0, 0, 3);
             // The colour is split over two registers: red 0x10 with alpha 0x40 in the first, blue
             // 0x30 with green 0x20 in the second.
             gx_set_tev_konst_color(1, {0x10, 0x20, 0x30, 0x40});
         },
         "61 C0 4F FF F8 61 29 00 A0 52 61 F8 01 80 60 61 F9 01 80 6C 61 E2 84 00 10 61 E3 82 00 30 "
         "61 30 00 00 00 61 31 00 00 00"},
        {"lights",
         [] {
             GXLightObject light{};
             gx_init_light_color(&light, {255, 128, 0, 255});
             gx_init_light_attenuation(&light, 1, 0, 0, 1, 0, 0);
             gx_init_light_position(&light, 1, 2, 3);
             // The direction is stored negated, so (0, 0, 1) goes out as -0, -0 and -1.
             gx_init_light_direction(&light, 0, 0, 1);
             // Mask 8 is bit 3, so the light lands at XF 0x600 + 3 * 0x10 = 0x630, as 16 words.
             gx_load_light_object(&light, 8);
             // Channel 4 covers colour and alpha of channel 0, so the same control word is written
             // twice.
             gx_set_channel_control(4, true, 0, 1, 0x0F, 1, 1);
         },
         "10 00 0F 06 30 00 00 00 00 00 00 00 00 00 00 00 00 FF 80 00 FF 3F 80 00 00 00 00 00 00 "
         "00 00 00 00 3F 80 00 00 00 00 00 00 00 00 00 00 3F 80 00 00 40 00 00 00 40 40 00 00 "
         "80 00 00 00 80 00 00 00 BF 80 00 00 "
         "10 00 00 10 0E 00 00 06 BF 10 00 00 10 10 00 00 06 BF"},
        {"projection",
         [] {
             const float m[4][4] = {{2, 0, 0.5f, 0}, {0, 3, 0.25f, 0}, {0, 0, -1, -2}, {0, 0, -1, 0}};
             // Type 0 sends six entries and the type: the x and y offsets come from the third
             // column, here 0.5 and 0.25.
             gx_set_projection(m, 0);
         },
         "10 00 06 10 20 40 00 00 00 3F 00 00 00 40 40 00 00 3E 80 00 00 BF 80 00 00 C0 00 00 00 00 00 00 00"},
        {"pixel engine",
         [] {
             gx_set_blend_mode(1, 4, 5, 0);
             // Enable is bit 0 and the compare function starts at bit 1: 1 + (3 << 1) = 7, with
             // the update bit clear.
             gx_set_z_mode(true, 3, false);
             gx_set_alpha_compare(4, 0x80, 1, 7, 0);
             GXSetPixelFmt(0, 0); // unchanged: sends nothing
             // While the adjustment is off, the null table is accepted and only the centre word is
             // sent: 0 + 342 = 0x156.
             gx_set_fog_range_adjust(false, 0, nullptr);
         },
         "61 41 00 04 BD 61 40 00 00 07 61 F3 7C 00 80 61 E8 00 01 56"},
    };
    for (const GoldenCase& c : cases) {
        // Resets GX for each row, so neither shadow state nor object ids carry over from the row
        // before.
        SetUp();
        auto list = record_list(c.calls);
        // n bytes print as 3n - 1 characters: the 14 characters of the scissor box row give 15 / 3
        // = 5 bytes, padded to 32.
        size_t bytes = (c.expected.size() + 1) / 3;
        EXPECT_EQ(hex(list), pad(c.expected, bytes, (bytes + 31) & ~size_t{31})) << c.name;
    }
}

TEST_F(GxGoldenTest, ShadowAfterAListEqualsTheShadowBefore) {
    gx_flush_dirty_state();
    // A copy is needed here, because api_state returns the live shadow that the recording changes.
    ApiState before = api_state();
    auto list = record_list([] {
        gx_set_cull_mode(1);
        gx_set_blend_mode(1, 4, 5, 0);
        gx_set_tev_stage_count(4);
    });
    const ApiState& after = api_state();
    EXPECT_EQ(after.gen_mode, before.gen_mode);
    EXPECT_EQ(after.blend_mode, before.blend_mode);
    // Clean flags mean the restored values are not sent again by the next draw.
    EXPECT_EQ(after.dirty, 0u);
    // The state set while recording is in the list: blend mode, then gen mode flushed at the end.
    EXPECT_EQ(hex(list).substr(0, 29), "61 41 00 04 BD 61 00 00 8C 01");
}

TEST_F(GxGoldenTest, CallingAListCopiesItInline) {
    auto list = record_list([] { gx_set_scissor(0, 0, 640, 480); });
    gx_flush();
    uint32_t before = fifo::size();
    gx_call_display_list(list.data(), static_cast<uint32_t>(list.size()));
    // The 10 bytes of the scissor call were padded to 32, and the FIFO grows by the padded size.
    EXPECT_EQ(fifo::size() - before, 32u);
}

} // namespace
} // namespace vantor::gx::test
