// The floor and wave swimmers worked by hand: the goby's box and wavy floor in its corner of tank 1,
// the big tropical fish hovering off their back walls and pushing off only near them, the river's
// big fish turning back toward the middle, and their joint limits.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_donko.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_raigyo.h"
#include "static/gamemath/matrix.h"
#include "support/game/museum_room.h"

#include <cmath>
#include <initializer_list>

namespace {
using namespace orv::game_test;

class FloorFish : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        for (int f : {10, 21, 27, 39}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
    }
};

TEST_F(FloorFish, TheGobyKeepsToItsBoxOnTheWavyFloor) {
    // Tank 1's centre is (420, 220): the box is x 420-465, z 175-202.5; tail -7 facing +z reaches
    // 0.7 x 7 + 2.1 back along z and 2.1 along x.
    struct Case {
        const char* name;
        float x, y, z;
        float x_after, y_after, z_after;
        uint16_t walls;
        int16_t wall_dir;
    } cases[] = {
        // Mid-box at the floor's middle height: 76 - 6 cos 90 = 76, no wall near.
        {"mid-box below the floor", 447.5f, 60.0f, 188.75f, 447.5f, 76.0f, 188.75f, 0, 0},
        {"above the floor stays", 447.5f, 80.0f, 188.75f, 447.5f, 80.0f, 188.75f, 0, 0},
        // Past the low-x edge by 7.1 with the tail: back in; the floor 76 - 6 cos(-16.36 deg) =
        // 70.243 at the old pivot rises by 2.5 at the wall.
        {"past the low-x edge", 415.0f, 60.0f, 188.75f, 422.1f, 72.743f, 188.75f, kFishWallLowX,
         static_cast<int16_t>(0xC000)},
        // And past the back edge by 12: the corner direction lies between -x and back.
        {"low-x and back corner", 415.0f, 60.0f, 170.0f, 422.1f, 72.743f, 182.0f, kFishWallLowX | kFishWallBack,
         static_cast<int16_t>(0xA000)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MuseumFish& f = room.poised_fish(27, {k.x, k.y, k.z}, 0);
        f.velocity.y = -1.0f;
        donko_floor(&f);
        EXPECT_NEAR(f.position.x, k.x_after, 1e-3f);
        EXPECT_NEAR(f.position.y, k.y_after, 1e-2f);
        EXPECT_NEAR(f.position.z, k.z_after, 1e-3f);
        EXPECT_EQ(f.flags & kFishWalls, k.walls);
        EXPECT_EQ(f.wall_dir, k.wall_dir);
        // Sinking is damped only where the floor pushed it up.
        EXPECT_FLOAT_EQ(f.velocity.y, k.y_after > k.y ? -0.95f : -1.0f);
    }
    // One full wave of the floor per 110 units of x.
    EXPECT_FLOAT_EQ(donko_floor_height(420.0f, 420.0f), 70.0f);
    EXPECT_NEAR(donko_floor_height(475.0f, 420.0f), 82.0f, 1e-4f);
    EXPECT_NEAR(donko_floor_height(530.0f, 420.0f), 70.0f, 1e-4f);
}

TEST_F(FloorFish, TheGobyTiltsWithTheSlopeAhead) {
    // Rising floor ahead (x 440 facing +x): the nose goes up (negative pitch).
    MuseumFish& f = room.poised_fish(27, {440.0f, 80.0f, 188.75f}, 0x4000);
    donko_floor(&f);
    const float slope = donko_floor_height(441.0f, 420.0f) - donko_floor_height(440.0f, 420.0f);
    EXPECT_GT(slope, 0.0f);
    EXPECT_LT(f.pitch_target, 0);
    EXPECT_NEAR(f.pitch_target, -std::atan(slope) * 32768.0f / 3.14159265f, 20.0f);
}

TEST_F(FloorFish, TheBigFishHoverOffTheirBackWalls) {
    struct Case {
        const char* name;
        int fish;
        float behind;
        int16_t wiggle;
        float target, target_sign;
    } cases[] = {
        // The arapaima faces -x: its back wall is the high-x wall.
        {"far from the back wall: backs slowly", 39, 40.0f, 0, 0.0f, -1.0f},
        {"far, during a tail sweep: decays", 39, 40.0f, 0x1000, 0.1f, 0.0f},
        {"at the back wall: forward", 39, 3.0f, 0, 0.0f, 1.0f},
        {"between: no wave, no change", 39, 20.0f, 0, 0.0f, 0.0f},
        // The snakehead faces +x: its back wall is the low-x wall.
        {"snakehead far", 10, 40.0f, 0, 0.0f, -1.0f},
        {"snakehead at the back wall", 10, 3.0f, 0, 0.0f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Vec3f& c = museum_tanks[3].centre;
        MuseumFish& f = room.poised_fish(k.fish, {c.x, 75.0f, c.z}, k.fish == 39 ? int16_t(0xC000) : int16_t(0x4000));
        (k.fish == 39 ? f.room_high_x : f.room_low_x) = k.behind;
        f.wiggle = k.wiggle;
        f.target_speed = k.target;
        f.timer = 100;
        raigyo_move(&f, room.play());
        if (k.target_sign < 0.0f) {
            // Eased toward -0.025 by 0.0253206 of the gap.
            EXPECT_NEAR(f.target_speed, -0.025f * 0.0253206f, 1e-6f);
        } else if (k.target_sign > 0.0f) {
            const float goal = k.fish == 39 ? 0.025f : 0.04f;
            EXPECT_NEAR(f.target_speed, goal * 0.0253206f, 1e-6f);
        } else if (k.target > 0.0f) {
            // Decays by 1 - drag (0.02532) of itself.
            EXPECT_NEAR(f.target_speed, 0.1f * 0.97468f, 1e-5f);
        } else {
            EXPECT_FLOAT_EQ(f.target_speed, 0.0f);
        }
    }
}

TEST_F(FloorFish, TheBigFishPushOffOnlyNearTheirBackWall) {
    const Vec3f& c = museum_tanks[3].centre;
    struct Case {
        const char* name;
        float behind;
        std::initializer_list<float> draws;
        float target;
        int16_t wave_step, yaw_goal, wave_goal, wiggle;
        float push, depth;
    } cases[] = {
        // Draws: two for the swim phases, then the decision's. Square up (-x), speed 0.05 + 0.5 x
        // 0.1; 0.3 < 0.5 is a tail sweep of 45 degrees with a wave step of 3 degrees.
        {"sweep", 5.5f, {0.5f, 0.5f, 0.5f, 0.3f, 0.5f, 0.5f}, 0.1f, 546, 0, 0, 8191, 0.0f, 0.0f},
        // 0.7: a body-wave push: 25 degrees, wave goal 5 degrees, the edge pick of 0.5 with
        // u = 0.5, v = 0.5 > 0.25: (1 + 0.7071) x 0.25.
        {"push",
         5.5f,
         {0.5f, 0.5f, 0.5f, 0.7f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.5f},
         0.1f,
         546,
         4551,
         910,
         0,
         0.42678f,
         0.0f},
        // Back wall 20 away: no push; backing at 0.01 and a new depth 5 x (0.7 - 0.5).
        {"far", 20.0f, {0.5f, 0.5f, 0.7f, 0.5f}, -0.01f, 0, 0, 0, 0, 0.0f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue(k.draws);
        MuseumFish& f = room.poised_fish(39, {c.x, 75.0f, c.z}, static_cast<int16_t>(0xC000));
        f.room_high_x = k.behind;
        f.timer = -1;
        raigyo_move(&f, room.play());
        EXPECT_FLOAT_EQ(f.target_speed, k.target);
        EXPECT_EQ(raigyo_wave_step(&f), k.wave_step);
        EXPECT_EQ(raigyo_wave_goal(&f), k.wave_goal);
        EXPECT_NEAR(f.draw_offset.z, k.push, 1e-4f);
        EXPECT_FLOAT_EQ(f.depth_offset, k.depth);
        // The yaw goal has eased one step toward the wave goal, the wiggle one step toward 0.
        EXPECT_NEAR(f.yaw_goal, k.yaw_goal, 36);
        EXPECT_NEAR(f.wiggle, k.wiggle, 0x5B);
        EXPECT_EQ(f.timer, 240 + 240);
        EXPECT_EQ(f.yaw_target, static_cast<int16_t>(0xC000));
    }
}

TEST_F(FloorFish, TheRiverFishTurnsBackTowardTheMiddle) {
    const Vec3f& c = museum_tanks[2].centre;
    struct Case {
        float low, high;
        int sign;
    } cases[] = {{80.0f, 10.0f, -1}, {10.0f, 80.0f, 1}, {40.0f, 10.0f, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.low << " " << k.high);
        MuseumFish& f = room.poised_fish(21, {c.x, 75.0f, c.z}, 0x4000);
        f.room_low_x = k.low;
        f.room_high_x = k.high;
        f.timer = 100;
        ito_move(&f, room.play());
        EXPECT_NEAR(f.target_speed, k.sign * 0.1f * 0.0253206f, 1e-6f);
    }
}

TEST(FloorFishDraw, WaveJointsAndTheirLimits) {
    PlayShell shell;
    mtxstk_push();
    MuseumFish f{};
    f.index = 39;
    struct Case {
        const char* name;
        int fish;
        int32_t joint;
        int16_t bend, amplitude, phase;
        RotAngles out;
    } cases[] = {
        // Joint 1: half a bend on x held at 20 degrees, half the wave on y held at 30.
        {"arapaima body", 39, 1, 0x2000, 0x4000, 0x4000, {0xE38, 0x1555, 0}},
        // Joint 2: the wave a quarter behind x 0.75 less two bends: -3072 + 8192.
        {"arapaima tail", 39, 2, -0x1000, 0x1000, 0, {0x800, 0x1400, 0}},
        {"arapaima tail held at 40 degrees", 39, 2, -0x1800, 0x1000, 0, {0xC00, 0x1C71, 0}},
        // Joint 3 only for the arapaima: the wave half a turn behind less a bend.
        {"arapaima third joint", 39, 3, 0x100, 0x1000, 0x4000, {0, -0x1100, 0}},
        {"snakehead third joint untouched", 10, 3, 0x100, 0x1000, 0x4000, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.index = c.fish;
        f.bend = c.bend;
        raigyo_wave_amplitude(&f) = c.amplitude;
        raigyo_wave_phase(&f) = c.phase;
        RotAngles r{0, 0, 0};
        Vec3f t{};
        raigyo_joint(shell.play(), nullptr, c.joint, nullptr, nullptr, &f, &r, &t);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
        EXPECT_EQ(r.z, c.out.z);
    }
    mtxstk_pop();
}

} // namespace
