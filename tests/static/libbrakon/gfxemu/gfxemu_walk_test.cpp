// The command walk: addresses, the list runner, calls and branches, extensions, counters and
// the interpreter's messages.
#include "gfxemu_test_support.h"

#include "assets/data_file.h"
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/list_walk.h"
#include "support/log_capture.h"

using namespace orv::test::gfxemu;
namespace gxd = orv::test::gxd;

namespace {

class GfxEmuWalk : public GfxEmuTest {};

TEST_F(GfxEmuWalk, AddressResolutionTable) {
    static uint8_t base6[256], base15[256];
    s->segments[6] = reinterpret_cast<uintptr_t>(base6);
    s->segments[15] = reinterpret_cast<uintptr_t>(base15);
    s->segments[1] = 0x1234; // segments 0-2 are never translated
    struct Case {
        const char* what;
        uint64_t value;
        uintptr_t expected;
    };
    const Case cases[] = {
        {"segment 6 with offset", 0x06000010, reinterpret_cast<uintptr_t>(base6) + 0x10},
        {"segment 15 at the top of the range", 0x0F0000FF, reinterpret_cast<uintptr_t>(base15) + 0xFF},
        {"unset segment 7 gives nothing", 0x07000010, 0},
        {"segment 1 value is the pointer", 0x01000010, 0x01000010},
        {"segment 2 value is the pointer", 0x02FFFFFF, 0x02FFFFFF},
        {"above the range", 0x10000000, 0x10000000},
        {"64-bit pointer passes through", 0x7F0012345678ull, 0x7F0012345678ull},
        {"64-bit value in the range is segmented too", 0x06000004, reinterpret_cast<uintptr_t>(base6) + 4},
        {"null", 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(gfxemu_resolve_address(s, c.value), c.expected) << c.what;

    // ptr wins over w1: a matrix command whose w1 names an unset segment loads from ptr.
    const Q64Mtx t = q64_translate(5, 0, 0);
    GfxCommand m = matrix(&t, 2 | 1); // load, no push
    m.w1 = 0x07000000;
    EXPECT_EQ(run({m}), 0);
    EXPECT_FLOAT_EQ(s->modelview[0][0][3], 5.0f);
}

TEST_F(GfxEmuWalk, UnresolvedAddressesDoNothingAndCountErrors) {
    const Q64Mtx t = q64_translate(5, 0, 0);
    const GfxVertex v = vertex(1, 2, 3);
    struct Case {
        const char* what;
        GfxCommand c;
    };
    GfxCommand via_unset = matrix(nullptr, 3);
    via_unset.w1 = 0x09000000;
    GfxCommand vtx_unset = vertices(nullptr, 1, 0);
    vtx_unset.w1 = 0x05000000;
    const Case cases[] = {
        {"matrix at null", matrix(nullptr, 3)},
        {"matrix in an unset segment", via_unset},
        {"vertices in an unset segment", vtx_unset},
        {"display list at null", display_list(0, nullptr)},
        {"move memory at null", move_memory(8, 0, nullptr)},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(run({c.c}), 1) << c.what;
        EXPECT_FLOAT_EQ(s->modelview[0][0][3], 0.0f) << c.what;
        EXPECT_FLOAT_EQ(s->vertices[0].x, 0.0f) << c.what;
        EXPECT_TRUE(gxd::recording().display_lists.empty()) << c.what;
        EXPECT_EQ(gxd::count_calls("gx_set_viewport"), 0u) << c.what;
    }
    (void)t;
    (void)v;
}

// A load whose null address the program wrote into a list of its own loads nothing and says so,
// naming what it would have loaded, once for each kind of load (a palette once for each slot),
// however many frames repeat it; a call of a list at null is passed over without a word, and a
// palette from memory loads as ever.
TEST_F(GfxEmuWalk, ALoadOfTheProgramsOwnListFromANullAddressIsToldOnceForEachKind) {
    data_file_unload(); // the notices are counted from here
    orv::test::LogCapture log;
    static const uint16_t palette[16] = {};
    const std::vector<GfxCommand> frame = {
        cmd(0xF0, 0x844010),        cmd(0xF0, 0x854010),      cmd(0xF0, 0x844010),
        cmd(0xFD, 0x100000),        vertices(nullptr, 4, 0),  matrix(nullptr, 3),
        move_memory(8, 0, nullptr), display_list(0, nullptr), cmd(0xF0, 0x864010, 0, palette),
    };
    for (int f = 0; f < 2; ++f) {
        SetUp();
        run(frame);
    }
    const struct {
        const char* what;
        int told;
    } told[] = {
        {"loads a palette of 16 entries into slot 4 from a null address (command F0844010)", 1},
        {"loads a palette of 16 entries into slot 5 from a null address (command F0854010)", 1},
        {"loads a texture image from a null address (command FD100000)", 1},
        {"loads 4 vertices from a null address", 1},
        {"loads a matrix from a null address", 1},
        {"loads a viewport from a null address", 1},
        {"slot 6", 0},
        {"(command DE", 0},
    };
    for (const auto& t : told) EXPECT_EQ(log.count(t.what), t.told) << t.what;
    EXPECT_EQ(gxd::shadow().palette[6].entry_count, 16) << "the palette from memory is loaded";
}

TEST_F(GfxEmuWalk, UnexpectedOpcodeStopsTheListAndOnlyFiveArePrinted) {
    gfxemu_unexpected_count = 0;
    const std::string out = verbose_output([&] {
        for (int i = 0; i < 7; ++i) {
            // 0x10 is past the table; the fill colour after it is never reached.
            run({cmd(0xF7, 0, 0x1000u + uint32_t(i)), cmd(0x10, 0), cmd(0xF7, 0, 0xFFFF)});
            EXPECT_EQ(s->fill_color, 0x1000u + uint32_t(i));
        }
    });
    size_t messages = 0;
    for (size_t at = out.find("予期しないコマンドがありました。中断します。(cmd=10)\n"); at != std::string::npos;
         at = out.find("予期しないコマンドがありました。", at + 1))
        ++messages;
    EXPECT_EQ(messages, 5u);
    EXPECT_NE(out.find("[PC] (suppressing further unexpected command messages)\n"), std::string::npos);
    // 0xCD and 0x0E are the neighbours of the table.
    for (uint8_t op : {uint8_t(0xCD), uint8_t(0x0E)}) {
        run({cmd(op, 0), cmd(0xF7, 0, 0x4242)});
        EXPECT_NE(s->fill_color, 0x4242u) << int(op);
    }
}

TEST_F(GfxEmuWalk, CallsBranchesAndReturns) {
    // Kind 0 calls and comes back; kind 1 branches without coming back.
    std::vector<GfxCommand> callee{cmd(0xFB, 0, 0x11), end_dl()};
    std::vector<GfxCommand> branch_target{cmd(0xF8, 0, 0x22), end_dl()};
    EXPECT_EQ(run({display_list(0, callee.data()), cmd(0xFA, 0, 0x33), display_list(1, branch_target.data()),
                   cmd(0xF9, 0, 0x44)}),
              0);
    EXPECT_EQ(s->env_color, 0x11u);
    EXPECT_EQ(s->prim_color, 0x33u) << "the walk returned after the call";
    EXPECT_EQ(s->fog_color, 0x22u);
    EXPECT_EQ(s->blend_color, 0u) << "a branch does not return";
    EXPECT_EQ(s->end, 1);
    EXPECT_EQ(s->dl_depth, 0);

    // Kind 2 hands the target and the byte length to GX and goes on.
    static const uint8_t gx_list[64] = {0x61};
    SetUp();
    run({display_list(2, gx_list, 0x40), cmd(0xFB, 0, 0x55)});
    ASSERT_EQ(gxd::recording().display_lists.size(), 1u);
    EXPECT_EQ(gxd::recording().display_lists[0].list, gx_list);
    EXPECT_EQ(gxd::recording().display_lists[0].size, 0x40u);
    EXPECT_EQ(s->env_color, 0x55u);

    // A target starting with an opcode outside the table is skipped (kind 0 and 1).
    std::vector<GfxCommand> invalid{cmd(0x20, 0), end_dl()};
    SetUp();
    EXPECT_EQ(run({display_list(0, invalid.data()), display_list(1, invalid.data()), cmd(0xFB, 0, 0x66)}), 0);
    EXPECT_EQ(s->env_color, 0x66u);
    EXPECT_EQ(s->dl_depth, 0);
}

// The list walk that the game data's checks use reads a list as the interpreter runs it: the
// records each command takes (the texture rectangle three, the move words that skip three and one
// record four and two, the move memory that skips one two, a run of triangles or quads all its
// commands) and which calls and branches jump (to a target whose first command is known).
TEST_F(GfxEmuWalk, TheListWalkReadsEachCommandAsTheInterpreterRunsIt) {
    // A record the interpreter must not run: it would set the environment colour.
    const GfxCommand data = cmd(0xFB, 0, 0xBAD);
    struct Case {
        const char* what;
        std::vector<GfxCommand> commands;
        uint32_t records;
    };
    std::vector<GfxCommand> two = {two_triangles(0, 1, 2, 0, 2, 3), triangle(0, 1, 2), two_triangles(0, 1, 2, 1, 2, 3)};
    const Case cases[] = {
        {"texture rectangle", {cmd(0xE4, (8 << 2) << 12 | (8 << 2), 0), data, data}, 3},
        {"move word skipping three", {move_word(4, 0, 0), data, data, data}, 4},
        {"light colour skipping one", {move_word(10, 0, 0), data}, 2},
        {"light count", {move_word(2, 0, 24)}, 1},
        {"force matrix skipping one", {move_memory(14, 0, nullptr), data}, 2},
        {"one- and two-triangle commands", two, 3},
        {"triangle run of 7-bit indices", triangle_run({0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3, 2, 3, 0}, true), 0},
        {"triangle run of 5-bit indices", triangle_run({0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3, 2, 3, 0}, false), 0},
        {"quad run", quad_run({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}, false), 0},
    };
    static const GfxVertex corners[4] = {vertex(0, 0, 0), vertex(10, 0, 0), vertex(10, 10, 0), vertex(0, 10, 0)};
    for (const Case& c : cases) {
        // A run takes all its commands; the runs' builders give exactly those.
        const uint32_t records = c.records != 0 ? c.records : static_cast<uint32_t>(c.commands.size());
        std::vector<GfxCommand> list{vertices(corners, 4, 0)};
        list.insert(list.end(), c.commands.begin(), c.commands.end());
        list.push_back(cmd(0xFA, 0, 0x33));
        EXPECT_EQ(gfxemu_command_records(&list[1], kGfxListUnbounded), records) << c.what;
        EXPECT_EQ(gfxemu_command_records(&list[1], records - 1), records) << c.what << ": past what it may read";
        SetUp();
        run(list);
        EXPECT_EQ(s->prim_color, 0x33u) << c.what;
        EXPECT_NE(s->env_color, 0xBADu) << c.what;
        EXPECT_EQ(s->counters.commands, 4) << c.what << ": the vertices, the command, the marker and the end";
    }
    // Calls and branches jump to a target whose first command is known; to any other, reading
    // goes on after them.
    std::vector<GfxCommand> known{cmd(0xF8, 0, 0x22), end_dl()};
    std::vector<GfxCommand> unknown{cmd(0x20, 0), end_dl()};
    EXPECT_TRUE(gfxemu_list_jump_taken(known.data()));
    EXPECT_FALSE(gfxemu_list_jump_taken(unknown.data()));
    EXPECT_FALSE(gfxemu_list_jump_taken(nullptr));
    EXPECT_FALSE(gfxemu_command_known(unknown[0]));
    for (const std::vector<GfxCommand>* target : {&known, &unknown}) {
        SetUp();
        run({display_list(1, target->data()), cmd(0xFA, 0, 0x33)});
        EXPECT_EQ(s->prim_color == 0x33u, !gfxemu_list_jump_taken(target->data()));
    }
}

TEST_F(GfxEmuWalk, CallAtDepthEighteenOverflowsAndStopsTheCallingList) {
    std::vector<GfxCommand> self(3);
    self[0] = cmd(0xEE, 0, 0); // prim depth, just a marker
    self[1] = display_list(0, self.data());
    self[2] = end_dl();
    int32_t errors = 0;
    const std::string out = verbose_output([&] {
        std::vector<GfxCommand> tail{cmd(0xFB, 0, 0x77), end_dl()};
        // Fill the stack by hand to depth 18, then call.
        for (int i = 0; i < kGfxDlStackDepth; ++i) s->dl_stack[i] = self.data() + 2;
        s->dl_depth = kGfxDlStackDepth;
        std::vector<GfxCommand> list{display_list(0, tail.data()), cmd(0xFA, 0, 0x99), end_dl()};
        s->cur = nullptr;
        errors = gfxemu_run_list(s, list.data());
    });
    EXPECT_EQ(errors, 1);
    EXPECT_NE(out.find("*** DL stack overflow ***\n"), std::string::npos);
    EXPECT_EQ(s->env_color, 0u) << "the call is not made";
    EXPECT_NE(s->prim_color, 0x99u) << "the calling list stops: its end returns to the older entries";
    EXPECT_EQ(s->dl_depth, 0);
    EXPECT_EQ(s->end, 1);
}

TEST_F(GfxEmuWalk, ListsThatLoopStopAtTheStackOrAtTheFrameLimit) {
    orv::test::LogCapture log;
    // A list that calls itself: the top list's call and 17 of its own stack, the 18th overflows and
    // the lists unwind; its marker ran once per call made.
    std::vector<GfxCommand> self{cmd(0xEE, 0, 0), display_list(0, nullptr), end_dl()};
    self[1] = display_list(0, self.data());
    EXPECT_EQ(run({display_list(0, self.data()), cmd(0xFB, 0, 0x55)}), 1);
    EXPECT_EQ(s->opcode_counts[gfxemu_slot_of(0xEE000000u)], 18u);
    EXPECT_EQ(s->env_color, 0x55u) << "the top list goes on after its call";

    // A list that branches to itself runs until the frame's command limit, then the frame's
    // later lists do not run; the limit is logged once.
    std::vector<GfxCommand> spin{cmd(0xFA, 0, 0x10), display_list(1, nullptr)};
    spin[1] = display_list(1, spin.data());
    SetUp();
    EXPECT_EQ(run({display_list(1, spin.data())}), 1);
    EXPECT_EQ(s->counters.commands, kGfxFrameCommandLimit);
    EXPECT_EQ(run({cmd(0xFB, 0, 0x66)}), 2);
    EXPECT_EQ(s->env_color, 0u);
    // The next frame starts from none.
    SetUp();
    EXPECT_EQ(run({display_list(1, spin.data())}), 1);
    int logged = 0;
    for (const std::string& text : log.texts()) logged += text.find("ran 1048576 commands") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

TEST_F(GfxEmuWalk, EndAtDepthZeroEndsTheWalk) {
    EXPECT_EQ(run({end_dl(), cmd(0xFB, 0, 1)}), 0);
    EXPECT_EQ(s->env_color, 0u);
    EXPECT_EQ(s->end, 1);
}

TEST_F(GfxEmuWalk, MoveWordSegmentsLightCountAndSkips) {
    static uint8_t memory[64];
    run({move_word(6, 6 * 4, 0, memory), move_word(2, 0, 3 * 24), move_word(8, 0, 0x0200FF38)});
    EXPECT_EQ(s->segments[6], reinterpret_cast<uintptr_t>(memory));
    EXPECT_EQ(s->light_count, 3);
    EXPECT_EQ(s->fog_multiplier, 0x200);
    EXPECT_EQ(s->fog_offset, -200);

    // Index 4 skips three commands, index 10 one; the light colour takes w1's top bytes.
    SetUp();
    run({move_word(4, 0, 0), cmd(0xFB, 0, 1), cmd(0xFB, 0, 2), cmd(0xFB, 0, 3), cmd(0xFA, 0, 4),
         move_word(10, 2 << 5, 0x10203040), cmd(0xF8, 0, 5), cmd(0xF9, 0, 6)});
    EXPECT_EQ(s->env_color, 0u);
    EXPECT_EQ(s->prim_color, 4u);
    EXPECT_EQ(s->lights[2].color[0], 0x10);
    EXPECT_EQ(s->lights[2].color[1], 0x20);
    EXPECT_EQ(s->lights[2].color[2], 0x30);
    EXPECT_EQ(s->fog_color, 0u);
    EXPECT_EQ(s->blend_color, 6u);
}

TEST_F(GfxEmuWalk, OutOfRangeStackLightAndSegmentValuesAreRefused) {
    struct Case {
        const char* what;
        GfxCommand c;
    };
    const Case cases[] = {
        {"pop below index 0", cmd(0xD8, 0, 64)},
        {"light count 8", move_word(2, 0, 8 * 24)},
        {"segment 16", move_word(6, 16 * 4, 0x1234)},
    };
    for (const Case& c : cases) {
        SetUp();
        s->light_count = 2;
        const int32_t errors = run({c.c});
        EXPECT_EQ(errors, 1) << c.what;
        EXPECT_EQ(s->mtx_index, 0) << c.what;
        EXPECT_EQ(s->light_count, 2) << c.what;
        for (uintptr_t seg : s->segments) EXPECT_EQ(seg, 0u) << c.what;
    }
}

TEST_F(GfxEmuWalk, ExtensionsReachWidescreenModesAndCopySlots) {
    static std::vector<std::pair<char, int>> hooks;
    hooks.clear();
    gfxemu_copy_slot_hooks = {[](GfxEmuState*) {
                                  hooks.push_back({'s', 0});
                              },
                              [](GfxEmuState*, int32_t n) {
                                  hooks.push_back({'c', n});
                              },
                              [](GfxEmuState*, int32_t n) {
                                  hooks.push_back({'d', n});
                              }};
    run({extension(0xAC5701)});
    EXPECT_EQ(hmts_widescreen_mode, 1);
    run({extension(0xAC5700)});
    EXPECT_EQ(hmts_widescreen_mode, 2);
    run({extension(0xAC5800), extension(0xAC593B), extension(0xAC5900 + 60), extension(0xAC5A00),
         extension(0xAC5A00 + 60), cmd(0x00, 1 << 16, 0xAC5900), extension(0xAC5B00)});
    const std::vector<std::pair<char, int>> expected{{'s', 0}, {'c', 59}, {'d', 0}};
    EXPECT_EQ(hooks, expected);
    gfxemu_copy_slot_hooks = {};

    // Bits 16-23 equal to 5 set the print mask, 9 counts an unsupported command.
    run({cmd(0x00, 5 << 16 | 0x01), cmd(0xEA, 9 << 16)});
    EXPECT_EQ(s->print_mask, 1);
    EXPECT_EQ(s->counters.unsupported, 1);
}

TEST_F(GfxEmuWalk, CountersOfTheFrame) {
    static GfxVertex v[3] = {vertex(0, 0, 0), vertex(10, 0, 0), vertex(0, 10, 0)};
    std::vector<GfxCommand> callee{end_dl()};
    run({cmd(0x00, 0), cmd(0xE7, 0), vertices(v, 3, 0), triangle(0, 1, 2), display_list(0, callee.data()),
         cmd(0x00, 0)});
    const hmts::FrameCounters& f = hmts::frame_counters;
    EXPECT_EQ(f.commands, 8) << "six commands, the callee's end and the outer end";
    EXPECT_EQ(f.lookups, 2) << "no-operation commands (0x00)";
    EXPECT_EQ(f.vertices, 1);
    EXPECT_EQ(f.triangles, 1);
    EXPECT_EQ(f.display_lists, 1);
    EXPECT_EQ(s->counters.commands, 8);
    EXPECT_EQ(s->counters.triangles, 1);
    EXPECT_EQ(s->counters.vertices, 3);
}

TEST_F(GfxEmuWalk, MessagesOnlyWithTheVerboseFlag) {
    ::testing::internal::CaptureStdout();
    run({cmd(0x02, 0), cmd(0x08, 0)});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s->counters.unsupported, 2);

    const std::string out = verbose_output([&] {
        run({cmd(0x02, 0), cmd(0x08, 0), move_word(3, 0, 0), move_memory(14, 0, nullptr), cmd(0xFB, 0, 1),
             cmd(0xFB, 0, 2), move_memory(9, 0, nullptr), cmd(0x04, 0)});
        gfxemu_select_ucode(reinterpret_cast<const void*>(0x1234));
    });
    EXPECT_EQ(out, "gsSPModifyVertexはサポートされていません\n"
                   "gsSPLine3Dはサポートされていません"
                   "未知の命令に出くわした\n"
                   "gsSPForceMatrixはサポートしてません\n"
                   "未知の命令に出くわした\n"
                   "gsSPBranchLessZrawはまだインプリメントされていません\n"
                   "### マイクロコードが一致しなかった\n");
    EXPECT_EQ(s->env_color, 2u) << "the forced matrix skipped one command";
}

TEST_F(GfxEmuWalk, MicrocodeTableSelectsAVariant) {
    static const int first = 0, second = 0;
    static const GfxEmuUcode table[2] = {{1, &first}, {3, &second}};
    gfxemu_set_ucode_table(2, table);
    gfxemu_select_ucode(&second);
    EXPECT_EQ(s->ucode_variant, 3);
    run({cmd(0xDD, 0, 0, &first)});
    EXPECT_EQ(s->ucode_variant, 1);
    EXPECT_EQ(s->error_count, 0);
    gfxemu_select_ucode(&table);
    EXPECT_EQ(s->ucode_variant, 0);
    EXPECT_EQ(s->error_count, 1);
}

TEST_F(GfxEmuWalk, SymbolNamesForDumps) {
    s->segments[7] = 0x00100000; // names only: never read
    s->segments[11] = 0x00200000;
    s->segments[13] = 0x00300000;
    struct Case {
        uint64_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0x00001234, "0x00001234"},
        {0x80001234, "0x80001234 /* PADDR=0x00001234 */"},
        {0x07000000, "softsprite_mtx /* 0x00100000 */"},
        {0x0B000000, "anime_4_txt /* 0x00200000 */"},
        {0x0B000010, "anime_4_txt+  16 /* 0x00200010 */"},
        {0x0D000080, "anime_6_model+sizeof(Q64Mtx)* 2 /* 0x00300080 */"},
        {0x05000010, "0x05000010 /* ### 0x00000000 */"},
    };
    for (const Case& c : cases) EXPECT_STREQ(gfxemu_symbol_name(s, c.value), c.expected);
    EXPECT_STREQ(gfxemu_symbol_name(s, 0x100000000ull), "0x100000000");
}

TEST_F(GfxEmuWalk, PanicDumpShowsStackRecentCommandsAndSegments) {
    std::vector<GfxCommand> callee{cmd(0xE7, 0), end_dl()};
    run({cmd(0xFB, 0, 0x11223344)});
    s->dl_depth = 1;
    s->dl_stack[0] = callee.data();
    const std::string out = verbose_output([&] { gfxemu_panic_dump(s, "combiner.cpp", 12, "bad input"); });
    EXPECT_EQ(out.rfind("\033[41;37mgfxemu PANIC!! in combiner.cpp line 12\033[m\nbad input\n", 0), 0u) << out;
    EXPECT_NE(out.find("DLスタック表示 1 level\n0 "), std::string::npos);
    EXPECT_NE(out.find("最終16DL表示\n"), std::string::npos);
    EXPECT_NE(out.find("fb00000011223344  11223344\n"), std::string::npos) << out;
    EXPECT_NE(out.find("セグメントテーブル表示\n 0 "), std::string::npos);
    EXPECT_NE(out.find("15 "), std::string::npos);
}

} // namespace

namespace {

// Pieces the program lends bound every read of them, whatever order they were lent in; a piece
// lent again where one was replaces it; they serve the frame they were lent for and the next walk.
TEST(GfxEmuLent, EachLentPieceBoundsTheReadsOfIt) {
    alignas(16) static uint8_t memory[256];
    const auto at = [](int offset) { return reinterpret_cast<uintptr_t>(memory + offset); };
    gfxemu_begin_frame();
    gfxemu_lend(memory + 128, 32, false);
    gfxemu_lend(memory, 64, false);
    gfxemu_lend(memory + 96, 16, true);
    gfxemu_lend(memory + 200, 8, false);
    gfxemu_lend(memory, 32, false); // replaces the 64 bytes at 0
    gfxemu_begin_frame();
    const struct {
        int base, offset, bytes;
        bool allowed;
    } reads[] = {
        {0, 0, 32, true},   {0, 16, 32, false}, {128, 0, 32, true},  {128, 8, 32, false},
        {144, 0, 16, true}, {96, 0, 16, true},  {96, 0, 17, false},  {200, 0, 8, true},
        {200, 4, 8, false}, {40, 0, 200, true}, {112, 0, 100, true}, {232, 0, 24, true},
    };
    for (const auto& r : reads)
        EXPECT_EQ(gfxemu_read_allowed(GfxEmuRead::vertices, at(r.base), static_cast<uint64_t>(r.offset),
                                      static_cast<uint64_t>(r.bytes)),
                  r.allowed)
            << r.base << " + " << r.offset << ", " << r.bytes;
    // A frame that lends nothing: its walk finds nothing lent.
    gfxemu_begin_frame();
    EXPECT_TRUE(gfxemu_read_allowed(GfxEmuRead::vertices, at(0), 0, 200));
}

} // namespace
