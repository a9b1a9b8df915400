// The indoor villager controller: its set-up by scene, the room grid and anchors, the path search
// with its limits, the random placement, the entrance through the door and the kinds of its table.
#include "actor/furniture/furniture_manager.h"
#include "actor/npc/ac_npc_room.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

npc_room_controller* room() { return npc_room_instance; }

uint16_t unit_at(float x, float z) {
    const Vec3f at{x, 0.0f, z};
    const uint16_t* item = field_item_ptr_at_pos(&at);
    return item != nullptr ? *item : 0;
}

// A room of scene 9 set up on its first frame, with the listed cells blocked.
struct Room {
    VillagerWorld& world;
    Room(VillagerWorld& w, std::initializer_list<std::pair<int, int>> blocked = {}) : world(w) {
        furniture_ready_flag = 0;
        world.start_room(9, blocked);
        world.frame();
    }
    // A villager standing at the centre of a cell with a facing, its schedule and action idle.
    npc_actor* villager(int slot, int n, int column, int row, int16_t facing) {
        npc_actor* npc = world.shown(slot, n);
        npc->talk_process = kNpcNone;
        place(npc, column, row, facing);
        npc->action_priority = npc->request_priority = 0;
        npc->action_kind = npc->action_state = kNpcNone;
        return npc;
    }
    static void place(npc_actor* npc, int column, int row, int16_t facing) {
        Actor* a = npc_base(npc);
        a->world.pos = {npc_room_cell_x(column), 0.0f, npc_room_cell_z(row)};
        a->shape_angle.y = a->world.angle.y = facing;
    }
    void player_at(int column, int row) {
        world.player()->world.pos = {npc_room_cell_x(column), 0.0f, npc_room_cell_z(row)};
    }
};

TEST(NpcRoomSetUp, TheRoomTableGetsMakeNpcOnTheFirstFrameButNeverInScene6) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    furniture_ready_flag = 0;
    world.start_room(6);
    ASSERT_NE(service_table_pointers().npc, nullptr);
    EXPECT_EQ(furniture_ready_flag, 0);
    world.frames(3);
    EXPECT_EQ(service_table_pointers().npc->make_npc, nullptr);
    world.delete_actors();
    EXPECT_EQ(service_table_pointers().npc, nullptr);

    world.start_room(9);
    EXPECT_EQ(furniture_ready_flag, 1);
    EXPECT_EQ(service_table_pointers().npc->make_npc, nullptr);
    world.frame();
    EXPECT_NE(service_table_pointers().npc->make_npc, nullptr);
    EXPECT_EQ(room()->path_length, 0);
    // Villagers live in the game arena: no nine-slot limit.
    EXPECT_NE(service_table_pointers().npc->alloc_actor_slot(5000, "", 0), nullptr);
}

TEST(NpcRoomGrid, AnOpenRoomGivesInnerCellsAllFourWaysAndTheDoorCellsOnlyUp) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    Room r(world);
    const struct {
        int column, row, mask;
    } rows[] = {
        {2, 3, 15}, {1, 1, 15}, {4, 5, 15}, {0, 0, 5}, {5, 0, 6}, {0, 3, 13}, {5, 3, 14},
        {0, 6, 9},  {5, 6, 10}, {2, 6, 8},  {3, 6, 8}, {3, 0, 7}, {1, 6, 11},
    };
    for (const auto& row : rows) EXPECT_EQ(room()->grid[row.row][row.column], row.mask) << row.column << "," << row.row;
    const npc_room_anchor& a = room()->anchors;
    EXPECT_EQ(std::vector<int>(a.column, a.column + 4), (std::vector<int>{0, 0, 5, 5}));
    EXPECT_EQ(std::vector<int>(a.row, a.row + 4), (std::vector<int>{0, 5, 0, 5}));
}

TEST(NpcRoomGrid, BlockedCellsCloseTheirNeighboursAndMoveTheAnchors) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // Top-left: its first three candidates blocked; bottom-right: all nine.
    Room r(world, {{0, 0}, {1, 0}, {0, 1}, {5, 5}, {4, 5}, {5, 4}, {4, 4}, {3, 5}, {5, 3}, {3, 4}, {4, 3}, {3, 3}});
    EXPECT_EQ(room()->grid[0][0], 0);
    EXPECT_EQ(room()->grid[1][1], 4 | 1); // up and left blocked
    const npc_room_anchor& a = room()->anchors;
    EXPECT_EQ(a.column[0], 1);
    EXPECT_EQ(a.row[0], 1);
    // The bottom-right corner keeps what it had.
    room()->anchors.column[3] = 9;
    room()->anchors.row[3] = 9;
    npc_room_grid_build(room());
    EXPECT_EQ(room()->anchors.column[3], 9);
    EXPECT_EQ(room()->anchors.row[3], 9);
}

TEST(NpcRoomPath, FoundAlreadyThereRefusedAgainAndThePlayersCell) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    Room r(world);
    PlayState* p = world.play();
    r.player_at(5, 5);
    npc_actor* npc = r.villager(0, 5, 0, 0, 0); // facing down
    // Straight down: the head is the next cell, the target the final entry.
    EXPECT_EQ(npc_room_path_search(npc, p, 0, 3, 0), 2);
    EXPECT_EQ(room()->path_length, 1);
    EXPECT_EQ(room()->path[0].column, 0);
    EXPECT_EQ(room()->path[0].row, 1);
    EXPECT_EQ(room()->path[0].direction, kRoomDown);
    EXPECT_EQ(room()->path[1].row, 3);
    EXPECT_EQ(npc->goal_x, 40.0f);
    EXPECT_EQ(npc->goal_z, 160.0f);
    EXPECT_EQ(npc->waypoint_x, 60.0f);
    EXPECT_EQ(npc->waypoint_z, 100.0f);
    EXPECT_EQ(npc->room_path_index, 1);
    // The same target again is refused unless in mode 1.
    EXPECT_EQ(npc_room_path_search(npc, p, 0, 3, 0), 0);
    EXPECT_EQ(npc_room_path_search(npc, p, 0, 3, 1), 2);
    // Already there.
    EXPECT_EQ(npc_room_path_search(npc, p, 0, 0, 0), 1);
    // The player's cell is never entered.
    r.player_at(0, 4);
    EXPECT_EQ(npc_room_path_search(npc, p, 0, 4, 0), 0);
    // A door cell as the target: the goal is the doorway.
    r.player_at(5, 0);
    Room::place(npc, 2, 3, 0);
    EXPECT_EQ(npc_room_path_search(npc, p, 2, 6, 0), 2);
    EXPECT_EQ(npc->goal_x, 160.0f);
    EXPECT_EQ(npc->goal_z, 300.0f);
}

TEST(NpcRoomPath, APathLongerThanTheRecordFailsAndLeavesTheRecord) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    Room r(world);
    PlayState* p = world.play();
    r.player_at(3, 0);
    npc_actor* npc = r.villager(0, 5, 0, 0, 0);
    // Facing down, the zig-zag to (5, 6) turns nine times: head, 18 entries and the target.
    EXPECT_EQ(npc_room_path_search(npc, p, 5, 6, 0), 2);
    EXPECT_EQ(room()->path_length, 19);
    EXPECT_EQ(room()->path[19].column, 5);
    EXPECT_EQ(room()->path[19].row, 6);
    npc_room_step saved[kRoomPathEntries];
    std::memcpy(saved, room()->path, sizeof saved);
    // Facing left it turns ten times: 21 entries do not fit.
    Room::place(npc, 0, 0, static_cast<int16_t>(0xC000));
    EXPECT_EQ(npc_room_path_search(npc, p, 5, 6, 1), 0);
    EXPECT_EQ(room()->path_length, 19);
    EXPECT_EQ(std::memcmp(saved, room()->path, sizeof saved), 0);
    EXPECT_EQ(npc->room_path_length, 19);
}

TEST(NpcRoomPath, ASearchStopsAfter37Steps) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // A step is one try out of the top cell: a move, a refused move into a visited cell, or a step
    // back. From (0, 0) facing down the search first turns right into the bay of row 0 and (5, 1):
    // 6 moves, then at each bay cell a refused try back and a step back (18 steps). It then goes
    // down column 0 to (2, 5) (7 moves), turns up the dead end of column 2 (3 moves, 6 back) and
    // goes on by (3, 5) and (4, 5): (4, 4) is reached on step 37, (4, 3) would take step 38.
    Room r(world, {{1, 1},
                   {2, 1},
                   {3, 1},
                   {4, 1},
                   {1, 2},
                   {3, 2},
                   {5, 2},
                   {1, 3},
                   {3, 3},
                   {1, 4},
                   {3, 4},
                   {0, 6},
                   {1, 6},
                   {2, 6},
                   {3, 6},
                   {4, 6},
                   {5, 6}});
    PlayState* p = world.play();
    r.player_at(1, 2);
    npc_actor* npc = r.villager(0, 5, 0, 0, 0);
    const npc_room_step before[kRoomPathEntries] = {};
    std::memcpy(room()->path, before, sizeof before);
    EXPECT_EQ(npc_room_path_search(npc, p, 4, 3, 0), 0);
    EXPECT_EQ(std::memcmp(before, room()->path, sizeof before), 0);
    EXPECT_EQ(room()->path_length, 0);
    EXPECT_EQ(npc->room_path_length, 0);
    EXPECT_EQ(npc_room_path_search(npc, p, 4, 4, 0), 2);
    EXPECT_EQ(room()->path[room()->path_length].column, 4);
    EXPECT_EQ(room()->path[room()->path_length].row, 4);
    // (4, 3) is reachable: from (4, 4) it is the next cell.
    Room::place(npc, 4, 4, static_cast<int16_t>(0x8000));
    EXPECT_EQ(npc_room_path_search(npc, p, 4, 3, 0), 2);
}

TEST(NpcRoomPath, EachVillagerWalksItsOwnPath) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    Room r(world);
    PlayState* p = world.play();
    r.player_at(5, 0);
    npc_actor* a = r.villager(0, 5, 0, 0, 0);
    npc_actor* b = r.villager(1, 7, 4, 0, 0x4000);
    a->talk_process = b->talk_process = 4;
    ASSERT_EQ(npc_room_path_search(a, p, 0, 3, 0), 2);
    ASSERT_EQ(npc_room_path_search(b, p, 4, 4, 0), 2); // the shared record now holds b's
    npc_request_argument none{};
    ASSERT_EQ(npc_set_request(npc_base(a), 1, 1, 0, &none), 1);
    npc_action_step(a, p);
    // At the head (0, 1) the next waypoint is a's own final entry (0, 3), where the walk ends.
    npc_base(a)->world.pos = {60.0f, 0.0f, 100.0f};
    npc_action_step(a, p);
    EXPECT_EQ(a->waypoint_x, 60.0f);
    EXPECT_EQ(a->waypoint_z, npc_room_cell_z(3));
    EXPECT_EQ(a->action_state, kNpcNone);
}

TEST(NpcRoomPlacement, TheDrawsChooseBandRowAndColumnAndAFullRoomLeavesThePosition) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    {
        Room r(world, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
        npc_actor* npc = r.villager(0, 5, 0, 0, 0);
        // Band 0 (0.5 >= 0.4), its first row 1: six columns all blocked; then its other row 2, column 0.
        random.queue({0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
        random.queue({0.5f, 0.0f, 0.0f, 0.3f});
        npc_room_place_random(npc_base(npc));
        EXPECT_EQ(npc_base(npc)->world.pos.x, npc_room_cell_x(0));
        EXPECT_EQ(npc_base(npc)->world.pos.z, npc_room_cell_z(2));
        EXPECT_EQ(npc_base(npc)->shape_angle.y, 0x4000);
        EXPECT_EQ(npc->target_facing, 0x4000);
        world.delete_actors();
    }
    {
        std::initializer_list<std::pair<int, int>> all = {
            {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
            {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3},
            {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
        Room r(world, all);
        npc_actor* npc = r.villager(0, 5, 2, 6, 0x4000);
        random.queue_repeat(0.0f, 200);
        npc_room_place_random(npc_base(npc));
        // Every band exhausted: the villager stays where it was and still draws its facing.
        EXPECT_EQ(npc_base(npc)->world.pos.x, npc_room_cell_x(2));
        EXPECT_EQ(npc_base(npc)->world.pos.z, npc_room_cell_z(6));
        EXPECT_EQ(npc_base(npc)->shape_angle.y, 0);
    }
}

TEST(NpcRoomThink, AVisitorEntersAtTheDoorAndIsInsideAt300) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    Room r(world);
    PlayState* p = world.play();
    npc_actor* npc = r.villager(0, 5, 2, 2, 0);
    Actor* v = npc_base(npc);
    npc_room_think(v, p, 5, 0);
    EXPECT_EQ(v->world.pos.x, 160.0f);
    EXPECT_EQ(v->world.pos.z, 360.0f);
    EXPECT_EQ(v->shape_angle.y, static_cast<int16_t>(0x8000));
    EXPECT_EQ(unit_at(140, 340), kRoomDoorOpen);
    EXPECT_EQ(unit_at(180, 340), kRoomDoorOpen);
    EXPECT_EQ(npc->town_record[kVrActorFlag], 1);
    EXPECT_EQ(npc->request_kind, 1);
    EXPECT_EQ(npc->request_sub_kind, 3);
    EXPECT_EQ(npc->request_argument.z, 300);
    npc_action_step(npc, p);
    EXPECT_EQ(npc->goal_z, 300.0f);
    npc_room_think(v, p, 0, 2);
    EXPECT_EQ(npc->think_done, 0);
    v->world.pos.z = 305.0f; // within the arrival distance
    npc_action_step(npc, p);
    EXPECT_EQ(npc->action_state, kNpcNone);
    npc_room_think(v, p, 0, 2);
    EXPECT_EQ(npc->think_done, 1);
    EXPECT_EQ(unit_at(140, 340), kRoomDoorShut);
    EXPECT_EQ(v->collision.weight, 50);
}

TEST(NpcRoomKinds, GenericHandOversTakeTheRoomsKindsAndOtherKindsAreDropped) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    RealDemoAndEvents demo;
    Room r(world);
    PlayState* p = world.play();
    npc_actor* npc = r.villager(0, 5, 2, 2, 0);
    Actor* v = npc_base(npc);
    demo_board_clear();
    const struct {
        uint16_t order;
        uint8_t kind;
    } rows[] = {{2, 10}, {3, 11}, {15, 15}};
    for (const auto& row : rows) {
        npc->request_priority = 0;
        demo_board_set(4, 1, row.order);
        EXPECT_EQ(npc_apply_demo_orders(v), 0);
        EXPECT_EQ(npc->request_kind, row.kind) << row.order;
    }
    // The outdoor table's chat (7) is the room's umbrella; its 17-22 do not exist indoors.
    EXPECT_EQ(npc_running_kind(kNpcActChat), kNpcNone);
    npc->action_kind = 0;
    npc->action_state = 0;
    npc->action_priority = 0;
    npc->request_priority = 0;
    npc_set_request(v, 4, 17, 0, nullptr);
    npc_action_step(npc, p);
    EXPECT_EQ(npc->action_kind, 0);
    EXPECT_EQ(npc->request_priority, 0);
}

// Indoors the conversation with the player is the room table's kind 5: a special character in the
// room's kind 8 (every behaviour flag for one step) may be spoken to, and its talk request runs;
// outdoors kind 8 is the conversation and holds it back.
TEST(NpcRoomKinds, ThePlayerTalkCheckHoldsBackTheRunningTablesConversationOnly) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    static int requests;
    const auto check = [&](npc_actor* npc, uint8_t kind) {
        requests = 0;
        npc->action_kind = kind;
        npc->conversation_state = 0;
        npc->flags = 0x100;
        npc->talk_request = [](Actor*, PlayState*) { requests++; };
        npc_player_talk_check(npc_base(npc), world.play());
        return requests;
    };
    npc_actor* outdoors = world.idle(100.0f, 100.0f);
    npc_base(outdoors)->name_id = 0xD018;
    outdoors->town_record = nullptr;
    EXPECT_EQ(check(outdoors, kNpcActTalk), 0);
    EXPECT_EQ(check(outdoors, 5), 1);
    world.delete_actors();

    Room r(world);
    npc_actor* npc = r.villager(0, 5, 2, 2, 0);
    npc_base(npc)->name_id = 0xD018;
    npc->town_record = nullptr;
    const struct {
        uint8_t kind;
        int requests;
    } rows[] = {{8, 1}, {5, 0}, {0, 1}, {9, 1}};
    for (const auto& row : rows) EXPECT_EQ(check(npc, row.kind), row.requests) << int(row.kind);
}

} // namespace

namespace {

// A character standing in a room (talk process 3, the process of the post office's clerks and the
// fortune tellers) or wandering in one takes its conversation action once the player's talk has
// started its conversation.
TEST(NpcRoomTalk, ACharacterInARoomTakesItsConversationAction) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    for (uint8_t process : {3, 4, 5}) {
        world.delete_actors();
        Room r(world);
        npc_actor* npc = r.villager(0, 5, 2, 2, 0);
        Actor* v = npc_base(npc);
        v->name_id = 0xD018;
        npc->town_record = nullptr;
        npc_room_start_talk_process(v, world.play(), process);
        world.frames(2);
        npc_start_conversation(npc, world.play());
        world.frames(2);
        EXPECT_EQ(npc->action_kind, 5) << int(process);
        EXPECT_EQ(npc->conversation_state, 1) << int(process); // waiting for the talk's start
    }
}

// A villager that talks with the player while it walks to the door keeps to its talk even where
// the door walk would be done (z 294 or more), and walks out once the talk has ended.
TEST(NpcRoomTalk, AVillagerLeavingTheRoomKeepsToItsTalk) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    Room r(world);
    r.player_at(0, 1);
    npc_actor* npc = r.villager(0, 5, 2, 5, 0);
    Actor* v = npc_base(npc);
    npc->town_record[kVrActorFlag] = 1; // present: it leaves through the door
    static bool talking;
    talking = true;
    npc->talk_end = [](Actor*) -> int32_t { return talking ? 0 : 1; };
    npc_room_start_talk_process(v, world.play(), 0);
    ASSERT_EQ(npc->think_process, 3);
    // The villager asked for the talk; the player's talk starts it.
    npc->asked_talk = 1;
    npc_start_conversation(npc, world.play());
    for (int i = 0; i < 120 && npc->conversation_state != 2; i++) world.frame();
    ASSERT_EQ(npc->conversation_state, 2);
    v->world.pos.z = npc_room_cell_z(6); // in the door cell
    world.frames(5);
    EXPECT_EQ(npc->think_process, 3);
    EXPECT_EQ(npc->action_kind, 5);
    EXPECT_EQ(npc->conversation_state, 2);
    talking = false;
    world.frames(3);
    EXPECT_EQ(npc->conversation_state, 0);
    EXPECT_EQ(npc->think_process, 4); // walking out
}

TEST(NpcRoomVisit, AVisitorEntersWandersByPathAndLeaves) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random(7);
    Room r(world);
    r.player_at(0, 1); // z below 270: the visitor may come in
    npc_actor* npc = r.villager(0, 5, 2, 2, 0);
    Actor* v = npc_base(npc);
    npc->town_record[kVrActorFlag] = 0; // not present yet
    npc->walk_talk = 1;
    npc_room_start_talk_process(v, world.play(), 1);
    EXPECT_EQ(npc->requested_hidden, 1);
    bool entered = false, wandered = false, left = false;
    for (int frame = 0; frame < 3000 && !left; frame++) {
        world.frame();
        if (!entered && npc->think_process == 5 && !npc->hidden && v->world.pos.z <= 300.0f + 8.5f) entered = true;
        // Wandering: in think 2, walking a path of its own, a cell or more away from the doorway.
        if (entered && npc->think_process == 2 && npc->room_target_column >= 0 && npc->action_kind == 1 &&
            (v->world.pos.z < 260.0f || v->world.pos.x < 120.0f || v->world.pos.x > 200.0f))
            wandered = true;
        // Once it has wandered, its walking record sends it home.
        if (wandered) npc->walk_talk = 0;
        if (wandered && npc->talk_process == 0 && npc->hidden && v->world.pos.z == 0.0f) left = true;
    }
    EXPECT_TRUE(entered);
    EXPECT_TRUE(wandered);
    EXPECT_TRUE(left);
    EXPECT_EQ(unit_at(140, 340), kRoomDoorShut);
    EXPECT_EQ(npc->town_record[kVrActorFlag], 0);
}

} // namespace
