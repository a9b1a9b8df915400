// The house guest: its place in front of the current player's house, the greeting its director's
// mode calls for (the first visits of modes 1 and 2 once only; no room in the pockets for modes 3
// and 4), the present handed over through the demo board, and the turn and walk away that end the
// visit and clear the director's pointer.
#include "actor/control/ac_guest_director.h"
#include "actor/special/ac_house_guest.h"
#include "actor/tool/held_tool.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_lighthouse.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The value of the next random draw. The source the rig installs is a lambda with no capture that
// reads this variable at each call, so a case can change it after the guest is made.
float g_r = 0.0f;

// Puts a guest director of the tests' own in the service table, so a case sets the director's mode
// and step, then calls the guest's think, greeting or talk by hand and reads what changed. The
// record points into the rig itself, so a rig must not be copied or moved.
struct HouseGuestRig : ShopFloorRig {
    HouseGuest* g = nullptr;
    Actor* actor = nullptr;
    GuestDirector director{};
    DirectorRecord record{&director.actor, 3};

    // Everything global the guest reads is set before it is spawned. The director starts at step 2
    // because the guest only waits while it is at step 1, and the lighthouse week, special flags
    // and weather are zeroed so that nothing an earlier case left decides a greeting.
    HouseGuestRig() {
        install_house_guest();
        service_table_pointers().director_35 = &record;
        game_current_state = &world.play()->state;
        director.step = 2;
        g_r = 0.0f;
        random_set_source([] { return g_r; });
        lighthouse_week_clear();
        common_data.rt.special_flags = 0;
        common_data.rt.weather_kind = 0;
    }
    // The service table and the game state pointer outlive the rig, so they must stop pointing
    // into it here. The house map goes back to 0 for the same reason: the next case would inherit
    // it.
    ~HouseGuestRig() {
        random_set_source(nullptr);
        lighthouse_week_clear();
        service_table_pointers().director_35 = nullptr;
        game_current_state = nullptr;
        common_data.save.house_map = 0;
    }
    // Spawns the guest and runs one frame. The guest pointer is set only on success, so callers
    // assert the result before they use it. The director learns of the guest after that frame, as
    // the tests of the ending need a pointer to see cleared.
    bool make(float x = 2240.0f, float z = 1300.0f) {
        PlayState* p = world.play();
        actor =
            m_actor_spawn(&p->actors, p, kHouseGuestProfile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, kHouseGuestId, 0, 255, -1);
        if (actor == nullptr || actor->move == nullptr) return false;
        world.frame();
        g = house_guest_of(actor);
        director.guest = actor;
        return true;
    }
    // Runs one think step without a world frame, so the actor does not move and a case sets its
    // position itself. The action state is set to none first, which the think reads as the last
    // requested action having ended.
    void think() {
        g->npc.action_state = kNpcNone;
        reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(g->npc.own_think)(actor, world.play(), 1);
    }
    int32_t greeting() { return house_guest_greeting(g, world.play()); }
    void fill_pockets() {
        // The same item in every pocket leaves no free slot, which is what turns modes 3 and 4 to
        // their other message.
        for (int32_t i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0x2101, 0);
    }
};

TEST(HouseGuest, ItStandsInFrontOfTheCurrentPlayersHouse) {
    // The houses form two columns (x 2180 and 2300) and two rows (z 1540 and 1820). The facings
    // mirror each other: 0xA000 is -135 degrees and 0x6000 is +135 degrees in 16-bit angles.
    const struct {
        int house;
        float x, z;
        int16_t facing;
    } cases[] = {{0, 2180.0f, 1540.0f, int16_t(0xA000)},
                 {1, 2300.0f, 1540.0f, 0x6000},
                 {2, 2180.0f, 1820.0f, int16_t(0xA000)},
                 {3, 2300.0f, 1820.0f, 0x6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.house);
        HouseGuestRig rig;
        common_data.rt.player_no = 1;
        // Each player has two bits of the map, and player 1's are bits 2 and 3: house 3 is stored
        // as 12. Player 0's bits stay 0, so reading the wrong player's would give house 0.
        common_data.save.house_map = static_cast<uint8_t>(c.house << 2);
        // Spawned far from every house, so the expected position can only come from the guest
        // placing itself.
        ASSERT_TRUE(rig.make(100.0f, 100.0f));
        EXPECT_EQ(rig.actor->world.pos.x, c.x);
        EXPECT_EQ(rig.actor->world.pos.z, c.z);
        EXPECT_EQ(rig.actor->shape_angle.y, c.facing);
        EXPECT_EQ(rig.actor->world.angle.y, c.facing);
        EXPECT_EQ(rig.actor->collision.weight, 255);
        // The rig's destructor restores the house map but not the player number.
        common_data.rt.player_no = 0;
    }
}

TEST(HouseGuest, TheGreetingFollowsTheDirectorsMode) {
    const struct {
        int32_t mode;
        bool full;
        // The process is the step the talk goes on from: 0 still has a present to hand over, 2 has
        // nothing left to give. Full pockets move modes 3 and 4 from 0 to 2, while modes 5 and 6
        // are at 2 with room to spare.
        int32_t message, process;
    } cases[] = {
        {0, false, 12705, 0}, // 12703 + 6k + floor(3r) with k 0, r 0.7
        {3, false, 13309, 0}, {3, true, 13311, 2},  {4, false, 13332, 0}, {4, true, 13334, 2},
        {5, false, 13312, 2}, {6, false, 13335, 2}, {9, false, 12703, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        HouseGuestRig rig;
        ASSERT_TRUE(rig.make());
        rig.g->npc.town_record = nullptr;
        rig.g->npc.villager_id = 0xD073;
        // With 0.7 a drawn line is the third of its three (0.7 * 3 = 2.1, so 2 is added). Mode 9
        // still gives 12703, which shows that it makes no such choice.
        g_r = 0.7f;
        rig.director.mode = c.mode;
        if (c.full) rig.fill_pockets();
        // The greeting call also sets the talk process, so it has to come before the process is
        // read.
        EXPECT_EQ(rig.greeting(), c.message);
        EXPECT_EQ(house_guest_talk_process(rig.g), c.process);
    }
    // Without a guest director the guest says the plain line and gives.
    HouseGuestRig rig;
    ASSERT_TRUE(rig.make());
    service_table_pointers().director_35 = nullptr;
    EXPECT_EQ(rig.greeting(), 12703);
    EXPECT_EQ(house_guest_talk_process(rig.g), 0);
}

TEST(HouseGuest, TheFirstCatchRecordVisitsAreSaidOnce) {
    for (int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        HouseGuestRig rig;
        ASSERT_TRUE(rig.make());
        rig.director.mode = mode;
        // Asking for the greeting has a side effect: the first call marks this mode's first visit
        // as said, and the later calls get the repeat message.
        EXPECT_EQ(rig.greeting(), mode == 1 ? 12739 : 12741);
        EXPECT_EQ(rig.greeting(), mode == 1 ? 12743 : 12745);
        EXPECT_EQ(rig.greeting(), mode == 1 ? 12743 : 12745);
        // The other mode's first visit is still to come.
        rig.director.mode = 3 - mode;
        // Each mode has its own mark: 3 - mode turns 1 into 2 and 2 into 1, and the other mode
        // still gets its first message after three greetings in this one.
        EXPECT_EQ(rig.greeting(), mode == 1 ? 12741 : 12739);
    }
}

TEST(HouseGuest, ThePresentIsHandedOverThroughTheBoard) {
    const struct {
        int32_t mode, message;
        // The condition the item goes into the pocket with, which depends on the mode: 0 for mode
        // 1, and 1 for modes 0 and 3.
        uint16_t condition;
    } cases[] = {{3, 12400, 1}, {1, 8764, 0}, {0, 7600, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        HouseGuestRig rig;
        ASSERT_TRUE(rig.make());
        rig.director.mode = c.mode;
        rig.director.message = c.message;
        // Called for its effect on the talk process, which must stand at 0 for the hand-over to
        // begin.
        rig.greeting();
        message_window* w = mMsg_get_window();
        mMsg_request_open(w, rig.actor, 0, nullptr, 13309, 5);
        demo_board_set(4, 1, 0);
        rig.g->talk_proc(rig.g, rig.world.play());
        EXPECT_EQ(house_guest_talk_process(rig.g), 0); // waits for the board
        demo_board_set(4, 1, 2);
        // The hand-over counts as running while its giver is set, so the giver is put in place
        // before the step that gives the item.
        rig.shop->handover.giver = rig.actor;
        rig.g->talk_proc(rig.g, rig.world.play());
        EXPECT_EQ(demo_board_get(5, 0), c.message);
        EXPECT_EQ(demo_board_get(5, 1), 7);
        EXPECT_EQ(demo_board_get(5, 2), c.condition);
        const int32_t slot = player_pocket_find(player_current(), static_cast<uint16_t>(c.message));
        // Checked before the slot is used, since a negative slot means that the item is in no
        // pocket.
        ASSERT_GE(slot, 0);
        EXPECT_EQ(player_pocket_condition(player_current(), slot), c.condition);
        EXPECT_NE(w->advance_locked, 0u);
        EXPECT_EQ(house_guest_talk_process(rig.g), 1);
        // The item is already in the pocket, but the message stays locked for as long as the giver
        // is set. Only clearing the giver lets the talk move on to process 2.
        rig.g->talk_proc(rig.g, rig.world.play());
        EXPECT_NE(w->advance_locked, 0u);
        rig.shop->handover.giver = nullptr;
        rig.g->talk_proc(rig.g, rig.world.play());
        EXPECT_EQ(w->advance_locked, 0u);
        EXPECT_EQ(house_guest_talk_process(rig.g), 2);
    }
}

TEST(HouseGuest, ItTurnsWalksAwayAndEndsTheVisit) {
    for (float z : {1540.0f, 1820.0f}) {
        SCOPED_TRACE(z);
        HouseGuestRig rig;
        // Player 0's house in the low two bits: 0 is in the row at z 1540 and 2 in the row at z
        // 1820. The upper row leaves north and the lower row south.
        common_data.save.house_map = z < 1600.0f ? 0 : 2;
        ASSERT_TRUE(rig.make());
        PlayState* p = rig.world.play();
        p->touch_restricted = 1;
        // Waits while the director is still in its step 1.
        rig.director.step = 1;
        rig.think();
        EXPECT_EQ(rig.g->think.state, 0);
        rig.director.step = 2;
        rig.think();
        EXPECT_EQ(rig.g->think.state, 1);
        // After the talk: the turn towards the road, and the director told.
        rig.g->talk_proc = nullptr;
        EXPECT_EQ(rig.g->npc.talk_end(rig.actor), 1);
        EXPECT_EQ(rig.g->think.state, 2);
        EXPECT_EQ(rig.director.guest_done, 1);
        EXPECT_EQ(rig.g->npc.request_kind, 3);
        EXPECT_EQ(rig.g->npc.request_argument.x, 2240);
        EXPECT_EQ(rig.g->npc.request_argument.z, z < 1600.0f ? 1300 : 1900);
        // Reports the requested action, kind 3, as the one that ran; together with the cleared
        // action state, the think takes the turn as finished.
        rig.g->npc.action_kind = 3;
        rig.think();
        EXPECT_EQ(rig.g->think.state, 3);
        rig.think();
        EXPECT_EQ(rig.g->npc.request_argument.z, z < 1600.0f ? 1300 : 1900);
        // No frames run here, so the arrival is made by hand. The walk has two legs, for the upper
        // row z 1300 and then 1220, and the touch restriction lasts until the second one ends.
        rig.actor->world.pos.z = z < 1600.0f ? 1300.0f : 1900.0f;
        rig.think();
        EXPECT_EQ(rig.g->npc.request_argument.z, z < 1600.0f ? 1220 : 1980);
        EXPECT_EQ(p->touch_restricted, 1);
        rig.actor->world.pos.z = z < 1600.0f ? 1220.0f : 1980.0f;
        rig.think();
        EXPECT_EQ(p->touch_restricted, 0);
        EXPECT_EQ(rig.director.guest, nullptr);
        EXPECT_EQ(rig.actor->move, nullptr);
    }
}

TEST(HouseGuest, DestroyedEarlyItClearsTheDirectorsPointer) {
    HouseGuestRig rig;
    ASSERT_TRUE(rig.make());
    ASSERT_EQ(rig.director.guest, rig.actor);
    PlayState* p = rig.world.play();
    // Deleted before any talk or walk, so the pointer has to be cleared by the actor's destruction
    // and not by the last step of the walk.
    m_actor_delete(&p->actors, rig.actor, p);
    EXPECT_EQ(rig.director.guest, nullptr);
}

// On a rainy visit the guest takes out its umbrella on its move and stands and walks in the poses
// of a character holding one.
TEST(HouseGuest, ItsUmbrellaChangesItsPoses) {
    HouseGuestRig rig;
    // Static so that the lambda below can return its address without a capture.
    static HeldToolActor umbrella{};
    tool_service_table tools{};
    tools.make_tool = [](int32_t, int32_t state, Actor*, PlayState*, int32_t, int32_t*) -> Actor* {
        return state == 4 ? &umbrella.head.actor : nullptr;
    };
    tool_service_table* saved = service_table_pointers().tool;
    service_table_pointers().tool = &tools;
    ASSERT_TRUE(rig.make());
    rig.g->umbrella = 1;
    rig.world.frame();
    EXPECT_EQ(rig.g->npc.held_tool_actor, &umbrella.head.actor);
    EXPECT_EQ(rig.g->npc.status_override, 1);
    // Taken back before the rig is torn down, so the guest no longer holds a tool that did not
    // come from the real tool service.
    rig.g->npc.held_tool_actor = nullptr;
    rig.g->umbrella = 0;
    service_table_pointers().tool = saved;
}

} // namespace
