// The menu overlay: windows opened over each other and returned from, slides at any frame rate
// with the interpolated draw, the key repeat, icons, the quad hit test, and a landed window opened
// through the real window table.
#include "game/menu_draw.h"
#include "game/two_end_arena.h"
#include "game/gfx_list.h"
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/game_arena.h"
#include "game/m_diary.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/m_submenu_ovl.h"
#include "menu_window_fixture.h"
#include "port/save/home_town.h"

#include <gtest/gtest.h>

#include <string>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

// These tests cover the overlay that runs the menu windows: how windows stack and return, how they
// slide, and how held buttons repeat. A rig opens windows and steps frames on the program's
// submenu manager, while the slide, repeat, icon and hit tests call the overlay's functions
// directly. Windows form a chain through parent_kind and child_kind, and the overlay's move_proc
// and draw_proc belong to the window on top. Several cases set window states by hand to reach a
// moment that is hard to reach by input.
TEST_F(SubmenuTest, AWindowOpenedOverThePocketReturnsToIt) {
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    ASSERT_TRUE(rig->settle());
    submenu_request_window(&manager(), kSubmenuConfirm, 3, 0);
    rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuConfirm);
    EXPECT_EQ(rig->window(kSubmenuConfirm)->parent_kind, kSubmenuPocket);
    EXPECT_EQ(rig->window(kSubmenuPocket)->child_kind, kSubmenuConfirm);
    EXPECT_EQ(rig->window(kSubmenuConfirm)->arg_a, 3);
    EXPECT_NE(manager().overlay->move_proc, &pocket_window_move);
    // The question is answered with B.
    ASSERT_TRUE(rig->settle());
    rig->frame(0x4000);
    for (int i = 0; i < 30 && manager().current_kind == kSubmenuConfirm; ++i) rig->frame();
    EXPECT_EQ(rig->window(kSubmenuConfirm)->arg_b, 1);
    // The pocket's set procedure ran again: its procedures are the current ones.
    EXPECT_EQ(manager().current_kind, kSubmenuPocket);
    EXPECT_EQ(manager().requested_kind, kSubmenuPocket);
    EXPECT_EQ(rig->window(kSubmenuPocket)->child_kind, 0);
    EXPECT_EQ(manager().overlay->move_proc, &pocket_window_move);
    EXPECT_EQ(manager().overlay->draw_proc, &pocket_window_draw);
    EXPECT_EQ(rig->window(kSubmenuConfirm)->parent_kind, 0);
    EXPECT_EQ(manager().process_state, 3);
}

// The chain pocket, confirm, warning is built by hand, and the middle window ends while the
// warning above it is still open. The middle window has to drop out without breaking the way back
// to the pocket.
TEST_F(SubmenuTest, AWindowReturningUnderItsChildHandsTheChildItsParent) {
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    submenu_window_state* middle = rig->window(kSubmenuConfirm);
    submenu_window_state* top = rig->window(kSubmenuWarning);
    middle->parent_kind = kSubmenuPocket;
    // The middle window holds its parent's procedures. They must pass to the warning, or its own
    // return would have no pocket procedures to put back.
    middle->parent_move = &pocket_window_move;
    middle->parent_draw = &pocket_window_draw;
    middle->child_kind = kSubmenuWarning;
    middle->state = 4;
    middle->started = 1;
    top->parent_kind = kSubmenuConfirm;
    rig->window(kSubmenuPocket)->child_kind = kSubmenuConfirm;
    manager().current_kind = manager().requested_kind = kSubmenuWarning;
    submenu_ovl_open_window(&manager(), middle);
    // The window that ended wasn't the current one, so the warning stays current.
    EXPECT_EQ(manager().current_kind, kSubmenuWarning);
    EXPECT_EQ(top->parent_kind, kSubmenuPocket);
    EXPECT_EQ(top->parent_move, &pocket_window_move);
    EXPECT_EQ(top->parent_draw, &pocket_window_draw);
    // The link is mended from both sides: the warning names the pocket as its parent, and the
    // pocket names the warning as its child.
    EXPECT_EQ(rig->window(kSubmenuPocket)->child_kind, kSubmenuWarning);
    // The middle window's state and links are cleared, so it can be opened again as new.
    EXPECT_EQ(middle->state, 0);
    EXPECT_EQ(middle->parent_kind, 0);
    EXPECT_EQ(middle->child_kind, 0);
    EXPECT_EQ(middle->started, 0);
}

// A slide in from 300 along x, one frame at a time at the frame factor: the positions after each
// frame until the slide ends.
std::vector<float> slide_in(double factor) {
    // The factor lives in the shared graphics context, so it is put back to 1.0 before returning.
    // A factor of 1.0 stands for sixty frames a second and 2.0 for thirty.
    graph_context()->frame_factor = factor;
    submenu_window_state w{};
    w.position_x = 300.0f;
    w.speed_x = 75.0f;
    submenu_ovl_slide_start(&w, kSlideIn);
    std::vector<float> positions;
    // The slide's end is seen as state 1; the limit of 40 steps keeps a slide that never lands
    // from hanging the test.
    for (int i = 0; i < 40 && w.state == 0; ++i) {
        submenu_ovl_slide_step(nullptr, &w);
        positions.push_back(w.position_x);
    }
    EXPECT_EQ(w.state, 1);
    graph_context()->frame_factor = 1.0;
    return positions;
}

TEST_F(SubmenuTest, ASlideTakesTheSameStepsAtSixtyAndThirtyFramesASecond) {
    // 37.5 units a step until within 120 of rest, then the speed halves every other step (each
    // step landing on a whole unit) until it passes 0.
    const std::vector<float> at60 = {262, 224, 186, 148, 110, 72, 53, 34, 24, 14, 9, 4, 1, 0};
    EXPECT_EQ(slide_in(1.0), at60);
    // Each entry is every second one of the list above, since a frame at factor 2.0 takes two
    // steps. Cutting to whole units at every step, not once a frame, is what keeps the two paths
    // equal.
    const std::vector<float> at30 = {224, 148, 72, 34, 14, 4, 0};
    EXPECT_EQ(slide_in(2.0), at30);
}

TEST_F(SubmenuTest, BetweenStepsTheDrawShowsTheInterpolatedPosition) {
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    submenu_window_state* w = rig->window(kSubmenuPocket);
    w->position_x = 300.0f;
    w->speed_x = 75.0f;
    submenu_ovl_slide_start(w, kSlideIn);
    // The variable is static so that the lambda can write to it without a capture; a lambda with a
    // capture couldn't be stored in the plain function pointer draw_proc.
    static float drawn = 0.0f;
    manager().overlay->draw_proc = [](submenu_manager* m, PlayState*) {
        drawn = submenu_window(m, kSubmenuPocket)->position_x;
    };
    // A factor of 1.5 gives one whole step, from 300 to 262, and leaves half a step over.
    shell.set_frame_factor(1.5);
    submenu_ovl_slide_step(&manager(), w);
    EXPECT_EQ(w->position_x, 262.0f);
    submenu_ovl_draw(&manager(), play());
    // The draw sees the position half a step further on: 262 - 38 / 2 = 243.
    EXPECT_FLOAT_EQ(drawn, 262.0f + (224.0f - 262.0f) * 0.5f);
    // The interpolated value lasts only for the draw. If it stayed in the window, the next step
    // would start from 243 and the slide would leave its fixed path.
    EXPECT_EQ(w->position_x, 262.0f);
    shell.set_frame_factor(1.0);
}

TEST_F(SubmenuTest, AHeldDirectionRepeatsAfterTwentySixFramesThenEveryFour) {
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    std::vector<int> fired;
    for (int frame = 1; frame <= 40; ++frame) {
        // The button counts as pressed in the first frame only and as held in all of them, as a
        // real pad reports it.
        rig->pad(frame == 1 ? kPadRight : 0, kPadRight);
        submenu_ovl_key_repeat(&manager());
        if (manager().overlay->repeat_buttons != 0) {
            fired.push_back(frame);
            EXPECT_EQ(manager().overlay->repeat_buttons, kMenuRight);
        }
    }
    // The press fires at once, the first repeat comes 26 frames later at 27, and the rest follow
    // four frames apart. Frame 43 would be next, beyond the loop.
    EXPECT_EQ(fired, (std::vector<int>{1, 27, 31, 35, 39}));
    // A pressed while the direction is held changes the word: both fire, and again when A is let go.
    rig->pad(kPadA, kPadRight);
    submenu_ovl_key_repeat(&manager());
    // The pad's direction bit is turned into the menu's own one, while A keeps its pad bit in the
    // same word.
    EXPECT_EQ(manager().overlay->repeat_buttons, static_cast<int32_t>(kPadA | kMenuRight));
    rig->pad(0, kPadRight);
    submenu_ovl_key_repeat(&manager());
    EXPECT_EQ(manager().overlay->repeat_buttons, kMenuRight);
    // The C stick's held bits and the stick's quadrants are directions too.
    struct Stick {
        int16_t angle;
        int32_t bit;
    };
    // An angle of 0x4000 is a quarter turn, so 0x2000 is the diagonal between right and up. It
    // counts as up, and 0x1FFF just below it still as right.
    for (const Stick s :
         {Stick{0, kMenuRight}, Stick{0x1FFF, kMenuRight}, Stick{0x2000, kMenuUp},
          Stick{static_cast<int16_t>(0x8000), kMenuLeft}, Stick{static_cast<int16_t>(0xC000), kMenuDown}}) {
        // The previous word is cleared so that each angle counts as a new press. Without this the
        // second Right would be a held direction and wouldn't fire.
        manager().overlay->repeat_previous = 0;
        play()->stick.strength = 0.6f;
        play()->stick.angle = s.angle;
        rig->pad(0, 0);
        submenu_ovl_key_repeat(&manager());
        EXPECT_EQ(manager().overlay->repeat_buttons, s.bit) << s.angle;
    }
    // The stick is let go first, so that the Left below can come only from the C stick's held bit.
    play()->stick.strength = 0.0f;
    manager().overlay->repeat_previous = 0;
    rig->pad(0, kPadCLeft);
    submenu_ovl_key_repeat(&manager());
    EXPECT_EQ(manager().overlay->repeat_buttons, kMenuLeft);
}

TEST(SubmenuIcons, AnItemCodeChoosesItsIcon) {
    struct Case {
        uint16_t item;
        int32_t present, variant;
        const char* family;
        int32_t index, second;
        uint8_t alpha;
    };
    // The present flag decides before the item code does: its box index follows the variant up to
    // 11, and later variants lower the alpha, 245 at 23 and 0 at 48. Other rows sit on the edges
    // of code ranges, such as 0x17AB and 0x17AC. For 0x2305 the index is the low byte, 5, but for
    // 0x2E01 it is the variant, 7.
    const Case cases[] = {
        {0x2000, 1, 3, "assets/inv_mwin_pbox_tex.bin", 3, 0, 255},
        {0x2000, 1, 15, "assets/inv_mwin_pbox_tex.bin", 11, 0, 255},
        {0x2000, 1, 23, "assets/inv_mwin_pbox_tex.bin", 11, 0, 245},
        {0x2000, 1, 48, "assets/inv_mwin_pbox_tex.bin", 11, 0, 0},
        {0x15B0, 0, 0, "assets/inv_mwin_haniwa_tex.bin", -1, 0, 255},
        {0x17AB, 0, 0, "assets/inv_mwin_haniwa_tex.bin", -1, 0, 255},
        {0x17AC, 0, 0, "assets/inv_mwin_leaf_tex.bin", -1, 0, 255},
        {0x1EEC, 0, 0, "assets/inv_mwin_kaseki2_tex.bin", -1, 0, 255},
        {0x1F4F, 0, 0, "assets/inv_mwin_kaseki2_tex.bin", -1, 0, 255},
        {0x2FFF, 0, 0, "assets/inv_mwin_unknown_tex.bin", -1, 0, 255},
        {0x2160, 0, 0, "assets/inv_mwin_unknown_tex.bin", -1, 0, 255},
        {0x1000, 0, 0, "assets/inv_mwin_leaf_tex.bin", -1, 0, 255},
        {0x3000, 0, 0, "assets/inv_mwin_leaf_tex.bin", -1, 0, 255},
        {0x0123, 0, 0, "assets/inv_mwin_leaf_tex.bin", -1, 0, 255},
        {0x2041, 0, 0, "assets/inv_mwin_goods00_tex.bin", 1, 0, 255},
        {0x2400, 0, 0, "assets/inv_mwin_goods04_tex.bin", -1, 0, 255},
        {0x2A05, 0, 0, "assets/inv_mwin_goods10_tex.bin", -1, 0, 255},
        {0x2305, 0, 0, "assets/inv_mwin_goods03_tex.bin", 5, 0, 255},
        {0x2305, 0, 1, "assets/inv_mwin_goods03_tex.bin", 5, 1, 255},
        {0x2D02, 0, 2, "assets/inv_mwin_goods13_tex.bin", 2, 1, 255},
        {0x2E01, 0, 7, "assets/inv_mwin_goods14_tex.bin", 7, 0, 255},
        {0x2B07, 0, 0, "assets/inv_mwin_goods11_tex.bin", -1, 0, 255},
    };
    for (const Case& c : cases) {
        const submenu_icon icon = submenu_ovl_item_icon(c.item, c.present, c.variant);
        // The names are compared as text, so it doesn't matter which copy of the string the
        // function returns.
        EXPECT_STREQ(icon.family, c.family) << std::hex << c.item;
        EXPECT_EQ(icon.index, c.index) << std::hex << c.item;
        EXPECT_EQ(icon.second_palette, c.second) << std::hex << c.item;
        EXPECT_EQ(icon.alpha, c.alpha) << std::hex << c.item << " " << c.variant;
    }
}

TEST(SubmenuIcons, PointInQuadUsesTheBoxOfTheFourVerticesWidenedByTheMargin) {
    uint8_t quad[64] = {};
    // The corners are in no order around the quad, so the box must come from the smallest and
    // largest values: x from 10 to 50, y from 20 to 60.
    const int16_t xy[4][2] = {{50, 60}, {10, 20}, {50, 20}, {10, 60}};
    // A vertex takes 16 bytes, and its x and y are the two 16-bit values at its start; the rest
    // stays 0.
    for (int i = 0; i < 4; ++i) std::memcpy(quad + 16 * i, xy[i], 4);
    struct Case {
        float x, y, margin;
        int32_t inside;
    };
    // The low edges belong to the box and the high ones don't: 10,20 is inside, while x 50 and y
    // 60 are outside. A margin of 2 moves the edges to 8 and 52 in x, with the same rule.
    for (const Case c : {Case{10, 20, 0, 1}, Case{49.9f, 59.9f, 0, 1}, Case{50, 30, 0, 0}, Case{30, 60, 0, 0},
                         Case{9.9f, 30, 0, 0}, Case{51, 30, 2, 1}, Case{8, 18, 2, 1}, Case{52, 30, 2, 0}})
        EXPECT_EQ(submenu_ovl_point_in_quad(quad, c.x, c.y, c.margin), c.inside) << c.x << "," << c.y;
}

TEST_F(SubmenuTest, TheConstructionStackHoldsEveryKindAndEmptiesInReverse) {
    ASSERT_TRUE(rig->open(kSubmenuPocket));
    submenu_overlay* o = manager().overlay;
    // The pocket with its tag and hand, then seventeen more kinds.
    EXPECT_EQ(o->stack_count, 3);
    int32_t pushed = 3;
    for (const int32_t kind : {2, 3, 4, 5, 6, 7, 8, 11, 14, 15, 16, 21, 23, 26, 29, 30, 33}) {
        // The requested kind is set to match each construction, as it would be if the window had
        // been asked for.
        manager().requested_kind = kind;
        submenu_ovl_construct(&manager(), kind);
        ++pushed;
    }
    // Every kind in the list adds one entry, so the count reaches 3 + 17 = 20.
    EXPECT_EQ(o->stack_count, pushed);
    // Constructing one of them again pushes nothing.
    submenu_ovl_construct(&manager(), 5);
    EXPECT_EQ(o->stack_count, pushed);
    // The newest entry is on top: kind 33 was constructed last, and the repeated kind 5 hasn't
    // moved above it.
    EXPECT_EQ(o->stack[pushed - 1], submenu_window_table_entry(33));
    submenu_ovl_teardown(&manager());
    EXPECT_EQ(o->stack_count, 0);
    // The window table outlives a single menu, so teardown must reset the constructed mark as well
    // as the data pointers.
    EXPECT_EQ(submenu_window_table_entry(kSubmenuPocket)->constructed, 0);
    EXPECT_EQ(o->window_data[kSubmenuPocket], nullptr);
    EXPECT_EQ(o->window_data[kSubmenuItemTag], nullptr);
    EXPECT_EQ(o->window_data[kSubmenuHand], nullptr);
}

TEST_F(SubmenuTest, TheDiaryOpensThroughTheWindowTableAndEndsTheMenu) {
    // The buffer is static because 256 KB is a lot for a stack. This fixture sets up neither an
    // arena nor the kept blocks, so the test does both before opening the diary.
    alignas(16) static uint8_t arena[256 * 1024];
    game_arena_init(arena, sizeof arena);
    pc_keep_blocks_alloc();
    for (int32_t i = 0; i < 3; ++i) pc_keep_block_reset(i);
    ASSERT_TRUE(rig->open(kSubmenuDiary, 1, 0, nullptr, 0));
    EXPECT_NE(manager().overlay->window_data[kSubmenuDiary], nullptr);
    EXPECT_EQ(submenu_window_table_entry(kSubmenuDiary)->constructed, 1);
    EXPECT_EQ(manager().overlay->move_proc, &diary_window_move);
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadB);
    // B closes the diary, which has no window under it, so the whole menu ends and the
    // construction stack is emptied with it.
    ASSERT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(manager().overlay->window_data[kSubmenuDiary], nullptr);
    EXPECT_EQ(manager().overlay->stack_count, 0);
    // The rig goes before the arena it may still have blocks in. TearDown resets it again, which
    // does nothing to an empty pointer.
    rig.reset();
    game_arena_cleanup();
}

TEST(MenuAssets, TheDataFileRegistersTheNamedLists) {
    menu_assets_clear();
    // The name in its 64 bytes (ended by 0) as one hex value, then the list.
    const std::string text = "orvelan-game-data 1\n"
                             "record frame GfxCommand 2\n  0xE0000000 0xA55E7 -  0xDF000000 0 -\nend\n"
                             "table menu_assets 3 1\n  " +
                             data_name_hex("assets/lat_tegami_fusen_tex.bin") + " @frame\nend\n";
    {
        // The lists stay registered for as long as this object lives; the check after the block
        // shows that the name is gone once it is destroyed.
        GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        const GfxCommand* list = menu_asset("assets/lat_tegami_fusen_tex.bin");
        ASSERT_NE(list, nullptr);
        // The value is the second word of the first command in the record, which proves that
        // @frame was resolved to that record.
        EXPECT_EQ(list->w1, 0xA55E7u);
        GfxCommand cmds[4];
        TwoEndArena arena{};
        two_end_arena_init(&arena, cmds, sizeof cmds);
        menu_call_asset(&arena, "assets/lat_tegami_fusen_tex.bin");
        // Calling an asset writes one command at the arena's head, a call that points to the list,
        // instead of copying the list's two commands.
        ASSERT_EQ(reinterpret_cast<GfxCommand*>(arena.head) - cmds, 1);
        EXPECT_EQ(cmds[0].w0, kGfxCallList);
        EXPECT_EQ(cmds[0].ptr, reinterpret_cast<uintptr_t>(list));
    }
    EXPECT_EQ(menu_asset("assets/lat_tegami_fusen_tex.bin"), nullptr);
}

} // namespace
