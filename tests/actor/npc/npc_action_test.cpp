// The villager actions: standing and restlessness, the walking sub-kinds, watching creatures, the
// house door and umbrellas, chats with their topics and changes, and the hand-overs.
#include "actor/control/ac_handover.h"
#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_insect.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "actor/tool/held_tool.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/villager_record.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

void commit(npc_actor* npc, PlayState* play, uint8_t kind, uint8_t sub_kind,
            const npc_request_argument* arg = nullptr) {
    static const npc_request_argument kNone{};
    npc->action_priority = 0;
    npc->action_kind = kNpcNone; // a fresh action: initialised on commit
    ASSERT_EQ(npc_set_request(npc_base(npc), 4, kind, sub_kind, arg != nullptr ? arg : &kNone), 1);
    npc_action_step(npc, play);
}

// One run of the current action with the animation's loop ended or not.
void run(npc_actor* npc, PlayState* play, bool loop_end) {
    npc->play_state = loop_end ? 1 : 0;
    npc_action(npc_base(npc), play, 2);
}

TEST(NpcActionStand, AfterItsLoopsAVillagerStandsOnOnlyWhileRestless) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    const struct {
        int restlessness;
        uint8_t loops;
        uint8_t state_after_one_loop;
    } rows[] = {{199, 0, kNpcNone}, {200, 0, 0}, {0, 1, 0}};
    for (const auto& row : rows) {
        npc_actor* npc = world.idle(700, 700);
        commit(npc, world.play(), kNpcActStand, 0);
        EXPECT_EQ(npc->row, 0); // the idle row of status 0
        npc->restlessness = static_cast<int16_t>(row.restlessness);
        npc->loop_counter = row.loops;
        run(npc, world.play(), false);
        EXPECT_EQ(npc->action_state, 0);
        run(npc, world.play(), true);
        EXPECT_EQ(npc->action_state, row.state_after_one_loop) << row.restlessness << " " << int(row.loops);
        world.delete_actors();
    }
}

TEST(NpcActionWalk, TheSubKindsChooseTheirGoal) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    PlayState* p = world.play();
    npc_actor* npc = world.idle(700, 700);
    Actor* v = npc_base(npc);

    // 3: to the argument point; arrival within 72 squared distance ends the walk.
    npc_request_argument point = npc_point_argument(800, 700);
    commit(npc, p, kNpcActWalk, 3, &point);
    EXPECT_EQ(npc->goal_x, 800.0f);
    EXPECT_EQ(npc->goal_z, 700.0f);
    EXPECT_EQ(npc->target_facing, 0x4000);
    EXPECT_EQ(npc->row, 5);
    v->world.pos.x = 792.0f; // 64 squared
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, kNpcNone);

    // 1: flee 40 units straight away from the player, or 0x2000 aside when that unit holds a tree.
    v->world.pos = {700, 0, 700};
    world.player()->world.pos = {680, 0, 700};
    npc_request_argument player{};
    player.target_kind = 1;
    commit(npc, p, kNpcActRun, 1, &player);
    EXPECT_NEAR(npc->goal_x, 740.0f, 0.01f);
    EXPECT_NEAR(npc->goal_z, 700.0f, 0.01f);
    EXPECT_EQ(npc->row, 9);
    const Vec3f blocked{740, 0, 700};
    field_set_item_at_pos(0x0801, &blocked, 0);
    commit(npc, p, kNpcActStand, 0);
    commit(npc, p, kNpcActRun, 1, &player);
    EXPECT_NEAR(npc->goal_x, 700.0f + 28.284f, 0.05f);
    EXPECT_NEAR(npc->goal_z, 700.0f - 28.284f, 0.05f);

    // 2: follow the player while it stays in the villager's block.
    commit(npc, p, kNpcActStand, 0);
    world.player()->world.pos = {900, 0, 700};
    commit(npc, p, kNpcActWalk, 2, &player);
    run(npc, p, false);
    EXPECT_EQ(npc->goal_x, 900.0f);
    world.player()->world.pos = {1000, 0, 760};
    run(npc, p, false);
    EXPECT_EQ(npc->goal_x, 1000.0f);
    EXPECT_EQ(npc->goal_z, 760.0f);
    EXPECT_NE(npc->action_state, kNpcNone);
    world.player()->world.pos = {1300, 0, 760}; // the next block
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, kNpcNone);
}

TEST(NpcActionWatch, TheDistanceAndFacingChooseWatchTurnWalkOrRun) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    PlayState* p = world.play();
    static Actor creature{};
    creature.move = [](Actor*, PlayState*) {};
    insect_service_table insects{};
    insects.nearest_insect = [](float, float, PlayState*) -> Actor* { return &creature; };
    static FishRecord fish{};
    fish_service_table fishes{};
    fishes.make_fish = [](const FishSpawnRequest*) -> int32_t { return 0; };
    fishes.nearest_fish = [](float, float) -> FishRecord* { return &fish; };
    fish.actor.move = [](Actor*, PlayState*) {};
    service_table_pointers().insect = &insects;
    service_table_pointers().fish = &fishes;
    const struct {
        uint8_t kind;
        float dx, dz;
        uint8_t state;
    } rows[] = {
        {kNpcActWatchInsect, 0, 70, 0},  {kNpcActWatchInsect, 70, 0, 3}, {kNpcActWatchInsect, 0, 100, 1},
        {kNpcActWatchInsect, 0, 130, 2}, {kNpcActWatchFish, 0, 90, 0},   {kNpcActWatchFish, -90, 0, 3},
        {kNpcActWatchFish, 0, 110, 1},   {kNpcActWatchFish, 0, 200, 1},
    };
    for (const auto& row : rows) {
        npc_actor* npc = world.idle(900, 800);
        creature.world.pos = fish.actor.world.pos = {900 + row.dx, 0, 800 + row.dz};
        npc_request_argument arg{};
        arg.target_kind = row.kind == kNpcActWatchInsect ? 7 : 8;
        commit(npc, p, row.kind, 2, &arg);
        EXPECT_EQ(npc->action_state, row.state) << int(row.kind) << " " << row.dx << " " << row.dz;
        // A creature that is gone ends the watch.
        Actor* target = npc->target_actor;
        ASSERT_NE(target, nullptr);
        const ActorProc move = target->move;
        target->move = nullptr;
        run(npc, p, false);
        EXPECT_EQ(npc->action_state, kNpcNone);
        target->move = move;
        world.delete_actors();
    }
    service_table_pointers().insect = nullptr;
    service_table_pointers().fish = nullptr;
}

// Tools that log their calls; set_tool_state accepts unless told to refuse.
struct LoggedTools {
    static inline std::vector<std::string> calls;
    static inline int accept = 1;
    static inline HeldToolActor umbrella{}; // drawn into as a held tool
    tool_service_table table{
        [](int32_t tool, int32_t state, Actor*, PlayState*, int32_t, int32_t*) -> Actor* {
            calls.push_back("make(" + std::to_string(tool) + "," + std::to_string(state) + ")");
            return &umbrella.head.actor;
        },
        [](Actor*, Actor*, int32_t state) -> int32_t {
            calls.push_back("state(" + std::to_string(state) + ")");
            return accept;
        },
    };
    tool_service_table* saved = service_table_pointers().tool;
    LoggedTools() {
        calls.clear();
        accept = 1;
        service_table_pointers().tool = &table;
    }
    ~LoggedTools() { service_table_pointers().tool = saved; }
};

struct DoorLog {
    static inline std::vector<int32_t> requests;
    NpcNeighbours saved = npc_neighbours;
    DoorLog() {
        requests.clear();
        npc_neighbours.house_door_request = [](Actor*, int32_t request) -> int32_t {
            requests.push_back(request);
            return 1;
        };
    }
    ~DoorLog() { npc_neighbours = saved; }
};

TEST(NpcActionHouse, GoingInClosesTheUmbrellaFirstThenTakesTheDoorAndHidesInside) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    PlayState* p = world.play();
    LoggedTools tools;
    DoorLog door;
    npc_actor* npc = world.idle(820, 880);
    Actor* v = npc_base(npc);
    // The villager's house: the structure named 0x7000 + its id.
    static Actor house{};
    house.name_id = static_cast<uint16_t>(0x7000 + npc_record_id(npc->town_record));
    m_actor_link(&p->actors, &house, kPartStructures);
    npc_controller_instance->door = {};
    npc->umbrella_state = 1;
    npc->umbrella_actor = &LoggedTools::umbrella.head.actor;
    npc_set_walk_target(v, 820, 860);
    v->shape_angle.y = static_cast<int16_t>(0x8000);
    LoggedTools::accept = 0;
    commit(npc, p, kNpcActGoIn, 0);
    EXPECT_EQ(npc->action_state, 1); // already facing north
    EXPECT_EQ(v->collision.weight, 254);
    EXPECT_EQ(npc->flags, 0x83E7u);
    EXPECT_EQ(LoggedTools::calls, std::vector<std::string>{"state(2)"});
    EXPECT_TRUE(DoorLog::requests.empty()); // not before the umbrella is closed
    LoggedTools::accept = 1;
    run(npc, p, false);
    EXPECT_EQ(DoorLog::requests, std::vector<int32_t>{1});
    EXPECT_EQ(npc_controller_instance->door.holder, v);
    EXPECT_EQ(npc->action_state, 2);
    v->world.pos = {820, 0, 862};
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, kNpcNone);
    EXPECT_EQ(npc->requested_hidden, 1);
    EXPECT_EQ(npc->town_record[kVrActorFlag], 1);
    EXPECT_EQ(v->collision.weight, 50);

    // Coming out waits for the door token, clears the at-home mark and shows the villager.
    npc_controller_instance->door = {v, 0.0f};
    commit(npc, p, kNpcActComeOut, 0);
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, 0); // the token is still held
    npc_controller_instance->door = {};
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, 1);
    EXPECT_EQ(npc->requested_hidden, 0);
    EXPECT_EQ(npc->town_record[kVrActorFlag], 0);
    EXPECT_EQ(npc->row, 29);
    run(npc, p, true);
    EXPECT_EQ(npc->action_state, kNpcNone);
    EXPECT_EQ(npc_controller_instance->door.holder, nullptr);
    EXPECT_EQ(npc->chat_cooldown, 0.0f);
    m_actor_unlink(&p->actors, &house);
}

TEST(NpcActionUmbrella, RainTakesTheUmbrellaOutWithTheTokenAndDryWeatherPutsItAway) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    PlayState* p = world.play();
    LoggedTools tools;
    npc_actor* npc = world.idle(700, 700);
    npc->umbrella_exempt = 0;
    npc->umbrella_at_once = 0;
    npc->umbrella_index = 33;
    common_data.rt.weather_kind = 1;
    npc_controller_instance->umbrella = {npc_base(world.shown(1, 6)), 0.0f};
    EXPECT_FALSE(npc_umbrella_wish(npc, p)); // someone else holds the token
    npc_controller_instance->umbrella = {};
    EXPECT_TRUE(npc_umbrella_wish(npc, p));
    EXPECT_EQ(LoggedTools::calls, std::vector<std::string>{"make(33,0)"});
    EXPECT_EQ(npc->umbrella_state, 1);
    EXPECT_EQ(npc->request_kind, kNpcActUmbrellaOut);
    EXPECT_EQ(npc->request_priority, 4);
    npc_action_step(npc, p);
    run(npc, p, true);
    EXPECT_EQ(npc->action_state, kNpcNone);
    EXPECT_EQ(npc->carry_index, 1);
    EXPECT_EQ(npc_controller_instance->umbrella.holder, nullptr); // given back at the end

    common_data.rt.weather_kind = 0;
    LoggedTools::calls.clear();
    npc->action_priority = 0;
    EXPECT_TRUE(npc_umbrella_wish(npc, p));
    EXPECT_EQ(npc->request_kind, kNpcActUmbrellaAway);
    npc_action_step(npc, p);
    EXPECT_EQ(npc->carry_index, 0);
    EXPECT_EQ(npc->umbrella_state, 0);
    EXPECT_EQ(LoggedTools::calls, (std::vector<std::string>{"state(2)", "state(3)"}));
}

TEST(NpcChat, TopicsAreDrawnAgainstTheirWeights) {
    const struct {
        float value;
        bool limited;
        uint8_t topic;
    } rows[] = {
        {0.0f, false, 0}, {0.19f, false, 0}, {0.2f, false, 1},         {0.55f, false, 4}, {0.62f, false, 5},
        {0.7f, false, 6}, {0.78f, false, 7}, {0.81f, false, kNpcNone}, {0.49f, true, 3},  {0.51f, true, kNpcNone},
    };
    for (const auto& row : rows)
        EXPECT_EQ(npc_chat_topic(row.value, row.limited), row.topic) << row.value << " " << row.limited;
}

struct ChatPair {
    VillagerWorld& world;
    npc_actor* a;
    npc_actor* b;
    ChatPair(VillagerWorld& w) : world(w) {
        a = w.idle(700, 700, 0, 5);
        b = w.idle(730, 700, 1, 7);
        a->chat_partner = b;
        b->chat_partner = a;
    }
    uint8_t relation(npc_actor* from, int to_slot) { return from->town_record[kVrRelations + to_slot]; }
};

TEST(NpcChat, TheFirstVillagersTopicChangesRelationsWithinTheirBounds) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    ChatPair pair(world);
    PlayState* p = world.play();
    // Equal friendship: the draw below 0.5 makes the villager itself the first; topic 1 at 0.25.
    pair.a->town_record[kVrRelations + 1] = 250;
    pair.b->town_record[kVrRelations + 0] = 100;
    random.queue({0.1f, 0.25f});
    commit(pair.a, p, kNpcActChat, 2);
    EXPECT_EQ(pair.a->chat_topic, 1);
    EXPECT_EQ(pair.a->chat_first, 1);
    EXPECT_EQ(pair.a->chat_mode, 1);
    EXPECT_EQ(pair.relation(pair.a, 1), 255); // clamped
    EXPECT_EQ(pair.relation(pair.b, 0), 108);
    EXPECT_EQ(npc_town_status(pair.a), 1);
    EXPECT_EQ(npc_town_status(pair.b), 1);
    EXPECT_EQ(pair.a->flags, 0x83E3u);
    EXPECT_EQ(npc_base(pair.a)->collision.weight, 253);
    // The partner joins in plain greeting mode.
    commit(pair.b, p, kNpcActChat, 2);
    EXPECT_EQ(pair.b->chat_mode, 2);

    // Topic 2 lowers the first's relation, never below 0, and gives the second back the
    // catchphrase of its row of the villager table.
    world.delete_actors();
    ChatPair second(world);
    const NpcVillagerRow kept = npc_villager_table[7];
    npc_villager_table[7].catchphrase = 300;
    fakes.strings[300] = "ribbit";
    std::memcpy(second.b->town_record + kVrCatchphrase, "hopsy     ", kCatchphraseChars);
    second.a->town_record[kVrRelations + 1] = 5;
    random.queue({0.1f, 0.35f});
    commit(second.a, p, kNpcActChat, 2);
    npc_villager_table[7] = kept;
    EXPECT_EQ(second.a->chat_topic, 2);
    EXPECT_EQ(second.relation(second.a, 1), 0);
    EXPECT_EQ(npc_town_status(second.a), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.b->town_record + kVrCatchphrase), kCatchphraseChars),
              "ribbit    ");
}

TEST(NpcChat, ANewClothingIsPutOnAtFrame26OfTheChangePose) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    ChatPair pair(world);
    PlayState* p = world.play();
    // The record says 0x2403 while the villager still wears its old clothing: chat mode 3.
    const uint16_t worn = pair.a->clothing;
    set_u16(pair.a->town_record + kVrClothing, 0x2403);
    random.queue({0.1f, 0.95f}); // no topic
    commit(pair.a, p, kNpcActChat, 2);
    EXPECT_EQ(pair.a->chat_topic, kNpcNone);
    EXPECT_EQ(pair.a->chat_mode, 3);
    commit(pair.b, p, kNpcActChat, 2);
    // Both in their chat poses; the pose's end starts the change.
    pair.a->action_state = 3;
    run(pair.a, p, true);
    EXPECT_EQ(pair.a->action_state, 7);
    pair.a->frame = 25;
    run(pair.a, p, false);
    EXPECT_EQ(pair.a->clothing, worn);
    pair.a->frame = 26;
    run(pair.a, p, false);
    EXPECT_EQ(pair.a->clothing, 0x2403);
    EXPECT_EQ(pair.a->saved_clothing, 0x2403);
    EXPECT_NE(pair.a->clothing_index, 0);
    // The end of the change pose ends the chat for both.
    pair.b->action_state = 2;
    run(pair.a, p, true);
    EXPECT_EQ(pair.a->action_state, kNpcNone);
    EXPECT_EQ(pair.b->action_state, kNpcNone);
    EXPECT_EQ(pair.a->chat_partner, nullptr);
    EXPECT_EQ(pair.b->chat_partner, nullptr);
    EXPECT_EQ(pair.a->chat_cooldown, 600.0f);
}

// Topic 4 passes the first villager's clothing on; a town design is the design code with its index,
// so the one who takes it wears that same design.
TEST(NpcChat, TheClothingTopicPassesATownDesignOnWithItsIndex) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    PlayState* p = world.play();
    const auto wear_design = [](npc_actor* v, uint8_t design) {
        v->clothing = v->saved_clothing = kNpcOwnDesign;
        v->design_index = design;
        set_u16(v->town_record + kVrClothing, kNpcOwnDesign);
        v->town_record[kVrClothingStyle] = design;
    };
    const struct {
        int second_design; // -1: the second wears its own clothing
        const char* what;
    } rows[] = {{-1, "plain clothing"}, {0, "another town design"}};
    for (const auto& row : rows) {
        world.delete_actors();
        ChatPair pair(world);
        wear_design(pair.a, 2);
        if (row.second_design >= 0) wear_design(pair.b, static_cast<uint8_t>(row.second_design));
        random.queue({0.1f, 0.55f}); // the villager itself first; topic 4
        commit(pair.a, p, kNpcActChat, 2);
        ASSERT_EQ(pair.a->chat_topic, 4) << row.what;
        EXPECT_EQ(u16_at(pair.b->town_record + kVrClothing), kNpcOwnDesign) << row.what;
        EXPECT_EQ(pair.b->town_record[kVrClothingStyle], 2) << row.what;
        // The second changes into it: the design the first wears.
        commit(pair.b, p, kNpcActChat, 2);
        EXPECT_EQ(pair.b->chat_mode, 3) << row.what;
        pair.b->action_state = 3;
        run(pair.b, p, true);
        pair.b->frame = 26;
        run(pair.b, p, false);
        EXPECT_EQ(pair.b->clothing, kNpcOwnDesign) << row.what;
        EXPECT_EQ(pair.b->design_index, 2) << row.what;
    }
}

// A hand-over service that logs its calls; the villager becomes the giver at begin.
struct FakeHandover {
    static inline std::vector<std::string> calls;
    static inline handover_service_table table{};
    handover_service_table* saved = service_table_pointers().handover;
    FakeHandover() {
        calls.clear();
        table = {};
        table.item = 0x2405;
        table.begin = [](uint16_t item, int32_t, int32_t, Actor* actor) -> Actor* {
            calls.push_back("begin(" + std::to_string(item) + ")");
            table.giver = actor;
            return actor;
        };
        table.swap = [](Actor* actor) -> Actor* {
            calls.push_back("swap");
            return actor;
        };
        table.set_state = [](Actor*, int32_t state) -> int32_t {
            calls.push_back("state(" + std::to_string(state) + ")");
            table.state = static_cast<uint8_t>(state);
            return 1;
        };
        service_table_pointers().handover = &table;
    }
    ~FakeHandover() { service_table_pointers().handover = saved; }
};

TEST(NpcHandover, GivingWalksThroughBeginTakeOutAndBackToTheConversation) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    PlayState* p = world.play();
    FakeHandover service;
    npc_actor* npc = world.idle(700, 700);
    npc->conversation_state = 2;
    npc->flags = 0x1234;
    npc_request_argument arg = npc_handover_argument(0x1010, 0, 2);
    commit(npc, p, kNpcActGive, 0, &arg);
    EXPECT_EQ(npc->action_state, 1);
    EXPECT_EQ(npc->handover_request, 4);
    EXPECT_EQ(npc->flags, 0x83EBu);
    run(npc, p, true);
    EXPECT_EQ(npc->action_state, 1); // not the giver yet
    EXPECT_TRUE(npc_handover_start(npc, p));
    EXPECT_EQ(FakeHandover::calls, (std::vector<std::string>{"begin(4112)", "state(1)"}));
    EXPECT_EQ(npc->handover_request, 0);
    npc->play_state = 0;
    npc_action_step(npc, p); // the same kind again: taken, not initialised
    EXPECT_EQ(npc->action_state, 1);
    run(npc, p, true);
    EXPECT_EQ(npc->action_state, 3);
    EXPECT_EQ(FakeHandover::table.state, 2);
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, 3);
    FakeHandover::table.giver = nullptr;
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, kNpcNone);
    EXPECT_EQ(npc->request_kind, kNpcActTalk);
    EXPECT_EQ(npc->request_priority, 4);

    // A bell bag goes at once (state 5, then 6 once taken).
    npc->action_priority = 0;
    npc_request_argument bag = npc_handover_argument(9491, 0, 0);
    commit(npc, p, kNpcActGive, 0, &bag);
    EXPECT_EQ(npc->action_state, 5);
    FakeHandover::table.giver = npc_base(npc);
    run(npc, p, true);
    EXPECT_EQ(npc->action_state, 6);
    EXPECT_EQ(npc->handover_item, 0);
}

TEST(NpcHandover, ReceivingGoesOnByTheHandOverKindAndTheBoardsOrders) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    RealDemoAndEvents demo;
    PlayState* p = world.play();
    FakeHandover service;
    npc_actor* npc = world.idle(700, 700);
    npc->hand_over_kind = 8;
    npc_request_argument arg = npc_handover_argument(0x1010, 0, 0);
    commit(npc, p, kNpcActReceive, 0, &arg);
    EXPECT_EQ(npc->action_state, 1); // an argument item: no walk
    run(npc, p, true);
    EXPECT_EQ(npc->action_state, 2);
    EXPECT_EQ(npc->handover_item, 0x2405);
    run(npc, p, false);
    EXPECT_EQ(npc->action_state, 3);
    EXPECT_EQ(FakeHandover::calls, (std::vector<std::string>{"swap", "state(4)", "state(8)"}));
    const struct {
        uint16_t order;
        uint8_t service_state, state;
    } rows[] = {{1, 6, 6}, {10, 9, 9}, {11, 11, 11}, {12, 5, 5}, {14, 7, 4}};
    for (const auto& row : rows) {
        npc->action_state = 3;
        demo_board_set(4, 1, row.order);
        run(npc, p, false);
        EXPECT_EQ(FakeHandover::table.state, row.service_state) << row.order;
        EXPECT_EQ(npc->action_state, row.state) << row.order;
        EXPECT_EQ(demo_board_get(4, 1), 0);
    }
    // Changing clothes (19) puts on the remembered pocket item at frame 26.
    npc->action_priority = 0;
    npc->remembered_pocket_item = 0x2407;
    commit(npc, p, kNpcActChangeClothes, 0);
    EXPECT_EQ(npc->action_state, 6);
    npc->frame = 26;
    run(npc, p, true);
    EXPECT_EQ(npc->clothing, 0x2407);
    EXPECT_EQ(npc->action_state, 3);
}

// The item of a hand-over is drawn at the hand of the villager holding it: the villager keeps the
// item actor that its begin (giving) or its swap (receiving) returns, and its draw hands joint 16's
// matrix to that actor, which places the item there (at its key-framed offset).
TEST(NpcHandover, TheItemIsDrawnAtTheHandOfTheVillagerHoldingIt) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    PlayState* p = world.play();
    world.joints[16].x = 500; // the hand: 500 model units to the side and 2000 up
    world.joints[16].y = 2000;
    fakes.icon_kinds[0x2100] = 9;
    service_table_pointers().handover = nullptr;
    std::unique_ptr<handover_actor> item = std::make_unique<handover_actor>();
    handover_profile.construct(&item->actor, p);
    handover_service_table* table = service_table_pointers().handover;
    ASSERT_NE(table, nullptr);
    npc_actor* npc = world.idle(700, 700);
    Actor* v = npc_base(npc);
    demo_record.running.type = 8;
    demo_record.talk_player = world.player();
    demo_record.talk_partner = v;
    // The villager's hand: its position, its joint 16 at the villager's scale.
    const Vec3f hand = {700.0f + 500.0f * v->scale.x, (v->shape_y_offset + 2000.0f) * v->scale.y, 700.0f};

    // Giving: state 1 of the hand-over shows the item 9 units beside the hand (turned by the facing).
    npc_request_argument give = npc_handover_argument(0x2100, 0, 2);
    commit(npc, p, kNpcActGive, 0, &give);
    ASSERT_TRUE(npc_handover_start(npc, p));
    EXPECT_EQ(npc->handover_actor, &item->actor);
    EXPECT_EQ(table->giver, v);
    handover_profile.move(&item->actor, p);
    world.frame();
    ASSERT_EQ(item->hand_matrix_valid, 1);
    EXPECT_NEAR(item->hand_matrix.m[3][0], hand.x, 0.01f);
    EXPECT_NEAR(item->hand_matrix.m[3][1], hand.y, 0.01f);
    EXPECT_NEAR(item->hand_matrix.m[3][2], hand.z, 0.01f);
    handover_profile.draw(&item->actor, p);
    EXPECT_NEAR(item->actor.world.pos.x, hand.x, 0.01f);
    EXPECT_NEAR(item->actor.world.pos.y, hand.y, 0.01f);
    EXPECT_NEAR(item->actor.world.pos.z, hand.z + 9.0f, 0.01f);

    // Receiving: the player gives, the villager takes the item with its swap and holds it from then.
    table->giver = nullptr;
    table->state = 0;
    handover_profile.move(&item->actor, p); // idle
    npc->action_priority = 0;
    ASSERT_EQ(table->begin(0x2100, 7, 0, world.player()), &item->actor);
    table->set_state(world.player(), 1);
    handover_profile.move(&item->actor, p); // the new hand-over waits for a hand matrix
    EXPECT_EQ(item->hand_matrix_valid, 0);
    table->set_state(world.player(), 2);
    npc->hand_over_kind = 8; // it holds the item until the conversation's order
    npc_request_argument take = npc_handover_argument(0x2100, 0, 0);
    commit(npc, p, kNpcActReceive, 0, &take);
    run(npc, p, true);
    EXPECT_EQ(table->giver, v);
    EXPECT_EQ(npc->handover_actor, &item->actor);
    world.frame();
    EXPECT_EQ(item->hand_matrix_valid, 1);
    EXPECT_NEAR(item->hand_matrix.m[3][0], hand.x, 0.01f);

    handover_profile.destroy(&item->actor, p);
    demo_record.running.type = 0;
    demo_record.talk_player = demo_record.talk_partner = nullptr;
}

} // namespace
