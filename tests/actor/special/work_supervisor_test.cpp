// The shop work supervisor: the job table with the pocket room each job needs, the talk row by the
// job's stage, the first visit that starts the first job, the one uniform reminder, goods
// examined while working and the end of the work after 60 steps.
#include "actor/control/ac_arrival_director.h"
#include "actor/special/ac_work_supervisor.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_shop.h"
#include "game/m_town_map_window.h"
#include "game/menu_player.h"
#include "game/native_fields.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace orv::game_test;

TEST(WorkSupervisorJobs, RoomNextJobAndHandOverByType) {
    struct Case {
        int32_t type, free_slots;
        bool room;
    };
    const Case cases[] = {{3, 0, false}, {3, 1, true}, {4, 9, false},  {4, 10, true}, {5, 0, false},
                          {6, 1, true},  {9, 0, true}, {11, 0, false}, {12, 0, true}, {13, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " free " << c.free_slots);
        EXPECT_EQ(work_job_has_room(c.type, c.free_slots), c.room);
    }
    // The chain: 3 uniform, 4 furniture, 5 delivery, 6 visit, 13, 7, 8, 9 (stays); 10, 11 back to 9;
    // 12 back to 5; the fresh job 14 starts at 3.
    const std::map<int32_t, int32_t> next = {{3, 4}, {4, 5},   {5, 6},  {6, 13}, {7, 8},  {8, 9},
                                             {9, 9}, {10, 11}, {11, 9}, {12, 5}, {13, 7}, {14, 3}};
    for (const auto& [t, n] : next) EXPECT_EQ(work_next_job(t), n) << t;
    EXPECT_EQ(work_handover_item(3), 0x2410);
    EXPECT_EQ(work_handover_item(4), 0x2902);
    EXPECT_EQ(work_handover_item(6), 0x2037);
    EXPECT_EQ(work_handover_item(9), 0);
    EXPECT_EQ(work_explanation_message(9), 2072);
    EXPECT_EQ(work_no_room_message(4), 2037);
    EXPECT_EQ(work_no_room_message(12), -1);
}

TEST(WorkSupervisorJobs, TalkRowByStage) {
    // Not yet announced (stage 0): by type 3-13.
    const int32_t unannounced[] = {34, 35, 36, 37, 38, 39, 40, 37, 39, 41, 42};
    for (int32_t t = 3; t <= 13; t++) EXPECT_EQ(work_player_talk_index(t, 0, {}), unannounced[t - 3]) << t;
    EXPECT_EQ(work_player_row_message(40), 2074);
    struct Case {
        int32_t type, stage;
        WorkPlayerView view;
        int32_t row;
    };
    const Case cases[] = {
        {3, 2, {0, true, false, false}, 18},                                        // carries the uniform
        {3, 2, {0, false, false, false}, 20},                                       // no pocket free
        {3, 2, {1, false, false, false}, 19},  {4, 2, {5, false, true, false}, 43}, // reminded
        {4, 2, {5, false, false, false}, 21},  {5, 2, {5, false, true, true}, 23},  // gone comes before reminded
        {5, 2, {5, false, true, false}, 43},   {6, 2, {5, false, true, true}, 43},  // reminded comes before gone
        {10, 2, {5, false, false, true}, 25},  {6, 3, {5, false, false, false}, 26},
        {10, 2, {5, false, false, false}, 24}, {7, 2, {5, false, true, true}, 28},
        {7, 2, {5, false, true, false}, 27},   {11, 2, {5, false, true, true}, 30},
        {8, 2, {5, false, true, false}, 43},   {8, 2, {5, false, false, false}, 29},
        {9, 2, {5, false, false, false}, 31},  {12, 2, {0, false, true, false}, 32},
        {13, 2, {0, false, true, false}, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " stage " << c.stage);
        EXPECT_EQ(work_player_talk_index(c.type, c.stage, c.view), c.row);
    }
    // Think state 5, with and without room.
    EXPECT_EQ(work_state5_talk_index(3, false), 10);
    EXPECT_EQ(work_state5_talk_index(8, true), 6);
    EXPECT_EQ(work_state5_talk_index(12, false), -1);
    EXPECT_EQ(work_player_row_message(work_state5_talk_index(3, false)), 2032);
}

TEST(WorkSupervisorJobs, GoodsOnDisplayAreNotForSaleWhileWorking) {
    for (uint16_t none : {0x0000, 0x4000, 0x4081, 0xFFFE, 0xFFFF}) EXPECT_EQ(work_goods_message(none, 0), 0) << none;
    EXPECT_EQ(work_goods_message(0x1234, 0), 2076);
    EXPECT_EQ(work_goods_message(0x1234, 2), 2076);
    EXPECT_EQ(work_goods_message(0x1234, 3), 2099);
}

struct SupervisorRig : ShopFloorRig {
    WorkSupervisor* s = nullptr;
    Actor* actor = nullptr;
    ArrivalDirector director{};
    DirectorRecord record{&director.actor, 1};

    SupervisorRig() : ShopFloorRig(true) {
        for (int32_t n : {2030, 2032, 2033, 2046, 2076, 2098}) msgs.messages[n] = "Line." + kMsgEnd;
        msgs.install();
        service_table_pointers().director_12 = &record;
        game_current_state = &world.play()->state;
        common_data.rt.job_visited = 0;
        errand_open_14(quest_find_active());
        player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) -> int32_t { return 1; };
        player()->service_table.request_exchange_give = [](PlayState*, Actor*, int32_t, int32_t, uint16_t, int32_t,
                                                           int32_t, int32_t, int32_t) -> int32_t { return 1; };
    }
    ~SupervisorRig() {
        service_table_pointers().director_12 = nullptr;
        game_current_state = nullptr;
        common_data.rt.job_visited = 0;
    }
    uint8_t* job() { return quest_find_active(); }
    // The job at a stage, for the town's first villager.
    void set_job(int32_t type, int32_t stage) {
        errand_set_fields(job(), kErrandDelivery, type, 0, stage);
        set_u16(job() + kErrandIdA, u16_at(common_data.save.villagers[0]));
    }
    bool make(uint16_t name_id = kWorkSupervisorId) {
        PlayState* p = world.play();
        actor = m_actor_spawn(&p->actors, p, kWorkSupervisorProfile, 100.0f, 0.0f, 100.0f, 0, 0, 0, 1, 1, -1, name_id,
                              0, 255, -1);
        if (actor == nullptr || actor->move == nullptr) return false;
        world.frame();
        s = work_supervisor_of(actor);
        return true;
    }
    void think() {
        s->npc.action_state = kNpcNone;
        reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(s->npc.own_think)(actor, world.play(), 1);
    }
    // The talk the offer queues, started: the message it opens with (-1 none).
    int32_t talk_message() {
        fakes.demo_start = nullptr;
        s->npc.talk_request(actor, world.play());
        if (fakes.demo_start == nullptr) return -1;
        static std::map<std::string, int32_t> words;
        words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        fakes.demo_start(actor, world.play());
        demo_talk_observer = nullptr;
        return words["demo_set_talk_message"];
    }
    void fill_pockets(int32_t free_slots) {
        for (int32_t i = 0; i < kPockets; i++)
            player_pocket_set(player_current(), i, i < kPockets - free_slots ? 0x2A00 : 0, 0);
    }
};

TEST(WorkSupervisor, TheFirstVisitStartsTheFirstJobByTheClothesWorn) {
    for (bool uniform : {false, true}) {
        SCOPED_TRACE(uniform);
        SupervisorRig rig;
        menu_set_cloth(uniform ? kWorkUniform : 0x2400, 0);
        ASSERT_TRUE(rig.make(0xD01B));
        EXPECT_EQ(rig.s->variant, 2);
        EXPECT_EQ(errand_type(rig.job()), uniform ? 4 : 3);
        EXPECT_EQ(errand_step(rig.job()), 1);
        EXPECT_EQ(rig.s->think.state, uniform ? 2 : 0);
        EXPECT_EQ(rig.s->first_visit, 1);
        EXPECT_EQ(common_data.rt.job_visited, 1);
    }
}

TEST(WorkSupervisor, WithoutAFreePocketTheFirstJobWaits) {
    SupervisorRig rig;
    menu_set_cloth(0x2400, 0);
    rig.fill_pockets(0);
    ASSERT_TRUE(rig.make());
    ASSERT_EQ(rig.s->think.state, 0);
    EXPECT_EQ(rig.talk_message(), 2030);
    message_window* w = mMsg_get_window();
    mMsg_request_open(w, rig.actor, 0, nullptr, 2030, 5);
    EXPECT_EQ(rig.s->npc.talk_end(rig.actor), 1);
    EXPECT_EQ(w->next_message, 2032);
    EXPECT_EQ(rig.s->think.state, 5);
    EXPECT_EQ(errand_step(rig.job()), 1); // not given
    EXPECT_EQ(rig.s->talk_index, 10);
    // A pocket freed: the state-5 talk gives the job and the uniform.
    rig.fill_pockets(1);
    rig.think();
    EXPECT_EQ(rig.s->talk_index, 0);
    EXPECT_EQ(rig.talk_message(), 2033);
    rig.s->npc.talk_end(rig.actor);
    EXPECT_EQ(errand_step(rig.job()), 2);
    EXPECT_EQ(player_pocket_find_cond(player_current(), kWorkUniform, 0), kPockets - 1);
}

TEST(WorkSupervisor, AnotherOutfitIsRemindedOnce) {
    SupervisorRig rig;
    common_data.rt.job_visited = 1;
    rig.set_job(5, 2);
    menu_set_cloth(0x2400, 0);
    ASSERT_TRUE(rig.make());
    ASSERT_EQ(rig.s->think.state, 4);
    EXPECT_EQ(rig.talk_message(), 2098);
    EXPECT_NE(u16_at(rig.job()) & 0x8000, 0);
    rig.s->npc.talk_end(rig.actor);
    EXPECT_EQ(rig.s->think.state, 4);
    // Asked once: the ordinary player-started row of the job (22, message 2046).
    EXPECT_EQ(rig.talk_message(), 2046);
    EXPECT_EQ(rig.s->reminded, 1);
}

TEST(WorkSupervisor, GoodsExaminedWhileWorking) {
    SupervisorRig rig;
    common_data.rt.job_visited = 1;
    rig.set_job(5, 2);
    menu_set_cloth(kWorkUniform, 0);
    ASSERT_TRUE(rig.make());
    PlayerActor* p = rig.player();
    p->action_button_pressed = 1;
    const Vec3f front{100.0f, 0.0f, 140.0f};
    p->front_position[0] = front.x;
    p->front_position[1] = front.y;
    p->front_position[2] = front.z;
    int32_t ux = 0, uz = 0;
    field_pos_to_unit(&ux, &uz, &front);
    rig.shop->goods[{ux, uz}] = 0x1234;
    rig.fakes.log.clear();
    EXPECT_EQ(rig.talk_message(), 2076);
    EXPECT_EQ(rig.fakes.log.starting("demo_queue_request"), (std::vector<std::string>{"demo_queue_request(8)"}));
    // The shop at its last state.
    const uint16_t flags = shop_record()->shop_flags;
    shop_record()->shop_flags = static_cast<uint16_t>((flags & ~3) | 3);
    EXPECT_EQ(rig.talk_message(), 2099);
    shop_record()->shop_flags = flags;
    // An empty unit: the work talk.
    rig.shop->goods[{ux, uz}] = 0xFFFF;
    EXPECT_EQ(rig.talk_message(), 2046);
}

// A job for a villager names it in word 5 in the first highlight colour; words 3 and 4 name its
// home block as the town map's panel does, uncoloured: the letter of its row, the digit of its
// column (column 2, row 3 is C-2).
TEST(WorkSupervisor, TheVillagerOfTheJobIsNamedInColour) {
    SupervisorRig rig;
    common_data.rt.job_visited = 1;
    rig.set_job(5, 2);
    // The job's villager lives in block C-2.
    set_u16(common_data.save.villagers[0] + kVidId, 0xE005);
    set_u16(rig.job() + kErrandIdA, 0xE005);
    villager_record* v = reinterpret_cast<villager_record*>(common_data.save.villagers[0]);
    v->home_block_x = 2;
    v->home_block_z = 3;
    menu_set_cloth(kWorkUniform, 0);
    ASSERT_TRUE(rig.make());
    message_window* w = mMsg_get_window();
    std::memset(w->colour_indices, 0, sizeof w->colour_indices);
    EXPECT_EQ(rig.talk_message(), 2046);
    uint8_t name[8];
    npc_name_of(name, common_data.save.villagers[0]);
    EXPECT_EQ(std::memcmp(w->insert_words[5], name, 8), 0);
    EXPECT_EQ(w->colour_indices[2], 1); // word 5
    const town_block_name block = town_map_block_name(2, 3);
    EXPECT_EQ(w->insert_words[3][0], block.letter);
    EXPECT_EQ(w->insert_words[4][0], block.digit);
    EXPECT_EQ(w->insert_words[3][0], 'C');
    EXPECT_EQ(w->insert_words[4][0], '2');
    EXPECT_EQ(w->colour_indices[0], 0); // words 1 and 2 untouched
    EXPECT_EQ(w->colour_indices[1], 0);
}

TEST(WorkSupervisor, TheEndOfTheWorkLeavesAfter60Steps) {
    SupervisorRig rig;
    common_data.rt.job_visited = 1;
    rig.set_job(9, 2);
    menu_set_cloth(kWorkUniform, 0);
    ASSERT_TRUE(rig.make());
    work_supervisor_set_state(rig.actor, rig.world.play(), 6);
    EXPECT_EQ(rig.director.done, 1);
    for (int32_t i = 0; i < 60; i++) rig.think();
    EXPECT_EQ(rig.s->think.state, 6);
    rig.think();
    EXPECT_EQ(rig.s->think.state, 3);
}

// A job whose villager has moved away is handed in and moved on; the job's item the player holds
// in hand (none of it in the pockets) is the one handed in. The state set after the talk asks for
// a fresh standing request.
TEST(WorkSupervisor, HandingInAndMovingOnTakesTheItemFromTheHand) {
    SupervisorRig rig;
    common_data.rt.job_visited = 1;
    rig.set_job(8, 2);
    set_u16(rig.job() + kErrandIdA, 0xE0EE); // no longer in the town
    set_u16(rig.job() + kDeliveryGiver, 0x2201);
    menu_set_cloth(kWorkUniform, 0);
    rig.fill_pockets(5);
    menu_set_tool(0x2201);
    rig.msgs.messages[2070] = "Line." + kMsgEnd;
    rig.msgs.install();
    ASSERT_TRUE(rig.make());
    ASSERT_EQ(rig.s->think.state, 4);
    EXPECT_EQ(rig.talk_message(), 2070);
    demo_board_set(4, 9, 1);
    rig.s->npc.request_priority = 0;
    rig.s->npc.talk_end(rig.actor);
    EXPECT_EQ(menu_tool(), 0) << "the held item was handed in";
    EXPECT_EQ(errand_type(rig.job()), 10);
    EXPECT_EQ(errand_step(rig.job()), 1);
    EXPECT_EQ(rig.s->npc.request_priority, 1);
    EXPECT_EQ(rig.s->npc.request_sub_kind, 0);
    // A plain hand-in leaves the hand alone.
    rig.set_job(5, 2);
    set_u16(rig.job() + kErrandIdA, 0xE0EE);
    set_u16(rig.job() + kDeliveryGiver, 0x1444);
    menu_set_tool(0x1444);
    rig.s->reminded = 0;
    work_supervisor_set_state(rig.actor, rig.world.play(), 4);
    rig.msgs.messages[2047] = "Line." + kMsgEnd;
    rig.msgs.install();
    EXPECT_EQ(rig.talk_message(), 2047);
    demo_board_set(4, 9, 1);
    rig.s->npc.talk_end(rig.actor);
    EXPECT_EQ(menu_tool(), 0x1444);
    menu_set_tool(0);
    demo_board_set(4, 9, 0);
}

// Stepping onto the exit while another scene change is under way: the way-out demo ends instead
// of holding the player, and is asked again once the change is over.
TEST(WorkSupervisor, ARefusedWayOutEndsItsDemo) {
    SupervisorRig rig;
    common_data.rt.job_visited = 1;
    rig.set_job(9, 2);
    menu_set_cloth(kWorkUniform, 0);
    ASSERT_TRUE(rig.make());
    RealDemoAndEvents real;
    demo_reset_real();
    PlayState* play = rig.world.play();
    // The play step's demo frame: the manager moves, then the frame's requests are dropped.
    const auto demo_frame = [] {
        demo_move();
        demo_queue_clear();
    };
    rig.player()->front_item = 0x4081;
    rig.world.frame();
    play->transition_state = 1;
    demo_frame();
    EXPECT_EQ(demo_running_type(), 2);
    demo_frame();
    EXPECT_EQ(demo_is_active_real(), 0) << "the refused way out no longer holds the player";
    play->transition_state = 0;
    play->transition_request = 0;
    rig.world.frame();
    demo_frame();
    EXPECT_EQ(play->transition_request, 2) << "asked again and taken";
    rig.player()->front_item = 0;
    demo_reset_real();
}

} // namespace
