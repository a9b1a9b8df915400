/*
 * Exercises the furniture service of a room: putting pieces down, picking them up, use poses,
 * opening and closing, and lookups by slot, unit or position. A test fills the layers of a
 * FurnishedRoom, calls construct to turn them into live slots, stands the player on a unit and
 * then calls the service. A new piece passes through place_in_front, queue_place and the next
 * room.move, while pick_up_target works on the target that find_facing left behind. Slots, unit
 * map and pockets are globals shared with the service. Units are 40 wide, so unit 5 has its centre
 * at 220.
 */
#include <gtest/gtest.h>

#include "game/common_block.h"
#include "game/m_player.h"
#include "game/player_records.h"
#include "game/svc_furniture.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

// The result is the slot for the new piece, or a refusal: -1 with no free slot, -2 with no fitting
// unit or a full queue, -3 when the place kind is 0. The other fields count only when it is not
// negative.
struct Placed {
    int32_t result, x, z, facing, corner, on_top;
};
Placed place(FurnishedRoom& room, uint16_t number) {
    Placed p{};
    // The service writes the facing through an int16_t pointer, so it needs a local of that width
    // before it is widened into the struct.
    int16_t facing = -1;
    p.result = room.service()->place_in_front(room.play(), number, &p.x, &p.z, &facing, &p.corner, &p.on_top);
    p.facing = facing;
    return p;
}

// Fills the pockets from the front and leaves the last free_slots of the 15 empty: with 2, pockets
// 0 to 12 hold 0x2100 to 0x210C and 13 and 14 hold nothing. Tests that count pocketed items must
// use codes outside that range.
void fill_pockets(int free_slots) {
    uint8_t* record = common_data.rt.player_record;
    for (int i = 0; i < 15; i++) player_pocket_set(record, i, i < 15 - free_slots ? 0x2100 + i : 0, 0);
}

} // namespace

TEST(FurnitureService, PlaceInFrontTriesFiveUnitsInOrderFacingThePlayer) {
    // Each row blocks the unit the row before it settled on, which exposes the search order:
    // straight ahead, ahead at x + 1, ahead at x - 1, then beside the player at x + 1 and at x -
    // 1. With all five blocked the answer is -2.
    struct Row {
        std::vector<std::pair<int, int>> blocked;
        int32_t result, x, z;
    } rows[] = {
        {{}, 0, 5, 6},
        {{{5, 6}}, 0, 6, 6},
        {{{5, 6}, {6, 6}}, 0, 4, 6},
        {{{5, 6}, {6, 6}, {4, 6}}, 0, 6, 5},
        {{{5, 6}, {6, 6}, {4, 6}, {6, 5}}, 0, 4, 5},
        {{{5, 6}, {6, 6}, {4, 6}, {6, 5}, {4, 5}}, -2, 0, 0},
    };
    for (const Row& r : rows) {
        FakeNeighbours fakes;
        FurnishedRoom room(fakes);
        // 0xFFFE blocks the unit without using up a furniture slot, so the result stays slot 0
        // however many units are blocked.
        for (const auto& u : r.blocked) room.put(0, u.first, u.second, 0xFFFE);
        room.construct();
        room.stand(5, 5, 0);
        const Placed p = place(room, kLamp);
        EXPECT_EQ(p.result, r.result) << r.blocked.size();
        if (r.result < 0) continue;
        EXPECT_EQ(p.x, r.x) << r.blocked.size();
        EXPECT_EQ(p.z, r.z) << r.blocked.size();
        // Angle 0 looks toward rising z, and facing 2 turns the piece back toward the player.
        EXPECT_EQ(p.facing, 2);
        EXPECT_EQ(p.corner, 0);
        EXPECT_EQ(p.on_top, 0);
    }
}

TEST(FurnitureService, PlaceInFrontFacingsAndRefusals) {
    // A full turn is 65536, so 8192 is 45 degrees. The angles sit at the edges of the quarters:
    // -8191 to 8192 give facing 2, 8193 to 24576 give 3, and one step further gives 0. The last
    // three rows hold pieces whose facing differs from the 2 that a lamp gets at angle 0.
    struct {
        int16_t angle;
        uint16_t number;
        int32_t facing;
    } facings[] = {{-24576, kLamp, 1}, {-8192, kLamp, 1}, {-8191, kLamp, 2}, {8192, kLamp, 2},
                   {8193, kLamp, 3},   {24576, kLamp, 3}, {24577, kLamp, 0}, {-32768, kLamp, 0},
                   {0, 827, 0},        {0, 964, 3},       {0, 1020, 3}};
    for (const auto& f : facings) {
        FakeNeighbours fakes;
        FurnishedRoom room(fakes);
        room.construct();
        room.stand(7, 7, f.angle);
        const Placed p = place(room, f.number);
        EXPECT_GE(p.result, 0) << f.angle;
        EXPECT_EQ(p.facing, f.facing) << f.angle << " " << f.number;
    }
    FakeNeighbours fakes;
    {
        FurnishedRoom room(fakes);
        room.construct();
        room.stand(5, 5, 0);
        // The place kind is tested before anything else here: the room is empty and would
        // otherwise accept the lamp. It goes back to 1 before the queue is tried.
        common_data.rt.place_kind = 0;
        EXPECT_EQ(place(room, kLamp).result, -3);
        common_data.rt.place_kind = 1;
        // The queue holds three placements until a move takes them. A fourth is turned down with
        // 0, and place_in_front then answers -2 although the units ahead are still free.
        for (int i = 0; i < 3; i++) ASSERT_EQ(room.service()->queue_place(room.play(), kLamp, i, 9, 9, 0, 0, 0), 1);
        EXPECT_EQ(room.service()->queue_place(room.play(), kLamp, 3, 9, 9, 0, 0, 0), 0);
        EXPECT_EQ(place(room, kLamp).result, -2);
    }
    {
        FurnishedRoom room(fakes);
        // Only the player's own unit is uneven, and that alone refuses the placement even though
        // the units ahead are free.
        room.field.at(5, 5) = CollisionField::word(0, 1, 1, 2, 1, 1); // not flat
        room.construct();
        room.stand(5, 5, 0);
        EXPECT_EQ(place(room, kLamp).result, -2);
    }
    {
        // Units are free around the player, so the -1 comes from the slots alone.
        FurnishedRoom room(fakes, 99); // three slots, all taken
        room.put(0, 2, 2, code(kPlain));
        room.put(0, 3, 3, code(kPlain));
        room.put(0, 4, 4, code(kPlain));
        room.construct();
        room.stand(7, 7, 0);
        EXPECT_EQ(place(room, kLamp).result, -1);
    }
}

TEST(FurnitureService, TwoByTwoTakesTheFirstCornerThatFits) {
    // The corner tells which unit of the 2 x 2 square lies on the unit being tried; x and z are
    // the square's lowest unit. Corner 1 moves it back by one in x, 2 by one in z, 3 by both. In
    // the second row (5, 6) is tried and (6, 6) is blocked, so corner 1 puts the table on (4, 6)
    // to (5, 7).
    struct Row {
        int16_t angle;
        std::vector<std::pair<int, int>> blocked;
        int x, z, corner;
    } rows[] = {
        {0, {}, 5, 6, 0},
        {0, {{6, 6}}, 4, 6, 1},
        {0x4000, {{6, 6}}, 6, 4, 2},
        {-28672, {{3, 5}, {5, 3}}, 3, 3, 3},
    };
    for (const Row& r : rows) {
        FakeNeighbours fakes;
        FurnishedRoom room(fakes);
        for (const auto& u : r.blocked) room.put(0, u.first, u.second, 0xFFFE);
        room.construct();
        room.stand(5, 5, r.angle);
        const Placed p = place(room, kTable);
        ASSERT_GE(p.result, 0) << r.corner;
        EXPECT_EQ(p.x, r.x) << r.corner;
        EXPECT_EQ(p.z, r.z) << r.corner;
        EXPECT_EQ(p.corner, r.corner);
    }
}

TEST(FurnitureService, SmallPiecesGoOntoATableAndNotSolidOnesOntoThePlayer) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kTable));
    room.put(0, 6, 6, kFurnitureCover);
    room.put(0, 5, 7, kFurnitureCover);
    room.put(0, 6, 7, kFurnitureCover);
    room.put(0, 6, 6, kFurnitureCover);
    // With the two diagonal units and the sides blocked, the table is all that is left in the
    // five-unit search, so each piece shows its own fallback.
    for (const auto& u : {std::pair{4, 6}, {6, 5}, {4, 5}}) room.put(0, u.first, u.second, 0xFFFE);
    room.construct();
    room.stand(5, 5, 0);
    Placed p = place(room, kSmall);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.z, 6);
    EXPECT_EQ(p.on_top, 1);
    EXPECT_TRUE(room.service()->can_place_on_top(5, 6));
    EXPECT_TRUE(room.service()->can_place_on_top(6, 6)); // any unit the table covers
    EXPECT_FALSE(room.service()->can_place_on_top(7, 7));
    // A lamp finds no unit; a not-solid piece stands on the player's own unit.
    EXPECT_EQ(place(room, kLamp).result, -2);
    p = place(room, kLight);
    EXPECT_GE(p.result, 0);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.z, 5);
}

// A small piece put down facing a unit that a table covers away from its anchor goes onto the
// table's top there too.
TEST(FurnitureService, SmallPiecesGoOntoAnyUnitOfATable) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kTable)); // covers (5, 6), (6, 6), (5, 7), (6, 7)
    room.construct();
    // Each case faces one of the three units other than the anchor (5, 6), from a different side:
    // toward rising z, falling x and falling z.
    const struct {
        int stand_x, stand_z;
        int16_t angle;
        int x, z;
    } cases[] = {{6, 5, 0, 6, 6}, {7, 7, -0x4000, 6, 7}, {5, 8, static_cast<int16_t>(0x8000), 5, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stand_x << "," << c.stand_z);
        room.stand(c.stand_x, c.stand_z, c.angle);
        const Placed p = place(room, kSmall);
        EXPECT_GE(p.result, 0);
        EXPECT_EQ(p.on_top, 1);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.z, c.z);
    }
}

TEST(FurnitureService, FindFacingReachAndItemsOnATable) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kTable));
    room.put(1, 6, 7, 0x2100);
    room.construct();
    room.stand(5, 5, 0);
    // A single item on any unit of the table is enough to refuse it: this one lies on (6, 7),
    // diagonal to the unit the player faces. The refusal also leaves the target slot at -1.
    EXPECT_EQ(room.service()->find_facing(room.play()), 0); // something stands on it
    EXPECT_EQ(room.manager()->target_slot, -1);
    room.put(1, 6, 7, 0);
    EXPECT_EQ(room.service()->find_facing(room.play()), code(kTable));
    EXPECT_EQ(room.manager()->target_slot, room.slot_at(5, 6)->index);
    EXPECT_EQ(room.manager()->vanish_countdown, 2);
    Vec3f at;
    room.service()->target_position(&at);
    // The table spans x 200 to 280 and z 240 to 320, so its centre is (240, 280), not the centre
    // of its anchor unit.
    EXPECT_FLOAT_EQ(at.x, 240.0f); // the table's centre
    EXPECT_FLOAT_EQ(at.z, 280.0f);
    // An item lying on layer 1 in front is taken before the table.
    room.put(1, 5, 6, 0x2105);
    EXPECT_EQ(room.service()->find_facing(room.play()), 0x2105);
    EXPECT_EQ(room.service()->target_layer(), 1);
    room.put(1, 5, 6, 0);
    // Out of reach: 60 units from the unit's centre.
    room.player()->actor.world.pos = {220.0f, 0.0f, 200.0f};
    EXPECT_EQ(room.service()->find_facing(room.play()), 0);
}

TEST(FurnitureService, PickingUpNeedsRoomInThePocketsForTheContents) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kStorage));
    room.put(1, 5, 6, 0x2200);
    room.put(2, 5, 6, 0x2201);
    room.construct();
    room.stand(5, 5, 0);
    fill_pockets(2); // the piece and its two contents need three
    EXPECT_EQ(room.service()->find_facing(room.play()), 0);
    fill_pockets(3);
    // This call must come before pick_up_target, because it records the storage as the target.
    EXPECT_EQ(room.service()->find_facing(room.play()), code(kStorage));
    FurnitureSlot* s = room.slot_at(5, 6);
    room.service()->pick_up_target();
    EXPECT_EQ(s->state, 14);
    EXPECT_EQ(room.manager()->busy, 1u);
    // Picking up clears both units of the two-unit piece from the layer and from the unit map,
    // whose index is x + 16 * z, so 101 and 102 here. The collision goes as well, or the player
    // would still bump into an empty place.
    EXPECT_EQ(room.at(0, 5, 6), 0);
    EXPECT_EQ(room.at(0, 6, 6), 0);
    EXPECT_EQ(furniture_unit_map[0][5 + 16 * 6], kUnitFree);
    EXPECT_EQ(furniture_unit_map[0][6 + 16 * 6], kUnitFree);
    EXPECT_EQ(s->collision_id, -1);
    // The contents of layers 1 and 2 move into the pockets with the pick-up itself.
    EXPECT_EQ(player_pocket_count(common_data.rt.player_record, 0x2200), 1);
    EXPECT_EQ(player_pocket_count(common_data.rt.player_record, 0x2201), 1);
    room.service()->clear_busy();
    EXPECT_EQ(room.manager()->busy, 0u);
}

TEST(FurnitureService, UsePoseByInteraction) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    // Both start at 1 so that a write can be seen: the first row must already bring a.x to the
    // grip point's 7.
    Vec3f a{1, 1, 1}, b{1, 1, 1};
    room.put(0, 3, 3, code(kStorage));
    room.put(0, 6, 6, code(kLamp));
    room.construct();
    FurnitureManager* m = room.manager();
    m->grip_position = {7, 8, 9};
    m->walk_target_a = {1, 2, 3};
    m->walk_target_b = {4, 5, 6};
    const int storage = room.slot_at(3, 3)->index, lamp = room.slot_at(6, 6)->index;
    // The pose follows the interaction first. For interaction 4 the slot state decides as well: 8
    // and 9 give 5, while 10, 11 and 0 give 4. For interaction 8 with using_furniture set, the
    // piece matters: the storage gives 8 and the lamp 1.
    struct Row {
        uint16_t interaction;
        int16_t using_furniture;
        int slot;
        uint16_t state;
        int32_t pose;
    } rows[] = {
        {0, 0, storage, 0, 0}, {2, 0, storage, 4, 2},  {3, 0, storage, 7, 3},  {4, 0, storage, 8, 5},
        {4, 0, storage, 9, 5}, {4, 0, storage, 10, 4}, {4, 0, storage, 11, 4}, {4, 0, storage, 0, 0},
        {7, 0, storage, 0, 9}, {8, 0, storage, 0, 10}, {1, 0, storage, 0, 1},  {6, 0, storage, 0, 1},
        {9, 0, storage, 0, 1}, {8, 1, storage, 0, 8},  {8, 1, lamp, 0, 1},
    };
    for (const Row& r : rows) {
        m->interaction = r.interaction;
        m->using_furniture = r.using_furniture;
        const uint16_t kept = furniture_slots[r.slot].state;
        furniture_slots[r.slot].state = r.state;
        EXPECT_EQ(room.service()->use_pose(&a, &b, r.slot), r.pose) << r.interaction << " " << r.state;
        // The forced state is put back so that it does not reach the next row or the room's
        // destruct.
        furniture_slots[r.slot].state = kept;
        // Interaction 3 hands out the two walk targets; the other rows get the grip point in a.
        if (r.interaction == 3) {
            EXPECT_FLOAT_EQ(a.x, 1.0f);
            EXPECT_FLOAT_EQ(b.x, 4.0f);
        } else {
            EXPECT_FLOAT_EQ(a.x, 7.0f);
        }
    }
    room.destruct();
    // Destroying the room withdraws the service, so callers must be ready for a null pointer
    // afterward.
    EXPECT_EQ(furniture_service(), nullptr);
}

TEST(FurnitureService, UseAnimationsOpenAndClose) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 3, 3, code(kStorage));
    room.construct();
    FurnitureManager* m = room.manager();
    FurnitureSlot* s = room.slot_at(3, 3);
    // Without frames both ends are reached in one call.
    s->use_state = 1;
    // Use state 1 is the request to open and 4 is open; 5 is the request to close and 0 is closed.
    room.service()->use_animation_step_b(s, m, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(s->use_state, 4);
    s->use_state = 5;
    room.service()->use_animation_step_b(s, m, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(s->use_state, 0);
    // With frames: opening waits for the player's action 23, closing for 25.
    PlayerActor* p = room.player();
    s->keyframe.frame.count = 10.0f;
    s->keyframe.frame.current = 1.0f;
    p->action = 7;
    s->use_state = 1;
    // With the player still in action 7 the request stays pending, so the furniture does not open
    // ahead of the player's own movement.
    room.service()->use_animation_step(s, m, room.play(), 1.0f, 5.0f);
    EXPECT_EQ(s->use_state, 1);
    p->action = 23;
    room.service()->use_animation_step(s, m, room.play(), 1.0f, 5.0f);
    EXPECT_EQ(s->use_state, 2);
    // The limit of 40 steps turns an animation that never arrives into a failed check instead of
    // an endless loop.
    for (int i = 0; i < 40 && s->use_state != 4; i++) room.service()->use_animation_step(s, m, room.play(), 1.0f, 5.0f);
    EXPECT_EQ(s->use_state, 4);
    // The interaction is set here so that the last check can show that finishing the close also
    // releases it to 0.
    m->interaction = 8;
    s->use_state = 5;
    p->action = 25;
    for (int i = 0; i < 40 && s->use_state != 0; i++) room.service()->use_animation_step(s, m, room.play(), 1.0f, 5.0f);
    EXPECT_EQ(s->use_state, 0);
    EXPECT_EQ(m->interaction, 0);
}

TEST(FurnitureService, UnitAheadKind) {
    // Kind 2 means the unit can be entered and 0 that it is blocked. Step 4 looks at (5, 6), where
    // an item such as 0x2100 or a not-solid piece leaves the way open and a lamp does not.
    struct Row {
        uint16_t item;
        int32_t step;
        int32_t kind;
    } rows[] = {
        {0, 4, 2},      {0xFFFE, 4, 0},       {0xFE1C, 4, 0},      {0x4001, 4, 0},
        {0x2100, 4, 2}, {code(kLight), 4, 2}, {code(kLamp), 4, 0},
    };
    for (const Row& r : rows) {
        FakeNeighbours fakes;
        FurnishedRoom room(fakes);
        room.put(0, 5, 6, r.item);
        room.construct();
        room.stand(5, 5, 0);
        EXPECT_EQ(room.service()->unit_ahead_kind(&room.player()->actor, r.step), r.kind) << r.item;
    }
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 6, 5, code(kLamp));
    room.construct();
    room.stand(5, 5, 0);
    // Kind 1 marks the piece recorded as touched: the lamp gives 1 here and not the 0 of an
    // untouched lamp in the rows above. Step 1 looks toward x + 1 and step 2 toward x - 1.
    room.manager()->touched_slot = static_cast<int16_t>(room.slot_at(6, 5)->index);
    EXPECT_EQ(room.service()->unit_ahead_kind(&room.player()->actor, 1), 1);
    EXPECT_EQ(room.service()->unit_ahead_kind(&room.player()->actor, 2), 2); // (4, 5) is free
}

TEST(FurnitureService, PositionsUnitsAndSmallQueries) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 3, 3, code(kLamp, 2));
    room.put(0, 8, 8, code(kLamp));
    room.put(0, 10, 10, code(kLight));
    room.construct();
    furniture_service_table* t = room.service();
    const int lamp = room.slot_at(3, 3)->index;
    Vec3f at;
    ASSERT_TRUE(t->get_position(&at, lamp));
    EXPECT_FLOAT_EQ(at.x, 140.0f);
    EXPECT_FALSE(t->get_position(&at, 20)); // not live
    EXPECT_FALSE(t->get_position(&at, -1));
    const Vec3f moved{150.0f, 0.0f, 150.0f};
    t->set_position(lamp, &moved);
    EXPECT_FLOAT_EQ(room.slot_at(3, 3)->position.x, 150.0f);
    // Slot 20 holds no piece, so its position must still read 0 after the call.
    t->set_position(20, &moved); // ignored: not a live slot
    EXPECT_FLOAT_EQ(furniture_slots[20].position.x, 0.0f);
    uint16_t c;
    int32_t slot;
    ASSERT_TRUE(t->furniture_at_unit(&c, &slot, 3, 3, 0));
    EXPECT_EQ(c, code(kLamp)); // facing 0 code
    EXPECT_EQ(slot, lamp);
    EXPECT_FALSE(t->furniture_at_unit(&c, &slot, 4, 4, 0));
    // A miss also overwrites the code with 0xFFFF, so the lamp's code from the call before does
    // not linger.
    EXPECT_EQ(c, 0xFFFF);
    // The piece itself is left out, so two lamps count as 1. With the last argument 1, only a lamp
    // that is switched on counts.
    EXPECT_EQ(t->count_same(room.slot_at(3, 3), 0), 1);
    EXPECT_EQ(t->count_same(room.slot_at(3, 3), 1), room.slot_at(8, 8)->switch_on ? 1 : 0);
    // Inside the lamp's edges at (8, 8), not in the not-solid piece, not on a free unit.
    room.move();
    // In units these are (8, 8), (4, 4) and (10, 10): 335 / 40 and 345 / 40 both round down to 8.
    const Vec3f inside{335.0f, 0.0f, 345.0f}, free{180.0f, 0.0f, 180.0f}, light{420.0f, 0.0f, 420.0f};
    EXPECT_TRUE(t->furniture_at_position(&inside));
    EXPECT_FALSE(t->furniture_at_position(&free));
    EXPECT_FALSE(t->furniture_at_position(&light));
    EXPECT_TRUE(t->show_item_model(&inside, 0.5f));
    // The first request is still held, so a second one right after it is refused.
    EXPECT_FALSE(t->show_item_model(&inside, 0.5f));
    EXPECT_EQ(t->cycle, &room.manager()->cycle);
}

TEST(FurnitureService, AtPositionCoversTheSecondRangeOfNumbers) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 4, 4, code(kMaker)); // a second-range code (0x3130)
    room.construct();
    room.move();
    const Vec3f inside{180.0f, 0.0f, 180.0f};
    EXPECT_TRUE(room.service()->furniture_at_position(&inside));
}

TEST(FurnitureService, ReloadBanksRebuildsEveryKindWithABank) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 3, 3, code(kLamp, 2));
    room.put(0, 5, 5, code(kStorage, 1));
    room.construct();
    // Building the room may log bank calls of its own; clearing the log leaves only those of the
    // reload.
    calls().clear();
    furniture_reload_banks(); // through the town's furniture services
    EXPECT_EQ(calls(), (std::vector<std::string>{"bank_ct 103C -1", "bank_ct 1640 -1"}));
}

TEST(FurnitureService, TwoPlacementsFoundInOneFrameTakeTwoSlots) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.construct();
    room.stand(5, 5, 0);
    const Placed first = place(room, kLamp);
    ASSERT_EQ(first.result, 0);
    ASSERT_EQ(room.service()->queue_place(room.play(), kLamp, first.result, first.x, first.z, 2, 0, 0), 1);
    // Slots are taken when a queued placement is made, not when it is found, so both searches
    // answer slot 0.
    const Placed second = place(room, kSmall); // the first is not made yet: the same slot and unit
    ASSERT_EQ(second.result, 0);
    // The unit is changed to (6, 6) by hand but the slot number still clashes with the first. The
    // next move must give one of them another slot, or the second piece would overwrite the first.
    ASSERT_EQ(room.service()->queue_place(room.play(), kSmall, second.result, 6, 6, 2, 0, 0), 1);
    room.move();
    ASSERT_NE(room.slot_at(5, 6), nullptr);
    ASSERT_NE(room.slot_at(6, 6), nullptr);
    EXPECT_EQ(room.slot_at(5, 6)->furniture, kLamp);
    EXPECT_EQ(room.slot_at(6, 6)->furniture, kSmall);
    EXPECT_EQ(room.manager()->slots_used, 2);
    // Both pieces must run through their placement and reach state 13 side by side, neither
    // holding up the other.
    room.move(46);
    EXPECT_EQ(room.slot_at(5, 6)->state, 13);
    EXPECT_EQ(room.slot_at(6, 6)->state, 13);
}
