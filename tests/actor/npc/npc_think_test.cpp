// The villager's think step: the common checks and their order, the free-roam choice by kind, the
// think processes and schedules, the call-out, talk requests and the cut-scene orders.
#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/m_player.h"
#include "game/m_player_services.h"
#include "game/svc_player.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

struct Pending {
    uint8_t priority, kind, sub_kind;
};
Pending pending(const npc_actor* npc) { return {npc->request_priority, npc->request_kind, npc->request_sub_kind}; }
bool operator==(const Pending& a, const Pending& b) {
    return a.priority == b.priority && a.kind == b.kind && a.sub_kind == b.sub_kind;
}
std::ostream& operator<<(std::ostream& out, const Pending& p) {
    return out << "(" << int(p.priority) << "," << int(p.kind) << "," << int(p.sub_kind) << ")";
}

TEST(NpcFreeRoam, TheDrawAgainstTheKindsThresholdsChoosesStandWalkOrRun) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    const struct {
        int kind;
        int process;
        int draw;
        uint8_t action;
    } rows[] = {
        {0, 1, 3, kNpcActStand}, {0, 1, 4, kNpcActWalk}, {0, 1, 6, kNpcActWalk},  {0, 1, 7, kNpcActRun},
        {1, 1, 6, kNpcActStand}, {1, 1, 8, kNpcActWalk}, {1, 1, 9, kNpcActRun},   {3, 1, 2, kNpcActStand},
        {3, 1, 3, kNpcActWalk},  {3, 1, 5, kNpcActRun},  {5, 1, 4, kNpcActStand}, {5, 1, 8, kNpcActWalk},
        {5, 2, 5, kNpcActStand}, {5, 2, 6, kNpcActWalk}, {5, 2, 9, kNpcActWalk},
    };
    for (const auto& row : rows) {
        // Villager 6 + k is of kind k.
        npc_actor* npc = world.idle(900, 900, 0, 6 + row.kind);
        npc->think_flags = 0;
        // x = draw, then the angle 0: the circle point straight south of the home centre.
        random.queue({row.draw / 10.0f + 0.05f, 0.0f});
        npc_free_roam(npc, world.play(), row.process);
        EXPECT_EQ(pending(npc), (Pending{1, row.action, uint8_t(row.action == kNpcActStand ? 0 : 3)}))
            << row.kind << " " << row.process << " " << row.draw;
        if (row.action != kNpcActStand) {
            EXPECT_EQ(npc->request_argument.x, 960);
            EXPECT_EQ(npc->request_argument.z, 960 + 280);
        }
        world.delete_actors();
    }
}

TEST(NpcFreeRoam, RestlessOrResigningVillagersStandAndAPointBehindFirstTurns) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    npc_actor* npc = world.idle(900, 900);
    npc->think_flags = 2;
    npc->restlessness = 1600;
    npc_free_roam(npc, world.play(), 1);
    EXPECT_EQ(pending(npc), (Pending{1, kNpcActStand, 0}));
    npc->restlessness = 0;
    npc->request_priority = 0;
    npc_base(npc)->shape_angle.y = static_cast<int16_t>(0x8000); // facing north, the point lies south
    random.queue({0.95f, 0.0f});
    npc_free_roam(npc, world.play(), 1);
    EXPECT_EQ(pending(npc), (Pending{1, kNpcActTurn, 3}));
}

TEST(NpcCommonChecks, APartnerComesFirstThenTheConversationThenTheFlower) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    PlayState* p = world.play();
    static std::vector<std::string> trampled;
    trampled.clear();
    NpcNeighbours saved = npc_neighbours;
    npc_neighbours.field_item_trample = [](uint16_t item, int32_t ux, int32_t uz, uint16_t) -> int32_t {
        trampled.push_back(std::to_string(item) + "@" + std::to_string(ux) + "," + std::to_string(uz));
        return 1;
    };
    world.town.remember(0, 0);
    npc_actor* a = world.idle(700, 700, 0, 5);
    npc_actor* b = world.idle(730, 700, 1, 7);
    a->memory_index = 0; // the call-out answers hits of villagers that know the player
    uint16_t flower = 50;
    a->unit_item = &flower;
    a->unit_x = 17;
    a->unit_z = 17;
    a->net_hit_flag = 1;
    a->chat_partner = b;
    b->chat_partner = a;
    EXPECT_EQ(npc_common_checks(a, p), 1);
    EXPECT_EQ(pending(a), (Pending{4, kNpcActChat, 2}));
    EXPECT_TRUE(trampled.empty());

    a->chat_partner = b->chat_partner = nullptr;
    a->request_priority = 0;
    a->conversation_state = 1;
    EXPECT_EQ(npc_common_checks(a, p), 1);
    EXPECT_EQ(pending(a), (Pending{4, kNpcActTalk, 0}));

    a->conversation_state = 0;
    a->request_priority = 0;
    EXPECT_EQ(npc_common_checks(a, p), 1);
    EXPECT_EQ(trampled, std::vector<std::string>{"50@17,17"});
    EXPECT_EQ(a->think_done, 1);
    EXPECT_EQ(a->request_priority, 0);

    // Off the flower, the hit is answered with the hit reaction.
    a->unit_item = nullptr;
    EXPECT_EQ(a->net_hit_flag, 1);
    npc_common_checks(a, p);
    EXPECT_EQ(pending(a), (Pending{2, kNpcActHit, 0}));
    EXPECT_EQ(a->net_hit_flag, 0);
    npc_neighbours = saved;
}

// The player approach through the program's greeting: a villager of kind 2 (group 0) that knows
// the player, standing in the player's block 100 units from the player with a friendship of 0,
// walks up to the player and wants to talk once the player's fortune state is 1 (liking 256, and
// the player is in no kind's group), runs away with state 2 (liking -256, within 120) and is left
// alone with no fortune.
TEST(NpcCommonChecks, TheFortuneStateMakesAVillagerComeToThePlayerOrFlee) {
    struct Case {
        uint8_t fortune;
        int32_t checked;
        Pending request;
        uint8_t talk_pending;
    };
    for (const Case c :
         {Case{0, 0, {0, 0, 0}, 0}, Case{1, 1, {1, kNpcActWalk, 2}, 1}, Case{2, 1, {1, kNpcActRun, 1}, 0}}) {
        SCOPED_TRACE(int(c.fortune));
        FakeNeighbours fakes;
        VillagerWorld world(fakes);
        npc_neighbours = npc_neighbours_program_table();
        PlayState* p = world.play();
        world.town.remember(0, 0);
        npc_actor* npc = world.idle(700, 700, 0, 2);
        ASSERT_EQ(npc->town_record[kVidKind], 2);
        npc->memory_index = 0;
        npc->think_timer = 0.0f;
        npc->talk_pending = 0;
        world.player()->world.pos = {700.0f, 0.0f, 600.0f};
        p->player_block_x = 1;
        p->player_block_z = 1;
        common_data.rt.player_record[kPrFortune] = c.fortune;
        world.frame(); // the standard step takes the greeting's friendship offset
        npc->request_priority = npc->request_kind = npc->request_sub_kind = 0;
        npc->action_kind = kNpcNone;
        npc->talk_pending = 0;
        EXPECT_EQ(npc_common_checks(npc, p), c.checked);
        EXPECT_EQ(pending(npc), c.request);
        EXPECT_EQ(npc->talk_pending, c.talk_pending);
    }
}

// A town villager standing still stops to watch the player working the net or the rod in front of
// it within 120 units: the player's actions 45, 47, 48 and 55-57, and 44 only while a catch is in
// the net. The player here is the whole player actor asked through the player library.
TEST(NpcCommonChecks, AVillagerWatchesThePlayersNetOrRodInFrontOfIt) {
    ShopFloorRig rig;
    const PlayerServices faked = player_services();
    install_player_services(player_program_table());
    PlayerActor* player = rig.player();
    npc_actor* npc = rig.world.idle(700, 700);
    Actor caught{};
    const struct {
        int16_t action;
        bool net_target;
        bool watches;
    } cases[] = {{44, true, true},  {44, false, false}, {45, false, true},  {47, false, true},  {48, false, true},
                 {55, false, true}, {57, false, true},  {46, false, false}, {58, false, false}, {0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << (c.net_target ? " with a catch" : ""));
        player->action = c.action;
        player->net_target = c.net_target ? &caught : nullptr;
        rig.place_player(700.0f, 760.0f);
        npc->request_priority = npc->request_kind = npc->request_sub_kind = 0;
        npc->action_kind = kNpcNone;
        npc_common_checks(npc, rig.world.play());
        EXPECT_EQ(npc->request_kind == kNpcActWatchTool, c.watches);
    }
    player->net_target = nullptr;
    install_player_services(faked);
}

TEST(NpcCommonChecks, AStructureInFrontWalksOrTurnsToTheUnitSouth) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = world.idle(700, 700);
    const struct {
        int16_t facing;
        Pending expected;
    } rows[] = {{0, {2, kNpcActWalk, 3}}, {4096, {2, kNpcActWalk, 3}}, {4097, {2, kNpcActTurn, 3}}};
    for (const auto& row : rows) {
        npc->request_priority = 0;
        npc->structure_front = 2;
        npc->inside_circle = 1;
        npc->unit_x = 17;
        npc->unit_z = 17;
        npc_base(npc)->shape_angle.y = row.facing;
        EXPECT_EQ(npc_common_checks(npc, world.play()), 1);
        EXPECT_EQ(pending(npc), row.expected) << row.facing;
        EXPECT_EQ(npc->request_argument.x, 17 * 40 + 20);
        EXPECT_EQ(npc->request_argument.z, 18 * 40 + 20);
        EXPECT_EQ(npc->inside_circle, 0);
    }
    // Without think flag bit 3 the structure is not looked at.
    npc->request_priority = 0;
    npc->think_flags = 7;
    npc_common_checks(npc, world.play());
    EXPECT_NE(npc->request_kind, kNpcActWalk);
}

TEST(NpcThink, EachProcessStartsWithItsRequest) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // The home unit of record 0 is (4, 5) of block (1, 1): its corner is (800, 840).
    const struct {
        int process;
        Pending expected;
        uint32_t think_flags;
        float goal_x, goal_z;
    } rows[] = {
        {0, {1, kNpcActStand, 0}, 15, -1, -1},
        {1, {1, kNpcActStand, 0}, 15, -1, -1},
        {3, {1, kNpcActWalk, 0}, 4, 820, 900},
        {4, {4, kNpcActGoIn, 0}, 15, 820, 860},
        {5, {4, kNpcActComeOut, 0}, 15, 820, 920},
        {6, {4, kNpcActWalk, 0}, 12, 900, 1020},
        {7, {4, kNpcActSettle, 0}, 15, 17 * 40 + 20, 22 * 40 + 20},
        {8, {4, kNpcActStand, 0}, 14, -1, -1},
    };
    for (const auto& row : rows) {
        npc_actor* npc = world.idle(700, 900);
        npc_base(npc)->home.pos = {900, 0, 900};
        npc->status_argument = 1;
        npc->think_done = 1;
        npc->unit_x = 17;
        npc->unit_z = 22;
        npc_think(npc_base(npc), world.play(), row.process, 0);
        EXPECT_EQ(npc->think_process, row.process);
        EXPECT_EQ(npc->think_done, 0);
        EXPECT_EQ(pending(npc), row.expected) << row.process;
        EXPECT_EQ(npc->think_flags, row.think_flags) << row.process;
        if (row.goal_x >= 0) {
            EXPECT_EQ(npc->goal_x, row.goal_x) << row.process;
            EXPECT_EQ(npc->goal_z, row.goal_z) << row.process;
        }
        switch (row.process) {
        case 5:
            EXPECT_EQ(npc_base(npc)->world.pos.x, 820.0f);
            EXPECT_EQ(npc_base(npc)->world.pos.z, 880.0f);
            break;
        case 6:
            EXPECT_EQ(npc->flags, 0xA063u);
            EXPECT_EQ(npc->ground_check_mode, 2);
            break;
        case 7:
            EXPECT_EQ(npc_base(npc)->collision.weight, 255);
            EXPECT_EQ(npc->chat_cooldown, -1.0f);
            EXPECT_EQ(npc_town_status(npc), 5);
            break;
        case 8: EXPECT_EQ(npc_town_status(npc), 4); break;
        default: break;
        }
        world.delete_actors();
    }
}

TEST(NpcSchedules, EachScheduleStartsItsThinkProcess) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    const struct {
        uint8_t schedule;
        bool at_home;
        int think;
        uint8_t step;
        uint8_t hidden;
    } rows[] = {
        {0, false, 1, 1, 0}, {0, true, 5, 0, 1},  {1, false, 3, 0, 0}, {1, true, 0, 3, 1},
        {3, false, 0, 0, 0}, {4, false, 1, 0, 0}, {5, false, 2, 0, 0},
    };
    for (const auto& row : rows) {
        npc_actor* npc = world.idle(700, 700);
        npc->town_record[kVrActorFlag] = row.at_home ? 1 : 0;
        npc->status_kind = 0;
        npc->schedule_step = 0;
        npc_start_talk_process(npc_base(npc), world.play(), row.schedule);
        EXPECT_EQ(npc->talk_process, row.schedule);
        EXPECT_EQ(npc->think_process, row.think) << int(row.schedule) << " " << row.at_home;
        EXPECT_EQ(npc->schedule_step, row.step) << int(row.schedule) << " " << row.at_home;
        EXPECT_EQ(npc->requested_hidden, row.hidden) << int(row.schedule) << " " << row.at_home;
        world.delete_actors();
    }
}

TEST(NpcSchedules, AWanderThatIsDoneSettlesAndTheDaySettlesAfterItsWalk) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    random.queue_repeat(0.0f, 20);
    npc_actor* npc = world.idle(700, 700);
    npc_start_talk_process(npc_base(npc), world.play(), 4);
    npc->think_done = 1;
    npc_talk_process_main(npc_base(npc), world.play());
    EXPECT_EQ(npc->think_process, 7);

    npc->town_record[kVrActorFlag] = 0;
    npc->status_kind = 0;
    npc->walk_talk = 0;
    npc_start_talk_process(npc_base(npc), world.play(), 0);
    EXPECT_EQ(npc->schedule_step, 1);
    npc->think_done = 1;
    npc_talk_process_main(npc_base(npc), world.play());
    EXPECT_EQ(npc->schedule_step, 3);
    EXPECT_EQ(npc->think_process, 7);
}

// A town villager in the town lives by its schedule slot. Villager 6 is of kind 0, whose day
// reads: rest until 5:00, home until 6:00, out until 12:00, home until 13:00. Made at 7:00 (not
// at home) it takes the day process (talk process 0): its status place first (step 2, think 6),
// then walking about (step 1); at 12:30 its slot
// says home and the villager, in its home block, takes the home process (1) and walks home
// (step 0, think 3); at 3:00 the slot says rest and the villager takes talk process 2, whose
// dispatcher for a record that holds a villager is the home one: still walking home.
TEST(NpcSchedules, ATownVillagerFollowsItsScheduleSlot) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    npc_runtime_clear();
    world.start();
    uint8_t* record = world.town.put(0, 6, 1, 1, 4, 5);
    record[kVrActorFlag] = 0;
    set_game_now(rtc_at(2026, 5, 20, 7, 0, 0));
    game_clock().day_seconds = 7 * 3600;
    npc_schedule_attach_all();
    Actor* v = world.make(0xE006, 0, 1, 1, 8, 8);
    ASSERT_NE(v, nullptr);
    npc_actor* npc = npc_of(v);
    auto frames = [&](int n) {
        for (int i = 0; i < n; i++) {
            npc_schedule_update(1);
            world.frame();
        }
    };
    for (int i = 0; i < 900 && npc->schedule_step != 1; i++) {
        frames(1);
        ASSERT_EQ(npc->talk_process, 0);
    }
    ASSERT_EQ(npc->schedule_step, 1);
    EXPECT_EQ(npc->think_process, 1);

    game_clock().day_seconds = 12 * 3600 + 1800;
    frames(2);
    EXPECT_EQ(npc->talk_process, 1);
    EXPECT_EQ(npc->schedule_step, 0);
    EXPECT_EQ(npc->think_process, 3);

    game_clock().day_seconds = 3 * 3600;
    frames(2);
    EXPECT_EQ(npc->talk_process, 2);
    EXPECT_EQ(npc->schedule_step, 0);
    EXPECT_EQ(npc->think_process, 3);
}

TEST(NpcCallOut, ThreeHitsCallOutFirstAndOneHitAfterwards) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    PlayState* p = world.play();
    world.town.remember(0, 0);
    npc_actor* npc = world.idle(700, 700);
    npc->memory_index = 0;
    random.queue_repeat(0.99f, 10);
    for (int hit = 1; hit <= 2; hit++) {
        npc_actor_count_hit(npc_base(npc));
        EXPECT_TRUE(npc_call_out(npc, p));
        EXPECT_EQ(npc->talk_pending, 0) << hit;
    }
    npc_actor_count_hit(npc_base(npc));
    EXPECT_TRUE(npc_call_out(npc, p));
    EXPECT_EQ(npc->talk_pending, 1);
    // Villager 5 is of kind 5; its record is in use: one of three hit messages from 13722.
    EXPECT_EQ(npc->message_no, 13722 + 2);
    EXPECT_EQ(npc->net_hit_count, 0);
    EXPECT_EQ(npc->called_once, 1);
    EXPECT_EQ(npc->talk_camera, 3);
    EXPECT_EQ(npc_town_status(npc), 8); // kind 5's mood
    // Once called, one hit is enough.
    npc->talk_pending = 0;
    npc_actor_count_hit(npc_base(npc));
    npc_call_out(npc, p);
    EXPECT_EQ(npc->talk_pending, 1);

    // Beyond 240 (after a first call) it calls with the close column; a frame with the player
    // away counts down by one first.
    npc->talk_pending = 0;
    npc->callout_counter = 241;
    EXPECT_FALSE(npc_call_out(npc, p));
    EXPECT_EQ(npc->talk_pending, 0);
    npc->callout_counter = 242;
    EXPECT_FALSE(npc_call_out(npc, p));
    EXPECT_EQ(npc->talk_pending, 1);
    EXPECT_EQ(npc->message_no, 13704 + 2);
    EXPECT_EQ(npc->callout_counter, 0);
}

TEST(NpcCallOut, TheMessageColumnsByRecordUseAndKind) {
    const struct {
        bool in_use;
        int kind;
        bool hit;
        int message;
    } rows[] = {
        {false, 0, true, 11847},  {false, 5, true, 11885}, {true, 2, true, 13713},
        {false, 2, false, 11788}, {true, 3, false, 13698}, {true, 9, false, 13689},
    };
    for (const auto& row : rows) EXPECT_EQ(npc_callout_message(row.in_use, row.kind, row.hit), row.message) << row.kind;
}

TEST(NpcTalkRequest, ABusyVillagerRefuses) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = world.idle(700, 700);
    Actor* v = npc_base(npc);
    const struct {
        uint8_t pending, conversation;
        int32_t result;
    } rows[] = {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}};
    for (const auto& row : rows) {
        npc->talk_pending = row.pending;
        npc->conversation_state = row.conversation;
        npc->message_no = -1;
        EXPECT_EQ(npc_request_talk(v, 1234), row.result) << int(row.pending) << " " << int(row.conversation);
        EXPECT_EQ(npc->message_no, row.result ? 1234 : -1);
    }
    EXPECT_EQ(npc->talk_pending, 1);
}

TEST(NpcDemoOrders, AnimationOrdersWithFollowUpsAndOutOfTableOrdersDropped) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    RealDemoAndEvents demo;
    npc_actor* npc = world.idle(700, 700);
    Actor* v = npc_base(npc);
    demo_board_clear();
    // 253 plays 64 whatever the hand-over item.
    for (uint16_t item : {uint16_t(0), uint16_t(8970), uint16_t(0x1000)}) {
        npc->handover_item = item;
        demo_board_set(4, 0, 253);
        EXPECT_EQ(npc_apply_demo_orders(v), 1);
        EXPECT_EQ(npc->animation, 64);
        EXPECT_EQ(demo_board_get(4, 0), 0);
    }
    npc->handover_item = 0;
    demo_board_set(4, 0, 255);
    npc_apply_demo_orders(v);
    EXPECT_EQ(npc->animation, 5); // animation 21 in status 0
    demo_board_set(4, 0, 254);
    npc_apply_demo_orders(v);
    EXPECT_EQ(npc->animation, 56);

    // An order of the table and, after its first pass, its follow-up.
    demo_board_set(4, 0, 5);
    npc_apply_demo_orders(v);
    const int32_t order_animation = npc->animation;
    EXPECT_NE(order_animation, 56);
    npc->play_state = 0;
    npc_apply_demo_orders(v);
    EXPECT_EQ(npc->animation, order_animation);
    npc->play_state = 1;
    npc_apply_demo_orders(v);
    EXPECT_NE(npc->animation, order_animation);
    const int32_t follow_up = npc->animation;
    npc->play_state = 1;
    npc_apply_demo_orders(v);
    EXPECT_EQ(npc->animation, follow_up); // once only

    // Orders past the table (48-252) play nothing; the cell is cleared.
    for (uint16_t order : {uint16_t(48), uint16_t(60), uint16_t(252)}) {
        demo_board_set(4, 0, order);
        npc_apply_demo_orders(v);
        EXPECT_EQ(npc->animation, follow_up) << order;
        EXPECT_EQ(demo_board_get(4, 0), 0);
    }
}

TEST(NpcDemoOrders, MoodAndMovementOrders) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    RealDemoAndEvents demo;
    npc_actor* npc = world.idle(700, 700);
    Actor* v = npc_base(npc);
    demo_board_clear();
    // Mood 7 is the kind's mood (kind 5: 8) for the hours of column 8.
    demo_board_set(4, 2, 7);
    demo_board_set(4, 8, 2);
    npc_apply_demo_orders(v);
    EXPECT_EQ(npc_town_status(npc), 8);
    EXPECT_EQ(npc->status_timer, 7200.0f);
    EXPECT_EQ(demo_board_get(4, 2), 0);
    EXPECT_EQ(demo_board_get(4, 8), 0);
    demo_board_set(4, 2, 9);
    npc_apply_demo_orders(v);
    EXPECT_EQ(npc_town_status(npc), 8);

    // 15 remembers the player's pocket item before asking to change clothes.
    uint8_t* player = common_data.rt.player_record;
    ASSERT_NE(player, nullptr);
    set_u16(player + kPrPockets + 2 * 3, 0x2406);
    demo_board_set(4, 1, 15);
    demo_board_set(5, 0, 3);
    EXPECT_EQ(npc_apply_demo_orders(v), 0);
    EXPECT_EQ(npc->remembered_pocket_item, 0x2406);
    EXPECT_EQ(pending(npc), (Pending{4, kNpcActChangeClothes, 0}));
    EXPECT_EQ(demo_board_get(4, 1), 0);

    // 2 in column 3 gives the item of row 5.
    npc->request_priority = 0;
    demo_board_set(4, 3, 2);
    demo_board_set(5, 0, 0x1234);
    demo_board_set(5, 2, 2);
    EXPECT_EQ(npc_apply_demo_orders(v), 0);
    EXPECT_EQ(pending(npc), (Pending{4, kNpcActGive, 0}));
    EXPECT_EQ(npc_handover_argument_item(npc->request_argument), 0x1234);
    EXPECT_EQ(npc_handover_argument_mode(npc->request_argument), 2);
    EXPECT_EQ(demo_board_get(4, 3), 0);
    EXPECT_EQ(demo_board_get(5, 0), 0);
    // No movement order: 1.
    EXPECT_EQ(npc_apply_demo_orders(v), 1);
}

} // namespace

namespace {

TEST(NpcTownScene, TwoVillagersNearEachOtherPairChatAndPart) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random(11);
    npc_actor* a = world.shown(0, 5, 6, 6);
    npc_actor* b = world.shown(1, 7, 7, 6);
    for (npc_actor* v : {a, b}) {
        v->chat_cooldown = 0.0f;
        v->talk_process = 4; // wander
    }
    npc_base(b)->world.pos = npc_base(a)->world.pos;
    npc_base(b)->world.pos.x += 45.0f;
    bool paired = false, chatted = false, parted = false;
    for (int frame = 0; frame < 1500 && !parted; frame++) {
        world.frame();
        if (a->chat_partner == b && b->chat_partner == a) paired = true;
        if (paired && a->action_kind == kNpcActChat && b->action_kind == kNpcActChat && a->action_state >= 3 &&
            b->action_state >= 3)
            chatted = true;
        if (chatted && a->chat_partner == nullptr && b->chat_partner == nullptr) parted = true;
    }
    EXPECT_TRUE(paired);
    EXPECT_TRUE(chatted);
    EXPECT_TRUE(parted);
    EXPECT_GT(a->chat_cooldown, 0.0f);
    EXPECT_GT(b->chat_cooldown, 0.0f);
}

} // namespace

namespace {

TEST(NpcTownScene, AVillagerHitThreeTimesCallsOutAndTalksWithThePlayerThroughTheDemoManager) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedMessages msgs{fakes};
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    ScriptedRandom random(3);
    const std::string end = msg_code(0);
    for (int m = 13722; m <= 13724; m++) msgs.messages[m] = "Ouch" + end;
    msgs.install();
    mMsg_play_init();
    demo_reset();
    game_current_state = &world.play()->state;
    world.town.remember(0, 0);
    npc_actor* npc = world.shown(0, 5);
    npc->memory_index = 0;
    npc_start_talk_process(npc_base(npc), world.play(), 3); // stands about
    world.player()->world.pos = npc_base(npc)->world.pos;
    world.player()->world.pos.z += 40.0f;
    for (int hit = 0; hit < 3; hit++) {
        npc_actor_count_hit(npc_base(npc));
        world.frame();
    }
    EXPECT_EQ(npc->called_once, 1);
    bool queued = false, talking = false, over = false;
    for (int frame = 0; frame < 600 && !over; frame++) {
        world.frame();
        demo_move();
        demo_queue_clear();
        if (demo_is_running(8, npc_base(npc))) {
            queued = true;
            demo_set_player_ready();
        }
        if (npc->conversation_state == 2 && mMsg_get_window()->requested_state != -1) {
            talking = true;
            msgs.talk(world.play());
        }
        if (talking && npc->conversation_state == 0) over = true;
    }
    EXPECT_TRUE(queued);
    EXPECT_TRUE(talking);
    EXPECT_TRUE(over);
    EXPECT_EQ(npc->talk_pending, 0);
    EXPECT_GT(npc->think_timer, 0.0f); // a villager-initiated talk rests its think timer
    EXPECT_EQ(npc->asked_talk, 0);
    game_current_state = nullptr;
}

} // namespace

namespace {

// A town villager before the player, with the real demo manager and villager request control;
// every message is one page that ends the talk. The player stands 40 units south of the villager,
// facing it, and presses A until a talk with the villager runs; the player's talk action is
// played by the test (the player is ready as soon as the talk runs).
struct PlayerTalkScene {
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    ScriptedMessages msgs{fakes};
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    ScriptedRandom random{5};
    PlayState* p = world.play();
    npc_actor* npc = nullptr;
    Actor* a = nullptr;
    bool asked = false;

    PlayerTalkScene() {
        for (int m = 0; m < 16272; m++) msgs.messages[m] = "Hello" + kMsgEnd;
        msgs.install();
        mMsg_play_init();
        demo_reset();
        game_current_state = &p->state;
        m_actor_register_profile(npc_request_control_profile.id, &npc_request_control_profile);
        m_actor_spawn(&p->actors, p, npc_request_control_profile.id, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
        npc = world.idle(700, 700);
        a = npc_base(npc);
        npc->town_record[kVrActorFlag] = 0;
    }
    ~PlayerTalkScene() {
        world.delete_actors();
        demo_reset();
        m_actor_register_profile(npc_request_control_profile.id, nullptr);
        common_data.rt.weather_kind = 0;
        game_current_state = nullptr;
    }
    // One play frame in the play's order: the demo manager, the actors, the message window.
    void frame(uint16_t pressed) {
        world.player()->world.pos = {a->world.pos.x, a->world.pos.y, a->world.pos.z - 40.0f};
        world.player()->shape_angle.y = 0;
        p->state.pads[0].on.buttons = pressed;
        demo_move();
        demo_queue_clear();
        if (demo_is_running(7, a)) {
            asked = true;
            demo_set_player_ready();
        }
        world.frame();
        msgs.frame(p, pressed);
    }
    // Frames with A pressed until the villager has answered the player's talk (at most 300).
    bool answered() {
        for (int f = 0; f < 300; f++) {
            frame(asked ? 0 : 0x8000);
            if (demo_is_talker_ready() && npc->conversation_state == 2) return true;
        }
        return false;
    }
};

// Whatever the villager is about, once the player's talk has started (the player asked into its
// talk action) the villager turns to the player and answers: the talker is ready, the request
// control starts the conversation and the window opens with the villager speaking. Cases:
// wandering; walking to its status place, in dry weather and in the rain with no tool maker in
// the scene (its umbrella cannot be made, so its wish to take it out stays); settled at a spot.
TEST(NpcTownScene, AVillagerThePlayerTalksToAnswersWhateverItIsAbout) {
    struct Case {
        const char* name;
        uint8_t schedule, status;
        bool rain;
        int think;
    } cases[] = {
        {"wandering", 4, 0, false, 1},
        {"to its status place", 0, 1, false, 6},
        {"to its status place in the rain without an umbrella", 0, 1, true, 6},
        {"settled at a spot", 0, 0, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerTalkScene scene;
        npc_actor* npc = scene.npc;
        common_data.rt.weather_kind = c.rain ? 1 : 0;
        if (c.rain) service_table_pointers().tool = nullptr;
        npc->umbrella_at_once = c.rain ? 1 : 0;
        npc->status_kind = c.status;
        npc->walk_talk = c.schedule;
        npc_start_talk_process(scene.a, scene.p, c.schedule);
        if (c.think == 7) {
            npc->think_done = 1; // a walk of the day is over: the villager settles
            scene.world.frame();
        }
        ASSERT_EQ(npc->think_process, c.think);
        EXPECT_TRUE(scene.answered()) << "think " << npc->think_process << ", action " << int(npc->action_kind)
                                      << ", conversation " << int(npc->conversation_state);
        EXPECT_TRUE(scene.asked);
        EXPECT_EQ(npc->action_kind, kNpcActTalk);
        EXPECT_EQ(npc_request_data().state, kRequestTalking);
        // The demo manager's next step opens the talk's window with the villager speaking.
        demo_move();
        demo_queue_clear();
        EXPECT_EQ(mMsg_get_window()->requested_state, 1);
        EXPECT_EQ(mMsg_get_window()->argument.talker, scene.a);
    }
}

// How a villager takes the player's talk: mode 0 turns to the player and looks at them, 1 keeps its
// facing but looks at the player, 2 keeps its facing and does not look. The villager faces away
// from the player (facing 0, the player 40 units south of it, out of its view).
TEST(NpcTownScene, AVillagerTakesThePlayersTalkByItsTalkPose) {
    struct Case {
        uint8_t mode;
        int16_t facing;
        bool looks;
    } cases[] = {{0, static_cast<int16_t>(0x8000), true}, {1, 0, true}, {2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        PlayerTalkScene scene;
        scene.npc->talk_pose_mode = c.mode;
        scene.npc->walk_talk = 3;           // stands about
        scene.a->flags |= kActorDrawAlways; // drawn in the game's view: its head turns
        npc_start_talk_process(scene.a, scene.p, 3);
        ASSERT_TRUE(scene.answered());
        for (int f = 0; f < 20; f++) scene.frame(0);
        ASSERT_EQ(scene.npc->conversation_state, 2);
        EXPECT_EQ(scene.a->shape_angle.y, c.facing);
        if (c.looks) {
            EXPECT_EQ(scene.npc->applied_mode, 1);
            EXPECT_EQ(scene.npc->applied_object, scene.world.player());
        } else {
            EXPECT_EQ(scene.npc->applied_mode, 0);
            EXPECT_EQ(scene.npc->head_y, 0);
        }
    }
}

// A character that shows a town villager meets the player when their talk starts: the villager's
// memory of the player takes today's date, this town's name and its tune.
TEST(NpcTownScene, ACharacterShowingAVillagerMeetsThePlayerWhenTheirTalkStarts) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedMessages msgs{fakes};
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    for (int m = 0; m < 16272; m++) msgs.messages[m] = "Hello" + kMsgEnd;
    msgs.install();
    mMsg_play_init();
    demo_reset();
    PlayState* p = world.play();
    game_current_state = &p->state;
    world.start();
    uint8_t* record = world.town.put(0, 5, 1, 1, 4, 5);
    record[kVrActorFlag] = 0; // the trader does not come out of a house first
    world.town.remember(0, 0);
    uint8_t* memory = record + kVrMemories; // the player's memory, met in another town long ago
    const RtcDateTime long_ago{0, 0, 12, 3, 2, 4, 2001};
    std::memcpy(memory + kPmMetDate, &long_ago, sizeof long_ago);
    std::memset(memory + kPmTownName, 'Q', 8);
    std::memset(common_data.save.town_melody, 7, 8);
    game_clock().now = RtcDateTime{0, 30, 10, 17, 4, 12, 2026};
    ASSERT_GE(npc_event_slot_set(0xD020, 0, 0xE005, 0), 0);
    Actor* trader = world.make(0xD020, 255, 1, 1, 8, 8);
    ASSERT_NE(trader, nullptr);
    ASSERT_EQ(npc_of(trader)->town_record, record);
    bool talking = false;
    for (int f = 0; f < 300 && !talking; f++) {
        world.player()->world.pos = {trader->world.pos.x, trader->world.pos.y, trader->world.pos.z + 40.0f};
        demo_move();
        demo_queue_clear();
        if (demo_is_running(8, trader)) demo_set_player_ready();
        world.frame();
        talking = npc_of(trader)->conversation_state == 2;
    }
    ASSERT_TRUE(talking);
    RtcDateTime met;
    std::memcpy(&met, memory + kPmMetDate, sizeof met);
    EXPECT_EQ(met.year, game_clock().now.year);
    EXPECT_EQ(met.month, game_clock().now.month);
    EXPECT_EQ(met.day, game_clock().now.day);
    EXPECT_EQ(std::memcmp(memory + kPmTownName, common_data.save.town.name, 8), 0);
    EXPECT_EQ(std::memcmp(memory + kPmMelody, common_data.save.town_melody, 8), 0);
    EXPECT_EQ(npc_of(trader)->memory_index, 0);
    world.delete_actors();
    demo_reset();
    game_current_state = nullptr;
}

// A villager in a talk with the player keeps its conversation action until the talk ends, then
// the request control is free for the next talk; what came up meanwhile is done afterwards. Cases
// (a wandering villager): the rain stops while it holds its umbrella (it puts it away after the
// talk), and it stands on a flower (it tramples it after the talk).
TEST(NpcTownScene, AVillagerKeepsToItsTalkUntilTheTalkEnds) {
    for (const bool rain : {true, false}) {
        SCOPED_TRACE(rain ? "the rain stops" : "a flower under it");
        PlayerTalkScene scene;
        npc_actor* npc = scene.npc;
        common_data.rt.weather_kind = rain ? 1 : 0;
        npc->umbrella_state = rain ? 1 : 0;
        npc->walk_talk = 4;
        npc_start_talk_process(scene.a, scene.p, 4);
        ASSERT_TRUE(scene.answered());
        if (rain)
            common_data.rt.weather_kind = 0;
        else
            scene.world.field.item(17, 17, 50);
        bool kept = true, over = false;
        for (int f = 0; f < 600 && !over; f++) {
            scene.frame(mMsg_is_waiting(mMsg_get_window()) ? 0x8000 : 0);
            if (demo_is_active() && npc->action_kind != kNpcActTalk) kept = false;
            over = !demo_is_active() && npc->conversation_state == 0 && npc_request_data().state == kRequestIdle;
        }
        EXPECT_TRUE(kept) << "action " << int(npc->action_kind);
        EXPECT_TRUE(over) << "conversation " << int(npc->conversation_state) << ", request state "
                          << int(npc_request_data().state);
        scene.world.frames(3);
        if (rain)
            EXPECT_EQ(npc->umbrella_state, 0);
        else
            EXPECT_EQ(npc->flower_trampled, 1);
    }
}

} // namespace
