// Behaviour groups 1 (crucian carp, bitterling) and 2 (arowana), worked by hand with scripted
// random draws: the speed floor they never drop below, the pitch toward their height, the turn
// away and its side, the turn on the spot at a wall, the arowana's hover and glide, its matrix and
// the pulsing joints.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_funa.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"
#include "support/game/museum_room.h"

#include <cmath>

namespace {
using namespace orv::game_test;

constexpr float kDeg = 182.04445f;

class Funa : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        for (int f : {0, 14, 25}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
    }
    MuseumFish& fish(int i, float x, float y, float z, int16_t yaw) { return room.poised_fish(i, {x, y, z}, yaw); }
};

TEST_F(Funa, TheSpeedSettlesOnAFloorAndNeverOnZero) {
    struct Case {
        MuseumFishProc behaviour;
        int16_t turn_rate;
        float start, first, floor;
    } cases[] = {
        // Fraction 1 - 0.98995: from rest 0.08 x 0.01005 the first step, from 1 the step 0.005.
        {&funa_cruise, 0, 0.0f, 0.000804f, 0.08f},
        {&funa_cruise, 0, 1.0f, 0.995f, 0.08f},
        // Turning away or turning hard: toward 0.05, steps of at most 0.001.
        {&funa_turn_away, 0, 1.0f, 0.999f, 0.05f},
        {&funa_cruise, 3640, 1.0f, 0.999f, 0.05f},
        {&funa_cruise, 3639, 0.0f, 0.000804f, 0.08f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.turn_rate);
        MuseumFish& f = fish(0, 200, 74, 200, 0);
        f.behaviour = c.behaviour;
        f.turn_rate = c.turn_rate;
        f.speed = c.start;
        f.accel = 0.4f;
        funa_motion(&f, room.play());
        EXPECT_NEAR(f.speed, c.first, 1e-6f);
        EXPECT_NEAR(f.accel, 0.39f, 1e-6f); // halved, but by at most 0.01
        for (int i = 0; i < 3000; i++) {
            f.position = {200, 74, 200};
            funa_motion(&f, room.play());
        }
        EXPECT_NEAR(f.speed, c.floor, 1e-4f);
    }
    // The horizontal step is scaled by cos pitch: nose down 60 degrees, half the speed.
    MuseumFish& f = fish(0, 200, 74, 200, 0x4000);
    f.behaviour = &funa_cruise;
    f.speed = 0.08f;
    f.pitch = static_cast<int16_t>(60.0f * kDeg);
    funa_motion(&f, room.play());
    EXPECT_NEAR(f.velocity.x, 0.04f, 1e-3f);
    EXPECT_NEAR(f.velocity.z, 0.0f, 1e-4f);
}

TEST_F(Funa, ANewCruisePitchesTowardItsHeight) {
    // d = 0.4 (draw 0), e = 2.5 (draws 0.75, 0), d' = 0.4: the target height 74 + 1 = 75; the
    // draw 0 keeps on turning (0.2 keep_turning).
    struct Case {
        float y;
        int16_t pitch;
    } cases[] = {
        {73.0f, -4369},                 // 2 below: -24 degrees
        {72.0f, -6553},                 // 3 below: -36 degrees
        {70.0f, -10922},                // 5 below: held at -60 degrees
        {60.0f, -10922}, {77.0f, 4369}, // 2 above: nose down
        {90.0f, 10922},  {75.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        ScriptedRandom random;
        random.queue({0.0f, 0.75f, 0.0f, 0.0f});
        MuseumFish& f = fish(0, 200, c.y, 200, 0x4000);
        f.accel = 0.3f;
        funa_new_cruise(&f, room.play());
        EXPECT_EQ(f.pitch_target, c.pitch);
        EXPECT_FLOAT_EQ(f.depth_offset, 1.0f);
        EXPECT_FLOAT_EQ(f.target_speed, 0.4f);
        // Kept on turning: 3,640 on the side it lies (none: negative), wobble 40 x 0.4 + 30.
        EXPECT_EQ(f.yaw_target, 0x4000 - 3640);
        EXPECT_EQ(f.wiggle, static_cast<int16_t>(46.0f * kDeg));
        EXPECT_EQ(f.wiggle_phase, 0);
        EXPECT_EQ(f.accel, 0.0f);
        EXPECT_EQ(f.behaviour, &funa_cruise);
    }
}

TEST_F(Funa, TurningAway) {
    struct Case {
        float size_draw;
        uint16_t flags;
        int16_t yaw, wall_dir, push_dir;
        int32_t turn;
        int16_t limit;
    } cases[] = {
        // 45 degrees: limit 45 / 120 x 4 + 2.5 = 4 degrees.
        {0.0f, 0, 0x1000, 0, 0, 0x2000, static_cast<int16_t>(4.0f * kDeg)},
        // 120 degrees: 6.5 degrees a step.
        {1.0f, 0, 0x1000, 0, 0, 21845, static_cast<int16_t>(6.5f * kDeg)},
        // At a wall the side comes from the wall even over a remembered side.
        {0.0f, kFishWallHighX | kFishAvoidPositive, 0x3000, 0x4000, 0, -0x2000, 728},
        {0.0f, kFishWallHighX | kFishAvoidNegative, 0x5000, 0x4000, 0, 0x2000, 728},
        {0.0f, kFishAvoidNegative, 0x1000, 0, 0, -0x2000, 728},
        // After a collision: negative when push_dir lies below the heading.
        {0.0f, kFishOverlap, 0x1000, 0, 0x0800, -0x2000, 728},
        {0.0f, kFishOverlap, 0x1000, 0, 0x1800, 0x2000, 728},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size_draw << " " << c.flags << " " << c.yaw);
        ScriptedRandom random;
        random.queue({c.size_draw, 0.5f});
        MuseumFish& f = fish(0, 200, 74, 200, c.yaw);
        f.flags |= c.flags;
        f.wall_dir = c.wall_dir;
        f.push_dir = c.push_dir;
        f.accel = 0.2f;
        funa_start_turn_away(&f, room.play());
        EXPECT_EQ(f.yaw_target, static_cast<int16_t>(c.yaw + c.turn));
        EXPECT_EQ(f.turn_limit, c.limit);
        EXPECT_TRUE(f.flags & (c.turn > 0 ? kFishAvoidPositive : kFishAvoidNegative));
        EXPECT_FLOAT_EQ(f.target_speed, 0.45f * 0.5f + 0.4f);
        EXPECT_EQ(f.counter, 0);
        EXPECT_EQ(f.accel, 0.0f);
        EXPECT_EQ(f.behaviour, &funa_turn_away);
    }
    // One in five turns gets 1 + random x 3 more.
    ScriptedRandom random;
    random.queue({0.0f, 0.1f, 0.9f});
    MuseumFish& f = fish(0, 200, 74, 200, 0);
    funa_start_turn_away(&f, room.play());
    EXPECT_EQ(f.counter, 3);
}

TEST_F(Funa, TurningOnTheSpot) {
    // A cruise out of speed with its wobble spent turns on the spot, along the wall it meets.
    struct Case {
        uint16_t wall;
        int16_t wall_dir, yaw_target;
        int16_t goal;
    } cases[] = {
        {kFishWallHighX, 0x4000, 0x3000, 0},
        {kFishWallHighX, 0x4000, 0x5000, static_cast<int16_t>(0x8000)},
        {kFishWallFront, 0, -0x1000, static_cast<int16_t>(0xC000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw_target);
        ScriptedRandom random;
        random.queue({0.5f, 0.5f, 0.5f});
        MuseumFish& f = fish(0, 200, 74, 200, 0x4000);
        f.yaw_target = c.yaw_target;
        f.flags |= c.wall;
        f.wall_dir = c.wall_dir;
        f.speed = 0.005f;
        f.wiggle = 100;
        f.timer = f.timer_start = 50;
        funa_cruise(&f, room.play());
        EXPECT_EQ(f.behaviour, &museum_fish_turn_in_place);
        EXPECT_EQ(f.yaw_goal, c.goal);
        // min(max(0.4, 0.1), speed)
        EXPECT_FLOAT_EQ(f.target_speed, f.speed);
    }
}

TEST_F(Funa, TheArowanaHoversAtLeastAtAFifth) {
    struct Case {
        float speed, held;
    } cases[] = {{0.05f, 0.2f}, {0.0f, 0.2f}, {0.6f, 0.6f}};
    room.play()->frame_counter = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        MuseumFish& f = fish(25, 420, 70, 460, 0x4000);
        f.speed = c.speed;
        f.accel = 0.3f;
        aroana_start_hover(&f, room.play());
        EXPECT_EQ(f.accel, 0.0f);
        EXPECT_FLOAT_EQ(f.target_speed, c.held);
        // accel 0 -> 0.0125 on the first step, speed by 0.1 x the gap, at most accel.
        aroana_hover(&f, room.play());
        EXPECT_NEAR(f.accel, 0.0125f, 1e-6f);
        const float gap = c.held - c.speed;
        EXPECT_NEAR(f.speed, c.speed + std::fmin(0.1f * gap, 0.0125f), 1e-6f);
        for (int i = 0; i < 400; i++) aroana_hover(&f, room.play());
        EXPECT_NEAR(f.speed, c.held, 1e-4f);
        EXPECT_EQ(f.behaviour, &aroana_hover);
    }
    // On a 64-frame beat three in four hovers turn to a glide, which slows the fish.
    MuseumFish& f = fish(25, 420, 70, 460, 0x4000);
    f.speed = 0.3f;
    aroana_start_hover(&f, room.play());
    room.play()->frame_counter = 128;
    ScriptedRandom random;
    random.queue({0.8f, 0.7f});
    aroana_hover(&f, room.play());
    EXPECT_EQ(f.behaviour, &aroana_hover);
    aroana_hover(&f, room.play());
    EXPECT_EQ(f.behaviour, &aroana_glide);
    const float glide_at = f.target_speed;
    aroana_glide(&f, room.play());
    EXPECT_NEAR(f.target_speed, glide_at - 0.001f, 1e-6f); // 1% of 0.3, at most 0.001
}

TEST_F(Funa, TheArowanaOutOfSpeedHoversOrGlides) {
    for (float draw : {0.5f, 0.85f}) {
        ScriptedRandom random;
        random.queue({draw});
        MuseumFish& f = fish(25, 420, 70, 460, 0x4000);
        f.speed = 0.005f;
        f.wiggle = 0;
        f.timer = f.timer_start = 100;
        f.behaviour = &aroana_cruise;
        aroana_cruise(&f, room.play());
        EXPECT_EQ(f.behaviour, draw < 0.8f ? &aroana_hover : &aroana_glide);
    }
    // Its turn away: 45 to 100 degrees at 2.5 x a / 120 + 2 degrees a step, 1 + random x 2 repeats.
    ScriptedRandom random;
    random.queue({1.0f, 0.1f, 0.6f});
    MuseumFish& f = fish(25, 420, 70, 460, 0);
    aroana_start_turn_away(&f, room.play());
    EXPECT_EQ(f.yaw_target, static_cast<int16_t>(0x2000 + 55.0f * kDeg));
    EXPECT_EQ(f.turn_limit, static_cast<int16_t>((100.0f / 120.0f * 2.5f + 2.0f) * kDeg));
    EXPECT_EQ(f.counter, 2);
    EXPECT_FLOAT_EQ(f.target_speed, 0.75f * 0.2f + 0.5f);
}

TEST(FunaDraw, TheArowanaMatrixAndJoints) {
    PlayShell shell;
    MuseumFish f{};
    f.params.scale = 0.01f;
    f.params.pivot_offset = -4.0f;
    f.position = {100, 80, 200};
    f.draw_offset.y = 0.5f;
    struct Case {
        int16_t pitch, yaw, roll;
        Vec3f local, world;
    } cases[] = {
        // (0, 0, 1) scaled up, shifted by the pivot to (0, 0, -3), then moved up by the bob.
        {0, 0, 0, {0, 0, 100}, {100, 80.5f, 197}},
        {0, 0x4000, 0, {0, 0, 100}, {97, 80.5f, 200}},
        // Nose up by a quarter turn about x (pitch applied last, z-y-x order).
        {0x4000, 0, 0, {0, 0, 100}, {100, 83.5f, 200}},
        // A roll about z turns +x into +y.
        {0, 0, 0x4000, {100, 0, 0}, {100, 81.5f, 196}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.yaw << " " << c.roll);
        f.pitch = c.pitch;
        f.yaw = c.yaw;
        f.aux_angle = c.roll;
        mtxstk_push();
        aroana_fish_matrix(&f, f.draw_offset.y);
        Vec3f w{};
        mtxstk_transform_point(&c.local, &w);
        mtxstk_pop();
        EXPECT_NEAR(w.x, c.world.x, 1e-3f);
        EXPECT_NEAR(w.y, c.world.y, 1e-3f);
        EXPECT_NEAR(w.z, c.world.z, 1e-3f);
    }
    // With the phases at 0 joint 1 keeps its size and joint 2 is (1, 0.95, 1.05).
    struct Joint {
        int joint;
        int16_t bend;
        Vec3f scale;
        int16_t ry, rx;
    } joints[] = {
        {1, 1000, {1, 1, 1}, 0, 0},
        {2, 1000, {1, 0.95f, 1.05f}, -2000, -250},
        {2, 5000, {1, 0.95f, 1.05f}, -7281, -1250},
        {2, -20000, {1, 0.95f, 1.05f}, 7281, 3640},
        {3, 5000, {1, 1, 1}, 0, 0},
    };
    for (const Joint& j : joints) {
        SCOPED_TRACE(testing::Message() << j.joint << " " << j.bend);
        f.bend = j.bend;
        RotAngles r{0, 0, 0};
        Vec3f t{0, 0, 0};
        mtxstk_push();
        Matrix4f identity;
        mtxf_identity(&identity);
        mtxstk_load(&identity);
        EXPECT_EQ(aroana_joint(shell.play(), nullptr, j.joint, nullptr, nullptr, &f, &r, &t), 1);
        Vec3f x{}, y{}, z{};
        const Vec3f ux{1, 0, 0}, uy{0, 1, 0}, uz{0, 0, 1};
        mtxstk_transform_point(&ux, &x);
        mtxstk_transform_point(&uy, &y);
        mtxstk_transform_point(&uz, &z);
        mtxstk_pop();
        EXPECT_NEAR(x.x, j.scale.x, 1e-5f);
        EXPECT_NEAR(y.y, j.scale.y, 1e-5f);
        EXPECT_NEAR(z.z, j.scale.z, 1e-5f);
        EXPECT_EQ(r.y, j.ry);
        EXPECT_EQ(r.x, j.rx);
    }
}

} // namespace
