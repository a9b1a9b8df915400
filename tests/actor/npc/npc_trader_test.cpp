// The trader: the call-out distance and height, the trade states driven by the pocket window's
// choice, the request board and the hand-over service, and the swap of one pocket item.
#include "actor/npc/ac_npc_trader.h"
#include "actor/npc/npc_event_file.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_goods.h"
#include "game/m_room.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

struct Trader {
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    ScriptedMessages msgs{fakes};
    RealDemoAndEvents demo;
    handover_service_table handover{};
    handover_service_table* saved = service_table_pointers().handover;
    NpcEventActor* e = nullptr;
    Trader() {
        msgs.install();
        world.start();
        Actor* t = world.make(0xD020, 255, 1, 1, 8, 8);
        e = t != nullptr ? npc_event_of(t) : nullptr;
        service_table_pointers().handover = &handover;
        demo_board_clear();
    }
    ~Trader() { service_table_pointers().handover = saved; }
    void step() { npc_trader_trade_step(e, world.play()); }
    // The pocket window hands back an item of a slot.
    void chosen(uint16_t item, uint8_t slot) {
        submenu_manager& m = world.play()->submenu;
        m.menu_open = 1;
        e->trade_state = 3;
        e->menu_seen = 0;
        step();
        m.menu_open = 0;
        m.handover_count = item != 0 ? 1 : 0;
        m.handover_list[0] = {item, slot, 0};
        step();
    }
};

TEST(NpcTrader, ItCallsOutToAPlayerCloserThan70AndWithin20InHeight) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    Actor trader{}, player{};
    trader.world.pos = {900, 0, 900};
    const struct {
        float dx, dy, dz;
        bool call;
    } rows[] = {{69, 0, 0, true},   {70, 0, 0, false},   {0, 0, -69, true},  {0, 19.9f, 40, true},
                {0, 20, 40, false}, {0, -20, 40, false}, {30, 0, 300, false}};
    for (const auto& row : rows) {
        player.world.pos = {900 + row.dx, row.dy, 900 + row.dz};
        EXPECT_EQ(npc_trader_may_call_out(&trader, &player, world.play()), row.call) << row.dx << " " << row.dy;
    }
}

TEST(NpcTrader, TheOfferedItemChoosesTheWayOnward) {
    Trader t;
    ASSERT_NE(t.e, nullptr);
    // Item 0x2806: its slot is emptied at once; the trader waits for the board and the hand-over.
    menu_pocket_write(4, 0x2806, 0);
    t.chosen(0x2806, 4);
    EXPECT_EQ(t.e->trade_state, 10);
    EXPECT_EQ(menu_pocket(4), 0);
    demo_board_set(4, 1, 3);
    t.step();
    EXPECT_EQ(t.e->trade_state, 10); // no hand-over yet
    Actor giver{};
    t.handover.giver = &giver;
    t.step();
    EXPECT_EQ(t.e->trade_state, 11);
    t.step();
    EXPECT_EQ(t.e->trade_state, 11);
    t.handover.giver = nullptr;
    t.step();
    EXPECT_EQ(t.e->trade_state, 13);

    // A tool goes on through the board and keeps its slot for now.
    demo_board_clear();
    menu_pocket_write(2, 0x2201, 0);
    t.chosen(0x2201, 2);
    EXPECT_EQ(t.e->trade_state, 4);
    EXPECT_EQ(demo_board_get(4, 1), 3);
    EXPECT_EQ(menu_pocket(2), 0x2201);
    t.step();
    EXPECT_EQ(t.e->trade_state, 5);
    EXPECT_EQ(demo_board_get(4, 1), 0);
    t.step();
    EXPECT_EQ(t.e->trade_state, 5);
    demo_board_set(4, 1, 2);
    t.step();
    EXPECT_EQ(t.e->trade_state, 6);
    EXPECT_EQ(demo_board_get(5, 0), 0x2201);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    demo_board_set(4, 1, 0);
    t.step();
    EXPECT_EQ(t.e->trade_state, 7);

    // Any other item: the slot is emptied and the board told; nothing offered goes to the swap.
    demo_board_clear();
    menu_pocket_write(6, 0x1234, 0);
    t.chosen(0x1234, 6);
    EXPECT_EQ(t.e->trade_state, 4);
    EXPECT_EQ(menu_pocket(6), 0);
    t.step();
    EXPECT_EQ(t.e->trade_state, 7);
    t.chosen(0, 0);
    EXPECT_EQ(t.e->trade_state, 7);
}

TEST(NpcTrader, OnlyUnmarkedFurnitureAndGoodsOtherThanSubClass2AreSwapped) {
    Trader t;
    ScriptedRandom random;
    const uint16_t list[] = {0x1450, 0};
    GoodsKindLists lists{};
    lists.lists[11] = list;
    goods_install_lists(0, lists);
    for (int s = 0; s < 15; s++) menu_pocket_write(s, 0, 0);
    // Furniture of indices 295 and 305, a sub-class 2 goods item and a marked one: nothing to swap.
    menu_pocket_write(0, ftr_index_to_item(295, 0), 0);
    menu_pocket_write(1, ftr_index_to_item(305, 0), 0);
    menu_pocket_write(2, 0x2210, 0);
    menu_pocket_write(3, ftr_index_to_item(10, 0), 2);
    EXPECT_FALSE(npc_trader_swap());
    EXPECT_EQ(demo_board_get(0, 0), 0);
    // One unmarked piece of furniture: a draw below 0.5 swaps it for the shop's item.
    menu_pocket_write(5, ftr_index_to_item(10, 0), 1);
    random.queue({0.6f});
    EXPECT_FALSE(npc_trader_swap());
    random.queue_repeat(0.0f, 10);
    EXPECT_TRUE(npc_trader_swap());
    EXPECT_EQ(menu_pocket(5), 0x1450);
    EXPECT_EQ(menu_pocket_condition(5), 0u);
    EXPECT_EQ(demo_board_get(0, 0), 253);
    // With that slot gone even a winning draw finds nothing to swap.
    menu_pocket_write(5, 0, 0);
    demo_board_set(0, 0, 0);
    random.queue_repeat(0.0f, 3);
    EXPECT_FALSE(npc_trader_swap());
    EXPECT_EQ(demo_board_get(0, 0), 0);
    goods_clear_lists();
}

} // namespace
