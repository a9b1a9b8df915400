// The lost-and-found keeper: the room's cells and the next-cell and corridor rules, the distances
// at which he stands, walks and runs, his greetings and later talks by the lost items, the yes
// with full pockets that keeps the item, and the exit that compacts the list.
#include "actor/special/ac_lost_keeper.h"
#include "actor/special/ac_post_clerk.h"
#include "bg_item/bg_police_item.h"
#include "game/m_field_info.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_police.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

struct LostKeeperRig : ShopFloorRig {
    lost_keeper_actor* keeper = nullptr;
    Actor* a = nullptr;

    LostKeeperRig() {
        install_post_actors();
        const uint16_t none[kLostItems] = {};
        police_compact(none);
    }
    bool make() {
        PlayState* p = world.play();
        a = m_actor_spawn(&p->actors, p, kLostKeeperProfile, 200.0f, 0.0f, 160.0f, 0, 0, 0, 0, 0, -1, kLostKeeperId, -1,
                          255, -1);
        if (a == nullptr || a->move == nullptr) return false;
        keeper = lost_keeper_of(a);
        return keeper->step != nullptr;
    }
    static uint16_t* lost() { return common_data.save.lost_and_found; }
};

TEST(LostKeeper, CellsOfUnits) {
    struct Case {
        int ux, uz, cell;
    } cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 2, 1}, {4, 3, 5}, {5, 6, 18}, {7, 4, 10}, {8, 5, 15}, {9, 9, 19}};
    for (const Case& c : cases) EXPECT_EQ(lost_keeper_cell_of_unit(c.ux, c.uz), c.cell) << c.ux << "," << c.uz;
}

TEST(LostKeeper, NextCellAndCorridorRules) {
    struct Case {
        int own, target, coin, next;
    } cases[] = {
        {0, 2, 0, 1},   // same row: one column towards the target
        {8, 12, 0, 12}, // a row apart in the same column: straight there
        {8, 14, 0, 9},  // a row apart: the column first
        {0, 16, 0, 4},  // rows far apart, edge column: down the corridor
        {12, 1, 0, 8},  // from row 3 at the edge: up the corridor
        {1, 17, 0, 0},  // inner column under the target: out to the near edge
        {6, 14, 0, 7},  // row 1, column 2: out to the right edge
        {13, 1, 0, 12}, // row 3, column 1: out to the left edge
        {5, 7, 0, 5},   // row 1 towards row 1: its own row ...
        {5, 7, 1, 9},   // ... or the row below, by the coin
        {5, 5, 0, 5},   // already there
        {5, 13, 1, 4},  // row 1 to row 3, same inner column: the edge
        {5, 15, 1, 6},  // row 1 to row 3, another column: towards it
    };
    for (const Case& c : cases)
        EXPECT_EQ(lost_keeper_next_cell(static_cast<uint8_t>(c.own), static_cast<uint8_t>(c.target), c.coin), c.next)
            << c.own << " -> " << c.target << " coin " << c.coin;
}

TEST(LostKeeper, StandsWalksAndRunsByDistance) {
    struct Case {
        float d;
        bool same;
        int state;
    } cases[] = {{0.0f, true, 1},     {2449.0f, false, 1}, {2450.0f, true, 2}, {4999.0f, true, 2},
                 {2450.0f, false, 3}, {4999.0f, false, 3}, {5000.0f, true, 4}, {9000.0f, false, 5}};
    for (const Case& c : cases) EXPECT_EQ(lost_keeper_desired_state(c.d, c.same), c.state) << c.d << " " << c.same;
}

TEST(LostKeeper, GreetingsAndLaterTalksByTheLostItems) {
    {
        LostKeeperRig rig;
        ASSERT_TRUE(rig.make());
        lost_keeper_greeting(rig.a, rig.world.play());
        EXPECT_EQ(rig.talk_message, 1924);
        lost_keeper_normal_talk(rig.a, rig.world.play());
        EXPECT_EQ(rig.talk_message, 1926);
    }
    LostKeeperRig rig;
    ASSERT_TRUE(rig.make());
    police_add_lost_item(0x1100);
    lost_keeper_greeting(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 1925);
    lost_keeper_normal_talk(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 1917);
    LostKeeperRig::lost()[0] = 0;
    lost_keeper_normal_talk(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 1927);
}

TEST(LostKeeper, YesWithFullPocketsKeepsTheItem) {
    LostKeeperRig rig;
    ASSERT_TRUE(rig.make());
    police_add_lost_item(0x1100);
    police_add_lost_item(0x1204);
    uint8_t* record = common_data.rt.player_record;
    for (int s = 0; s < 15; s++) player_pocket_set(record, s, 0x2100, 0);
    rig.keeper->chosen_slot = 1;
    lost_keeper_set_state(rig.keeper, rig.world.play(), kLostKeeperItemAnswer);
    rig.window_waits(1918, 0);
    rig.keeper->step(rig.a, rig.world.play());
    EXPECT_EQ(mMsg_get_window()->next_message, 1921);
    EXPECT_EQ(LostKeeperRig::lost()[1], 0x1204);
    EXPECT_EQ(rig.keeper->chosen_slot, -1);
    EXPECT_EQ(rig.keeper->state, kLostKeeperWait);
    // With a free pocket the item moves into it and leaves the list.
    player_pocket_set(record, 6, 0, 0);
    rig.keeper->chosen_slot = 1;
    lost_keeper_set_state(rig.keeper, rig.world.play(), kLostKeeperItemAnswer);
    rig.window_waits(1918, 0);
    rig.keeper->step(rig.a, rig.world.play());
    EXPECT_EQ(LostKeeperRig::lost()[1], 0);
    EXPECT_EQ(player_pocket_item(record, 6), 0x1204);
}

TEST(LostKeeper, ExitCompactsTheListBeforeTheSceneChange) {
    LostKeeperRig rig;
    ASSERT_TRUE(rig.make());
    rig.world.frame(); // the first move
    LostKeeperRig::lost()[0] = 0x1100;
    LostKeeperRig::lost()[3] = 0x1204;
    LostKeeperRig::lost()[7] = 0x1308;
    rig.player()->front_item = kLostRoomExit;
    rig.world.frame();
    EXPECT_EQ(LostKeeperRig::lost()[0], 0x1100);
    EXPECT_EQ(LostKeeperRig::lost()[1], 0x1204);
    EXPECT_EQ(LostKeeperRig::lost()[2], 0x1308);
    EXPECT_EQ(LostKeeperRig::lost()[3], 0);
    EXPECT_EQ(rig.world.play()->transition_request, 2) << "the scene change asked for";
}

// The greeting he starts plays his melody and silences it: later talks come without it.
TEST(LostKeeper, TheGreetingUsesUpHisMelody) {
    const int16_t saved_argument = scene_return_record.argument;
    scene_return_record.argument = 0; // came in through the door
    demo_reset_real();
    {
        LostKeeperRig rig;
        ASSERT_TRUE(rig.make());
        rig.place_player(200.0f, 200.0f); // straight ahead of him
        rig.keeper->npc.voice[0] = 7;
        rig.world.frames(2);
        ASSERT_EQ(rig.keeper->state, kLostKeeperGreet);
        EXPECT_EQ(rig.keeper->npc.voice[0], 7) << "no talk yet";
        rig.fakes.demo_running_types = {8};
        rig.world.frame();
        EXPECT_EQ(rig.keeper->state, kLostKeeperWait);
        EXPECT_EQ(demo_is_talker_ready(), 1);
        EXPECT_EQ(rig.keeper->npc.voice[0], 0);
        rig.fakes.demo_running_types = {};
    }
    demo_reset_real();
    scene_return_record.argument = saved_argument;
}

// The item he hands over leaves the police box's display at once: his write marks the room's
// items changed, so the display rebuilds without it.
TEST(LostKeeper, AnItemHandedOverLeavesTheDisplay) {
    LostKeeperRig rig;
    // The room's block stays in its slot: the display rebuilds only when the items are marked changed.
    rig.world.field.keep_near_blocks(1);
    m_actor_register_profile(police_item_profile.id, &police_item_profile);
    ASSERT_TRUE(rig.make());
    rig.place_player(200.0f, 300.0f);
    police_add_lost_item(0x1100);
    police_add_lost_item(0x1204);
    ASSERT_TRUE(field_set_item_at_unit(kLostItemUnitFirst, 2, 3, 1));
    ASSERT_TRUE(field_set_item_at_unit(kLostItemUnitFirst + 1, 4, 3, 1));
    PlayState* p = rig.world.play();
    Actor* shown =
        m_actor_spawn(&p->actors, p, police_item_profile.id, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0, 0, 255, -1);
    ASSERT_NE(shown, nullptr);
    auto* display = reinterpret_cast<police_item_display*>(shown);
    rig.world.frames(2);
    auto shown_items = [&] {
        int n = 0;
        for (int k = 0; k < kPoliceIconKinds; k++)
            for (int e = display->heads[k]; e > 0 && e < 257; e += display->entries[e].next) n++;
        return n;
    };
    ASSERT_EQ(display->active, 1);
    ASSERT_EQ(shown_items(), 2);
    uint8_t* record = common_data.rt.player_record;
    for (int s = 0; s < 15; s++) player_pocket_set(record, s, 0, 0);
    rig.keeper->chosen_slot = 1;
    lost_keeper_set_state(rig.keeper, p, kLostKeeperItemAnswer);
    rig.window_waits(1918, 0);
    rig.world.frame();
    ASSERT_EQ(LostKeeperRig::lost()[1], 0);
    rig.world.frame();
    EXPECT_EQ(shown_items(), 1) << "the item in the pocket is no longer shown in the room";
}

} // namespace
