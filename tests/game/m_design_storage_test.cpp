// The design storage window: swaps between the player's list and the kept drawers with the
// position list, the worn-design flag, drawer turns, keeping and leaving, and a window that
// cannot get its buffer.
#include "support/game/segment_words.h"
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"

#include "game/game_arena.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_tag_marks.h"
#include "game/m_tag_menu.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/two_end_arena.h"
#include "game/m_font.h"
#include "game/original_design.h"
#include "game/padmgr.h"
#include "game/player_records.h"
#include "port/save/home_town.h"
#include "support/log_capture.h"
#include "game/keyframe.h"
#include "game/menu_draw.h"
#include "game/menus/menu_window_fixture.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::pair<int, int>> g_order_swaps;

class DesignStorage : public ::testing::Test {
protected:
    void SetUp() override {
        use_fresh_player(0);
        region.resize(256 * 1024);
        game_arena_init(region.data(), static_cast<uint32_t>(region.size()));
        pc_keep_blocks_alloc();
        // Kept designs: drawer d slot s has palette d and every picture byte 16 d + s.
        uint8_t* kept = hmts::save::keep_block(0);
        for (int d = 0; d < 8; d++) {
            std::memcpy(kept + 4 + 12 * d, "DRAWER      ", 12);
            for (int s = 0; s < 12; s++) {
                uint8_t* design = kept + 128 + 544 * (12 * d + s);
                design[16] = static_cast<uint8_t>(d);
                std::memset(design + 32, 16 * d + s, 512);
            }
        }
        // The player's designs: design i has palette 15 - i and picture bytes 0xA0 + i.
        for (int i = 0; i < 8; i++) {
            uint8_t* design = player_current() + 0x1240 + 544 * i;
            design[16] = static_cast<uint8_t>(15 - i);
            std::memset(design + 32, 0xA0 + i, 512);
        }
        // Order list: position k shows design 7 - k.
        for (int k = 0; k < 8; k++) {
            menu.design_bytes[k] = static_cast<uint8_t>(7 - k);
            player_current()[0x2340 + k] = static_cast<uint8_t>(7 - k);
        }
        MenuRuntime table = menu_runtime();
        table.design_order_swap = [](submenu_manager*, int32_t a, int32_t b) { g_order_swaps.push_back({a, b}); };
        install_menu_runtime(table);
        g_order_swaps.clear();
        menu.open(kSubmenuDesignStorage, 2, 0);
    }
    void TearDown() override {
        design_storage_destruct(&menu.manager);
        game_arena_cleanup();
        hmts::save::reset_save_layer();
    }
    void wear(uint16_t field) { std::memcpy(player_current() + 0x1088, &field, 2); }
    void open() {
        design_storage_construct(&menu.manager);
        w = design_storage_record();
        ASSERT_NE(w, nullptr);
    }
    static uint16_t code(int position) { return static_cast<uint16_t>(kDesignCodeBase + position); }
    // Answers the confirmation opened over the storage.
    void answer(int32_t a) {
        menu.window(kSubmenuDesignStorage)->state = 2;
        menu.open(kSubmenuConfirm, 3, 0);
        menu.close(kSubmenuConfirm, a);
        design_storage_move(&menu.manager);
    }
    std::vector<uint8_t> region;
    FakeNeighbours fakes;
    MenuRuntimeFake menu;
    design_storage_work* w = nullptr;
};

TEST_F(DesignStorage, OpensWithTheKeptBlock) {
    open();
    EXPECT_EQ(menu.window(kSubmenuDesignStorage)->slide_flags, 1);
    EXPECT_EQ(std::memcmp(w->storage, hmts::save::keep_block(0), kKeepOriginalBytes), 0);
    for (int p = 0; p < 104; p++) EXPECT_EQ(w->position_list[p], p);
    for (int d = 0; d < 8; d++) EXPECT_EQ(w->drawer_order[d], d);
    EXPECT_EQ(w->worn_slot, 255);
    EXPECT_EQ(design_storage_palette_number(8 + 12 * 3 + 4), 3);
    EXPECT_EQ(design_storage_picture(8 + 12 * 3 + 4)[0], 16 * 3 + 4);
    EXPECT_EQ(design_storage_picture(7), nullptr); // the placeholder
    EXPECT_EQ(design_storage_palette_number(104), 0);
    EXPECT_EQ(std::memcmp(design_storage_drawer_name(2), "DRAWER      ", 12), 0);
    EXPECT_EQ(design_storage_design(1, 2), w->storage + 128 + 544 * 14);
    menu.frame(); // slide ends
    menu.frame();
    EXPECT_TRUE(menu.log.has("list_open(18)"));
}

TEST_F(DesignStorage, SwapsByPosition) {
    open();
    // Two of the player's positions: the order list entries are exchanged.
    design_storage_swap(&menu.manager, code(1), code(6));
    EXPECT_EQ(g_order_swaps, (std::vector<std::pair<int, int>>{{1, 6}}));
    EXPECT_EQ(w->position_list[1], 6);
    EXPECT_EQ(w->position_list[6], 1);
    // Two storage places: whole records exchanged in the buffer only.
    design_storage_swap(&menu.manager, code(8), code(8 + 12 * 7 + 11));
    EXPECT_EQ(w->storage[128 + 16], 7);
    EXPECT_EQ(w->storage[128 + 32], 16 * 7 + 11);
    EXPECT_EQ(w->storage[128 + 544 * 95 + 16], 0);
    EXPECT_EQ(w->storage[128 + 544 * 95 + 543], 0);
    EXPECT_EQ(hmts::save::keep_block(0)[128 + 32], 0);
    EXPECT_EQ(w->position_list[8], 103);
    EXPECT_EQ(w->position_list[103], 8);
    // Mixed: position 2 shows design 5; it goes into drawer 0 slot 3 and that design comes out.
    design_storage_swap(&menu.manager, code(8 + 3), code(2));
    const uint8_t* own = player_current() + 0x1240 + 544 * 5;
    EXPECT_EQ(own[16], 0);
    EXPECT_EQ(own[32], 3);
    EXPECT_EQ(w->storage[128 + 544 * 3 + 16], 10);
    EXPECT_EQ(w->storage[128 + 544 * 3 + 32], 0xA5);
    EXPECT_EQ(w->position_list[2], 11);
    EXPECT_EQ(w->position_list[11], 2);
}

TEST_F(DesignStorage, HiddenAndMarkedSlots) {
    open();
    design_storage_hide_slot(3, 11);
    design_storage_hide_slot(3, 12); // past the drawer: ignored
    EXPECT_TRUE(design_storage_slot_hidden(3, 11));
    EXPECT_FALSE(design_storage_slot_hidden(3, 10));
    EXPECT_FALSE(design_storage_slot_hidden(2, 11));
    design_storage_clear_hidden();
    EXPECT_FALSE(design_storage_slot_hidden(3, 11));
    w->marked_slots = 0xFFFFFFFF;
    EXPECT_TRUE(design_storage_slot_marked(11));
    EXPECT_FALSE(design_storage_slot_marked(12));
    design_storage_clear_marked();
    EXPECT_FALSE(design_storage_slot_marked(0));
    EXPECT_TRUE(design_storage_is_storage_position(8));
    EXPECT_TRUE(design_storage_is_storage_position(103));
    EXPECT_FALSE(design_storage_is_storage_position(7));
    EXPECT_FALSE(design_storage_is_storage_position(104));
}

TEST_F(DesignStorage, DrawerTurns) {
    open();
    EXPECT_EQ(design_storage_turn_to(0), 0); // the top drawer
    EXPECT_EQ(design_storage_turn_to(8), 0);
    EXPECT_EQ(design_storage_turn_to(5), 1);
    EXPECT_EQ(w->turn_timer, 40);
    design_storage_turn_step(&menu.manager, w, 20);
    EXPECT_EQ(design_storage_top_drawer(), 5);
    const uint8_t order[8] = {5, 0, 1, 2, 3, 4, 6, 7};
    for (int k = 0; k < 8; k++) EXPECT_EQ(w->drawer_order[k], order[k]);
    design_storage_turn_step(&menu.manager, w, 25);
    EXPECT_EQ(w->turn_timer, 0);
    EXPECT_TRUE(menu.log.has("hand_notice(1)"));
    EXPECT_TRUE(menu.log.has("list_turn_end"));
    EXPECT_EQ(design_storage_turn_to(5), 0);
}

TEST_F(DesignStorage, SettingItUpAgainTellsAnOpenHandUnlessItCloses) {
    open();
    static int hand_record_stand_in;
    struct Case {
        bool hand;
        int32_t next_state;
        bool told;
    };
    const Case cases[] = {{true, 1, true}, {true, 2, true}, {true, 4, false}, {false, 1, false}};
    for (const Case& c : cases) {
        menu.log.clear();
        menu.manager.overlay->window_data[kSubmenuHand] = c.hand ? &hand_record_stand_in : nullptr;
        menu.window(kSubmenuDesignStorage)->next_state = c.next_state;
        design_storage_set(&menu.manager);
        EXPECT_EQ(menu.log.has("hand_notice(2)"), c.told) << c.hand << " " << c.next_state;
        EXPECT_EQ(menu.manager.overlay->move_proc, design_storage_move);
    }
    menu.manager.overlay->window_data[kSubmenuHand] = nullptr;
}

TEST_F(DesignStorage, KeepWritesDesignsAndTheBlock) {
    open();
    design_storage_swap(&menu.manager, code(8), code(9));
    answer(0);
    EXPECT_TRUE(menu.log.has("design_choice_write_back"));
    EXPECT_TRUE(menu.log.has("slide_start(24,0)"));
    EXPECT_EQ(hmts::save::keep_block(0)[128 + 32], 1);
    EXPECT_EQ(hmts::save::keep_block(0)[128 + 544 + 32], 0);
    EXPECT_EQ(design_storage_worn_moved(), 0);
}

TEST_F(DesignStorage, OtherAnswersWriteNothing) {
    open();
    design_storage_swap(&menu.manager, code(8), code(9));
    answer(1);
    EXPECT_EQ(menu.window(kSubmenuDesignStorage)->state, 1);
    EXPECT_FALSE(menu.log.has("slide_start(24,0)"));
    answer(3);
    EXPECT_TRUE(menu.log.has("slide_start(24,0)"));
    EXPECT_FALSE(menu.log.has("design_choice_write_back"));
    EXPECT_EQ(hmts::save::keep_block(0)[128 + 32], 0);
    // The keyboard closing brings the storage back.
    menu.window(kSubmenuDesignStorage)->state = 2;
    menu.open(kSubmenuKeyboard, 0, 32);
    menu.close(kSubmenuKeyboard);
    design_storage_move(&menu.manager);
    EXPECT_EQ(menu.window(kSubmenuDesignStorage)->state, 1);
    EXPECT_EQ(menu.window(kSubmenuDesignStorage)->next_state, 1);
}

// Keeping with no kept block to write into keeps nothing: the player's designs are not written
// back, the worn design is not counted as moved, the refusal sounds and the failure is reported.
TEST_F(DesignStorage, KeepThatCannotBeWrittenWritesNothingBack) {
    wear(256 + 5);
    open();
    design_storage_swap(&menu.manager, code(2), code(8 + 4)); // the worn design into a drawer
    hmts::save::reset_save_layer();
    orv::test::LogCapture log;
    answer(0);
    EXPECT_FALSE(menu.log.has("design_choice_write_back"));
    EXPECT_TRUE(menu.log.has("slide_start(24,0)"));
    EXPECT_EQ(design_storage_worn_moved(), 0);
    EXPECT_EQ(fakes.log.count("Vx_SystemSeStart(4106)"), 1);
    EXPECT_TRUE(log.contains("[PC] kept block 0: save failed!"));
}

TEST_F(DesignStorage, WornDesignFlag) {
    struct Case {
        const char* what;
        uint16_t clothing;
        std::vector<std::pair<int, int>> swaps; // positions
        std::map<int, uint8_t> order_after;     // order-list entries changed by the swaps
        uint8_t moved;
    } cases[] = {
        // Position 2 shows design 5, worn. Into the storage: the records change places, the order
        // list stays, so position 2 now came from storage place 12.
        {"into the storage", 256 + 5, {{2, 8 + 4}}, {}, 1},
        {"within the list", 256 + 5, {{2, 6}}, {{2, 1}, {6, 5}}, 0},
        {"another design stored", 256 + 5, {{3, 8}}, {}, 0},
        {"not wearing a design", 12, {{2, 8}}, {}, 0},
    };
    for (const auto& c : cases) {
        wear(c.clothing);
        for (int k = 0; k < 8; k++) {
            menu.design_bytes[k] = static_cast<uint8_t>(7 - k);
            player_current()[0x2340 + k] = static_cast<uint8_t>(7 - k);
        }
        design_storage_destruct(&menu.manager);
        // Opened afresh over nothing (not over itself).
        menu.overlay.move_proc = nullptr;
        menu.manager.current_kind = 0;
        menu.open(kSubmenuDesignStorage, 2, 0);
        open();
        if (c.clothing >= 256) {
            EXPECT_EQ(w->worn_slot, 5) << c.what;
            EXPECT_EQ(w->worn_position, 2) << c.what;
        } else {
            EXPECT_EQ(w->worn_slot, 255) << c.what;
        }
        for (auto [a, b] : c.swaps) design_storage_swap(&menu.manager, code(a), code(b));
        for (auto [k, v] : c.order_after) menu.design_bytes[k] = v;
        answer(0);
        EXPECT_EQ(design_storage_worn_moved(), c.moved) << c.what;
    }
}

TEST_F(DesignStorage, WithoutTheBufferItDoesNotOpen) {
    game_arena_cleanup();
    const uint8_t before = hmts::save::keep_block(0)[128 + 32];
    design_storage_construct(&menu.manager);
    EXPECT_EQ(design_storage_record(), nullptr);
    EXPECT_EQ(menu.window(kSubmenuDesignStorage)->state, 4);
    menu.frame();
    EXPECT_TRUE(menu.log.has("open_window(24)"));
    EXPECT_FALSE(menu.log.has("list_open(18)"));
    menu.draw(nullptr);
    EXPECT_FALSE(menu.log.has("list_draw"));
    EXPECT_EQ(design_storage_picture(8), nullptr);
    EXPECT_EQ(hmts::save::keep_block(0)[128 + 32], before);
}

TEST(DesignStorageName, CentredWithoutTrailingSpaces) {
    const uint8_t* names[] = {reinterpret_cast<const uint8_t*>("ABC         "),
                              reinterpret_cast<const uint8_t*>("TWELVE CHARS"),
                              reinterpret_cast<const uint8_t*>("            ")};
    const int32_t lengths[] = {3, 12, 0};
    for (int i = 0; i < 3; i++) {
        float left = 0.0f;
        EXPECT_EQ(design_storage_name_layout(names[i], 20.0f, &left), lengths[i]);
        const float width = 0.875f * static_cast<float>(font_text_width(names[i], lengths[i], 1));
        EXPECT_FLOAT_EQ(left + width / 2.0f, 214.0f) << i;
    }
}

TEST_F(DesignStorage, TabsInTheirColoursAndIcons) {
    open();
    static GfxCommand lists[10][1];
    static uint8_t placeholder[4];
    DesignStorageGraphics g{};
    for (int d = 0; d < 8; d++) g.tabs[d] = lists[d];
    g.drawer = lists[8];
    g.icon = lists[9];
    g.placeholder = placeholder;
    design_storage_set_graphics(&g);
    auto draw = [&] {
        std::vector<GfxCommand> cmds(kStorageCommands);
        GfxCommand* c = cmds.data();
        design_storage_draw_commands(w, &c);
        cmds.resize(static_cast<size_t>(c - cmds.data()));
        return cmds;
    };
    design_storage_turn_to(5);
    // While drawer 5 turns in, its tab is left out.
    auto cmds = draw();
    EXPECT_EQ(cmds.size(), 7u * 3 + 1);
    EXPECT_EQ(cmds[0].w1, 0x5F2D14FFu); // drawer 7 first
    EXPECT_EQ(cmds[1].w1, 0x552D0AFFu);
    EXPECT_EQ(cmds[2].ptr, reinterpret_cast<uintptr_t>(lists[7]));
    design_storage_turn_step(&menu.manager, w, 40);
    cmds = draw();
    ASSERT_EQ(cmds.size(), 8u * 3 + 1);
    // Order 5, 0, 1, 2, 3, 4, 6, 7 drawn from the back: drawer 5 last, in (135, 95, 20).
    EXPECT_EQ(cmds[21].w1, 0x875F14FFu);
    EXPECT_EQ(cmds[23].ptr, reinterpret_cast<uintptr_t>(lists[5]));
    EXPECT_EQ(cmds[24].ptr, reinterpret_cast<uintptr_t>(lists[8]));
    // Icons: nothing below scale 0.05; the storage design with its palette; a shadow; the
    // placeholder outside the storage. Each ends with its place and the icon quad.
    PlayShell shell;
    TwoEndArena* list = graph_list(graph_context(), kListFont);
    const auto icon = [&](int32_t position, float scale, bool shadow) {
        auto* from = reinterpret_cast<const GfxCommand*>(list->head);
        design_storage_draw_icon(list, 10.0f, 20.0f, scale, position, shadow);
        return std::vector<GfxCommand>(from, reinterpret_cast<const GfxCommand*>(list->head));
    };
    EXPECT_TRUE(icon(8 + 12 * 2, 0.04f, false).empty());
    auto drawn = icon(8 + 12 * 2, 1.0f, true);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].ptr, reinterpret_cast<uintptr_t>(design_palette(2)));
    EXPECT_EQ(drawn[1].ptr, reinterpret_cast<uintptr_t>(w->storage + 128 + 544 * 24 + 32));
    EXPECT_EQ(drawn[2].w1, 0x00000050u);
    EXPECT_EQ(drawn[3].w0, 0xDA380003u);
    EXPECT_EQ(drawn[4].ptr, reinterpret_cast<uintptr_t>(lists[9]));
    drawn = icon(3, 1.0f, false);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].ptr, reinterpret_cast<uintptr_t>(design_palette(0)));
    EXPECT_EQ(drawn[1].ptr, reinterpret_cast<uintptr_t>(placeholder));
    EXPECT_EQ(drawn[2].w1, 0xFFFFFFFFu);
    design_storage_set_graphics(nullptr);
}

} // namespace

namespace {

// The item tags' "Swap" over marked player designs and marked stored designs: the side with more
// marks loses its highest ones, then each pair is exchanged in turn.
TEST_F(DesignStorage, TagSwapEvensTheMarksAndExchangesPairs) {
    open();
    design_window own{};
    own.mark_bits = (1u << 0) | (1u << 2) | (1u << 5);
    item_tag_work tags{};
    menu.overlay.window_data[kSubmenuDesignChoice] = &own;
    menu.overlay.window_data[kSubmenuItemTag] = &tags;
    w->marked_slots = (1u << 1) | (1u << 3);
    tag_act_swap_designs(&menu.manager, menu.window(kSubmenuDesignStorage), 0);
    EXPECT_EQ(tags.design_swap.marks[0], (1u << 0) | (1u << 2));
    EXPECT_EQ(tags.design_swap.marks[1], (1u << 1) | (1u << 3));
    EXPECT_EQ(tags.design_swap.state, 1);
    EXPECT_EQ(own.mark_bits, 0);
    EXPECT_EQ(w->marked_slots, 0u);
    for (int i = 0; i < 400 && tags.design_swap.state != 0; ++i) item_tag_design_swap_step(&menu.manager);
    EXPECT_EQ(tags.design_swap.state, 0);
    // Positions 0 and 2 show designs 7 and 5; stored slots 1 and 3 of drawer 0 had bytes 1 and 3.
    EXPECT_EQ(submenu_design_record(&menu.manager, 0)[32], 1);
    EXPECT_EQ(submenu_design_record(&menu.manager, 2)[32], 3);
    EXPECT_EQ(submenu_design_record(&menu.manager, 5)[32], 0xA2);
    EXPECT_EQ(design_storage_design(0, 1)[32], 0xA7);
    EXPECT_EQ(design_storage_design(0, 3)[32], 0xA5);
    EXPECT_FALSE(design_storage_slot_hidden(0, 1));
    EXPECT_EQ(own.held_bits, 0);
    menu.overlay.window_data[kSubmenuDesignChoice] = nullptr;
    menu.overlay.window_data[kSubmenuItemTag] = nullptr;
}

// The storage asked for from the design choice window, until it stands open (state 1).
bool open_storage_from_choice(SubmenuRig& rig) {
    if (!rig.open(kSubmenuDesignChoice, 0, 0)) return false;
    submenu_request_window(&rig.manager(), kSubmenuDesignStorage, 2, 0);
    for (int i = 0; i < 60 && (rig.manager().current_kind != kSubmenuDesignStorage ||
                               rig.window(kSubmenuDesignStorage)->state != 1);
         ++i)
        rig.frame();
    return rig.manager().current_kind == kSubmenuDesignStorage;
}

// Each drawer's cloth, a list of its own that ends at once (its first word 10 + the drawer).
GfxCommand cloth[8][1];

void register_drawer_cloths() {
    for (int d = 0; d < 8; d++) {
        cloth[d][0] = {kGfxEndList, static_cast<uint32_t>(10 + d), 0};
        const std::string name = "assets/sav_win" + std::to_string(d + 1) + "_nuno_tex_rgb_ci4_pal.bin";
        menu_asset_register(name.c_str(), cloth[d]);
    }
}

// The top drawer in its own cloth colour, with the marker beside its tab at (105, 52 - 29 x d / 2):
// drawer 0 at the opening, drawer 5 (-20) after a turn to it.
TEST_F(SubmenuTest, TheStorageMarksTheTopDrawerAndDyesItsCloth) {
    std::vector<uint8_t> region(256 * 1024);
    game_arena_init(region.data(), static_cast<uint32_t>(region.size()));
    pc_keep_blocks_alloc();
    static GfxCommand marker[1] = {{kGfxEndList, 1, 0}};
    menu_asset_register("assets/sav_sentaku_v.bin", marker);
    register_drawer_cloths();
    ASSERT_TRUE(open_storage_from_choice(*rig));
    const submenu_window_state* w = rig->window(kSubmenuDesignStorage);
    const auto drawn = [&](int* drawer, float* marker_y) {
        GraphContext* graph = play()->state.graph;
        const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                           reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
        *drawer = -1;
        *marker_y = 1000.0f;
        for (size_t i = 1; i < cmds.size(); ++i) {
            if (cmds[i].w0 != kGfxCallList) continue;
            const auto* list = reinterpret_cast<const GfxCommand*>(cmds[i].ptr);
            for (int d = 0; d < 8; d++)
                if (list == cloth[d]) *drawer = d;
            if (list == marker && cmds[i - 1].w0 == kGfxLoadModelMatrix) {
                Matrix4f m{};
                mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[i - 1].ptr), &m);
                EXPECT_NEAR(m.m[3][0], 16.0f * (w->position_x + 105.0f), 0.1f);
                *marker_y = m.m[3][1] / 16.0f - w->position_y;
            }
        }
    };
    int drawer = -1;
    float marker_y = 0.0f;
    rig->frame();
    drawn(&drawer, &marker_y);
    EXPECT_EQ(drawer, 0);
    EXPECT_NEAR(marker_y, 52.0f, 0.1f);
    ASSERT_EQ(design_storage_turn_to(5), 1);
    for (int i = 0; i < 60 && design_storage_record()->turn_timer > 0; ++i) rig->frame();
    rig->frame();
    drawn(&drawer, &marker_y);
    EXPECT_EQ(drawer, 5);
    EXPECT_NEAR(marker_y, -20.0f, 0.1f);
    submenu_release_overlay(&manager());
    submenu_pre_init();
    game_arena_cleanup();
    hmts::save::reset_save_layer();
}

// The storage as the overlay draws it over the design window: the top drawer's twelve designs,
// each its own picture on its own palette over the drawer's design quad, on the cells of the
// stored-designs grid where the cursor and the hand find them (columns 0, 32 and 64, rows 44, 15,
// -14 and -43, moved with the window); a slot the hand holds is not drawn, a marked one gets the
// mark.
TEST_F(SubmenuTest, TheStorageDrawsTheTopDrawersDesignsOnTheirCells) {
    std::vector<uint8_t> region(256 * 1024);
    game_arena_init(region.data(), static_cast<uint32_t>(region.size()));
    pc_keep_blocks_alloc();
    uint8_t* kept = hmts::save::keep_block(0);
    for (int s = 0; s < 12; s++) {
        uint8_t* design = kept + 128 + 544 * s;
        design[16] = static_cast<uint8_t>(s);
        std::memset(design + 32, s, 512);
    }
    static GfxCommand quad[1] = {{kGfxEndList, 1, 0}}, mark[1] = {{kGfxEndList, 2, 0}};
    menu_asset_register("assets/sav_v.bin", quad);
    menu_asset_register("assets/sav_mark_v.bin", mark);
    ASSERT_TRUE(open_storage_from_choice(*rig));
    design_storage_hide_slot(0, 4);
    design_storage_record()->marked_slots = 1u << 7;
    rig->frame();
    const submenu_window_state* w = rig->window(kSubmenuDesignStorage);
    GraphContext* graph = play()->state.graph;
    const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                       reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
    // Each design drawn: its picture on segment 9 and its palette on segment 8, the piece at its
    // cell, the quad.
    std::vector<int> pictures;
    for (size_t i = 4; i < cmds.size(); ++i) {
        if (cmds[i].w0 != kGfxCallList || reinterpret_cast<const GfxCommand*>(cmds[i].ptr) != quad) continue;
        ASSERT_EQ(cmds[i - 1].w0, kGfxLoadModelMatrix);
        ASSERT_EQ(cmds[i - 3].w0, kSegmentCommand | 9 * 4);
        ASSERT_EQ(cmds[i - 4].w0, kSegmentCommand | 8 * 4);
        const int s = *reinterpret_cast<const uint8_t*>(cmds[i - 3].ptr);
        pictures.push_back(s);
        EXPECT_EQ(reinterpret_cast<const uint16_t*>(cmds[i - 4].ptr), design_palette(s)) << s;
        float x = 0, y = 0;
        item_tag_cell_position_in(&manager(), kGridStoredDesigns, s, &x, &y);
        EXPECT_FLOAT_EQ(x - item_tag_grid_offset(&manager(), kGridStoredDesigns), 32.0f * (s % 3)) << s;
        EXPECT_FLOAT_EQ(y, 44.0f - 29.0f * (s / 3)) << s;
        Matrix4f m{};
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[i - 1].ptr), &m);
        EXPECT_NEAR(m.m[3][0], 16.0f * (w->position_x + x), 0.1f) << s;
        EXPECT_NEAR(m.m[3][1], 16.0f * (w->position_y + y), 0.1f) << s;
    }
    EXPECT_EQ(pictures, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
    int marks = 0;
    for (size_t i = 1; i < cmds.size(); ++i)
        if (cmds[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(cmds[i].ptr) == mark) {
            Matrix4f m{};
            mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[i - 1].ptr), &m);
            float x = 0, y = 0;
            item_tag_cell_position_in(&manager(), kGridStoredDesigns, 7, &x, &y);
            EXPECT_NEAR(m.m[3][0], 16.0f * (w->position_x + x), 0.1f);
            ++marks;
        }
    EXPECT_EQ(marks, 1);
    submenu_release_overlay(&manager());
    submenu_pre_init();
    game_arena_cleanup();
    hmts::save::reset_save_layer();
}

// During a drawer turn both drawers are drawn in full with their designs: the one going out (0)
// moved down by the turn's offset E(t) = 100 sin(t pi / 40) and the one coming in (5) moved up by
// it, before and after the half-way point where drawer 5 comes to the top.
TEST_F(SubmenuTest, ADrawerTurnDrawsTheDrawerGoingOutAndTheOneComingIn) {
    std::vector<uint8_t> region(256 * 1024);
    game_arena_init(region.data(), static_cast<uint32_t>(region.size()));
    pc_keep_blocks_alloc();
    static GfxCommand quad[1] = {{kGfxEndList, 1, 0}};
    menu_asset_register("assets/sav_v.bin", quad);
    register_drawer_cloths();
    ASSERT_TRUE(open_storage_from_choice(*rig));
    design_storage_work* w = design_storage_record();
    ASSERT_EQ(design_storage_turn_to(5), 1);
    const auto y_of = [](const GfxCommand& load) {
        Matrix4f m{};
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(load.ptr), &m);
        return m.m[3][1] / 16.0f;
    };
    struct Case {
        int16_t timer;
        int top;
    } cases[] = {{30, 0}, {15, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.timer);
        for (int i = 0; i < 60 && w->turn_timer > k.timer; i++) rig->frame();
        EXPECT_EQ(w->turn_timer, k.timer);
        EXPECT_EQ(w->drawer_order[0], k.top);
        const float offset = 100.0f * std::sin(static_cast<float>(k.timer) * 3.14159265f / 40.0f);
        GraphContext* graph = play()->state.graph;
        const std::vector<GfxCommand> cmds(graph->list_start[kListFont],
                                           reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
        std::vector<int> cloths;
        int designs[8] = {};
        for (size_t i = 4; i < cmds.size(); ++i) {
            if (cmds[i].w0 != kGfxCallList) continue;
            const auto* list = reinterpret_cast<const GfxCommand*>(cmds[i].ptr);
            for (int d = 0; d < 8; d++) {
                if (list != cloth[d]) continue;
                cloths.push_back(d);
                if (cmds[i - 1].w0 != kGfxLoadModelMatrix) {
                    ADD_FAILURE() << "drawer " << d << " placed";
                    continue;
                }
                EXPECT_NEAR(y_of(cmds[i - 1]), d == 5 ? offset : -offset, 0.1f) << "drawer " << d;
            }
            if (list != quad || cmds[i - 1].w0 != kGfxLoadModelMatrix) continue;
            const auto at = reinterpret_cast<const uint8_t*>(cmds[i - 3].ptr) - (w->storage + 128 + 32);
            const int drawer = static_cast<int>(at / 544 / 12), slot = static_cast<int>(at / 544 % 12);
            EXPECT_TRUE(drawer == 0 || drawer == 5) << drawer;
            if (drawer != 0 && drawer != 5) continue;
            ++designs[drawer];
            float x = 0, y = 0;
            item_tag_cell_position_in(&manager(), kGridStoredDesigns, slot, &x, &y);
            EXPECT_NEAR(y_of(cmds[i - 1]), y + (drawer == 5 ? offset : -offset), 0.1f) << drawer << " " << slot;
        }
        // The drawer underneath first.
        EXPECT_EQ(cloths, (std::vector<int>{k.top == 0 ? 5 : 0, k.top}));
        EXPECT_EQ(designs[0], 12);
        EXPECT_EQ(designs[5], 12);
    }
    submenu_release_overlay(&manager());
    submenu_pre_init();
    game_arena_cleanup();
    hmts::save::reset_save_layer();
}

// The storage over the program's overlay, item tags, hand and keyboard: drawer 0 named "Summer",
// its slot s holding picture bytes 0x10 + s; the player's design i holds picture bytes 0xA0 + i
// and position k of the player's list shows design 7 - k.
class StorageOverlayTest : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        region_.assign(256 * 1024, 0);
        game_arena_init(region_.data(), static_cast<uint32_t>(region_.size()));
        pc_keep_blocks_alloc();
        uint8_t* kept = hmts::save::keep_block(0);
        std::memcpy(kept + 4, "Summer      ", 12);
        for (int s = 0; s < 12; s++) std::memset(kept + 128 + 544 * s + 32, 0x10 + s, 512);
        for (int i = 0; i < 8; i++) {
            std::memset(player_current() + kPrDesigns + 544 * i + 32, 0xA0 + i, 512);
            player_current()[kPrDesignOrder + i] = static_cast<uint8_t>(7 - i);
        }
        rig->use_program_tag_menus();
    }
    void TearDown() override {
        SubmenuTest::TearDown();
        game_arena_cleanup();
        hmts::save::reset_save_layer();
    }
    // The design window as the needlework shop opens it (first argument 2), which asks for the
    // storage over itself, until the storage runs.
    bool open_storage() {
        submenu_set_request(&manager(), kSubmenuDesignChoice, 2, 0, nullptr, 0);
        for (int i = 0; i < 60 && (manager().current_kind != kSubmenuDesignStorage ||
                                   rig->window(kSubmenuDesignStorage)->state != 1);
             ++i)
            rig->frame();
        return manager().current_kind == kSubmenuDesignStorage && rig->window(kSubmenuDesignStorage)->state == 1;
    }
    // The name's left edge: centred on 194 at scale 0.875 without trailing spaces.
    static float name_left(const char* name) {
        const auto* text = reinterpret_cast<const uint8_t*>(name);
        return 194.0f -
               0.875f * static_cast<float>(font_text_width(text, static_cast<int32_t>(std::strlen(name)), 1)) / 2.0f;
    }

private:
    std::vector<uint8_t> region_;
};

// Up from the stored designs to the drawer's name and A rename it on the keyboard. While typing,
// the name shows the keyboard's text in (80, 50, 50) at scale 0.875 at font y 120 - 96, with the
// keyboard's cursor after the typed characters (its text-input area 7 units to the cursor's right,
// at 0.875 of the keyboard's text x); after the rename the new name shows for the rest of the menu.
TEST_F(StorageOverlayTest, RenamingADrawerShowsTheNameBeingTypedAndTheNewNameAfter) {
    TypingBridgeFake typed;
    ASSERT_TRUE(open_storage());
    ASSERT_TRUE(rig->tags_rest());
    ASSERT_EQ(rig->texts_of("Summer").size(), 1u);
    EXPECT_FLOAT_EQ(rig->texts_of("Summer")[0].x, name_left("Summer"));
    rig->frame(kPadUp);
    ASSERT_TRUE(rig->tags_rest());
    ASSERT_EQ(item_tag_record(&manager())->tags[0].grid, kGridDesignPageName);
    rig->frame(kPadA);
    for (int i = 0; i < 60 && manager().current_kind != kSubmenuKeyboard; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuKeyboard);
    ASSERT_TRUE(rig->settle());
    typed.type("Hot ");
    rig->frames(6);
    typed.areas.clear();
    rig->frame();
    const std::vector<DrawnText> typing = rig->texts_of("Hot Summer");
    ASSERT_EQ(typing.size(), 1u);
    EXPECT_FLOAT_EQ(typing[0].x, name_left("Hot Summer"));
    EXPECT_FLOAT_EQ(typing[0].y, 24.0f);
    EXPECT_EQ(typing[0].r, 80);
    EXPECT_EQ(typing[0].g, 50);
    EXPECT_EQ(typing[0].b, 50);
    EXPECT_FLOAT_EQ(typing[0].scale, 0.875f);
    ASSERT_FALSE(typed.areas.empty());
    const float typed_width = static_cast<float>(font_text_width(reinterpret_cast<const uint8_t*>("Hot "), 4, 1));
    EXPECT_FLOAT_EQ(typed.areas.back().x, name_left("Hot Summer") + 0.875f * typed_width);
    EXPECT_FLOAT_EQ(typed.areas.back().y, 24.0f);
    // The rename ends; the storage goes on with the new name.
    rig->frame(kPadStart);
    for (int i = 0; i < 60 && manager().current_kind != kSubmenuDesignStorage; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuDesignStorage);
    rig->frames(30);
    ASSERT_EQ(rig->texts_of("Hot Summer").size(), 1u);
    EXPECT_FLOAT_EQ(rig->texts_of("Hot Summer")[0].x, name_left("Hot Summer"));
    EXPECT_EQ(std::memcmp(design_storage_drawer_name(0), "Hot Summer  ", 12), 0);
}

// X marks a stored design and one of the player's designs (sound 1118 each, both drawn with the
// mark); A on a marked design offers menu 69 "Swap", whose swap exchanges the two designs.
TEST_F(StorageOverlayTest, MarkedDesignsOfferTheSwapAndExchangeThemselves) {
    static GfxCommand mark[1] = {{kGfxEndList, 2, 0}};
    menu_asset_register("assets/sav_mark_v.bin", mark);
    ASSERT_TRUE(open_storage());
    ASSERT_TRUE(rig->tags_rest());
    const item_tag_work* work = item_tag_record(&manager());
    ASSERT_EQ(work->tags[0].grid, kGridStoredDesigns);
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 0);
    rig->frame(kPadX);
    EXPECT_TRUE(design_storage_slot_marked(0));
    rig->frame(kPadLeft);
    ASSERT_TRUE(rig->tags_rest());
    ASSERT_EQ(work->tags[0].grid, kGridOwnDesigns);
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 1);
    rig->frame(kPadX);
    EXPECT_TRUE(design_window_is_marked(&manager(), 1));
    EXPECT_EQ(sounds(1118), 2);
    EXPECT_EQ(sounds(4106), 0);
    EXPECT_EQ(rig->placed(mark).size(), 2u);
    rig->frame(kPadA);
    ASSERT_TRUE(rig->tags_rest());
    ASSERT_EQ(work->top, 1);
    ASSERT_EQ(work->tags[1].menu, 69);
    const tag_menu* menu = tag_menu_get_real(69);
    ASSERT_GT(menu->count, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(menu->entries[0]->label), 4), "Swap");
    rig->frame(kPadA);
    for (int i = 0; i < 200 && work->design_swap.state != 0; ++i) rig->frame();
    EXPECT_EQ(work->design_swap.state, 0);
    // Position 1 showed design 6 (0xA6); it now holds the stored slot 0's design and the slot 0xA6.
    EXPECT_EQ(submenu_design_record(&manager(), 1)[32], 0x10);
    EXPECT_EQ(design_storage_design(0, 0)[32], 0xA6);
    EXPECT_FALSE(design_storage_slot_marked(0));
    EXPECT_FALSE(design_window_is_marked(&manager(), 1));
}

// A design taken up with the hand clears the marks of both sides.
TEST_F(StorageOverlayTest, AGrabClearsTheMarksOfBothSides) {
    ASSERT_TRUE(open_storage());
    ASSERT_TRUE(rig->tags_rest());
    rig->frame(kPadX);
    rig->frame(kPadLeft);
    ASSERT_TRUE(rig->tags_rest());
    rig->frame(kPadX);
    ASSERT_TRUE(design_storage_slot_marked(0));
    ASSERT_TRUE(design_window_is_marked(&manager(), 1));
    rig->frame(kPadL);
    EXPECT_EQ(hand_record(&manager())->held_item, kDesignCodeBase + 1);
    EXPECT_FALSE(design_storage_slot_marked(0));
    EXPECT_FALSE(design_window_is_marked(&manager(), 1));
}

// A on the tab of the drawer already on top turns nothing and keeps the hand in play: a design
// carried over the tabs is still put into a cell (the hand used to stay frozen over the tab).
TEST_F(StorageOverlayTest, TheTopDrawersTabKeepsTheHandInPlay) {
    ASSERT_TRUE(open_storage());
    ASSERT_TRUE(rig->tags_rest());
    const item_tag_work* work = item_tag_record(&manager());
    const hand_window* hand = hand_record(&manager());
    rig->frame(kPadL);
    rig->frames(30);
    ASSERT_EQ(hand->held_item, kDesignCodeBase + 8);
    for (int i = 0; i < 3; ++i) {
        rig->frame(kPadRight);
        rig->frames(30);
    }
    ASSERT_EQ(work->tags[0].grid, kGridDesignTabs);
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 0);
    fakes.log.clear();
    rig->frame(kPadA);
    rig->frames(30);
    EXPECT_EQ(sounds(1052), 0);
    rig->frame(kPadLeft);
    rig->frames(30);
    ASSERT_EQ(work->tags[0].grid, kGridStoredDesigns);
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 2);
    // The carried design and the one of cell 2 change places.
    rig->frame(kPadL);
    rig->frames(40);
    EXPECT_EQ(design_storage_design(0, 2)[32], 0x10);
    EXPECT_EQ(design_storage_design(0, 0)[32], 0x12);
}

} // namespace
