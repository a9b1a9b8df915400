// Texture loads of the game data file's display lists from the texture image another list left
// current. The program's frame draws an effect first (its model list block-loads the effect's 512
// bytes of texture, which the program did not lend, and leaves them the current image), then
// calls a model list of the file, as a villager's or a building's is called. A load of the file's
// from that image is not made; a tile of the file's over what the effect loaded reads no further
// than the effect's load; loads from an image the program lent, or from the file's own records,
// still draw, bounded by them. Conversions larger than the whole conversion room and reads through
// a segment no list set are told once each.
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"
#include "support/gx_double/gx_double.h"
#include "support/log_capture.h"

#include "actor/creature/ac_gyo_control.h"
#include "effect/ef_draw.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;
namespace gxd = orv::test::gxd;

// The effect's texture (32 x 32 at 4 bits, texel pairs 0x5A) and quad: the program's own memory.
EffectTexture g_effect_texture;
EffectQuad g_effect_quad;
EffectModel g_effect_model;
// A texture the program lends the file's lists: 16 x 16 RGBA 16-bit texels of 0xF801 (opaque
// red), 512 bytes.
alignas(32) uint8_t g_lent_texture[512];

void make_program_memory() {
    for (uint8_t& b : g_effect_texture.bytes) b = 0x5A;
    effect_quad_fill(g_effect_quad.v, 10);
    effect_model_one_cycle(&g_effect_model, {&g_effect_texture, 0, nullptr}, g_effect_quad.v);
    for (size_t i = 0; i < sizeof g_lent_texture; i += 2) {
        g_lent_texture[i] = 0xF8;
        g_lent_texture[i + 1] = 0x01;
    }
}

// Texturing on tile 0, three vertices of the file and a triangle: the tile is bound as it draws.
std::vector<std::string> with_draw(std::vector<std::string> commands) {
    for (const char* c : {"0xD7000001 0x80008000 -", "0x01003006 0 @vtx3", "0x05000204 0 -", "0xDF000000 0 -"})
        commands.push_back(c);
    return commands;
}

const std::string kVertices = "record vtx3 GfxVertex 3\n 0 0 0 0 0 0 x00000000 10 0 0 0 0 0 x00000000 "
                              "0 10 0 0 0 0 x00000000\nend\n";

// A record of `bytes` bytes of `fill`, written as the file's hex form.
std::string bytes_record(const std::string& name, size_t bytes, const char* fill) {
    std::string text = "record " + name + " u8 " + std::to_string(bytes) + " hex\n";
    constexpr size_t kLine = 4096; // bytes a line
    for (size_t done = 0; done < bytes; done += kLine) {
        for (size_t i = done; i < bytes && i < done + kLine; ++i) text += fill;
        text += "\n";
    }
    return text + "end\n";
}

// The program's part of the frame, before the file's model list is called.
enum class Before {
    effect,       // the effect's model list
    lent_texture, // the image set to the 16 x 16 texture the program lends
    file_texture, // the image set to a texture record of the file, as a list of the file names it
    nothing,      // no texture image
};

// One frame: the program's lists, then the file's list of fish kind 0, walked as the frame's
// lists are; the interpreter's state after it, with the error count in `errors`.
const GfxEmuState* draw_frame(PlayShell& shell, Before before, int32_t* errors) {
    shell.new_frame();
    TwoEndArena* opaque = graph_list(shell.play()->state.graph, kListOpaque);
    const GfxCommand* model = fish_kind_models[0][0];
    switch (before) {
    case Before::effect:
        gfx_list_append(opaque, kGfxCallList, gfx_addr32(g_effect_model.list), g_effect_model.list);
        break;
    case Before::lent_texture:
        gfx_lend_data(g_lent_texture, sizeof g_lent_texture);
        gfx_list_append(opaque, 0xFD10000Fu, gfx_addr32(g_lent_texture), g_lent_texture);
        break;
    case Before::file_texture: {
        const void* texture = reinterpret_cast<const void*>(fish_kind_models[0][1][0].ptr);
        gfx_list_append(opaque, 0xFD100000u, gfx_addr32(texture), texture);
        break;
    }
    case Before::nothing: break;
    }
    gfx_list_append(opaque, kGfxCallList, gfx_addr32(model), model);
    gfx_list_append(opaque, kGfxEndList, 0, nullptr);
    gxd::reset();
    gfxemu_clear_texture_cache();
    gfxemu_begin_frame();
    GfxEmuState* s = gfxemu_state();
    *errors = gfxemu_run_list(s, reinterpret_cast<const GfxCommand*>(opaque->base));
    return s;
}

// The file's model list `commands` (with the records it names) drawn after `before`, in two
// frames: whether what it asks for was made, and what was told (once, however often it runs).
struct Case {
    const char* what;
    Before before;
    std::vector<std::string> commands;
    std::function<bool(const GfxEmuState*)> made;
    bool made_expected;
    const char* told; // null: the interpreter and the data file tell nothing
    std::string records = "";
};

void run_case(const Case& c) {
    SCOPED_TRACE(c.what);
    GameDataFile file(kVertices + c.records + data_commands("model", c.commands) +
                      data_commands("holder", {"0xFD100000 0 @tex", "0xDF000000 0 -"}) +
                      bytes_record("tex", 512, "77") + "table fish_kind_models 0 2\n @model @holder\nend\n");
    ASSERT_TRUE(file.applied()) << file.error();
    reset_game_core();
    PlayShell shell;
    orv::test::LogCapture log;
    for (int frame = 0; frame < 2; ++frame) {
        int32_t errors = -1;
        const GfxEmuState* s = draw_frame(shell, c.before, &errors);
        EXPECT_EQ(c.made(s), c.made_expected) << "frame " << frame;
        if (c.made_expected)
            EXPECT_EQ(errors, 0) << "frame " << frame;
        else
            EXPECT_GT(errors, 0) << "frame " << frame;
    }
    int told = 0;
    for (const auto& r : log.records()) told += r.category == "hmts::gfxemu" || r.category == "hmts::assets";
    EXPECT_EQ(told, c.told != nullptr ? 1 : 0);
    if (c.told != nullptr) EXPECT_EQ(log.count(c.told), 1);
}

// A set tile for the load (tile 7, 16-bit), the load, and tile 0 drawn as the given tile and size.
std::vector<std::string> load_then_tile(const std::string& load, const std::string& tile0, const std::string& size) {
    return with_draw({"0xF5100000 0x07000000 -", load, tile0, size});
}

const GfxEmuTileInfo& tile0(const GfxEmuState* s) { return s->texture.tiles[0].info; }

class GfxEmuImageBounds : public ::testing::Test {
protected:
    void SetUp() override { make_program_memory(); }
};

// The effect leaves its 512-byte texture current (format I, 16-bit units, one texel wide). A model
// list of the file with no texture image of its own loads from it: an 8 x 8 tile at (256, 0),
// which starts at byte 512, the texture's end; a block of 2,048 texels (4,096 bytes); a palette
// of 1,024 entries (2,048 bytes). None is loaded (texture memory keeps the effect's load); an
// error is counted and each is told once.
TEST_F(GfxEmuImageBounds, AFilesLoadFromAnImageTheProgramDidNotLendIsNotMade) {
    const Case cases[] = {
        {"an 8 x 8 tile load at (256, 0)", Before::effect,
         load_then_tile("0xF4400000 0x0741C01C -", "0xF5100400 0 -", "0xF2000000 0x0001C01C -"),
         [](const GfxEmuState* s) { return s->texture.tmem[0].load_w0 >> 24 == 0xF4; }, false,
         "loads a tile from the texture image"},
        {"a block load of 2,048 texels", Before::effect,
         load_then_tile("0xF3000000 0x077FF000 -", "0xF5101000 0 -", "0xF2000000 0x0007C0FC -"),
         [](const GfxEmuState* s) { return s->texture.tmem[0].load_w1 == 0x077FF000u; }, false,
         "loads a block from the texture image"},
        {"a palette load of 1,024 entries",
         Before::effect,
         {"0xF5000100 0x07000000 -", "0xF0000000 0x07FFC000 -", "0xDF000000 0 -"},
         [](const GfxEmuState* s) { return s->texture.palette_source[0] != 0; },
         false,
         "loads a palette from the texture image"},
    };
    for (const Case& c : cases) run_case(c);
}

// A tile of the file's own, as 8-bit texels, over texture memory the effect loaded (256 texels of
// 16 bits, 512 bytes, from the texture's start): read from the load's first line its 16 x 32
// texels stay inside the load and draw the effect's texels; read from line 8 (byte 256) they reach
// byte 768 and the tile is not bound (it keeps the effect's 4-bit binding).
TEST_F(GfxEmuImageBounds, AFilesTileOverWhatTheProgramLoadedReadsNoFurtherThanTheLoad) {
    const auto file_tile = [](const GfxEmuState* s) { return tile0(s).size == 1; };
    const Case cases[] = {
        {"a tile from the load's first line", Before::effect, with_draw({"0xF5880800 0 -"}),
         [&](const GfxEmuState* s) {
             return file_tile(s) && tile0(s).width == 16 && tile0(s).height == 32 &&
                    *reinterpret_cast<const uint8_t*>(tile0(s).address) == 0x5A;
         },
         true, nullptr},
        {"a tile from the load's line 8", Before::effect, with_draw({"0xF5880820 0 -"}), file_tile, false,
         "past the 512 bytes the program loaded from it"},
    };
    for (const Case& c : cases) run_case(c);
}

// The program sets the texture image for the file's list: a 16 x 16 texture of 512 bytes that it
// lends, or a texture record of the file (512 bytes). The file's list that loads with no image
// of its own draws from it, bounded by it: an 8 x 8 tile at (8, 8) of the lent texture (opaque
// red) and a block of the record's 256 texels draw; a tile at (8, 12), whose rows pass the 16th,
// is not made.
TEST_F(GfxEmuImageBounds, AFilesLoadFromAnImageTheProgramSetForItDrawsInsideIt) {
    const Case cases[] = {
        {"an 8 x 8 tile at (8, 8) of the lent texture", Before::lent_texture,
         load_then_tile("0xF4020020 0x0703C03C -", "0xF5100400 0 -", "0xF2000000 0x0001C01C -"),
         [](const GfxEmuState* s) {
             const auto* texel = reinterpret_cast<const uint8_t*>(tile0(s).address);
             return tile0(s).width == 8 && tile0(s).height == 8 && (texel[0] << 8 | texel[1]) == 0xFC00;
         },
         true, nullptr},
        {"a block of the file's texture record", Before::file_texture,
         load_then_tile("0xF3000000 0x070FF000 -", "0xF5101000 0 -", "0xF2000000 0x0007C01C -"),
         [](const GfxEmuState* s) { return tile0(s).width == 32 && tile0(s).height == 8; }, true, nullptr},
        {"an 8 x 8 tile at (8, 12) of the lent texture", Before::lent_texture,
         load_then_tile("0xF4020030 0x0703C04C -", "0xF5100400 0 -", "0xF2000000 0x0001C01C -"),
         [](const GfxEmuState* s) { return tile0(s).width != 0; }, false,
         "passes the end of the memory the program lent"},
    };
    for (const Case& c : cases) run_case(c);
}

// A tile load of 1,024 x 1,024 texels of 16 bits from the file's own image of 2 MiB: inside the
// image, but four times the room for converted textures. The tile is not bound, and that is told.
TEST_F(GfxEmuImageBounds, ATextureLargerThanTheConversionRoomIsTold) {
    run_case({"a 1,024 x 1,024 tile", Before::nothing,
              with_draw({"0xFD1003FF 0 @big", "0xF5100000 0x07000000 -", "0xF4000000 0x07FFCFFC -", "0xF5120000 0 -",
                         "0xF2000000 0x00FFCFFC -"}),
              [](const GfxEmuState* s) { return tile0(s).width != 0; }, false,
              "converts to 2097152 bytes, more than the 524288 bytes of room for converted textures",
              bytes_record("big", 2u << 20, "00")});
}

// Reads and calls through a segment that no list set are not made, and told once for each segment.
TEST_F(GfxEmuImageBounds, AReadThroughASegmentNoListSetIsTold) {
    const Case cases[] = {
        {"a vertex through segment 12",
         Before::nothing,
         {"0x01001002 0x0C000000 -", "0xDF000000 0 -"},
         [](const GfxEmuState* s) { return s->counters.vertices != 0; },
         false,
         "reads through segment 12 at offset 0, which no list set"},
        {"a call through segment 13",
         Before::nothing,
         {"0xDE000000 0x0D000040 -", "0xFA000000 0x11223344 -", "0xDF000000 0 -"},
         [](const GfxEmuState* s) { return s->prim_color != 0x11223344u; },
         false,
         "calls through segment 13 at offset 64, which no list set"},
    };
    for (const Case& c : cases) run_case(c);
}

} // namespace
