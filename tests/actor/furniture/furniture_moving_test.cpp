// Pushing, pulling and turning held furniture, the root motion that carries a move, and the
// items and small furniture carried on a turning table, in a synthetic house room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "actor/furniture/ac_room_item.h"
#include "support/game/game_data_file.h"
#include "game/common_block.h"
#include "game/m_field_make.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/furniture_room.h"

#include "actor/furniture/furniture_procs.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

constexpr uint16_t kButtonAHeld = 0x8000;
constexpr uint16_t kTableItem = 0x2100;

// The upper-layer turn table a room item service keeps.
int16_t g_upper[256];
// Layer 1 alone has a table here: on other layers an angle reads as 0 and a write is dropped.
room_item_service_table make_room_items() {
    room_item_service_table t{};
    t.upper_angle = [](int32_t x, int32_t z, int32_t layer) -> int16_t { return layer == 1 ? g_upper[x + 16 * z] : 0; };
    t.set_upper_angle = [](int32_t x, int32_t z, int32_t layer, int16_t angle) {
        if (layer == 1) g_upper[x + 16 * z] = angle;
    };
    return t;
}
room_item_service_table g_room_items = make_room_items();

// A house room with the player, pad and stick set by hand. The fakes are declared before the room
// because the room is built with them, and so they are also destroyed after it.
struct MovingRoom {
    FakeNeighbours fakes;
    FurnishedRoom room{fakes};
    MovingRoom() {
        // The table is shared by all tests, so angles left by an earlier one are cleared first.
        std::memset(g_upper, 0, sizeof g_upper);
        service_table_pointers().room_item_service = &g_room_items;
    }
    ~MovingRoom() {
        service_table_pointers().room_item_service = nullptr;
        // The installed skeleton and animations may belong to a test's local variable, so the
        // pointers are dropped before they can go stale.
        furniture_motion_install(nullptr, nullptr, nullptr, nullptr);
    }
    FurnitureManager* m() { return room.manager(); }
    void at(float x, float z, int16_t facing) {
        room.player()->actor.world.pos = {x, 0.0f, z};
        room.player()->actor.shape_angle.y = facing;
    }
    // A held and the stick at (x, y).
    void hold(float x, float y) {
        room.play()->state.pads[0].now.buttons = kButtonAHeld;
        // A counts as held but not as newly pressed, so the frame goes on with a hold and does not
        // begin one.
        room.play()->state.pads[0].on.buttons = 0;
        PlayStick& s = room.play()->stick;
        s.x = x;
        s.y = y;
        // Any tilt counts as full strength; only a centred stick gives 0.
        s.strength = (x != 0.0f || y != 0.0f) ? 1.0f : 0.0f;
    }
    // A refused move shows as effect 46 in the log. Clear the log before the frame under test, or
    // an earlier refusal will be found.
    bool refused() {
        return std::any_of(calls().begin(), calls().end(),
                           [](const std::string& c) { return c.rfind("effect 46 ", 0) == 0; });
    }
};

TEST(FurnitureMoving, APushMovesTheLampOneUnitAwayUnlessTheUnitIsTaken) {
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "free");
        MovingRoom r;
        r.room.put(0, 5, 6, code(kLamp));
        // An item lying on the floor is enough to block the unit, it need not be furniture.
        if (taken) r.room.put(0, 5, 7, kTableItem);
        r.room.construct();
        FurnitureSlot* lamp = r.room.slot_at(5, 6);
        r.at(225.0f, 225.0f, 0); // at the -z edge: a push goes to +z, stick down
        // State and hold counter are set directly to stand just before the push: 17 is already
        // above the 16 steps that have to be passed, so the next frame decides.
        r.m()->interaction = 7;
        r.m()->push_hold = 17;
        r.hold(0.0f, -1.0f);
        calls().clear();
        r.room.move();
        if (taken) {
            EXPECT_TRUE(r.refused());
            // A refusal marks the push as done and changes nothing else: layer, unit map and piece
            // stay as they were.
            EXPECT_EQ(r.m()->push_done, 1);
            EXPECT_EQ(r.room.at(0, 5, 6), code(kLamp));
            EXPECT_EQ(furniture_unit_map[0][5 + 16 * 6], lamp->index);
            EXPECT_EQ(lamp->state, 0);
            continue;
        }
        EXPECT_EQ(r.m()->interaction, 2);
        EXPECT_EQ(lamp->move_dir, 2);
        // The target is the centre of unit (5, 7), 7 x 40 + 20 = 300.
        EXPECT_FLOAT_EQ(lamp->move_target.z, 300.0f);
        // Layer and unit map change in the frame the push begins, while the lamp still has to
        // travel. The new unit is thereby taken, and the old one free, before the piece arrives.
        EXPECT_EQ(r.room.at(0, 5, 7), code(kLamp));
        EXPECT_EQ(r.room.at(0, 5, 6), 0);
        EXPECT_EQ(furniture_unit_map[0][5 + 16 * 7], lamp->index);
        EXPECT_EQ(furniture_unit_map[0][5 + 16 * 6], kUnitFree);
        EXPECT_EQ(r.m()->push_repeat, 1);
        // States 1-3 one frame each; without a motion skeleton the move lands in state 4.
        r.room.move(4);
        EXPECT_EQ(lamp->state, 0);
        EXPECT_FLOAT_EQ(lamp->position.x, 220.0f);
        EXPECT_FLOAT_EQ(lamp->position.z, 300.0f);
        EXPECT_EQ(r.m()->interaction, 6);
    }
}

// In a pull the lamp enters the player's unit and the player backs into the one behind, so it is
// (5, 4) that must be free, not (5, 5).
TEST(FurnitureMoving, APullNeedsTheUnitBehindThePlayerFree) {
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall" : "free");
        MovingRoom r;
        r.room.put(0, 5, 6, code(kLamp));
        if (wall) r.room.put(0, 5, 4, 0xFFFE);
        r.room.construct();
        FurnitureSlot* lamp = r.room.slot_at(5, 6);
        r.at(225.0f, 225.0f, 0); // in unit (5, 5); the pull brings the lamp to -z
        r.m()->interaction = 8;
        r.m()->pull_hold = 17;
        r.hold(0.0f, 1.0f);
        calls().clear();
        r.room.move();
        EXPECT_EQ(r.refused(), wall);
        EXPECT_EQ(r.m()->pull_done, wall ? 1 : 0);
        // The wall leaves the lamp in (5, 6); otherwise its code moves to (5, 5) in the same
        // frame.
        EXPECT_EQ(r.room.at(0, 5, 6), wall ? code(kLamp) : 0);
        EXPECT_EQ(r.room.at(0, 5, 5), wall ? 0 : code(kLamp));
        if (wall) continue;
        EXPECT_EQ(r.m()->interaction, 3);
        EXPECT_EQ(lamp->state, 6);
        // The player walks from z = 225 to 185, one unit of 40 back.
        EXPECT_FLOAT_EQ(r.m()->walk_target_a.z, 225.0f);
        EXPECT_FLOAT_EQ(r.m()->walk_target_b.z, 185.0f);
    }
}

TEST(FurnitureMoving, ThePushedPieceFollowsTheRootMotionAndLandsOnItsTarget) {
    // Declared before the room, so the track outlives it and the installed pointers stay good
    // until the destructor of MovingRoom clears them.
    FurnitureRootTrack track;
    MovingRoom r;
    furniture_motion_install(&track.skeleton, &track.animation, &track.animation, &track.animation);
    r.room.put(0, 5, 6, code(kLamp));
    r.room.construct();
    FurnitureSlot* lamp = r.room.slot_at(5, 6);
    // From the +x side (normal index 1): the motion turns by -0x4000, so root +z moves -x.
    r.at(255.0f, 260.0f, -0x4000);
    r.m()->interaction = 7;
    r.m()->push_hold = 17;
    r.hold(-1.0f, 0.0f);
    r.room.move();
    ASSERT_EQ(r.m()->interaction, 2);
    EXPECT_EQ(r.m()->motion_angle, -16384);
    // States 1 to 3 take one frame each; in state 4 the lamp follows the root motion.
    r.room.move(3);
    ASSERT_EQ(lamp->state, 4);
    float last = lamp->position.x;
    int frames = 0;
    // Checks each frame that the lamp does not slip back, with a little room for rounding, and
    // does not drift in z. The limit of 40 ends the loop if it never arrives.
    while (lamp->state == 4 && frames < 40) {
        r.room.move();
        EXPECT_LE(lamp->position.x, last + 1e-3f);
        EXPECT_FLOAT_EQ(lamp->position.z, 260.0f);
        last = lamp->position.x;
        frames++;
    }
    EXPECT_EQ(lamp->state, 0);
    // It ends exactly on the centre of unit (4, 6), 4 x 40 + 20 = 180, whatever sum the motion
    // steps came to.
    EXPECT_FLOAT_EQ(lamp->position.x, 180.0f);
    EXPECT_EQ(r.m()->interaction, 6);
    EXPECT_EQ(r.room.at(0, 4, 6), code(kLamp));
}

TEST(FurnitureMoving, ATurnEasesInBySineSteps) {
    MovingRoom r;
    r.room.put(0, 5, 6, code(kStorage)); // units (5, 6) and (6, 6)
    r.room.construct();
    FurnitureSlot* s = r.room.slot_at(5, 6);
    r.at(265.0f, 295.0f, static_cast<int16_t>(0x8000)); // front, the far half
    r.m()->interaction = 6;
    // A turn is taken only when the stick has been back at the centre; starting the turn clears
    // this again.
    r.m()->stick_released = 1;
    r.hold(1.0f, 0.0f); // right: +90
    r.room.move();
    ASSERT_EQ(s->state, 8);
    EXPECT_EQ(r.m()->interaction, 4);
    EXPECT_EQ(r.m()->stick_released, 0);
    EXPECT_FLOAT_EQ(s->target_angle_deg, 90.0f);
    EXPECT_EQ(s->footprint, 0);
    // Like a push, a turn changes the units at its start: the piece now holds (5, 6) and (5, 5),
    // and (6, 6) is free although the angle is still 0.
    EXPECT_EQ(furniture_unit_map[0][5 + 16 * 5], s->index);
    EXPECT_EQ(furniture_unit_map[0][6 + 16 * 6], kUnitFree);
    // Three frames pass before state 9, in which the angle starts to change.
    r.room.move(3);
    EXPECT_EQ(s->state, 9);
    EXPECT_FLOAT_EQ(s->angle_deg, 0.0f);
    r.room.move();
    // The step is 5.6 x sqrt(1 - (turned / 90)^2), so it is largest at the start and shrinks as
    // the turn nears its end.
    EXPECT_NEAR(s->angle_deg, 5.6f, 1e-4f); // 5.6 sqrt(1 - 0)
    r.room.move();
    EXPECT_NEAR(s->angle_deg, 5.6f + 5.58915f, 1e-3f); // r = 84.4: 5.6 sqrt(1 - (5.6 / 90)^2)
    r.room.move(40);
    EXPECT_EQ(s->state, 0);
    // The shrinking steps would not add up to 90 by themselves, so the end is checked for the
    // exact angle, in degrees and as 0x4000.
    EXPECT_FLOAT_EQ(s->angle_deg, 90.0f);
    EXPECT_EQ(s->angle, 0x4000);
    EXPECT_EQ(r.m()->interaction, 6);
    // A second turn waits for the stick to come back to the centre.
    r.room.move();
    // The stick has been held to the right all along, so without the wait a second turn would
    // begin here.
    EXPECT_EQ(s->state, 0);
}

TEST(FurnitureMoving, TurningTwoUnitsChangesTheAnchorOrChecksTheSweptUnits) {
    // The storage spans x 200 to 280, so 225 is in the half of (5, 6) and 265 in the half of (6,
    // 6). Where the anchor moves, the position moves with it: 6 x 40 + 20 = 260.
    struct Case {
        const char* what;
        float x;
        float stick_x;
        bool turns;
        float position_x;
        int units[2]; // the units held afterwards
    };
    // The storage on (5, 6)-(6, 6) held at its front (z 295): the near half (x 225) has the anchor
    // move to (6, 6); a +90 turn from the near half would sweep the player's unit (5, 7).
    const Case cases[] = {
        {"near half, -90", 225.0f, -1.0f, true, 260.0f, {6 + 16 * 6, 6 + 16 * 5}},
        {"near half, +90", 225.0f, 1.0f, false, 220.0f, {5 + 16 * 6, 6 + 16 * 6}},
        {"far half, +90", 265.0f, 1.0f, true, 220.0f, {5 + 16 * 6, 5 + 16 * 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MovingRoom r;
        r.room.put(0, 5, 6, code(kStorage));
        r.room.construct();
        FurnitureSlot* s = r.room.slot_at(5, 6);
        r.at(c.x, 295.0f, static_cast<int16_t>(0x8000));
        r.m()->interaction = 6;
        r.m()->stick_released = 1;
        r.hold(c.stick_x, 0.0f);
        calls().clear();
        r.room.move();
        EXPECT_EQ(r.refused(), !c.turns);
        // State 8 begins a turn of +90, state 10 one of -90; a refused turn stays in state 0.
        EXPECT_EQ(s->state, c.turns ? (c.stick_x > 0.0f ? 8 : 10) : 0);
        EXPECT_FLOAT_EQ(s->position.x, c.position_x);
        for (int u : c.units) EXPECT_EQ(furniture_unit_map[0][u], s->index);
        // Counting over the whole map catches an old unit that was not released, which the check
        // of the two expected units would miss.
        int held = 0;
        for (int u = 0; u < 256; u++) held += furniture_unit_map[0][u] == s->index ? 1 : 0;
        EXPECT_EQ(held, 2);
    }
}

TEST(FurnitureMoving, ATableCarriesASmallPieceAndAnItemThroughAQuarterTurn) {
    MovingRoom r;
    r.room.put(0, 5, 5, code(kTable)); // units (5, 5) to (6, 6), centre (240, 240)
    r.room.put(1, 5, 5, code(kSmall));
    r.room.put(1, 6, 6, kTableItem);
    r.room.construct();
    // The item starts with an angle of its own, to show that the turn is added to it and does not
    // replace it.
    g_upper[6 + 16 * 6] = 0x1000;
    FurnitureSlot* table = r.room.slot_at(5, 5, 0);
    FurnitureSlot* small = r.room.slot_at(5, 5, 1);
    ASSERT_NE(small, nullptr);
    r.at(245.0f, 295.0f, static_cast<int16_t>(0x8000));
    r.m()->interaction = 6;
    r.m()->stick_released = 1;
    r.hold(1.0f, 0.0f);
    r.room.move();
    ASSERT_EQ(table->state, 8);
    // For the length of the turn the table is the carrier, and the codes of what stands on it are
    // taken out of layer 1. They return in their new units when the turn ends.
    EXPECT_EQ(r.m()->carry_slot, table->index);
    EXPECT_EQ(r.room.at(1, 5, 5), 0);
    EXPECT_EQ(r.room.at(1, 6, 6), 0);
    EXPECT_EQ(furniture_carrier(small, r.m()), table);
    // The procedure sets see the same carrier through the program's hooks.
    furniture_contact_hooks_install();
    EXPECT_EQ(furniture_proc_carrier(small), table);
    r.room.move(10);
    // Mid-turn the small piece rides on the table's corner, and its sets see the table's turn so far.
    const float a = table->angle_deg * 3.14159265f / 180.0f;
    // The offset (-20, -20) turned by a gives x = 240 - 20 cos a - 20 sin a. It is 220 at 0 and at
    // 90 degrees but about 211.7 at 45, so only a check in mid-turn shows that the piece rides
    // along the arc.
    EXPECT_NEAR(small->position.x, 240.0f - 20.0f * std::cos(a) - 20.0f * std::sin(a), 0.05f);
    // Without this the next comparison could pass as 0 against 0.
    EXPECT_NE(table->angle, 0);
    EXPECT_EQ(furniture_proc_carried_turn(small), static_cast<uint16_t>(table->angle));
    EXPECT_EQ(furniture_proc_carried_turn(table), 0); // the carrier itself is not carried
    // The hooks are global and would otherwise stay installed for later tests.
    furniture_procs_set_hooks(nullptr);
    r.room.move(40);
    ASSERT_EQ(table->state, 0);
    EXPECT_EQ(r.m()->carry_slot, -1);
    // (-20, -20) from the centre turns to (-20, +20); (+20, +20) to (+20, -20).
    EXPECT_FLOAT_EQ(small->position.x, 220.0f);
    EXPECT_FLOAT_EQ(small->position.z, 260.0f);
    EXPECT_FLOAT_EQ(small->angle_deg, 90.0f);
    // The code returns with facing 1, so the layer matches the piece's new angle of 90 degrees.
    EXPECT_EQ(r.room.at(1, 5, 6), code(kSmall, 1));
    EXPECT_EQ(furniture_unit_map[1][5 + 16 * 6], small->index);
    EXPECT_EQ(furniture_unit_map[1][5 + 16 * 5], kUnitFree);
    EXPECT_EQ(r.room.at(1, 6, 5), kTableItem);
    // 0x1000 plus a quarter turn of 0x4000 gives 0x5000, stored at the item's new unit (6, 5); the
    // entry of the old unit is cleared.
    EXPECT_EQ(g_upper[6 + 16 * 5], 0x5000);
    EXPECT_EQ(g_upper[6 + 16 * 6], 0);
}

} // namespace

namespace {

TEST(FurnitureMoving, MoveSoundsByFurnitureFloorAndSide) {
    struct Case {
        uint16_t number;
        int16_t floor;
        bool from_side; // held at the +x edge (side 3) instead of the -z edge (side 0)
        int sound;      // 0: no sound of its own (the floor's scrape)
    };
    const Case cases[] = {
        {1030, 10, false, 126}, {1030, 10, true, 125}, {1256, 26, false, 375},
        {1256, 48, true, 0},    {1256, 10, false, 0},  {kPlain, 26, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.floor << " " << c.from_side);
        MovingRoom r;
        r.room.put(0, 5, 6, code(c.number));
        r.room.construct();
        // Set after construct() and read when the push starts. It is a global, so the end of the
        // test puts it back to 0.
        field_floor_of_scene = c.floor;
        if (c.from_side) {
            r.at(255.0f, 260.0f, -0x4000);
            r.hold(-1.0f, 0.0f);
        } else {
            r.at(225.0f, 225.0f, 0);
            r.hold(0.0f, -1.0f);
        }
        r.m()->interaction = 7;
        r.m()->push_hold = 17;
        // Cleared so that only the sounds of the push frame are counted.
        r.fakes.log.clear();
        r.room.move();
        ASSERT_EQ(r.m()->interaction, 2);
        // All three sounds are looked for each time, so a wrong one fails the test as well as a
        // missing one. The comma after the number keeps 125 from matching a longer number.
        for (int s : {125, 126, 375})
            EXPECT_EQ(r.fakes.log.starting("Vx_SourceSeStart(" + std::to_string(s) + ",").size(),
                      s == c.sound ? 1u : 0u)
                << s;
        // Without a sound of its own the floor kind's scrape plays at the furniture; the music is
        // left where it plays.
        const bool scrape = c.sound == 0 && !(c.number == 1256 && (c.floor == 26 || c.floor == 48));
        // Number 1256 on floor 48 from the side has neither a sound nor a scrape; on floor 10 the
        // same piece does scrape.
        EXPECT_EQ(r.fakes.log.starting("Vx_SeStartByKind(" + std::to_string(c.floor) + ",").size(), scrape ? 1u : 0u);
        EXPECT_TRUE(r.fakes.log.starting("Vx_MusicFromPosition(").empty());
    }
    field_floor_of_scene = 0;
}

} // namespace

namespace {

TEST(FurnitureMoving, APushNeedsTheStickHeldForMoreThanSixteenSteps) {
    for (int16_t before : {int16_t{15}, int16_t{16}}) {
        MovingRoom r;
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        r.at(225.0f, 225.0f, 0);
        r.m()->interaction = 7;
        r.m()->push_hold = before; // the frame's arming adds one step
        r.hold(0.0f, -1.0f);
        r.room.move();
        // The comparison is strict: 15 + 1 = 16 still waits in state 7, and 16 + 1 = 17 starts the
        // push, state 2.
        EXPECT_EQ(r.m()->interaction, before + 1 > 16 ? 2 : 7) << before;
    }
}

} // namespace

TEST(FurnitureMoving, TheMotionSkeletonIsTheDataFilesAndGoesWithTheFile) {
    auto m = std::make_unique<FurnitureManager>();
    {
        // The three animations have different lengths, 12, 24 and 36 frames, so the frame count
        // tells which one was used. The data is taken away when this inner block ends.
        GameDataFile data(data_skeleton("carrier", 3) + data_animation("base", 3, 12) + data_animation("push", 3, 24) +
                          data_animation("pull", 3, 36) +
                          "table furniture_motion\n  @carrier @base @push @pull\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        furniture_motion_ct(m.get());
        ASSERT_NE(m->motion.skeleton, nullptr);
        EXPECT_EQ(m->motion.skeleton->joint_count, 3);
        ASSERT_NE(m->motion.animation, nullptr);
        EXPECT_EQ(m->motion.animation->frame_count, 12) << "built on the base animation";
    }
    // The manager still holds the pointers from the first call; running the setup again has to
    // replace them with null, not keep addresses of data that is gone.
    furniture_motion_ct(m.get());
    EXPECT_EQ(m->motion.skeleton, nullptr) << "no motion once the file is gone";
}
