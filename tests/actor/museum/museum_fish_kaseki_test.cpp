// Behaviour group 4 (the coelacanth), worked by hand: the turn at either end of the tank toward
// the roomier side, the depth it holds, its speeds near the ends and elsewhere, and the turn along
// the front or back glass.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_kaseki.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "support/game/museum_room.h"

namespace {
using namespace orv::game_test;

void kaseki_idle(MuseumFish*, PlayState*) {}

class Kaseki : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        MuseumRoom::donate_fish(31, 1);
        ex = room.build();
    }
    MuseumFish& fish(int16_t yaw) {
        const Vec3f& c = museum_tanks[4].centre;
        MuseumFish& f = room.poised_fish(31, {c.x, 65.0f, c.z - 20.0f}, yaw);
        f.yaw_goal = 182;
        f.timer = 100;
        return f;
    }
};

TEST_F(Kaseki, AtAnEndItTurnsTowardTheRoomierSide) {
    // The end margin is 10 + 20.5 / 2 = 20.25 for this fish.
    struct Case {
        float low_x, high_x, back, front;
        int16_t yaw;
        uint16_t target;
    } cases[] = {
        {10, 300, 20, 40, static_cast<int16_t>(0xC000), 0x0000}, // low end, front roomier: +z
        {10, 300, 40, 20, static_cast<int16_t>(0xC000), 0x8000}, // back roomier: -z
        {300, 10, 20, 40, 0x4000, 0x0000},
        {300, 10, 40, 20, 0x4000, 0x8000},
        {20.3f, 300, 20, 40, static_cast<int16_t>(0xC000), 0xC000}, // not yet at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low_x << " " << c.back);
        MuseumFish& f = fish(c.yaw);
        f.room_low_x = c.low_x;
        f.room_high_x = c.high_x;
        f.room_back = c.back;
        f.room_front = c.front;
        kaseki_patrol(&f, room.play());
        EXPECT_EQ(static_cast<uint16_t>(f.yaw_target), c.target);
    }
    // Once the target has swung over, it eases on toward +x by 0.133975 of the gap, at most 2,275.
    MuseumFish& f = fish(0);
    f.room_low_x = 10;
    kaseki_patrol(&f, room.play());
    EXPECT_EQ(f.yaw_target, 2195);
}

TEST_F(Kaseki, ItHoldsItsDepth) {
    MuseumFish& f = fish(0x4000);
    f.position.y = 80.0f;
    f.speed = f.target_speed = 0.3f;
    kaseki_move(&f, room.play());
    EXPECT_NEAR(f.position.y, 79.9f, 1e-4f); // half the gap, at most 0.1
    for (int i = 0; i < 3000; i++) {
        kaseki_move(&f, room.play());
        if (i > 200) ASSERT_FLOAT_EQ(f.position.y, 65.0f) << i;
        ASSERT_GE(f.room_low_x, -1e-3f);
        ASSERT_GE(f.room_high_x, -1e-3f);
    }
}

TEST_F(Kaseki, Speeds) {
    struct Case {
        float low_x;
        int16_t bend, turn_rate;
        float speed, target, after;
    } cases[] = {
        {10, 2000, 1000, 0.3f, 0.3f, 0.4f},     // finishing a turn at the end: toward 0.8
        {10, 4000, 1000, 0.3f, 0.3f, 0.3025f},  // bent 20 degrees or more: toward 0.35
        {10, 1000, 2000, 0.3f, 0.3f, 0.3025f},  // still turning
        {50, 0, 0, 0.5f, 0.2f, 0.49f},          // slowing: at most 0.01
        {50, 0, 0, 0.2f, 0.4f, 0.22f},          // speeding up: at most 0.02
        {50, 0, 0, 0.2f, 0.21f, 0.2f + 0.003f}, // 0.3 of the gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low_x << " " << c.bend << " " << c.speed);
        MuseumFish& f = fish(0x4000);
        f.behaviour = &kaseki_idle;
        f.room_low_x = c.low_x;
        f.bend = c.bend;
        f.turn_rate = c.turn_rate;
        f.speed = c.speed;
        f.target_speed = c.target;
        kaseki_move(&f, room.play());
        EXPECT_NEAR(f.speed, c.after, 1e-5f);
    }
}

TEST_F(Kaseki, AlongTheGlass) {
    struct Case {
        int16_t yaw, target, bend;
        float low_x;
        int16_t after;
    } cases[] = {
        {0x1000, 0x1000, 0, 300, 0x1000 + 455},    // along the front toward +x
        {-0x1000, -0x1000, 0, 300, -0x1000 - 455}, // toward -x
        {0x1000, -0x1000, 0, 300, -0x1000},        // the target lies on the other side
        {0x1000, 0x1000, 1000, 30, 0x1000},        // bent near an end: left alone
        {0x1000, 0x1000, 900, 30, 0x1000 + 455},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.target << " " << c.bend);
        MuseumFish& f = fish(c.yaw);
        f.yaw_target = c.target;
        f.bend = c.bend;
        f.room_low_x = c.low_x;
        f.flags |= kFishWallFront;
        kaseki_wall_turn(&f);
        EXPECT_EQ(f.yaw_target, c.after);
    }
}

} // namespace
