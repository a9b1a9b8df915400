// A villager's first move and standard step: requests and their commit, targets, turning, the
// walk circle, probes, the structure in front, walking and detours, restlessness and timers.
#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_insect.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/camera.h"
#include "game/m_player.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The action procedures as a record of calls "mode:kind"; initialising starts the action (state
// 0), taking the argument takes its target, and the step ends it when told to.
struct RecordedActions {
    // Shared by all instances because the hook below captures nothing and can only reach static
    // data. The constructor therefore resets both members, or one test's log and end switch would
    // carry over into the next.
    static inline std::vector<std::string> calls;
    static inline bool end_in_step = false;
    // Copied by its initialiser before the constructor body swaps the hook, so it holds the table
    // as it was on entry. The destructor puts that whole table back.
    NpcNeighbours saved = npc_neighbours;
    RecordedActions() {
        calls.clear();
        end_in_step = false;
        // Mode 1 takes the argument, mode 0 initialises and mode 2 steps. The kind is read from
        // the villager at the moment of the call, so an entry also shows that the new kind was
        // already committed by then.
        npc_neighbours.npc_action = [](Actor* actor, PlayState*, int32_t mode) {
            npc_actor* npc = npc_of(actor);
            calls.push_back(std::to_string(mode) + ":" + std::to_string(npc->action_kind));
            if (mode == 0) npc->action_state = 0;
            // Only the target's kind and name id are copied here. The actor pointer is left alone,
            // so a test that finds target_actor filled in sees the work of the step itself.
            if (mode == 1) {
                npc->target_kind = npc->request_argument.target_kind;
                npc->target_name_id = npc->request_argument.target_name_id;
            }
            if (mode == 2 && end_in_step) npc->action_state = kNpcNone;
        };
    }
    ~RecordedActions() { npc_neighbours = saved; }
};

// A shown villager of record 0 standing at a point of block (1, 1), the first move done.
npc_actor* villager_at(VillagerWorld& world, float x, float z, uint16_t n = 5) {
    npc_actor* npc = world.shown(0, n);
    npc_base(npc)->world.pos = {x, 0.0f, z};
    return npc;
}

// Requests are compared twice: with the pending one when they are made, where an equal priority
// replaces it, and with the running action when the step commits them. A request that loses the
// second comparison is discarded, not kept for later.
TEST(NpcRequests, TheLaterOfEqualRequestsWinsAndALowerOneIsLostEvenAsTheActionEnds) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    RecordedActions actions;
    npc_actor* npc = villager_at(world, 700, 700);
    Actor* v = npc_base(npc);
    // The hook was already installed while the villager was set up, so any calls logged by then
    // are dropped before the exact comparison below.
    RecordedActions::calls.clear();
    npc_request_argument to_player{1, 0, 0, 0, 0, 0};
    EXPECT_EQ(npc_set_request(v, 2, 5, 0, nullptr), 1);
    EXPECT_EQ(npc_set_request(v, 2, 6, 1, &to_player), 1);
    EXPECT_EQ(npc_set_request(v, 1, 9, 0, nullptr), 0); // below the pending one
    npc_action_step(npc, world.play());
    EXPECT_EQ(npc->action_kind, 6);
    EXPECT_EQ(npc->action_sub_kind, 1);
    EXPECT_EQ(npc->action_priority, 2);
    EXPECT_EQ(npc->target_actor, world.player());
    // The order matters: the argument is taken before the action is initialised, so the
    // initialisation can already rely on it. The first step follows in the same pass.
    EXPECT_EQ(RecordedActions::calls, (std::vector<std::string>{"1:6", "0:6", "2:6"}));

    // A running action of priority 3 that ends in this step still drops the request of 2.
    npc->action_priority = 3;
    // The comparison uses the priority the action had before it ran. The request of 2 is refused
    // against 3, and only then does the step end the action and drop its priority to 0.
    RecordedActions::end_in_step = true;
    RecordedActions::calls.clear();
    npc_set_request(v, 2, 7, 0, nullptr);
    npc_action_step(npc, world.play());
    EXPECT_EQ(npc->action_kind, 6);
    EXPECT_EQ(npc->action_priority, 0);
    EXPECT_EQ(npc->request_priority, 0);
    EXPECT_EQ(RecordedActions::calls, std::vector<std::string>{"2:6"});
    // A second step with the priority now at 0 shows that the refused kind 7 is really gone. Had
    // it only been held back, it would start here.
    npc_action_step(npc, world.play());
    EXPECT_EQ(npc->action_kind, 6);

    // The same kind again takes its argument but is not initialised.
    RecordedActions::calls.clear();
    // The action ended earlier, so its state is kNpcNone. Mode 1 does not change that, and without
    // an initialisation nothing sets it to 0; the log therefore holds neither a "0:6" nor a "2:6".
    npc_set_request(v, 1, 6, 0, nullptr);
    npc_action_step(npc, world.play());
    EXPECT_EQ(RecordedActions::calls, std::vector<std::string>{"1:6"});
}

// Kind 1 gives the player, 3 the actor with the given name id, 7 the nearest insect and 8 the
// nearest fish. Kinds 2 and 6 with a name id of 0 give null.
TEST(NpcRequests, TargetsResolveByKind) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    world.town.put(1, 8, 1, 1, 6, 5);
    Actor* other = world.make(0xE008, 1, 1, 1, 9, 9);
    // Static so that the captureless lambdas below can return its address.
    static Actor insect{};
    static FishRecord fish{};
    insect_service_table insects{};
    insects.nearest_insect = [](float, float, PlayState*) -> Actor* { return &insect; };
    fish_service_table fishes{};
    fishes.nearest_fish = [](float, float) -> FishRecord* { return &fish; };
    service_table_pointers().insect = &insects;
    service_table_pointers().fish = &fishes;
    PlayState* p = world.play();
    EXPECT_EQ(npc_resolve_target(npc, p, 1, 0), world.player());
    EXPECT_EQ(npc_resolve_target(npc, p, 3, 0xE008), other);
    EXPECT_EQ(npc_resolve_target(npc, p, 7, 0), &insect);
    EXPECT_EQ(npc_resolve_target(npc, p, 8, 0), nullptr); // the fish table's first slot is empty
    // The result does not matter, as the function is never asked to make a fish here. Filling the
    // slot is enough for the lookup to go on to nearest_fish, whose record yields its actor
    // member.
    fishes.make_fish = [](const FishSpawnRequest*) -> int32_t { return 0; };
    EXPECT_EQ(npc_resolve_target(npc, p, 8, 0), &fish.actor);
    EXPECT_EQ(npc_resolve_target(npc, p, 2, 0), nullptr);
    EXPECT_EQ(npc_resolve_target(npc, p, 6, 0), nullptr);
    // Both tables are locals of this test, so the global pointers must be cleared before they go
    // out of scope.
    service_table_pointers().insect = nullptr;
    service_table_pointers().fish = nullptr;
}

// Priority is compared first and mode only breaks a tie: priority 1 with mode 2 loses to a stored
// priority 2 with mode 1. Flag 0x100 adds a floor, so priority 3 is refused even with nothing
// stored, while 4 passes.
TEST(NpcTargets, AHigherPriorityOrAHigherModeAtTheSamePriorityIsStored) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    Actor* v = npc_base(npc);
    const struct {
        uint32_t flags;
        uint8_t stored_priority, stored_mode;
        uint8_t priority, mode;
        bool stored;
    } rows[] = {
        {0, 0, 0, 1, 1, true}, {0, 2, 1, 1, 2, false},     {0, 2, 1, 2, 2, true},     {0, 2, 2, 2, 2, false},
        {0, 2, 2, 3, 1, true}, {0x100, 0, 0, 3, 1, false}, {0x100, 0, 0, 4, 1, true},
    };
    for (const auto& row : rows) {
        npc->flags = row.flags;
        npc->look_priority = row.stored_priority;
        npc->look_mode = row.stored_mode;
        // A marker value. A stored target without actor or position overwrites it with zeros,
        // which the check on x picks up.
        npc->look_position = {9, 9, 9};
        // The call takes the mode before the priority, the reverse of the order in the rows.
        EXPECT_EQ(npc_set_target(v, row.mode, row.priority, nullptr, nullptr), row.stored ? 1 : 0)
            << int(row.priority) << " " << int(row.mode);
        if (row.stored) {
            EXPECT_EQ(npc->look_position.x, 0.0f);
        }
    }
}

TEST(NpcStep, TheFacingTurnsByTheTurnSpeedTimesTheFrameFactorAndNotAtZero) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    Actor* v = npc_base(npc);
    // A quarter turn away, far more than the frames below can cover, so each result is the bare
    // turn step: 512 after one frame, then 512 + 2 × 512 = 1536 with the factor at 2.
    npc->target_facing = 0x4000;
    npc->turn_speed = 0;
    world.frame();
    EXPECT_EQ(v->shape_angle.y, 0);
    npc->turn_speed = 512;
    world.frame();
    EXPECT_EQ(v->shape_angle.y, 512);
    EXPECT_EQ(v->world.angle.y, 512);
    world.set_frame_factor(2.0);
    world.frame();
    EXPECT_EQ(v->shape_angle.y, 1536);
}

TEST(NpcStep, HiddenVillagersNeitherMoveNorDraw) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    Actor* v = npc_base(npc);
    npc->requested_hidden = 1;
    // A speed is set on purpose, so that standing still can only come from being hidden. It
    // remains set when the villager is shown again, and with facing 0 it then moves towards +z.
    npc->target_speed = 3.0f;
    npc->acceleration = 3.0f;
    world.frame();
    EXPECT_EQ(npc->hidden, 1);
    EXPECT_EQ(v->hide_a, 1);
    EXPECT_EQ(v->world.pos.x, 700.0f);
    EXPECT_EQ(v->world.pos.z, 700.0f);
    npc->requested_hidden = 0;
    world.frame();
    EXPECT_EQ(v->hide_a, 0);
    EXPECT_GT(v->world.pos.z, 700.0f);
}

// The player standing up (its point 35 ahead) is refused while a villager stands within 30 units
// of that point, unless the villager is hidden: a villager that has gone indoors stays out of the
// count though the camera's step shows every actor's draw again each frame.
TEST(NpcStep, AHiddenVillagerLeavesThePlayerRoomToStandUp) {
    ShopFloorRig rig;
    PlayState* play = rig.world.play();
    PlayerActor* p = rig.player();
    rig.place_player(700.0f, 600.0f);
    p->actor.shape_angle.y = 0; // ahead is +z: the point is (700, 635)
    npc_actor* npc = villager_at(rig.world, 700.0f, 635.0f + 29.0f);
    npc->think_flags = 15;
    // Each call first puts the player's request state back to the same values, so an accepted
    // request in one case cannot influence the answer in the next.
    auto stand_up = [&] {
        p->request_pending = 0;
        p->request_priority = 21;
        return m_player_request_stand_up(play, 0, 22);
    };
    struct Case {
        const char* what;
        uint8_t hide;
        int32_t accepted;
    } cases[] = {{"gone indoors", 1, 1}, {"out again", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc->requested_hidden = c.hide;
        rig.world.frame(); // the villager's own step takes the request over
        // The frame may have moved the villager, so it is put back 29 units from the point, just
        // inside the limit.
        npc_base(npc)->world.pos = {700.0f, 0.0f, 635.0f + 29.0f};
        // This stands for the camera's step, which clears the draw flags. The answer must then
        // depend on the villager's own hidden state, which the next line checks has survived.
        camera_clear_hide_flags(play);
        EXPECT_EQ(npc->hidden, c.hide);
        EXPECT_EQ(stand_up(), c.accepted);
    }
    // 30 units away it no longer counts.
    npc_base(npc)->world.pos = {700.0f, 0.0f, 635.0f + 30.0f};
    // The last case left the villager visible, so the distance alone decides here. Exactly 30 is
    // already outside: the limit is exclusive.
    EXPECT_EQ(stand_up(), 1);
}

TEST(NpcWalkCircle, AVillagerIsHeldInsideItsCircleOnlyOnceItWasInside) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // The circle is centred on the block's middle, (960, 960), with a radius of 280. This start is
    // 300 away, so the villager begins outside and the first frame must leave it there.
    npc_actor* npc = villager_at(world, 960 + 300, 960);
    Actor* v = npc_base(npc);
    world.frame();
    EXPECT_EQ(npc->inside_circle, 0);
    EXPECT_NEAR(v->world.pos.x, 1260.0f, 0.01f);
    v->world.pos = {1060, 0, 960};
    world.frame();
    EXPECT_EQ(npc->inside_circle, 1);
    // The same point as at the start, but inside_circle is now set, so the villager is brought
    // back from 300 to the rim at 280, x 1240.
    v->world.pos = {1260, 0, 960};
    world.frame();
    EXPECT_NEAR(v->world.pos.x, 960.0f + 280.0f, 0.01f);
    // Under the no-circle flags nothing pulls.
    npc->flags = 0x2000;
    v->world.pos = {1260, 0, 960};
    world.frame();
    EXPECT_NEAR(v->world.pos.x, 1260.0f, 0.01f);
}

TEST(NpcProbes, ASideRaisedByTwentyOrAPlaceOutsideTheBlockBlocksThatSide) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    Actor* v = npc_base(npc);
    // With facing 0 the probes lie 20 to either side on x. From 710 the first reaches 730, in unit
    // 18 (720 to 760); from 690 the second reaches 670, in unit 16 (640 to 680). From 1270 the
    // first reaches 1290, past the block's end at 1280.
    const struct {
        float x;
        int raised_ux, height;
        uint8_t blocked;
    } rows[] = {
        {710, 18, 2, 1}, // the first probe (20 to the right of the facing) on a unit 20 higher
        {710, 18, 1, 0}, // 10 higher is nothing
        {690, 16, 2, 2}, // the second probe
        {1270, 0, 0, 1}, // the first probe leaves the block
    };
    for (const auto& row : rows) {
        // Levels the ground again, or the unit raised by an earlier row would block a later one.
        world.field.flat_rect(0, 0, 47, 47, 0, 0);
        if (row.height != 0) world.field.flat(row.raised_ux, 17, 0, row.height);
        v->world.pos = {row.x, 0, 700};
        v->shape_angle.y = 0;
        npc->flags = kNpcFlagNoBackground | kNpcFlagNoVerticalSpeed;
        npc_main_move(v, world.play());
        EXPECT_EQ(npc->blocked, row.blocked) << row.x << " " << row.height;
    }
}

TEST(NpcProbes, AnActorTouchingTheColliderAheadBlocksBySide) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    Actor* v = npc_base(npc);
    static Actor other{};
    // Angles are relative to the facing, with 0x10000 a full turn. At 0x0800 (11 degrees) the
    // actor is ahead and blocks both sides, at 45 degrees only its own side, and at 0x5000 (112
    // degrees) it is behind and blocks nothing. The last row repeats the first angle with the
    // actor as the villager's target, which never blocks.
    const struct {
        int16_t angle;
        bool target;
        uint8_t blocked;
    } rows[] = {{0x0800, false, 3}, {0x2000, false, 1}, {-0x2000, false, 2}, {0x5000, false, 0}, {0x0800, true, 0}};
    for (const auto& row : rows) {
        other.world.pos = {700 + 60 * angle_sin_f32(row.angle), 0, 700 + 60 * angle_cos_f32(row.angle)};
        v->world.pos = {700, 0, 700};
        v->shape_angle.y = 0;
        npc->flags = kNpcFlagNoBackground;
        npc->target_actor = row.target ? &other : nullptr;
        // The contact is written straight into the collider, so no collision pass is needed. It is
        // set anew for every row, together with the partner.
        npc->collider.head.flags_a = 2;
        npc->collider.head.partner = &other;
        npc_main_move(v, world.play());
        EXPECT_EQ(npc->blocked, row.blocked) << row.angle;
    }
}

TEST(NpcStructureFront, AStructure40Or80UnitsNorthGivesItsCode) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    // The villager stands in row 17, so row 16 is 40 units north and gives code 2, row 15 is 80
    // north and gives 1, and row 14 is too far. 0x50ED still counts as a structure while 0x50EE
    // does not, and flag 0x200 turns the check off.
    const struct {
        int uz;
        uint16_t item;
        uint32_t flags;
        uint8_t code;
    } rows[] = {{16, 0x5000, 0, 2}, {15, 0x50ED, 0, 1}, {16, 0x5851, 0, 2},     {15, 0xF005, 0, 1}, {16, 0xF124, 0, 2},
                {16, 0x50EE, 0, 0}, {16, 0xF0EB, 0, 0}, {16, 0x5000, 0x200, 0}, {14, 0x5000, 0, 0}};
    for (const auto& row : rows) {
        // Empties all three rows first, so that a structure placed by an earlier row cannot answer
        // for this one.
        for (int uz = 14; uz <= 16; uz++) world.field.item(17, uz, 0);
        world.field.item(17, row.uz, row.item);
        npc->flags = row.flags;
        EXPECT_EQ(npc_structure_front(npc), row.code) << std::hex << row.item;
    }
}

TEST(NpcWalking, ArrivalAtTheGoalAndAtAWaypoint) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    npc_set_walk_target(npc_base(npc), 700, 719);
    EXPECT_EQ(npc->target_facing, 0);
    // The value is a squared distance. A goal 19 away gives 361 and counts as reached; one 21 away
    // gives 441 and does not.
    npc->arrival_sq = 400; // 20 units
    EXPECT_TRUE(npc_walk_arrived(npc));
    npc_set_walk_target(npc_base(npc), 700, 721);
    EXPECT_FALSE(npc_walk_arrived(npc));
    // At a waypoint the goal becomes the waypoint.
    npc->waypoint_x = 710;
    npc->waypoint_z = 700;
    npc->waypoint_mode = 1;
    // The waypoint is 10 away, well within 20, yet the walk is not over. Reaching it only makes
    // the goal the next waypoint and clears the mode, so callers see false until the goal itself
    // is near.
    EXPECT_FALSE(npc_walk_arrived(npc));
    EXPECT_EQ(npc->waypoint_z, 721.0f);
    EXPECT_EQ(npc->waypoint_mode, 0);
    // An arrival distance of 0 means 72 (8.5 units).
    npc->arrival_sq = 0;
    // 8 units away gives 64, just under 72.
    npc_set_walk_target(npc_base(npc), 708, 700);
    EXPECT_TRUE(npc_walk_arrived(npc));
}

TEST(NpcWalking, DetoursTakeTheFirstFreePointThenAskToWalkAndLastTurnBack) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    Actor* v = npc_base(npc);
    // Points are tried 80 units away. In the third row the depth-1 point at 0x2000 lies 80 ×
    // 0.7071 = 56.57 further on each axis, and the whole-number request keeps 556 and 611 of
    // 556.57 and 611.57. In the last row every tried point is refused, so the request goes 40
    // straight back along the facing, from 600 to 560 on z.
    const struct {
        float x, z;
        int side;
        uint8_t waypoint_mode; // a depth-0 detour sets it
        bool request;
        int16_t request_x, request_z;
    } rows[] = {
        {640 + 300, 640 + 300, 0, 1, false, 0, 0},                // depth 0, side 0: +0x1000
        {640 + 300, 640 + 300, 1, 2, false, 0, 0},                // depth 0, side 1: -0x1000
        {640 + 500, 640 + 555, 0, 0, true, 640 + 556, 640 + 611}, // depth 1: +0x2000
        {640 + 600, 640 + 600, 0, 0, true, 640 + 600, 640 + 560}, // nothing free: 40 back
    };
    for (const auto& row : rows) {
        v->world.pos = {row.x, 0, row.z};
        v->shape_angle.y = 0;
        npc->inside_circle = 0;
        npc->waypoint_mode = 0;
        npc->waypoint_x = npc->waypoint_z = 0;
        npc->request_priority = 0;
        // The kind must be cleared as well, because a running kind 3 suppresses the walk request,
        // as the end of this test shows.
        npc->action_kind = 0;
        npc->action_priority = 0;
        npc_detour_search(npc, row.side);
        EXPECT_EQ(npc->waypoint_mode, row.waypoint_mode) << row.x << " " << row.side;
        EXPECT_EQ(npc->request_priority != 0, row.request) << row.x;
        if (row.request) {
            EXPECT_EQ(npc->request_priority, 1);
            EXPECT_EQ(npc->request_kind, 3);
            EXPECT_EQ(npc->request_sub_kind, 1);
            EXPECT_EQ(npc->request_argument.x, row.request_x);
            EXPECT_EQ(npc->request_argument.z, row.request_z);
        }
    }
    // The depth-0 point lies 80 away at 0x1000 to the side.
    v->world.pos = {940, 0, 940};
    npc_detour_search(npc, 0);
    EXPECT_NEAR(npc->waypoint_x, 940 + 80 * angle_sin_f32(0x1000), 0.01f);
    EXPECT_NEAR(npc->waypoint_z, 940 + 80 * angle_cos_f32(0x1000), 0.01f);
    // While a walk of kind 3 runs no walk request is made.
    v->world.pos = {640 + 600, 0, 640 + 600};
    // The position is the one where the table expects a request to turn back, so its absence here
    // comes from the running kind alone.
    npc->request_priority = 0;
    npc->action_kind = 3;
    npc_detour_search(npc, 0);
    EXPECT_EQ(npc->request_priority, 0);
}

TEST(NpcWalking, TheObstacleReactionFollowsTheBlockedBitsAndTheWaypointMode) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    npc_actor* npc = villager_at(world, 940, 940);
    Actor* v = npc_base(npc);
    // One blocked side leads to a detour on the other: bit 1 gives waypoint mode 2 and bit 2 gives
    // mode 1. With both sides blocked the villager asks for a turn, but only in mode 0; in modes 1
    // and 2 it keeps its waypoint. The two turns share one sideways offset between 36 and 37:
    // dropping the fraction gives 976 on one side and 903 on the other, hence +36 and -37.
    const struct {
        uint8_t blocked, mode;
        float random;
        uint8_t waypoint_mode; // after the reaction
        bool request;
        int16_t request_x;
    } rows[] = {
        {0, 0, 0, 0, false, 0}, {1, 0, 0, 2, false, 0},          {2, 0, 0, 1, false, 0},
        {1, 3, 0, 3, false, 0}, {3, 0, 0.2f, 0, true, 940 + 36}, {3, 0, 0.7f, 0, true, 940 - 37},
        {3, 1, 0, 1, false, 0}, {3, 2, 0, 2, false, 0},
    };
    for (const auto& row : rows) {
        v->world.pos = {940, 0, 940};
        v->shape_angle.y = 0;
        npc->blocked = row.blocked;
        npc->waypoint_mode = row.mode;
        npc->waypoint_x = npc->waypoint_z = 0;
        npc->request_priority = 0;
        npc->action_kind = 0;
        // Queued only for the rows that draw, as an unused number would be left over for a later
        // row. 0.2 turns to the +x side and 0.7 to the -x side.
        if (row.blocked == 3 && row.mode == 0) random.queue({row.random}); // the turn's side
        npc_obstacle_reaction(npc, world.play());
        EXPECT_EQ(npc->waypoint_mode, row.waypoint_mode) << int(row.blocked) << " " << int(row.mode);
        EXPECT_EQ(npc->request_priority != 0, row.request) << int(row.blocked) << " " << int(row.mode);
        if (row.request) {
            EXPECT_EQ(npc->request_argument.x, row.request_x);
        }
    }
}

TEST(NpcStep, RestlessnessFollowsTheRowAndStopsNearThePlayerWhenTheFriendshipIsOutOfRange) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    npc_set_row(npc, 5); // walking: +1 a frame
    // Zeroed after the row is set, so the villager stays where it is while the row still counts as
    // walking.
    npc_base(npc)->speed = 0.0f;
    npc->target_speed = 0.0f;
    world.frames(3);
    EXPECT_EQ(npc->restlessness, 3);
    world.set_frame_factor(2.0);
    world.frame();
    EXPECT_EQ(npc->restlessness, 5);
    world.set_frame_factor(1.0);
    npc_set_row(npc, 0); // idle: -2
    // Two a frame from 3 would go to 1 and then -1; the value stops at 0 instead.
    npc->restlessness = 3;
    world.frames(3);
    EXPECT_EQ(npc->restlessness, 0);
    npc_set_row(npc, 9); // running: +2
    // One below the limit, so that a step of 2 would reach 1601 and has to be cut to 1600.
    npc->restlessness = 1599;
    npc_base(npc)->speed = 0.0f;
    npc->target_speed = 0.0f;
    world.frame();
    EXPECT_EQ(npc->restlessness, 1600);
    // A greeting that puts the friendship below 0 stops it while the player is in the block.
    const NpcNeighbours saved = npc_neighbours;
    npc_neighbours.player_greeting = [](int32_t* state, int32_t* group) {
        *state = 2;
        *group = 0;
    };
    npc_set_row(npc, 5);
    npc_base(npc)->speed = 0.0f;
    npc->target_speed = 0.0f;
    npc->restlessness = 10;
    // The villager's own block. Being in the same block is what counts here, not a distance.
    world.play()->player_block_x = 1;
    world.play()->player_block_z = 1;
    world.frame();
    EXPECT_EQ(npc->friendship_offset, -256);
    EXPECT_EQ(npc->restlessness, 10);
    // The greeting is unchanged, so the count going from 10 to 11 shows that the player's absence
    // alone lets it run again.
    world.play()->player_block_x = 0;
    world.frame();
    EXPECT_EQ(npc->restlessness, 11);
    npc_neighbours = saved;
}

// The program's greeting is the current player's fortune state: state 1 raises every villager's
// liking by 256 (the player is in no villager kind's group), state 2 lowers it by 256, the others
// (none, or the luck fortunes 3-5) leave it; villager 2 is of kind 2 (group 0), villager 5 of kind
// 5 (group 1).
TEST(NpcStep, TheFriendshipOffsetFollowsTheCurrentPlayersFortuneState) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // Replaces the test doubles with the program's own table, so the offset comes from the
    // player's record written below.
    npc_neighbours = npc_neighbours_program_table();
    npc_actor* kind2 = villager_at(world, 700, 700, 2);
    npc_actor* kind5 = world.shown(1, 5);
    // The two villagers must differ in group, or the loop would test the same case twice. These
    // checks stop the test if the town's records ever change.
    ASSERT_EQ(kind2->town_record[kVidKind], 2);
    ASSERT_EQ(kind5->town_record[kVidKind], 5);
    struct Case {
        uint8_t fortune;
        int32_t offset;
    };
    for (const Case c : {Case{0, 0}, Case{1, 256}, Case{2, -256}, Case{3, 0}, Case{4, 0}, Case{5, 0}}) {
        // Written into the shared player record and picked up by the next frame, so no villager
        // has to be set up again between cases.
        common_data.rt.player_record[kPrFortune] = c.fortune;
        world.frame();
        EXPECT_EQ(kind2->friendship_offset, c.offset) << "fortune state " << int(c.fortune);
        EXPECT_EQ(kind5->friendship_offset, c.offset) << "fortune state " << int(c.fortune);
    }
}

TEST(NpcStep, TheStatusTimerEndsTheStatusUnlessIgnored) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager_at(world, 700, 700);
    uint8_t* record = npc->town_record;
    record[kVrTalkState] = 3;
    // Not a whole number of frames: the timer goes from 1.5 to 0.5, with the status still 3, and
    // then stops at 0 instead of -0.5. The status is cleared in that same frame.
    npc->status_timer = 1.5f;
    // While this flag is set the timer itself is held, not just its effect, so the full 1.5 is
    // left once the flag is removed.
    npc->flags = kNpcFlagStatusIgnored;
    world.frames(2);
    EXPECT_EQ(npc->status_timer, 1.5f);
    EXPECT_EQ(record[kVrTalkState], 3);
    npc->flags = 0;
    world.frame();
    EXPECT_EQ(record[kVrTalkState], 3);
    world.frame();
    EXPECT_EQ(npc->status_timer, 0.0f);
    EXPECT_EQ(record[kVrTalkState], 0);
}

} // namespace
