// The crayfish worked by hand: walking into walls (no rearing at the front wall), the tail flip
// only from rest with a wall close ahead, and the floor that does not hold it while it flips up.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_zari.h"
#include "support/game/museum_room.h"

#include <initializer_list>

namespace {
using namespace orv::game_test;

class Crayfish : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        MuseumRoom::donate_fish(32, 1);
        ex = room.build();
    }
    MuseumFish& crayfish(float dx, float y, int16_t yaw) {
        const Vec3f& c = museum_tanks[2].centre;
        MuseumFish& f = room.poised_fish(32, {c.x + dx, y, c.z}, yaw);
        f.bob_phase = 0;
        f.timer = 100;
        return f;
    }
};

TEST_F(Crayfish, WalkingIntoAWall) {
    struct Case {
        const char* name;
        uint16_t wall;
        int16_t wall_dir, yaw, yaw_target;
        MuseumFishProc behaviour;
        int16_t yaw_target_after;
        float target_after;
    } cases[] = {
        // The front wall never makes it rear: it turns 95 degrees off it.
        {"front wall", kFishWallFront, 0, 0, 0, &zari_walk, -0x438E, 0.0f},
        {"side wall, heading at it: rears", kFishWallLowX, static_cast<int16_t>(0xC000), static_cast<int16_t>(0xC000),
         static_cast<int16_t>(0xC000), &zari_rear, static_cast<int16_t>(0x8000), 0.0f},
        // Its goal 45 degrees off the wall: turns off it instead.
        {"side wall, goal along it", kFishWallLowX, static_cast<int16_t>(0xC000), static_cast<int16_t>(0xC000),
         static_cast<int16_t>(0xE000), &zari_walk, 0x038E, 0.0f},
        // Back to the wall: away from it at cruise -0.05 + max(0.5 x 0.15, 0.05).
        {"back to the wall", kFishWallFront, 0, static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000), &zari_walk,
         static_cast<int16_t>(0x8000), 0.025f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue({0.5f});
        MuseumFish& f = crayfish(0, 58.0f, k.yaw);
        f.yaw_target = k.yaw_target;
        f.behaviour = &zari_walk;
        f.flags = kFishPresent | k.wall;
        f.wall_dir = k.wall_dir;
        zari_walk(&f, room.play());
        EXPECT_EQ(f.behaviour, k.behaviour);
        EXPECT_EQ(f.yaw_target, k.yaw_target_after);
        EXPECT_FLOAT_EQ(f.target_speed, k.target_after);
        // Rearing draws its time: 120 + 0.5 x 180.
        if (k.behaviour == &zari_rear) EXPECT_EQ(f.timer, 210);
    }
}

TEST_F(Crayfish, AFlipOnlyFromRestWithAWallCloseAhead) {
    struct Case {
        const char* name;
        float dx;
        std::initializer_list<float> draws;
        MuseumFishProc behaviour;
    } cases[] = {
        // Facing +x: 30 ahead of x + 10 is past the wall (45 - 14 from the centre).
        {"wall ahead, one in five", 10.0f, {0.1f, 0.5f}, &zari_flip},
        {"wall ahead, four in five", 10.0f, {0.3f, 0.5f, 0.5f, 0.5f}, &zari_walk},
        {"no wall within 30", 0.0f, {0.5f, 0.5f, 0.5f}, &zari_walk},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue(k.draws);
        MuseumFish& f = crayfish(k.dx, 58.0f, 0x4000);
        f.behaviour = &zari_rest;
        f.timer = 0;
        zari_rest(&f, room.play());
        EXPECT_EQ(f.behaviour, k.behaviour);
        EXPECT_EQ(f.timer, 210);
        if (k.behaviour == &zari_flip) {
            EXPECT_FLOAT_EQ(f.target_speed, -1.2f);
            EXPECT_FLOAT_EQ(f.velocity.y, 0.25f);
            EXPECT_EQ(zari_gait_speed(&f), 0);
        } else {
            // Walks on at -0.05 + 0.5 x 0.15.
            EXPECT_FLOAT_EQ(f.target_speed, 0.025f);
        }
    }
}

TEST_F(Crayfish, TheFloorHoldsItExceptWhileItFlipsUp) {
    struct Case {
        const char* name;
        MuseumFishProc behaviour;
        float y, rise;
        bool floored;
    } cases[] = {
        // The floor at the centre is 58.
        {"walking above the floor", &zari_walk, 70.0f, 0.0f, true},
        {"flipping up", &zari_flip, 70.0f, 0.25f, false},
        {"flipping, fallen below the floor", &zari_flip, 50.0f, -0.5f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MuseumFish& f = crayfish(0, k.y, 0);
        f.behaviour = k.behaviour;
        f.velocity.y = k.rise;
        f.target_speed = 0.0f;
        zari_move(&f, room.play());
        EXPECT_EQ((f.flags & kZariOnFloor) != 0, k.floored);
        if (k.floored)
            EXPECT_FLOAT_EQ(f.position.y, 58.0f);
        else
            EXPECT_GT(f.position.y, 70.0f);
    }
}

} // namespace
