// Display lists of the game data file run through the interpreter: files that pass every load
// check but whose lists read past a record at run time (a texture region wider than its image, a
// tile on a later line of a block, a load whose image came from an earlier list or stands before
// a call, a native tile larger than its image, palettes, vertices, matrices, records and called
// lists through segments the program sets over a record, a list entered where it runs past its
// record's end). Each such read is not made, nothing is drawn from it, an error is counted and the
// read is logged once however often it runs.
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"
#include "support/game/town_play.h"
#include "support/gx_double/gx_double.h"
#include "support/log_capture.h"

#include "actor/creature/ac_gyo_control.h"
#include "actor/structure/ac_train.h"
#include "fixtures/town_world.h"
#include "game/graph.h"
#include "game/play.h"
#include "game/texanim.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;
namespace gxd = orv::test::gxd;

std::string bytes_record(const std::string& name, int bytes) {
    return "record " + name + " u8 " + std::to_string(bytes) + " hex\n" + std::string(2 * bytes, '0') + "\nend\n";
}

// Texturing on tile 0, three vertices of the file and a triangle: the tile is bound as it draws.
const std::vector<std::string> kDraw = {"0xD7000001 0x80008000 -", "0x01003006 0 @vtx3", "0x05000204 0 -",
                                        "0xDF000000 0 -"};

std::vector<std::string> with_draw(std::vector<std::string> commands) {
    commands.insert(commands.end(), kDraw.begin(), kDraw.end());
    return commands;
}

// A 16-bit block of 256 texels into texture memory 0, read by tile 0 as 32 x 8 texels.
const std::vector<std::string> kBlock256 = {"0xF5100000 0x07000000 -", "0xF3000000 0x070FF000 -", "0xF5101000 0 -",
                                            "0xF2000000 0x0007C01C -"};

struct Case {
    const char* what;
    const char* read; // the read's name in the log
    std::string records;
    // The file's lists the program runs, by name, in order; `segment` is set over `over` first.
    std::vector<std::string> lists;
    int segment;
    std::string over; // a record reached through the holder list
    std::function<bool(const GfxEmuState*)> not_drawn;
};

bool tile_unbound(const GfxEmuState* s) { return s->texture.tiles[0].info.width == 0; }

TEST(GameDataReads, ReadsPastARecordAreNotMadeAndAreLoggedOnce) {
    const std::string common =
        bytes_record("img16", 16) + bytes_record("img64", 64) + bytes_record("img256", 256) +
        bytes_record("small4", 4) + bytes_record("m64", 64) +
        "record vtx1 GfxVertex 1\n 0 0 0 0 0 0 x00000000\nend\n"
        "record vtx3 GfxVertex 3\n 0 0 0 0 0 0 x00000000 10 0 0 0 0 0 x00000000 "
        "0 10 0 0 0 0 x00000000\nend\n"
        "record pal u16 1\n 0x1234\nend\n" +
        data_commands("empty", {"0xDF000000 0 -"}) + data_commands("tail2", {"0xDF000000 0 -", "0xFB000000 0x55 -"}) +
        // Commands whose addresses the program takes as segment bases.
        data_commands("holder", {"0x01001002 0 @vtx1", "0xDA380003 0 @m64", "0xF0800001 0 @pal", "0xFD100000 0 @small4",
                                 "0xDE000000 0 @tail2", "0xDF000000 0 -"});
    const Case cases[] = {
        // Load tile (0, 0)-(63, 3) of a 32-texel image: rows of 64 texels reach 320 bytes of 256.
        {"a tile load wider than its image",
         "texture",
         common + data_commands("a", with_draw({
                                         "0xFD10001F 0 @img256",
                                         "0xF5100000 0x07000000 -",
                                         "0xF4000000 0x070FC00C -",
                                         "0xF5102000 0 -",
                                         "0xF2000000 0x000FC00C -",
                                     })),
         {"a"},
         -1,
         "",
         tile_unbound},
        // A block of 32 texels (64 bytes) on lines 0 and 1; tile 0 reads 8 x 4 texels from line 1.
        {"a tile on the second line of a block",
         "texture",
         common + data_commands("a", with_draw({
                                         "0xFD100000 0 @img64",
                                         "0xF5100000 0x07000000 -",
                                         "0xF3000000 0x0701F000 -",
                                         "0xF5100404 0 -",
                                         "0xF2000000 0x0001C00C -",
                                     })),
         {"a"},
         -1,
         "",
         tile_unbound},
        // The image of 16 bytes is named by the list before; the block reads 512.
        {"a load whose image came from an earlier list",
         "texture",
         common + data_commands("a", {"0xFD100000 0 @img16", "0xDF000000 0 -"}) +
             data_commands("b", with_draw(kBlock256)),
         {"a", "b"},
         -1,
         "",
         tile_unbound},
        {"a load after a call",
         "texture",
         common + data_commands("a", with_draw([] {
                                    std::vector<std::string> c{"0xFD100000 0 @img16", "0xDE000000 0 @empty"};
                                    c.insert(c.end(), kBlock256.begin(), kBlock256.end());
                                    return c;
                                }())),
         {"a"},
         -1,
         "",
         tile_unbound},
        // A native 32 x 32 16-bit image takes 2048 bytes; its record has 64.
        {"a native tile larger than its image",
         "texture",
         common + data_commands("a", {"0xFD141C1F 0 @img64", "0xDF000000 0 -"}) +
             data_commands("b", with_draw({"0xD2000000 0 -"})),
         {"a", "b"},
         -1,
         "",
         [](const GfxEmuState*) { return gxd::recording().shadow.texture_map[0].width != 32; }},
        // Sixteen palette entries (32 bytes) through segment 10 over a palette of one entry.
        {"a palette through a segment over a 2-byte record",
         "palette",
         common + data_commands("a", {"0xF0800010 0x0A000000 -", "0xDF000000 0 -"}),
         {"a"},
         10,
         "pal",
         [](const GfxEmuState* s) { return s->texture.palette_source[0] == 0; }},
        // Four vertices (64 bytes) through segment 10 over a record of one.
        {"four vertices from a record of one",
         "vertex",
         common + data_commands("a", {"0x01004008 0x0A000000 -", "0xDF000000 0 -"}),
         {"a"},
         10,
         "vtx1",
         [](const GfxEmuState* s) { return s->counters.vertices == 0; }},
        // A matrix at byte 32 of a 64-byte record.
        {"a matrix at an offset of its record",
         "matrix",
         common + data_commands("a", {"0xDA380003 0x0D000020 -", "0xDF000000 0 -"}),
         {"a"},
         13,
         "m64",
         [](const GfxEmuState*) { return gxd::recording().shadow.position_matrix[1][0][0] == 0.0f; }},
        // An offset past the segment's record resolves to nothing.
        {"a segment offset past its record",
         "segment",
         common + data_commands("a", {"0x01001002 0x0A000100 -", "0xDF000000 0 -"}),
         {"a"},
         10,
         "vtx1",
         [](const GfxEmuState* s) { return s->counters.vertices == 0; }},
        // A call into a 4-byte record, and a viewport of 16 bytes from it.
        {"a call into a record shorter than a command",
         "called list",
         common + data_commands("a", {"0xDE000000 0x0A000000 -", "0xDF000000 0 -"}),
         {"a"},
         10,
         "small4",
         [](const GfxEmuState* s) { return s->dl_depth == 0; }},
        // A call into the second command of a list that ends at its first: the walk from there
        // reaches the record's end; the called list stops and its caller goes on.
        {"a call into a list past where it ends",
         "command",
         common + data_commands("a", {"0xDE000000 0x0A000010 -", "0xFA000000 0x12345678 -", "0xDF000000 0 -"}),
         {"a"},
         10,
         "tail2",
         [](const GfxEmuState* s) { return s->prim_color == 0x12345678u && s->env_color == 0x55u; }},
        {"a viewport from a 4-byte record",
         "viewport or light",
         common + data_commands("a", {"0xDC080008 0x0A000000 -", "0xDF000000 0 -"}),
         {"a"},
         10,
         "small4",
         [](const GfxEmuState*) {
             const auto& calls = gxd::recording().calls;
             return std::find(calls.begin(), calls.end(), "gx_set_viewport") == calls.end();
         }},
    };
    for (const Case& c : cases) {
        std::string tables = "table fish_kind_models 0 " + std::to_string(c.lists.size() + 1) + "\n @holder";
        for (const std::string& l : c.lists) tables += " @" + l;
        GameDataFile file(c.records + tables + "\nend\n");
        ASSERT_TRUE(file.applied()) << c.what;
        const GfxCommand* holder = fish_kind_models[0][0];
        const auto over = [&](const std::string& name) -> const void* {
            for (const GfxCommand* h = holder; h->w0 != 0xDF000000u; ++h)
                if ((name == "vtx1" && h->w0 >> 24 == 0x01) || (name == "m64" && h->w0 >> 24 == 0xDA) ||
                    (name == "pal" && h->w0 >> 24 == 0xF0) || (name == "small4" && h->w0 >> 24 == 0xFD) ||
                    (name == "tail2" && h->w0 >> 24 == 0xDE))
                    return reinterpret_cast<const void*>(h->ptr);
            return nullptr;
        };
        orv::test::LogCapture log;
        for (int frame = 0; frame < 2; ++frame) {
            gxd::reset();
            gfxemu_clear_texture_cache();
            gfxemu_begin_frame();
            GfxEmuState* s = gfxemu_state();
            if (c.segment >= 0) s->segments[c.segment] = reinterpret_cast<uintptr_t>(over(c.over));
            gxd::recording().calls.clear();
            int32_t errors = 0;
            for (size_t l = 0; l < c.lists.size(); ++l)
                errors = gfxemu_run_list(s, fish_kind_models[(l + 1) / 3][(l + 1) % 3]);
            EXPECT_GT(errors, 0) << c.what;
            EXPECT_TRUE(c.not_drawn(s)) << c.what;
        }
        EXPECT_EQ(log.count(std::string("display list's ") + c.read + " read of"), 1) << c.what;
    }
}

// A call through a segment enters only the start of a command of a display list record: the
// bytes of a record of another type (here a call to 0x41414140, as a host would read it) or the
// second half of a command are never taken as commands and their addresses.
TEST(GameDataReads, ACallThroughASegmentEntersOnlyADisplayListsCommands) {
    struct Call {
        const char* what;
        const char* through; // the call's segment address
        const char* over;    // the record segment 10 is set over
    };
    const Call calls[] = {
        {"a call into a byte record", "0x0A000000", "bytes"},
        {"a call into the middle of a command", "0x0A000008", "list"},
    };
    for (const Call& c : calls) {
        GameDataFile file(
            "record bytes u8 16 hex\n000000DE000000004041414100000000\nend\n" +
            data_commands("list", {"0xFA000000 0x11 -", "0xDF000000 0 -"}) +
            data_commands("a", {std::string("0xDE000000 ") + c.through + " -", "0xFB000000 0x55 -", "0xDF000000 0 -"}) +
            data_commands("holder", {"0xFD100000 0 @bytes", "0xDE000000 0 @list", "0xDF000000 0 -"}) +
            "table fish_kind_models 0 2\n @holder @a\nend\n");
        ASSERT_TRUE(file.applied()) << c.what << ": " << file.error();
        const GfxCommand* holder = fish_kind_models[0][0];
        const uintptr_t over = static_cast<uintptr_t>(holder[std::string(c.over) == "bytes" ? 0 : 1].ptr);
        orv::test::LogCapture log;
        for (int frame = 0; frame < 2; ++frame) {
            gxd::reset();
            gfxemu_begin_frame();
            GfxEmuState* s = gfxemu_state();
            s->segments[10] = over;
            EXPECT_GT(gfxemu_run_list(s, fish_kind_models[0][1]), 0) << c.what;
            // The calling list goes on after the call; nothing of the record ran.
            EXPECT_EQ(s->env_color, 0x55u) << c.what;
            EXPECT_EQ(s->prim_color, 0u) << c.what;
        }
        EXPECT_EQ(log.count("which is not a display list's command"), 1) << c.what;
    }
}

TEST(GameDataReads, ReadsThatEndAtTheirRecordsEndAreMade) {
    // The same kinds of reads, each ending exactly at its record's end: a 32 x 4 16-bit tile load
    // of 256 bytes, a 32-texel block read as 8 x 4 with the odd-row swizzle (64 bytes), one
    // palette entry and one vertex through segment 10, a matrix at the start of its record.
    GameDataFile file(
        bytes_record("img256", 256) + bytes_record("img64", 64) + bytes_record("m64", 64) +
        "record vtx3 GfxVertex 3\n 0 0 0 0 0 0 x00000000 10 0 0 0 0 0 x00000000 "
        "0 10 0 0 0 0 x00000000\nend\n" +
        data_commands("tile", with_draw({"0xFD10001F 0 @img256", "0xF5100000 0x07000000 -", "0xF4000000 0x0707C00C -",
                                         "0xF5101000 0 -", "0xF2000000 0x0007C00C -"})) +
        data_commands("block", with_draw({"0xFD100000 0 @img64", "0xF5100000 0x07000000 -", "0xF3000000 0x0701F000 -",
                                          "0xF5100400 0 -", "0xF2000000 0x0001C00C -"})) +
        data_commands("through", {"0xF0800001 0x0A000000 -", "0x01001002 0x0B000020 -", "0xDA380003 0x0D000000 -",
                                  "0xDF000000 0 -"}) +
        "record pal u16 1\n 0x1234\nend\n"
        "table fish_kind_models 0 3\n @tile @block @through\nend\n"
        "table train_window_palettes 0 1\n @pal\nend\n");
    ASSERT_TRUE(file.applied()) << file.error();
    orv::test::LogCapture log;
    for (int l = 0; l < 2; ++l) {
        gxd::reset();
        gfxemu_clear_texture_cache();
        gfxemu_begin_frame();
        GfxEmuState* s = gfxemu_state();
        EXPECT_EQ(gfxemu_run_list(s, fish_kind_models[0][l]), 0) << l;
        EXPECT_EQ(s->texture.tiles[0].info.width, l == 0 ? 32 : 8) << l;
    }
    gfxemu_begin_frame();
    GfxEmuState* s = gfxemu_state();
    // Segment 11 over the three vertices (the last one at byte 32), 13 over the 64-byte image.
    const auto address_of = [](const GfxCommand* list, uint8_t opcode) {
        for (const GfxCommand* c = list; c->w0 != 0xDF000000u; ++c)
            if (c->w0 >> 24 == opcode) return static_cast<uintptr_t>(c->ptr);
        return uintptr_t{0};
    };
    s->segments[10] = reinterpret_cast<uintptr_t>(train_window_palettes[0]);
    s->segments[11] = address_of(fish_kind_models[0][0], 0x01);
    s->segments[13] = address_of(fish_kind_models[0][1], 0xFD);
    EXPECT_EQ(gfxemu_run_list(s, fish_kind_models[0][2]), 0);
    EXPECT_NE(s->texture.palette_source[0], 0u);
    EXPECT_EQ(s->counters.vertices, 1);
    EXPECT_FALSE(log.contains("read of"));
}

} // namespace

namespace {

// Nineteen lists of the file, each calling the next: the nineteenth call passes the 18 calls the
// interpreter keeps. It is not made, its list stops there, and it is logged once (with the calling
// command) however often it runs.
TEST(GameDataReads, ACallPastTheDisplayListDepthIsNotMadeAndIsLoggedOnce) {
    std::string text;
    for (int n = 0; n <= 19; ++n) {
        const std::string next = n < 19 ? "0xDE000000 0 @l" + std::to_string(n + 1) : "0xFB000000 0x55 -";
        text += data_commands("l" + std::to_string(n), {next, "0xDF000000 0 -"});
    }
    GameDataFile file(text + "table fish_kind_models 0 1\n @l0\nend\n");
    ASSERT_TRUE(file.applied()) << file.error();
    const GfxCommand* l18 = fish_kind_models[0][0];
    for (int n = 0; n < 18; ++n) l18 = reinterpret_cast<const GfxCommand*>(l18->ptr);
    orv::test::LogCapture log;
    for (int frame = 0; frame < 2; ++frame) {
        gxd::reset();
        gfxemu_begin_frame();
        GfxEmuState* s = gfxemu_state();
        EXPECT_GT(gfxemu_run_list(s, fish_kind_models[0][0]), 0);
        EXPECT_EQ(s->env_color, 0u) << "the last list is not called";
        EXPECT_EQ(s->dl_depth, 0);
    }
    int logged = 0;
    for (const std::string& t : log.texts()) {
        if (t.find("passes the 18 calls the interpreter keeps") == std::string::npos) continue;
        ++logged;
        EXPECT_NE(t.find(fmt::format("{}", static_cast<const void*>(l18))), std::string::npos) << t;
    }
    EXPECT_EQ(logged, 1);
}

namespace fx = orv::fixtures;

// Numbers of the file that the program takes past their ranges: a control actor's profile outside
// the 246 profiles is not spawned, a type row's model past 292 and layout past 952 stand in as 0.
// Each is logged once, naming the number and the record that gave it, however often it is met.
TEST(GameDataStandIns, NumbersPastTheirRangesAreLoggedOnceWithTheirRecords) {
    fx::TownWorld world = fx::town_world();
    for (fx::WorldScene& scene : world.scenes)
        if (scene.number == 7) scene.controls.insert(scene.controls.begin(), {999, -3});
    // Two rows the town's blocks use.
    std::vector<uint16_t> rows;
    for (const uint16_t block : world.town_blocks)
        if (const uint16_t t = block & 0x3FFF; t != 0 && std::find(rows.begin(), rows.end(), t) == rows.end())
            rows.push_back(t);
    ASSERT_GE(rows.size(), 2u);
    world.type_rows[rows[0]].model = 65535;
    world.type_rows[rows[1]].layout = 9999;
    const std::string text = fx::game_data_text(world);
    orv::test::LogCapture log;
    {
        FakeNeighbours fakes;
        FixedClock clock;
        TownPlay town(fakes);
        install_world_profiles();
        ASSERT_TRUE(town.start_from_game_data(text, {}));
        town.frames(clock, 2);
    }
    EXPECT_EQ(log.count("The scene's control actor 0 ("), 1);
    EXPECT_EQ(log.count("names profile 999, outside the 246 profiles; it is not spawned"), 1);
    EXPECT_EQ(log.count("The scene's control actor 1 ("), 1);
    EXPECT_EQ(log.count("names profile -3, outside the 246 profiles"), 1);
    EXPECT_EQ(log.count("The field's type row " + std::to_string(rows[0]) + " ("), 1);
    EXPECT_EQ(log.count("names model 65535, past the last 292; model 0 stands in"), 1);
    EXPECT_EQ(log.count("The field's type row " + std::to_string(rows[1]) + " ("), 1);
    EXPECT_EQ(log.count("names layout 9999, past the last 952; layout 0 stands in"), 1);
}

} // namespace

namespace {

// The program's frame: the texture animation sets segment 8, then the first fish model's list is
// called and run; the interpreter's state after it, with the run's result in `result`.
GfxEmuState* draw_fish_model(PlayShell& shell, const TexAnimEntry* animation, int32_t* result) {
    shell.new_frame();
    texanim_set_segments(shell.play(), animation);
    TwoEndArena* opaque = graph_list(shell.play()->state.graph, kListOpaque);
    gfx_list_append(opaque, kGfxCallList, gfx_addr32(fish_kind_models[0][0]), fish_kind_models[0][0]);
    gfx_list_append(opaque, kGfxEndList, 0, nullptr);
    gxd::reset();
    gfxemu_clear_texture_cache();
    gfxemu_begin_frame();
    GfxEmuState* s = gfxemu_state();
    *result = gfxemu_run_list(s, reinterpret_cast<const GfxCommand*>(opaque->base));
    return s;
}

// The program's texture animation puts a colour list of its own (three commands, 48 bytes, in the
// frame's arena) in segment 8 before the file's list draws. Each kind of command of a file's list
// at segment 8 plus an offset, drawn: a call or branch into the middle of that list, vertices, a
// texture, a palette and a matrix reaching past its 48 bytes, and an offset past them. None is
// made, an error is counted and each is logged once however often it runs; a read inside the 48
// bytes is made.
TEST(GameDataReads, AFilesListReachesTheProgramsMemoryOnlyThroughWhatItLent) {
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        const char* logged;
        std::function<bool(const GfxEmuState*)> made;
    };
    const auto vertices = [](const GfxEmuState* s) { return s->counters.vertices > 0; };
    const Case cases[] = {
        {"a call into the list's second command",
         {"0xDE000000 0x08000010 -"},
         "calls through segment 8 at offset 16",
         [](const GfxEmuState* s) { return s->env_color != 0; }},
        {"a branch into the list's second command",
         {"0xDE010000 0x08000010 -"},
         "calls through segment 8 at offset 16",
         [](const GfxEmuState* s) { return s->env_color != 0; }},
        {"four vertices from byte 16 (80 bytes of 48)",
         {"0x01004008 0x08000010 -"},
         "display list's vertex read of 64 bytes",
         vertices},
        {"a texture block of 512 bytes from byte 16",
         with_draw({"0xFD10001F 0x08000010 -", "0xF5100000 0x07000000 -", "0xF3000000 0x070FF000 -", "0xF5101000 0 -",
                    "0xF2000000 0x0007C01C -"}),
         "display list's texture read of", [](const GfxEmuState* s) { return !tile_unbound(s); }},
        {"a palette of 64 entries from byte 16",
         {"0xF0800040 0x08000010 -"},
         "display list's palette read of 128 bytes",
         [](const GfxEmuState* s) { return s->texture.palette_source[0] != 0; }},
        {"a matrix from byte 16",
         {"0xDA380003 0x08000010 -"},
         "display list's matrix read of 64 bytes",
         [](const GfxEmuState*) { return gxd::recording().shadow.position_matrix[1][0][0] != 0.0f; }},
        {"vertices past the lent bytes",
         {"0x01001002 0x08000100 -"},
         "display list's segment read of 1 bytes at offset 256",
         vertices},
    };
    static const TexAnimColorSteps colours = {0, (const uint8_t*)"\x11\x22\x33\x44\x55",
                                              (const uint8_t*)"\x66\x77\x88\x99"};
    static const TexAnimEntry animation[] = {{-1, 2, &colours}};
    for (const Case& c : cases) {
        std::vector<std::string> commands = c.commands;
        if (commands.back() != "0xDF000000 0 -") commands.push_back("0xDF000000 0 -");
        GameDataFile file("record vtx3 GfxVertex 3\n 0 0 0 0 0 0 x00000000 10 0 0 0 0 0 x00000000 "
                          "0 10 0 0 0 0 x00000000\nend\n" +
                          data_commands("a", commands) + "table fish_kind_models 0 1\n @a\nend\n");
        ASSERT_TRUE(file.applied()) << c.what << ": " << file.error();
        reset_game_core();
        PlayShell shell;
        orv::test::LogCapture log;
        for (int frame = 0; frame < 2; ++frame) {
            int32_t result = 0;
            const GfxEmuState* s = draw_fish_model(shell, animation, &result);
            EXPECT_GT(result, 0) << c.what;
            EXPECT_FALSE(c.made(s)) << c.what;
        }
        EXPECT_EQ(log.count(c.logged), 1) << c.what;
    }
    // Inside the lent bytes: one vertex at byte 16 of the list.
    GameDataFile file(data_commands("a", {"0x01001002 0x08000010 -", "0xDF000000 0 -"}) +
                      "table fish_kind_models 0 1\n @a\nend\n");
    ASSERT_TRUE(file.applied()) << file.error();
    reset_game_core();
    PlayShell shell;
    int32_t result = -1;
    const GfxEmuState* s = draw_fish_model(shell, animation, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s->counters.vertices, 1);
}

} // namespace
