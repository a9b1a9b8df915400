// The player's hands on furniture through the manager's service table: taking a piece, and holding
// and pushing a laden table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "actor/creature/ac_small_creatures.h"
#include "actor/furniture/ac_room_item.h"
#include "actor/furniture/furniture_proc_rig.h"
#include "actor/furniture/furniture_procs.h"

#include "game/common_block.h"
#include "game/m_field_make.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_room.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

TEST(FurniturePlayer, TheTakeActionPicksUpTheFacedPieceThroughTheSlots) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 5, 6, code(kPlain));
    room.construct();
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {7, 17}, {77, 17}, {81, 17}, {116, 17}, {127, 20}, {128, 30}};
    room.shell().ready_for_actions(anims);
    PlayerActor* p = room.player();
    PlayState* play = room.play();
    p->actor.scale = {0.01f, 0.01f, 0.01f};
    play->camera.angles.y = 0x4000;
    room.stand(5, 5, 0);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
    m_player_move(&p->actor, play);
    ASSERT_EQ(p->action, 7);
    FurnitureSlot* s = room.slot_at(5, 6);
    ASSERT_NE(s, nullptr);
    play->state.pads[0].on.buttons = 0x4000; // B
    m_player_move(&p->actor, play);
    play->state.pads[0].on.buttons = 0;
    room.move();
    EXPECT_EQ(p->requested_action, 32); // take furniture: the target has not vanished yet
    m_player_move(&p->actor, play);
    room.move();
    EXPECT_EQ(p->action, 32);
    EXPECT_EQ(s->state, 14);
    EXPECT_EQ(room.at(0, 5, 6), 0);
    EXPECT_EQ(player_pocket_item(common_data.rt.player_record, 0), item_to_catalog_code(code(kPlain)));
    for (int i = 0; i < 12; i++) {
        m_player_move(&p->actor, play);
        room.move();
    }
    EXPECT_EQ(furniture_slot_live[s->index], 0);
    EXPECT_EQ(room.manager()->slots_used, 0);
    EXPECT_EQ(room.service()->pick_state(), 1);
}

namespace {

// The room item service's upper-layer angles.
int16_t g_upper_angle[256];
room_item_service_table make_upper_angles() {
    room_item_service_table t{};
    t.upper_angle = [](int32_t x, int32_t z, int32_t layer) -> int16_t {
        return layer == 1 ? g_upper_angle[x + 16 * z] : 0;
    };
    t.set_upper_angle = [](int32_t x, int32_t z, int32_t layer, int16_t angle) {
        if (layer == 1) g_upper_angle[x + 16 * z] = angle;
    };
    return t;
}
room_item_service_table g_upper_angles = make_upper_angles();

// The player's push over the two-joint body: the root walks 4,000 forward over 20 frames.
struct PushStride {
    uint8_t flags[2] = {0x08, 0};
    AnimKey keys[2] = {{1, 0, 0}, {20, 4000, 0}};
    int16_t counts[1] = {2};
    int16_t constants[8] = {};
    KeyAnimation animation{flags, keys, counts, constants, 0, 20};
};

std::vector<Actor*> roaches(PlayState* play) {
    std::vector<Actor*> out;
    for (Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
        if (a->profile_id == kHouseRoachProfile) out.push_back(a);
    return out;
}

TEST(FurnitureIntegration, ThePlayerHoldsAndPushesALadenTableAndARoachLeavesTheUnitsItLeft) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes, 20);
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {7, 17}};
    PushStride stride;
    anims.records[4] = stride.animation;
    FurnitureRootTrack track; // the furniture's move
    furniture_motion_install(&track.skeleton, &track.animation, &track.animation, &track.animation);
    std::memset(g_upper_angle, 0, sizeof g_upper_angle);
    service_table_pointers().room_item_service = &g_upper_angles;
    room.shell().ready_for_actions(anims);
    install_small_creatures();
    common_data.save.roach_day_flag = 0; // no startle yet today
    pest_counter_reset();
    pest_level_reduce(10, 20);

    // The table covers units (5, 5) to (6, 6), its centre (240, 240); on it a lamp at (5, 5) and
    // an item turned by 0x1800 at (6, 6).
    room.put(0, 5, 5, code(kTable));
    room.put(1, 5, 5, code(kLamp));
    room.put(1, 6, 6, 0x2100);
    room.construct();
    g_upper_angle[6 + 16 * 6] = 0x1800;
    PlayerActor* p = room.player();
    PlayState* play = room.play();
    room.move(); // nobody hiding at the set-up
    pest_level_raise(1, 20);
    FurnitureSlot* table = room.slot_at(5, 5);
    FurnitureSlot* lamp = room.slot_at(5, 5, 1);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(lamp, nullptr);
    FurnitureManager* m = room.manager();

    // The player stands 15 in front of the table's +z edge (x 200 to 280), at along 0.8125: in the
    // middle part (end fraction 0.05), beyond its middle half. Facing -z.
    p->actor.scale = {0.01f, 0.01f, 0.01f};
    room.stand(6, 7, static_cast<int16_t>(0x8000));
    p->actor.world.pos.x = 265.0f;
    p->actor.world.pos.z = 295.0f;
    m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
    m_player_move(&p->actor, play);
    ASSERT_EQ(p->action, 7);
    auto frame = [&] {
        m_player_move(&p->actor, play);
        room.move();
    };

    // A: the grip point is clamped to 0.75 of the edge, x 260; the player walks there and the hold
    // begins once it stands on the point exactly.
    play->state.pads[0].now.buttons = play->state.pads[0].on.buttons = 0x8000;
    frame();
    EXPECT_EQ(m->contact_a.dir, 2);
    EXPECT_EQ(m->contact_a.side, 2);
    EXPECT_EQ(m->contact_a.part, 2);
    EXPECT_FLOAT_EQ(m->grip_position.x, 260.0f);
    EXPECT_FLOAT_EQ(m->grip_position.z, 295.0f);
    EXPECT_EQ(m->interaction, 1);
    EXPECT_EQ(p->requested_action, 19);
    play->state.pads[0].on.buttons = 0; // A stays held
    for (int i = 0; i < 40 && m->interaction == 1; i++) {
        frame();
        ASSERT_EQ(p->action, 19);
    }
    ASSERT_EQ(m->interaction, 6);
    EXPECT_EQ(p->actor.world.pos.x, 260.0f);
    EXPECT_EQ(p->actor.world.pos.z, 295.0f);

    // The stick up, away from the player (direction (2 + 2) mod 4 = 0): the first frame arms the
    // push and the hold counts one step a frame; the 17th frame passes 16 and starts the push.
    play->stick.y = 1.0f;
    play->stick.strength = 1.0f;
    for (int i = 1; i <= 16; i++) {
        frame();
        ASSERT_EQ(m->interaction, 7) << i;
        ASSERT_EQ(m->push_hold, i);
    }
    EXPECT_TRUE(roaches(play).empty());
    frame();
    ASSERT_EQ(m->interaction, 2);
    EXPECT_EQ(table->move_dir, 0);
    EXPECT_FLOAT_EQ(table->move_target.x, 240.0f);
    EXPECT_FLOAT_EQ(table->move_target.z, 200.0f);
    EXPECT_EQ(m->carry_slot, table->index);
    // Corners of the footprint: edge starts (280, 200), (200, 200), (200, 280), (280, 280). Nearest
    // the player (260, 295) is N = (280, 280), then S = (200, 280); M = (280, 200). The push lets
    // the roach out at the average of (280, 240) and S: (240, 260), in unit (6, 6) that the table
    // leaves.
    std::vector<Actor*> out = roaches(play);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0]->world.pos.x, 240.0f);
    EXPECT_FLOAT_EQ(out[0]->world.pos.z, 260.0f);
    EXPECT_EQ(out[0]->argument, 1);
    EXPECT_EQ(pest_level_get(), 0);
    EXPECT_EQ(pest_counter_get(), 1);
    // The load left the upper layer while it rides.
    EXPECT_EQ(room.at(1, 5, 5), 0);
    EXPECT_EQ(room.at(1, 6, 6), 0);
    EXPECT_EQ(g_upper_angle[6 + 16 * 6], 0);
    // The stick back at the centre: the hold does not arm the next push.
    play->stick.y = 0.0f;
    play->stick.strength = 0.0f;

    // The player follows with its own push; the lamp rides the table's -x, -z quarter.
    bool pushed = false;
    for (int i = 0; i < 60 && !(table->state == 0 && p->action == 19 && pushed); i++) {
        frame();
        pushed = pushed || p->action == 20;
        if (table->state == 4) {
            EXPECT_FLOAT_EQ(lamp->position.x, table->position.x - 20.0f);
            EXPECT_NEAR(lamp->position.z, table->position.z - 20.0f, 1e-3f);
        }
    }
    ASSERT_TRUE(pushed);
    ASSERT_EQ(table->state, 0);
    EXPECT_EQ(p->action, 19);
    EXPECT_EQ(m->interaction, 6);
    EXPECT_EQ(m->carry_slot, -1);
    EXPECT_FLOAT_EQ(table->position.x, 240.0f);
    EXPECT_FLOAT_EQ(table->position.z, 200.0f);
    // The player's stride (its own animation) brings it back to the table's new front edge.
    EXPECT_NEAR(p->actor.world.pos.z, 255.0f, 0.5f);
    EXPECT_EQ(m->contact_a.found, 1);
    EXPECT_EQ(m->contact_a.slot, table->index);
    // The table holds (5, 4) to (6, 5) now; (5, 6) and (6, 6) are free floor.
    for (int u : {5 + 16 * 4, 6 + 16 * 4, 5 + 16 * 5, 6 + 16 * 5}) EXPECT_EQ(furniture_unit_map[0][u], table->index);
    for (int u : {5 + 16 * 6, 6 + 16 * 6}) EXPECT_EQ(furniture_unit_map[0][u], kUnitFree);
    EXPECT_EQ(room.at(0, 5, 6), 0);
    EXPECT_EQ(room.at(0, 6, 6), 0);
    // The load is put down one unit towards -z, the item keeping its turn.
    EXPECT_FLOAT_EQ(lamp->position.x, 220.0f);
    EXPECT_FLOAT_EQ(lamp->position.z, 180.0f);
    EXPECT_EQ(room.at(1, 5, 4), code(kLamp));
    EXPECT_EQ(furniture_unit_map[1][5 + 16 * 4], lamp->index);
    EXPECT_EQ(furniture_unit_map[1][5 + 16 * 5], kUnitFree);
    EXPECT_EQ(room.at(1, 6, 5), 0x2100);
    EXPECT_EQ(room.at(1, 6, 6), 0);
    EXPECT_EQ(g_upper_angle[6 + 16 * 5], 0x1800);
    // The roach stands in a unit no furniture holds.
    EXPECT_EQ(furniture_unit_map[0][6 + 16 * 6], kUnitFree);

    service_table_pointers().room_item_service = nullptr;
    furniture_motion_install(nullptr, nullptr, nullptr, nullptr);
}

} // namespace

namespace {

struct PushSeen {
    int moving_frames = 0; // frames in slot states 1-7
    int lost = 0;          // of those, frames without the furniture contact
    float roller_speed = 0.0f, cut_grass = 0.0f;
    float wheel_start = 0.0f; // the start frame of the wheels' run while they turn
    float final_x = 0.0f, final_z = 0.0f;
};

// A one-unit piece at (5, 6) of a lawn-floored room, with the procedure set of its number, and the
// real player with a push stride in step with the furniture's motion.
struct HandRoom {
    FakeNeighbours fakes;
    FurnishedRoom room{fakes, 20};
    FurnitureRecord one_unit{};
    std::vector<const FurnitureRecord*> records = std::vector<const FurnitureRecord*>(kFurnitureNumbers);
    furniture_procs_rig::Model wheels{30};
    std::vector<const FurnitureProcModel*> models = std::vector<const FurnitureProcModel*>(kFurnitureNumbers);
    FurnitureProcShared shared{};
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {7, 17}};
    PushStride stride;
    // The furniture's motion in step with the player's stride: 40 over 20 frames, away from the
    // player or (a pull) towards.
    FurnitureRootTrack forth{20, 4000}, back{20, -4000};
    FurnitureSlot* s = nullptr;

    explicit HandRoom(uint16_t number) {
        one_unit.size_kind = 4;
        one_unit.top_height = 15.7f;
        one_unit.model_scale = 0.01f;
        records[number] = &one_unit;
        furniture_install_records(records.data(), nullptr);
        models[number] = &wheels.data;
        furniture_proc_models_install(models.data(), &shared);
        furniture_contact_hooks_install();
        field_floor_of_scene = 26;
        anims.records[4] = stride.animation;
        furniture_motion_install(&forth.skeleton, &forth.animation, &forth.animation, &back.animation);
        room.shell().ready_for_actions(anims);
        room.put(0, 5, 6, code(number));
        room.construct();
        s = room.slot_at(5, 6);
    }
    ~HandRoom() {
        room.destruct();
        field_floor_of_scene = 0;
        furniture_procs_set_hooks(nullptr);
        furniture_proc_models_install(nullptr, nullptr);
        furniture_motion_install(nullptr, nullptr, nullptr, nullptr);
    }
    FurnitureManager* m() { return room.manager(); }
    PlayerActor* p() { return room.player(); }
    PlayState* play() { return room.play(); }
    void frame() {
        m_player_move(&p()->actor, play());
        room.move();
    }
    // The player 15 out from the middle of the edge whose outward normal is (nx, nz), facing the
    // piece, presses A and keeps it held until holding the piece.
    void take_hold(float nx, float nz) {
        p()->actor.scale = {0.01f, 0.01f, 0.01f};
        p()->actor.world.pos = {220.0f + 35.0f * nx, 0.0f, 260.0f + 35.0f * nz};
        p()->actor.shape_angle.y = static_cast<int16_t>(std::lround(std::atan2(-nx, -nz) * 32768.0 / 3.14159265358979));
        m_player_request_stand(play(), -5.0f, 0.0f, 0, 45);
        m_player_move(&p()->actor, play());
        play()->state.pads[0].now.buttons = play()->state.pads[0].on.buttons = 0x8000;
        frame();
        play()->state.pads[0].on.buttons = 0; // A stays held
        for (int i = 0; i < 40 && m()->interaction != 6; i++) frame();
    }
    // The stick along (x, z) in the room (stick up is -z).
    void stick(float x, float z) {
        play()->stick.x = x;
        play()->stick.y = -z;
        play()->stick.strength = x != 0.0f || z != 0.0f ? 1.0f : 0.0f;
    }
};

// The player takes hold of the piece from the side whose outward normal is (nx, nz), then pushes
// it with the stick away from the player (or pulls it towards the player); what the piece's
// procedures saw while it moved.
PushSeen move_by_hand(uint16_t number, float nx, float nz, bool pull) {
    HandRoom r(number);
    PushSeen seen;
    EXPECT_NE(r.s, nullptr);
    if (r.s == nullptr) return seen;
    FurnitureSlot* s = r.s;
    r.take_hold(nx, nz);
    EXPECT_EQ(r.m()->interaction, 6);
    // Until the piece has moved and come to rest.
    const float away = pull ? -1.0f : 1.0f;
    r.stick(-nx * away, -nz * away);
    bool moved = false;
    for (int i = 0; i < 120 && !(moved && s->state == 0 && r.p()->action == 19); i++) {
        r.frame();
        if (s->state >= 1 && s->state <= 7) {
            moved = true;
            r.stick(0.0f, 0.0f);
            seen.moving_frames++;
            if (!r.m()->contact_a.found) seen.lost++;
            seen.roller_speed = std::max(seen.roller_speed, s->keyframe.frame.speed);
            if (s->keyframe.frame.speed > 0.0f) seen.wheel_start = s->keyframe.frame.start;
            seen.cut_grass = std::max(seen.cut_grass, s->proc_value);
        }
    }
    seen.final_x = s->position.x;
    seen.final_z = s->position.z;
    return seen;
}

// The contact the player holds stays found through the whole move, so the roller's wheels turn
// when it is pushed or pulled at a side and the lawnmower leaves cut grass when pushed from its
// back.
TEST(FurnitureIntegration, AMovedRollerTurnsItsWheelsAndAPushedMowerCutsTheLawn) {
    // The wheels' run (30 frames) starts at frame 1 when it runs forward, at 30 backward; 0 when
    // the wheels stand still.
    struct Case {
        uint16_t number;
        float nx, nz;
        bool pull;
        float wheels_from;
        bool cuts;
        float x, z;
    };
    const Case cases[] = {
        {1030, 1.0f, 0.0f, false, 1.0f, false, 180.0f, 260.0f},   // roller pushed at its side 3: forward
        {1030, 1.0f, 0.0f, true, 30.0f, false, 260.0f, 260.0f},   // and pulled from there: backward
        {1030, -1.0f, 0.0f, false, 30.0f, false, 260.0f, 260.0f}, // pushed at its side 1: backward
        {1030, 0.0f, 1.0f, false, 0.0f, false, 220.0f, 220.0f},   // from its front it slides
        {1256, 0.0f, -1.0f, false, 0.0f, true, 220.0f, 300.0f},   // mower pushed from its back (side 0)
        {1256, 0.0f, -1.0f, true, 0.0f, false, 220.0f, 220.0f},   // a pull cuts nothing
        {1256, -1.0f, 0.0f, false, 0.0f, false, 260.0f, 260.0f},  // nor a push at its side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " from " << c.nx << "," << c.nz << (c.pull ? " pulled" : ""));
        const PushSeen seen = move_by_hand(c.number, c.nx, c.nz, c.pull);
        EXPECT_GT(seen.moving_frames, 20);
        EXPECT_EQ(seen.lost, 0);
        if (c.number == 1030) {
            EXPECT_EQ(seen.roller_speed > 0.0f, c.wheels_from != 0.0f);
            EXPECT_FLOAT_EQ(seen.wheel_start, c.wheels_from);
        }
        if (c.number == 1256) {
            EXPECT_EQ(seen.cut_grass > 0.0f, c.cuts);
        }
        EXPECT_FLOAT_EQ(seen.final_x, c.x);
        EXPECT_FLOAT_EQ(seen.final_z, c.z);
    }
}

} // namespace

namespace {

// Letting A go while the stick already leans into a push or a pull lets go of the piece: the
// move the stick was arming never starts, and the player stands up.
TEST(FurnitureIntegration, LettingGoOfAWhileArmingAMoveLetsGoOfThePiece) {
    for (const bool pull : {false, true}) {
        SCOPED_TRACE(pull ? "pull" : "push");
        HandRoom r(kPlain);
        ASSERT_NE(r.s, nullptr);
        r.take_hold(1.0f, 0.0f);
        ASSERT_EQ(r.m()->interaction, 6);
        r.stick(pull ? 1.0f : -1.0f, 0.0f);
        for (int i = 0; i < 5; i++) r.frame();
        ASSERT_EQ(r.m()->interaction, pull ? 8 : 7);
        r.play()->state.pads[0].now.buttons = 0; // A let go, the stick kept
        r.frame();
        EXPECT_EQ(r.m()->interaction, 0);
        for (int i = 0; i < 40; i++) {
            r.frame();
            ASSERT_EQ(r.s->state, 0) << i;
        }
        EXPECT_EQ(r.m()->interaction, 0);
        EXPECT_NE(r.p()->action, 19); // no longer holding
        EXPECT_FLOAT_EQ(r.s->position.x, 220.0f);
        EXPECT_EQ(r.room.at(0, 5, 6), code(kPlain));
    }
}

} // namespace

namespace {

// The player turns a held piece a quarter with the stick sideways; a second quarter needs the
// stick back at the centre first, and after each turn the player holds the piece again.
TEST(FurnitureIntegration, ThePlayerTurnsAHeldPieceAQuarterAtATime) {
    HandRoom r(kPlain);
    ASSERT_NE(r.s, nullptr);
    r.take_hold(1.0f, 0.0f); // at the +x side: the stick towards -z turns by +90
    ASSERT_EQ(r.m()->interaction, 6);
    auto turn = [&](float z) {
        r.stick(0.0f, z);
        bool turned = false;
        for (int i = 0; i < 90; i++) {
            r.frame();
            turned = turned || r.p()->action == 22;
            if (turned && r.s->state == 0 && r.p()->action == 19 && r.m()->interaction == 6) break;
        }
        return turned;
    };
    ASSERT_TRUE(turn(-1.0f));
    EXPECT_FLOAT_EQ(r.s->angle_deg, 90.0f);
    EXPECT_EQ(r.s->angle, 0x4000);
    EXPECT_EQ(r.m()->interaction, 6);
    EXPECT_EQ(r.m()->contact_a.found, 1);
    // The stick kept sideways: no second turn.
    for (int i = 0; i < 30; i++) r.frame();
    EXPECT_FLOAT_EQ(r.s->angle_deg, 90.0f);
    // Back at the centre, then towards +z: a quarter back.
    r.stick(0.0f, 0.0f);
    r.frame();
    ASSERT_TRUE(turn(1.0f));
    EXPECT_FLOAT_EQ(r.s->angle_deg, 0.0f);
    EXPECT_EQ(r.room.at(0, 5, 6), code(kPlain));
}

} // namespace

namespace {

// Moving a piece again and again from one hold: each push or pull starts where the player stands
// after the last one, so the player stays at the piece's edge and keeps hold of it.
TEST(FurnitureIntegration, APieceMovedAgainAndAgainKeepsThePlayerAtItsEdge) {
    struct Step {
        float stick_x; // -1 a push towards -x, +1 a pull towards +x
        float piece_x; // where the piece comes to rest
    };
    const Step steps[] = {{-1.0f, 180.0f}, {-1.0f, 140.0f}, {1.0f, 180.0f}, {-1.0f, 140.0f}};
    HandRoom r(kPlain);
    ASSERT_NE(r.s, nullptr);
    r.take_hold(1.0f, 0.0f); // 15 out from the +x edge
    ASSERT_EQ(r.m()->interaction, 6);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.piece_x);
        r.stick(step.stick_x, 0.0f);
        bool moved = false;
        float last_x = r.p()->actor.world.pos.x;
        for (int i = 0; i < 120 && !(moved && r.s->state == 0 && r.p()->action == 19); i++) {
            r.frame();
            if (r.s->state != 0) {
                moved = true;
                r.stick(0.0f, 0.0f);
            }
            // The player walks with the piece; it never jumps.
            ASSERT_LT(std::fabs(r.p()->actor.world.pos.x - last_x), 3.0f) << i;
            last_x = r.p()->actor.world.pos.x;
            ASSERT_EQ(r.m()->contact_a.found, 1) << i;
        }
        ASSERT_TRUE(moved);
        EXPECT_FLOAT_EQ(r.s->position.x, step.piece_x);
        EXPECT_NEAR(r.p()->actor.world.pos.x, step.piece_x + 35.0f, 0.5f);
        EXPECT_EQ(r.m()->interaction, 6);
    }
}

} // namespace
