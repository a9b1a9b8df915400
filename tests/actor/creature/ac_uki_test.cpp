// The fishing float: the flights, the states by the player's commands, the item of a catch, the
// colour under water, the bite's rumble, the line's swing at rest, and a float the rod has put away.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_uki.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_player_neighbours.h"
#include "game/m_rumble.h"
#include "game/play.h"
#include "support/game/creature_rig.h"

namespace {
using namespace orv::game_test;

struct FloatRig {
    CreatureRig rig;
    FishingFloat* f = nullptr;
    FloatRig() {
        rig.water_rect(0, 0, 15, 15);
        f = rig.spawn_float({100, 40, 100}, 1);
        rig.shell.place_player(100, 0, 60);
    }
    // The player writes the rod tip before every frame of the float.
    Vec3f tip = {100, 40, 100};
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            f->rod_tip = tip;
            fishing_float_move(&f->actor, rig.play());
        }
    }
};

TEST(FishingFloat, TheItemOfTheHookedKind) {
    FloatRig r;
    struct Case {
        int32_t kind;
        uint16_t item;
    } cases[] = {{-1, 0}, {45, 0}, {0, 0x2300}, {39, 0x2327}, {40, 0x2327}, {41, 0x250E}, {43, 0x2510}, {44, 0x2316}};
    for (const Case& c : cases) {
        r.f->hooked_kind = c.kind;
        EXPECT_EQ(r.f->hooked_item_proc(r.f), c.item) << c.kind;
    }
}

TEST(FishingFloat, FlightsByHand) {
    FloatRig r;
    Vec3f v, a;
    // A cast: 50 frames of arc to a point 100 ahead and 20 below.
    r.f->actor.world.pos = {0, 20, 0};
    r.f->cast_target = {0, 0, 100};
    float_state_set(r.f, r.rig.play(), 3);
    v = r.f->flight_velocity;
    a = r.f->flight_accel;
    const float fall = 2.0f * (50.0f * 4.5f - (-20.0f)) / 2500.0f;
    EXPECT_FLOAT_EQ(v.z, 100.0f / 25.0f);
    EXPECT_FLOAT_EQ(a.z, 4.0f / 50.0f);
    EXPECT_FLOAT_EQ(v.y, 4.5f - fall);
    EXPECT_FLOAT_EQ(a.y, fall);
    EXPECT_EQ(r.f->settle_timer, 40);
    EXPECT_EQ(r.f->timer, 50);
    EXPECT_EQ(r.f->sub_state, 3);
    // A target more than 100 above lifts at 12.
    r.f->cast_target = {0, 130, 100};
    float_state_set(r.f, r.rig.play(), 3);
    EXPECT_FLOAT_EQ(r.f->flight_velocity.y, 12.0f - 2.0f * (50.0f * 12.0f - 110.0f) / 2500.0f);
    // The back-swing flies uniformly 30 behind in 20 frames (the player faces +z).
    r.f->actor.world.pos = {0, 20, 0};
    float_state_set(r.f, r.rig.play(), 1);
    EXPECT_FLOAT_EQ(r.f->flight_velocity.z, -30.0f / 20.0f);
    EXPECT_EQ(r.f->flight_accel.z, 0.0f);
}

TEST(FishingFloat, StatesFollowTheCommands) {
    FloatRig r;
    float_state_set(r.f, r.rig.play(), 0);
    r.f->command = 2;
    r.frames(3);
    EXPECT_EQ(r.f->state, 0);
    r.frames(1);
    EXPECT_EQ(r.f->state, 1); // the rest's timer of 4 ran out
    EXPECT_EQ(r.f->sub_state, 2);
    r.f->command = 3;
    r.f->cast_target = {100, 0, 200};
    r.frames(31);
    EXPECT_EQ(r.f->state, 1);
    r.frames(1);
    EXPECT_EQ(r.f->state, 3);
    // It lands on the water: a splash, the landing rumble and the floating state.
    r.frames(60);
    EXPECT_EQ(r.f->state, 4);
    EXPECT_EQ(r.f->phase, 1);
    EXPECT_EQ(r.f->hooked_kind, -1);
    EXPECT_EQ(r.f->sub_state, 4);
    EXPECT_EQ(r.rig.effects.front(), "effect(70,3)");
    // Pulling during the first 12 frames reels in only once the state's timer has run out.
    r.f->command = 6;
    r.frames(10);
    EXPECT_EQ(r.f->state, 4);
    r.frames(20);
    EXPECT_EQ(r.f->sub_state, 6);
    EXPECT_EQ(r.rig.play()->submenu.release_position.x, r.f->rest_point.x);
    // Reeled in empty: back to the rest at the rod tip.
    r.frames(60);
    EXPECT_EQ(r.f->state, 0);
    EXPECT_EQ(r.f->phase, 0);
}

TEST(FishingFloat, ABiteRumblesAndAFishThatLetsGoSendsTheFloatBack) {
    FloatRig r;
    float_state_set(r.f, r.rig.play(), 4);
    r.f->settle_timer = 0;
    r.f->command = 3;
    r.f->hooked_kind = 9; // size class 5
    r.f->fish_state = 1;
    r.frames(1);
    EXPECT_EQ(r.f->state, 6);
    EXPECT_EQ(r.f->phase, 2);
    rumble_clear();
    r.f->fish_state = 2;
    r.frames(1);
    EXPECT_EQ(r.f->state, 7);
    EXPECT_EQ(r.f->phase, 3);
    EXPECT_EQ(r.f->timer, 65 * 2);
    EXPECT_EQ(rumble.count, 1);
    r.f->fish_state = 0;
    r.frames(1);
    EXPECT_EQ(r.f->state, 4);
    // A rubbish catch pulls for 26 frames whatever its size.
    r.f->hooked_kind = 43;
    float_state_set(r.f, r.rig.play(), 7);
    EXPECT_EQ(r.f->timer, 26);
}

TEST(FishingFloat, UnderWaterTheColourDarkensByItsSteps) {
    FloatRig r;
    float_state_set(r.f, r.rig.play(), 9);
    r.tip = {100, -20, 100};
    r.f->command = 5;
    r.frames(1);
    EXPECT_EQ(r.f->colour_r, 255 - 26);
    EXPECT_EQ(r.f->colour_b, 255 - 21);
    r.frames(10);
    EXPECT_EQ(r.f->colour_g, 100);
    EXPECT_EQ(r.f->colour_b, 128);
}

// At rest the line hangs turned by 180 degrees about x and about z and swings with the velocity
// the player hands over through its float link: each turn is 180 degrees plus sin(swing) x a speed
// component x 5, the swing advancing by 1,024 a frame; the draw turns the line's matrix by them.
TEST(FishingFloat, AtRestTheLineSwingsWithThePlayersVelocity) {
    FloatRig r;
    const PlayerNeighbours saved = player_neighbours;
    player_neighbours.float_set = player_neighbours_program_table().float_set;
    PlayerActor* p = r.rig.insect_player({100, 0, 60});
    p->float_actor = &r.f->actor;
    float_state_set(r.f, r.rig.play(), 0);
    r.f->line_swing = 0;
    auto angle = [](double degrees) {
        return static_cast<int32_t>(static_cast<uint16_t>(static_cast<int32_t>(degrees * 65536.0 / 360.0)));
    };
    auto unsigned_angle = [](int16_t a) { return static_cast<int32_t>(static_cast<uint16_t>(a)); };

    // Standing still: 180 degrees about both axes, so the line's x and z axes turn round.
    p->actor.velocity = {0.0f, 0.0f, 0.0f};
    m_player_item_float_velocity(p);
    r.frames(1);
    EXPECT_EQ(unsigned_angle(r.f->line_angle_x), 0x8000);
    EXPECT_EQ(unsigned_angle(r.f->line_angle_z), 0x8000);
    fishing_float_draw(&r.f->actor, r.rig.play());
    EXPECT_NEAR(r.f->line_matrix.m[0][0], -1.0f, 1e-4f);
    EXPECT_NEAR(r.f->line_matrix.m[1][1], 1.0f, 1e-4f);
    EXPECT_NEAR(r.f->line_matrix.m[2][2], -1.0f, 1e-4f);

    // Moving at 1 along x and 2 along z: three frames later the swing is 4,096 (22.5 degrees);
    // the z speed turns the line about x and the x speed about z.
    p->actor.velocity = {1.0f, 0.0f, 2.0f};
    m_player_item_float_velocity(p);
    r.frames(3);
    const double swing = std::sin(22.5 * 3.14159265358979 / 180.0);
    EXPECT_NEAR(unsigned_angle(r.f->line_angle_x), angle(180.0 + swing * 2.0 * 5.0), 2);
    EXPECT_NEAR(unsigned_angle(r.f->line_angle_z), angle(180.0 + swing * 1.0 * 5.0), 2);
    fishing_float_draw(&r.f->actor, r.rig.play());
    EXPECT_LT(r.f->line_matrix.m[1][1], 0.999f);
    player_neighbours = saved;
}

TEST(FishingFloat, CommandZeroIsNeitherDrawnNorCollided) {
    FloatRig r;
    float_state_set(r.f, r.rig.play(), 3);
    r.f->command = 3;
    r.frames(1);
    EXPECT_EQ(r.f->actor.draw, &fishing_float_draw);
    const int32_t before = r.rig.play()->collision_check.count;
    r.f->command = 0;
    const int16_t state = r.f->state;
    const Vec3f at = r.f->actor.world.pos;
    r.frames(1);
    EXPECT_EQ(r.f->actor.draw, nullptr);
    EXPECT_EQ(r.rig.play()->collision_check.count, before);
    EXPECT_EQ(r.f->state, state); // mid-flight, and still
    EXPECT_EQ(r.f->actor.world.pos.z, at.z);
}

} // namespace
