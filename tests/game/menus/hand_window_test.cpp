// The hand: stack merges, puts into pockets, wallet and player (what the player takes off going
// back into the letter a present came from), no present put on mailbox or stored letters, the
// present handed in through the pocket's mode 13, the clothes change at the picture's frame 36,
// the cursor's hot spot and click timer, the hand as the mouse cursor, the copied cursor moved by
// the hand's grip, and the one hand drawn against the tags.
#include "static/libbrakon/gfxemu/copy_slots.h"
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/game_tables.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/mail_letter.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_player_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"
#include "port/core/globals.h"
#include "support/gx_double/gx_double.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

TEST(HandStacks, CarriedItemsMergeOntoTheirKind) {
    struct Case {
        uint16_t carried, slot;
        bool merges;
        uint16_t slot_result, hand_result;
    };
    const Case cases[] = {
        // Stationery: row = count - 1, four rows of 64 designs.
        {0x2040, 0x2080, true, 0x20C0, 0x2000},
        {0x2000, 0x2040, true, 0x2080, 0},
        {0x2047, 0x2047, true, 0x20C7, 0},
        {0x20C0, 0x2000, false, 0, 0},
        {0x2000, 0x20C0, false, 0, 0},
        {0x2041, 0x2080, false, 0, 0},
        // Sub-class 12: groups of eight, count - 1 in the low three bits, 4 full.
        {0x2C01, 0x2C02, true, 0x2C04, 0},
        {0x2C02, 0x2C03, true, 0x2C04, 0x2C01},
        {0x2C04, 0x2C00, false, 0, 0},
        {0x2C09, 0x2C01, false, 0, 0},
        // The five-count stack 0x2D28-0x2D2C.
        {0x2D29, 0x2D2A, true, 0x2D2C, 0},
        {0x2D2A, 0x2D2B, true, 0x2D2C, 0x2D29},
        {0x2D2C, 0x2D28, false, 0, 0},
        {0x2000, 0x2D28, false, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t slot = 0, hand = 0;
        EXPECT_EQ(hand_stack_merge(c.carried, c.slot, &slot, &hand), c.merges)
            << std::hex << c.carried << " " << c.slot;
        if (!c.merges) continue;
        EXPECT_EQ(slot, c.slot_result) << std::hex << c.carried << " " << c.slot;
        EXPECT_EQ(hand, c.hand_result) << std::hex << c.carried << " " << c.slot;
    }
}

class HandWindow : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        menu_set_wallet(1000);
    }
    void open_pockets(int32_t mode = 0, int32_t arg_b = 0) {
        ASSERT_TRUE(rig->open(kSubmenuPocket, mode, arg_b));
        ASSERT_TRUE(rig->settle());
    }
    hand_window* hand() { return hand_record(&manager()); }
    item_tag& label() { return item_tag_record(&manager())->tags[0]; }
    void carry(uint16_t item, uint32_t condition = 0) {
        hand()->held_item = item;
        hand()->held_condition = condition;
        hand()->hand_anim = hand()->hand_anim_request = kHandClosed;
    }
    // Puts the carried thing into a cell through the tags and runs frames until the hand rests.
    void put_into(int32_t grid, int32_t column, int32_t row) {
        item_tag_set_cursor(&manager(), grid, column, row);
        item_tag_put(&manager(), rig->window(kSubmenuPocket), &label());
        for (int i = 0; i < 120; ++i) {
            rig->frame();
            if (hand() == nullptr) break;
            if (hand()->hand_anim == hand()->hand_anim_request && hand()->hand_anim != kHandOpen &&
                hand()->hand_anim != kHandClose && hand()->hand_side == kHandFollow)
                break;
        }
    }
};

TEST_F(HandWindow, StationeryOfTwoOntoThreeFillsTheSlotAndKeepsOneInTheHand) {
    menu_pocket_write(3, 0x2080, 0);
    open_pockets();
    carry(0x2040);
    put_into(kGridPocketItems, 3, 0);
    EXPECT_EQ(menu_pocket(3), 0x20C0);
    EXPECT_EQ(hand()->held_item, 0x2000);
    EXPECT_EQ(hand()->hand_anim, kHandClosed);
    EXPECT_EQ(sounds(1052), 1);
    EXPECT_EQ(rig->log.count("mark_op(0,3,2)"), 1);
}

TEST_F(HandWindow, AnItemPutIntoAnEmptySlotTakesTheConditionAndEmptiesTheHand) {
    open_pockets();
    carry(0x2000, 0);
    put_into(kGridPocketItems, 2, 1);
    EXPECT_EQ(menu_pocket(7), 0x2000);
    EXPECT_EQ(menu_pocket_condition(7), 0u);
    EXPECT_EQ(hand()->held_item, 0);
    EXPECT_EQ(hand()->hand_anim, kHandOpenIdle);
    EXPECT_EQ(sounds(96), 1);
    // An item put onto another takes its place and the hand closes on the other.
    menu_pocket_write(8, 0x2A01, 0);
    carry(0x2000);
    put_into(kGridPocketItems, 3, 1);
    EXPECT_EQ(menu_pocket(8), 0x2000);
    EXPECT_EQ(hand()->held_item, 0x2A01);
}

TEST_F(HandWindow, AThirtyThousandBagIntoTheWalletAddsItAndCountsTheWalletUp) {
    open_pockets();
    carry(0x2102);
    put_into(kGridWallet, 0, 0);
    EXPECT_EQ(menu_wallet(), 31000);
    pocket_window* p = pocket_record(&manager());
    EXPECT_EQ(p->wallet_step, 714);
    EXPECT_EQ(hand()->held_item, 0);
    EXPECT_EQ(sounds(4178), 1);
    // The shown wallet walks up while the money timer runs out.
    for (int i = 0; i < 60 && hand()->money_timer > 0; ++i) rig->frame();
    EXPECT_EQ(hand()->money_timer, 0);
    EXPECT_EQ(p->wallet_shown, 31000);
    EXPECT_EQ(p->wallet_step, 0);
    // A bag that would pass 99,999 is refused with warning 2.
    menu_set_wallet(70000);
    carry(0x2102);
    item_tag_set_cursor(&manager(), kGridWallet, 0, 0);
    item_tag_put(&manager(), rig->window(kSubmenuPocket), &label());
    EXPECT_EQ(manager().requested_kind, kSubmenuWarning);
    EXPECT_EQ(manager().arg_a, 2);
    EXPECT_EQ(menu_wallet(), 70000);
    EXPECT_EQ(hand()->held_item, 0x2102);
}

TEST_F(HandWindow, APresentHandedInThroughModeThirteenArrivesOpenedAndKeepsItsWrapping) {
    player_lib_deferred_clear();
    open_pockets(13, 0x2520);
    EXPECT_EQ(hand()->held_item, 0x223A);
    EXPECT_EQ(hand()->held_condition, 1u);
    EXPECT_EQ(hand()->grip_x, 10.0f);
    put_into(kGridPocketItems, 2, 0);
    EXPECT_EQ(menu_pocket(2), 0x223A);
    EXPECT_EQ(menu_pocket_condition(2), 1u);
    // With the hand empty the window hands over to the player (a plain stand) and slides out.
    EXPECT_EQ(player_deferred_request.action, 7);
    ASSERT_GT(rig->run_until_idle(), 0);
    player_lib_deferred_clear();
}

TEST_F(HandWindow, ClothesPutOnThePlayerWaitForTheChangesFrame36) {
    menu_set_cloth(0x2400, 0);
    open_pockets();
    carry(0x2401);
    item_tag_set_cursor(&manager(), kGridTool, 0, 0);
    item_tag_put(&manager(), rig->window(kSubmenuPocket), &label());
    EXPECT_EQ(manager().overlay->picture.request, 2);
    EXPECT_EQ(sounds(284), 1);
    pocket_window* p = pocket_record(&manager());
    // The hand is open long before; the change waits for the frame the picture has reached.
    float seen = 0.0f;
    for (int i = 0; i < 120 && menu_cloth_item() == 0x2400; ++i) {
        seen = pocket_picture_frame_now(p);
        rig->frame();
    }
    EXPECT_EQ(menu_cloth_item(), 0x2401);
    EXPECT_EQ(seen, 36.0f);
    EXPECT_EQ(manager().overlay->picture.anim, 2);
    // The old cloth goes back to the pockets.
    EXPECT_EQ(menu_pocket(0), 0x2400);
}

TEST_F(HandWindow, WhatThePlayerTakesOffGoesIntoTheLetterThePresentCameFrom) {
    struct Case {
        const char* what;
        uint16_t worn, present;
    };
    const Case cases[] = {{"tool", 0x2202, 0x2203}, {"cloth", 0x2400, 0x2401}};
    open_pockets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        menu_set_tool(c.worn == 0x2202 ? c.worn : 0);
        menu_set_cloth(c.worn == 0x2400 ? c.worn : 0x2410, 0);
        // The player's own letter in the first letter cell carries the present.
        uint8_t* letter = menu_letter(0);
        std::memset(letter, 0, kMailLetterBytes);
        letter[kMailStatus] = kMailStatusWritten;
        std::memcpy(letter + kMailPresent, &c.present, 2);
        item_tag_set_cursor(&manager(), kGridLetters, 0, 0);
        item_tag_grab(&manager(), rig->window(kSubmenuPocket), &label(), 1);
        ASSERT_EQ(hand()->held_item, c.present);
        // The hand closes on it, then puts it on the player; the hand ends empty.
        for (int i = 0; i < 60 && hand()->hand_anim != kHandClosed; ++i) rig->frame();
        put_into(kGridTool, 0, 0);
        for (int i = 0; i < 120 && hand() != nullptr && hand()->held_item != 0; ++i) rig->frame();
        EXPECT_EQ(hand()->held_item, 0);
        EXPECT_EQ(c.worn == 0x2202 ? menu_tool() : menu_cloth_item(), c.present);
        uint16_t present = 0;
        std::memcpy(&present, letter + kMailPresent, 2);
        EXPECT_EQ(present, c.worn) << "the letter's present is empty: what was taken off goes there";
        for (int32_t n = 0; n < kPockets; ++n) EXPECT_EQ(menu_pocket(n), 0) << n;
    }
}

// The mailbox and the stored letters take letters alone: an item carried onto one of their
// letters with L stays in the hand, and the letter keeps its empty present and its status.
TEST_F(HandWindow, AnItemPutOntoAMailboxOrStoredLetterStaysInTheHand) {
    struct Case {
        const char* where;
        int32_t pocket_mode, kind, grid;
    };
    const Case cases[] = {{"mailbox", 1, kSubmenuMailbox, kGridMailbox},
                          {"letter storage", 14, kSubmenuLetterStorage, kGridStorageLetters}};
    // The letter storage's block comes from the game arena and the kept save block.
    std::vector<uint8_t> arena(256 * 1024);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    struct ArenaEnd {
        ~ArenaEnd() { game_arena_cleanup(); }
    } arena_end;
    pc_keep_blocks_alloc();
    pc_keep_block_reset(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        rig.reset();
        submenu_manager_clear_real(&play()->submenu);
        rig = std::make_unique<SubmenuRig>(play());
        // The pockets open with the window as their companion on top.
        submenu_request_window(&manager(), kSubmenuPocket, c.pocket_mode, 0);
        for (int i = 0; i < 30 && manager().current_kind != c.kind; ++i) rig->frame();
        ASSERT_EQ(manager().current_kind, c.kind);
        ASSERT_TRUE(rig->settle());
        uint8_t* letter = item_tag_cell_letter(&manager(), c.grid, 0, 0);
        ASSERT_NE(letter, nullptr);
        std::memset(letter, 0, kMailLetterBytes);
        letter[kMailStatus] = kMailStatusDelivered;
        carry(0x2203);
        item_tag_set_cursor(&manager(), c.grid, 0, 0);
        rig->frame(kPadL);
        EXPECT_EQ(hand()->hand_anim_request, kHandOpen);
        for (int i = 0; i < 60; ++i) rig->frame();
        uint16_t present = 0;
        std::memcpy(&present, letter + kMailPresent, 2);
        EXPECT_EQ(present, 0);
        EXPECT_EQ(letter[kMailStatus], kMailStatusDelivered);
        EXPECT_EQ(hand()->held_item, 0x2203);
    }
    rig.reset();
}

TEST(HandCursor, TheHotSpotIsTheTurnedGripOffset) {
    float x = 0.0f, y = 0.0f;
    hand_pointer_hotspot(&x, &y);
    EXPECT_NEAR(x, 10.88f, 0.02f);
    EXPECT_NEAR(y, -12.14f, 0.02f);
}

TEST_F(HandWindow, TheClickTimerRunsWhileThePointerIsInUse) {
    fakes.pointer.inside = fakes.pointer.recent = 1;
    fakes.pointer.mode = 1;
    struct Step {
        uint32_t pressed, held;
        float timer;
    };
    // A press starts it at 1; held, it stops at 3; let go it runs on and ends at 6.
    const Step steps[] = {
        {kPointerPrimary, kPointerPrimary, 1.0f}, {0, kPointerPrimary, 1.275f}, {0, kPointerPrimary, 1.55f}};
    for (const Step& s : steps) {
        fakes.pointer.pressed = s.pressed;
        fakes.pointer.held = s.held;
        hand_pointer_step();
        EXPECT_FLOAT_EQ(hand_pointer_timer(), s.timer);
    }
    for (int i = 0; i < 20; ++i) hand_pointer_step();
    EXPECT_FLOAT_EQ(hand_pointer_timer(), 3.0f);
    fakes.pointer.held = 0;
    int frames = 0;
    while (hand_pointer_timer() > 0.0f && frames < 40) hand_pointer_step(), ++frames;
    EXPECT_EQ(frames, 11); // 3 + 11 x 0.275 reaches 6
    // The second button starts it while the first is not held; without the pointer it is 0.
    fakes.pointer.pressed = kPointerSecondary;
    hand_pointer_step();
    EXPECT_FLOAT_EQ(hand_pointer_timer(), 1.0f);
    fakes.pointer = {};
    hand_pointer_step();
    EXPECT_FLOAT_EQ(hand_pointer_timer(), 0.0f);
}

TEST(HandCursor, TheClickTimerChoosesTheFrameOfTheCloseOrTheOpen) {
    struct Case {
        float timer;
        int32_t frame;
    };
    // Up to 3 the 30 frames of the close (1 its first, 3 its last), above 3 the 30 of the open
    // (6 its last).
    const Case cases[] = {{0.0f, 0}, {1.0f, 0}, {2.0f, 14}, {3.0f, 29}, {3.01f, 30}, {6.0f, 59}};
    for (const Case& c : cases) EXPECT_EQ(hand_pointer_frame(c.timer), c.frame) << c.timer;
}

// The hand model of the cursor tests: one list per frame for the back, one for the front.
struct CursorModel {
    GfxCommand back[kHandModelFrames][1];
    GfxCommand front[kHandModelFrames][1];
    hand_model_data data{};
    CursorModel() {
        for (int i = 0; i < kHandModelFrames; ++i) {
            back[i][0] = front[i][0] = {kGfxEndList, 0, 0};
            data.back[i] = back[i];
            data.front[i] = front[i];
        }
    }
};

// What one game frame's lists hold of the hand: calls of its back lists (any frame) and the
// copy-slot commands of the cursor.
struct HandDrawn {
    int backs = 0, fronts = 0;
    std::vector<uint32_t> copy_commands;
};
HandDrawn hand_drawn(const CursorModel& model) {
    HandDrawn d;
    for (const GraphList l : {kListFont, kListOverlay}) {
        const TwoEndArena* list = graph_list(graph_context(), l);
        for (auto* c = reinterpret_cast<const GfxCommand*>(list->base);
             c < reinterpret_cast<const GfxCommand*>(list->head); ++c) {
            if (c->w0 == 0 && (c->w1 & 0xFFFF00u) >= 0xAC5800u && (c->w1 & 0xFFFF00u) <= 0xAC5A00u)
                d.copy_commands.push_back(c->w1);
            if (c->w0 != kGfxCallList) continue;
            for (int i = 0; i < kHandModelFrames; ++i) {
                if (c->ptr == reinterpret_cast<uint64_t>(model.back[i])) ++d.backs;
                if (c->ptr == reinterpret_cast<uint64_t>(model.front[i])) ++d.fronts;
            }
        }
    }
    return d;
}

TEST_F(HandWindow, OutsideTheMenusTheCursorHandIsRenderedIntoItsSlotAndDrawnAtThePointer) {
    static CursorModel model;
    hand_set_model_data(&model.data);
    struct Case {
        const char* name;
        bool pointer;
        uint32_t pressed;
        bool design_editor;
        bool drawn;
        uint32_t frame;
    };
    const Case cases[] = {
        {"no pointer", false, 0, false, false, 0},
        {"pointer at rest", true, 0, false, true, 0},
        {"a click starts the close", true, kPointerPrimary, false, true, 0},
        {"the design editor shows", true, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        fakes.pointer = {};
        if (c.pointer) {
            fakes.pointer.inside = fakes.pointer.recent = 1;
            fakes.pointer.x = 40.0f, fakes.pointer.y = 50.0f;
            fakes.pointer.pressed = c.pressed;
        }
        play()->submenu.process_state = c.design_editor ? kSubmenuRun : kSubmenuIdle;
        play()->submenu.current_kind = c.design_editor ? kSubmenuDesignEditor : 0;
        graph_setup_lists(graph_context());
        hand_pointer_step();
        hand_pointer_draw(&play()->state);
        const HandDrawn d = hand_drawn(model);
        if (!c.drawn) {
            EXPECT_TRUE(d.copy_commands.empty()) << c.name;
            EXPECT_EQ(d.backs, 0) << c.name;
            continue;
        }
        // Set-up, the hand's two halves, the copy into the frame's slot, then the slot at the pointer.
        const std::vector<uint32_t> expected = {0xAC5800u, 0xAC5900u + c.frame, 0xAC5A00u + c.frame};
        EXPECT_EQ(d.copy_commands, expected) << c.name;
        EXPECT_EQ(d.backs, 1) << c.name;
        EXPECT_EQ(d.fronts, 1) << c.name;
    }
    // Later in the click the open's frames are used.
    play()->submenu.process_state = kSubmenuIdle;
    play()->submenu.current_kind = 0;
    fakes.pointer.pressed = 0;
    for (int i = 0; i < 8; ++i) hand_pointer_step(); // 1.275 + 8 x 0.275 = 3.475
    graph_setup_lists(graph_context());
    hand_pointer_draw(&play()->state);
    const HandDrawn later = hand_drawn(model);
    ASSERT_FALSE(later.copy_commands.empty());
    EXPECT_GE(later.copy_commands.back(), 0xAC5A00u + 30);
    EXPECT_LE(later.copy_commands.back(), 0xAC5A00u + 59);
    hand_set_model_data(nullptr);
    fakes.pointer = {};
}

TEST_F(HandWindow, WithTheHandWindowOpenTheCursorIsNotDrawnASecondTime) {
    static CursorModel model;
    hand_set_model_data(&model.data);
    menu_pocket_write(0, 0x2000, 0);
    open_pockets();
    fakes.pointer.inside = fakes.pointer.recent = fakes.pointer.motion = 1;
    fakes.pointer.mode = 1;
    fakes.pointer.x = 83.0f, fakes.pointer.y = 130.0f;
    for (int i = 0; i < 3; ++i) {
        hand_pointer_step();
        rig->frame();
        hand_pointer_draw(&play()->state);
        const HandDrawn d = hand_drawn(model);
        EXPECT_EQ(d.backs, 1) << i;
        EXPECT_TRUE(d.copy_commands.empty()) << i;
    }
    hand_set_model_data(nullptr);
    fakes.pointer = {};
}

TEST_F(HandWindow, OneHandIsDrawnBeforeTheTagsOrAfterThemWithThePointer) {
    static GfxCommand back[1] = {{kGfxEndList, 0, 0}}, front[1] = {{kGfxEndList, 0, 0}};
    static hand_model_data model;
    for (int i = 0; i < kHandModelFrames; ++i) model.back[i] = back, model.front[i] = front;
    hand_set_model_data(&model);
    menu_pocket_write(0, 0x2000, 0);
    open_pockets();
    for (const bool pointer : {false, true}) {
        if (pointer) {
            fakes.pointer.inside = fakes.pointer.recent = fakes.pointer.motion = 1;
            fakes.pointer.mode = 1;
            fakes.pointer.x = 83.0f, fakes.pointer.y = 130.0f;
        }
        rig->frame();
        const TwoEndArena* list = graph_list(graph_context(), kListFont);
        int backs = 0;
        for (auto* c = reinterpret_cast<const GfxCommand*>(list->base);
             c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
            if (c->w0 == kGfxCallList && c->ptr == reinterpret_cast<uint64_t>(back)) ++backs;
        EXPECT_EQ(backs, 1) << pointer;
        EXPECT_EQ(item_tag_record(&manager())->pointer_active, pointer ? 1 : 0);
    }
    hand_set_model_data(nullptr);
    fakes.pointer = {};
}

TEST_F(HandWindow, TheDataFileGivesTheHandModel) {
    // Frame 0's back and front halves, each a tagged list.
    std::string text = "orvelan-game-data 1\n"
                       "record hand_lists GfxCommand 4\n"
                       "  0xE0000000 0xBAC0 -  0xDF000000 0 -\n"
                       "  0xE0000000 0xF207 -  0xDF000000 0 -\n"
                       "end\n"
                       "table hand_model\n  @hand_lists[0]";
    for (int i = 1; i < kHandModelFrames; i++) text += " -";
    text += "  @hand_lists[2]";
    for (int i = 1; i < kHandModelFrames; i++) text += " -";
    text += "\nend\n";
    orv::game_test::GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    fakes.pointer = {};
    hand_pointer_step(); // without a pointer the timer starts again: frame 0
    fakes.pointer.inside = fakes.pointer.recent = 1;
    fakes.pointer.x = 40.0f, fakes.pointer.y = 50.0f;
    play()->submenu.process_state = kSubmenuIdle;
    play()->submenu.current_kind = 0;
    graph_setup_lists(graph_context());
    copy_slots_invalidate(); // the frame's slot is rendered again
    hand_pointer_step();
    hand_pointer_draw(&play()->state);
    std::vector<uint32_t> tags;
    for (const GraphList l : {kListFont, kListOverlay}) {
        const TwoEndArena* list = graph_list(graph_context(), l);
        for (auto* c = reinterpret_cast<const GfxCommand*>(list->base);
             c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
            if (c->w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c->ptr)->w0 == 0xE0000000u)
                tags.push_back(reinterpret_cast<const GfxCommand*>(c->ptr)->w1);
    }
    EXPECT_EQ(tags, (std::vector<uint32_t>{0xBAC0, 0xF207})); // the back half, then the front
    fakes.pointer = {};
}

// The program's tables installed before the menus' fakes go over them, so the copy slots ask the
// hand the way the running game has them ask.
struct ProgramTablesFirst {
    ProgramTablesFirst() { game_tables_install(); }
};

class HandCursorCopy : private ProgramTablesFirst, public HandWindow {
protected:
    void SetUp() override {
        HandWindow::SetUp();
        saved_ = copy_slot_services;
        copy_slot_services.pointer_shown = [](float* x, float* y) {
            *x = 100.0f;
            *y = 60.0f;
            return true;
        };
        pc_render_width = 640;
        pc_render_height = 480;
        copy_slots_invalidate();
    }
    void TearDown() override {
        copy_slot_services.pointer_shown = saved_.pointer_shown;
        HandWindow::TearDown();
    }
    // The top-left corner of the copied hand drawn at the pointer (100, 60) after a capture into
    // slot 3.
    static std::array<float, 2> copied_corner() {
        orv::test::gxd::reset();
        copy_slot_begin();
        copy_slot_capture(3);
        copy_slot_draw(3);
        const auto& drawn = orv::test::gxd::recording().primitives;
        if (drawn.size() != 1 || drawn[0].vertices.size() != 4) return {-1.0f, -1.0f};
        return {drawn[0].vertices[0].position[0], drawn[0].vertices[0].position[1]};
    }
    CopySlotServices saved_{};
};

// The copied hand sits at the pointer moved by the hand's grip offset turned by its fixed angles
// (13.38, 9.64 open; 8.76, 4.33 closed; y up, so the picture moves up): its 64-pixel square
// starts at ((100 + x - 16) x 2, (60 - y - 16) x 2) in the 640 x 480 frame.
TEST_F(HandCursorCopy, TheCopiedHandMovesWithTheGripOfTheHandsPose) {
    const std::array<float, 2> open = {194.76f, 68.72f}, closed = {185.52f, 79.34f};
    auto near = [](const std::array<float, 2>& a, const std::array<float, 2>& b) {
        return std::fabs(a[0] - b[0]) < 0.05f && std::fabs(a[1] - b[1]) < 0.05f;
    };
    // No hand built: the open hand's grip.
    std::array<float, 2> at = copied_corner();
    EXPECT_TRUE(near(at, open)) << at[0] << ", " << at[1];
    // The pockets' hand, open, then closing on an item: the grip eases toward the closed one.
    menu_pocket_write(0, 0x2000, 0);
    open_pockets();
    ASSERT_NE(hand(), nullptr);
    at = copied_corner();
    EXPECT_TRUE(near(at, open)) << at[0] << ", " << at[1];
    rig->frame(kPadL);
    ASSERT_EQ(hand()->held_item, 0x2000);
    rig->frame();
    at = copied_corner();
    EXPECT_LT(at[0], open[0] - 0.05f);
    EXPECT_GT(at[0], closed[0] + 0.05f);
    EXPECT_GT(at[1], open[1] + 0.05f);
    EXPECT_LT(at[1], closed[1] - 0.05f);
    for (int i = 0; i < 40 && hand()->grip_x != 10.0f; ++i) rig->frame();
    at = copied_corner();
    EXPECT_TRUE(near(at, closed)) << at[0] << ", " << at[1];
}

} // namespace
