// The catfish worked by hand: the side and size of a stop turn, the head-on stop while swimming,
// the lift's length and the bowl floor it lies on.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_namazu.h"
#include "support/game/museum_room.h"

namespace {
using namespace orv::game_test;

// Each test gets a fresh fixture, but the rows looped over inside one test share the same room and
// fish, so a row must set every field its result depends on.
class Catfish : public ::testing::Test {
protected:
    // Declared before the room, so it is constructed first and destroyed last.
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        for (int f : {4, 9}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
    }
    // Places fish i by its offset from the centre of tank 1, always at height 70; a test that
    // needs another height overwrites it afterwards.
    MuseumFish& catfish(int i, float dx, float dz, int16_t yaw) {
        const Vec3f& c = museum_tanks[1].centre;
        return room.poised_fish(i, {c.x + dx, 70.0f, c.z + dz}, yaw);
    }
};

// The rows run in order of priority: wall, remembered side, pushing fish, default. Each remembered
// row has a push that alone would pick the opposite side, so it passes only if the memory wins.
TEST_F(Catfish, AStopTurnsThirtyToNinetyDegreesToTheSideAwayFromTheObstacle) {
    struct Case {
        const char* name;
        uint16_t flags;
        int16_t yaw, wall_dir, push_dir;
        float draw;
        int32_t turn;
    } cases[] = {
        // a = 30 degrees + 60 x the draw.
        {"wall on the left: turn right", kFishWallFront, 0x100, 0, 0, 0.0f, 0x1555},
        {"wall on the right: turn left", kFishWallFront, -0x100, 0, 0, 0.5f, -(0x1555 + 5461)},
        {"remembered negative side", kFishAvoidNegative | kFishOverlap, 0, 0, 0x2000, 0.0f, -0x1555},
        {"remembered positive side", kFishAvoidPositive | kFishOverlap, 0, 0, -0x2000, 0.0f, 0x1555},
        {"fish on the left", kFishOverlap, 0, 0, -0x2000, 0.0f, -0x1555},
        {"fish on the right", kFishOverlap, 0, 0, 0x2000, 0.0f, 0x1555},
        {"nothing: positive", 0, 0, 0, 0, 0.999f, 0x1555 + 10911},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue({k.draw});
        MuseumFish& f = catfish(4, 0, 20, k.yaw);
        // Assigned whole rather than OR-ed in, so the side flag left by the previous row's stop
        // cannot decide this one.
        f.flags = kFishPresent | k.flags;
        f.wall_dir = k.wall_dir;
        f.push_dir = k.push_dir;
        namazu_stop_start(&f);
        EXPECT_EQ(f.yaw_target, static_cast<int16_t>(k.yaw + k.turn));
        EXPECT_EQ(f.behaviour, &namazu_stop);
        EXPECT_FLOAT_EQ(f.target_speed, 0.06f);
        // The stop records the side it took, even when no side was remembered before, and exactly
        // one of the two flags may be set.
        EXPECT_EQ(f.flags & (kFishAvoidPositive | kFishAvoidNegative),
                  k.turn > 0 ? kFishAvoidPositive : kFishAvoidNegative);
    }
    // The largest turn step: (a in degrees / 90 + 0.5) degrees.
    ScriptedRandom random;
    random.queue({0.0f});
    MuseumFish& f = catfish(4, 0, 20, 0);
    namazu_stop_start(&f);
    // With a = 30 the step is 30 / 90 + 0.5 = 0.833 degrees, or 151.7 angle units, cut to 151.
    EXPECT_EQ(f.turn_limit, 151);
}

TEST_F(Catfish, ASwimmingCatfishStopsHeadOnAtAWallOrAFish) {
    struct Case {
        const char* name;
        uint16_t flags;
        int16_t wall_dir, push_dir;
        bool stops;
    } cases[] = {
        {"facing the wall", kFishWallHighX, 0x1000, 0, true},
        {"wall beside it", kFishWallHighX, 0x5000, 0, false},
        // The other fish ahead pushes it straight back.
        {"fish ahead", kFishOverlap, 0, static_cast<int16_t>(0x9000), true},
        {"fish beside it", kFishOverlap, 0, 0x5000, false},
    };
    // The fish faces 0x1000. A wall at 0x1000 is dead ahead and one at 0x5000 is a right angle
    // off; a push toward 0x9000 is exactly backwards, half a turn from the heading.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        // The first draw sets the decision time, the second the size of the turn.
        random.queue({0.5f, 0.0f});
        MuseumFish& f = catfish(4, 0, 20, 0x1000);
        f.behaviour = &namazu_swim;
        f.speed = f.target_speed = 0.5f;
        // Time is left on the decision, so a change to the stop comes from the obstacle and not
        // from the timer running out.
        f.timer = 50;
        f.flags = kFishPresent | k.flags;
        f.wall_dir = k.wall_dir;
        f.push_dir = k.push_dir;
        namazu_move(&f, room.play());
        EXPECT_EQ(f.behaviour == &namazu_stop, k.stops);
        // A stop draws a new decision time: 600 + 0.5 x 900.
        if (k.stops) EXPECT_EQ(f.timer_start, 1050);
    }
}

TEST_F(Catfish, ALiftLasts300To599StepsAndOnlyOneAtATime) {
    struct Case {
        const char* name;
        int16_t lift_before;
        float lift_draw, length_draw;
        int16_t lift_after;
    } cases[] = {
        // Counted down once in the same step.
        {"shortest", 0, 0.1f, 0.0f, 299},
        {"longest", 0, 0.1f, 0.999f, 598},
        {"no lift four in five", 0, 0.5f, 0.5f, 0},
        {"still lifting: no new one", 50, 0.1f, 0.0f, 49},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        // In order: the decision time, the chance of a lift, the lift's length. The length is 300
        // + 300 x the draw, so 0.999 gives 599, less the one step already counted.
        random.queue({0.5f, k.lift_draw, k.length_draw});
        MuseumFish& f = catfish(4, 0, 20, 0);
        // An expired timer forces a new decision in this step, the point at which a lift can
        // begin.
        f.timer = 0;
        namazu_lift_time(&f) = k.lift_before;
        namazu_move(&f, room.play());
        // In the last row a draw of 0.1 would start a lift if none were running; 49 shows the old
        // one simply counts on.
        EXPECT_EQ(namazu_lift_time(&f), k.lift_after);
        // While lifting the front eases up toward 35 degrees by at most 0x2D a step.
        EXPECT_EQ(namazu_lift_target(&f), k.lift_after > 0 ? 6371 : 0);
    }
}

TEST_F(Catfish, ItLiesOnTheBowlFloorWhateverItsSwimming) {
    struct Case {
        int fish;
        float dx, dz, y;
        float floor;
    } cases[] = {
        // 60 - 0.15 x the larger distance from the centre + the half height (6 or 7.6).
        {4, 0, 20, 100.0f, 63.0f},
        {4, 20, 15, 65.0f, 63.0f},
        {9, -25, 25, 90.0f, 63.85f},
    };
    // Fish 4 at (20, 15) uses 20, not the diagonal 25: 60 - 3 + 6 = 63. Fish 9 at 25 gives 60 -
    // 3.75 + 7.6 = 63.85.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.fish << " " << k.dx << " " << k.dz);
        MuseumFish& f = catfish(k.fish, k.dx, k.dz, 0);
        f.position.y = k.y;
        f.behaviour = &namazu_settle;
        f.timer = 50;
        namazu_move(&f, room.play());
        // Every row starts above the floor, by 2 to 37 units, and a single step must bring the
        // fish all the way down.
        EXPECT_NEAR(f.position.y, k.floor, 1e-2f);
    }
}

} // namespace
