// The building clocks: the kind and place by scene, nothing outside those scenes, the shop clocks
// hidden on the last day of the month, the ticks at a quarter and three quarters of each two-second
// cycle (once for a step crossing both), and the hands drawn in place of their joints.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "actor/prop/ac_building_clock.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_shop.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// One separate list per joint, so a call found in the drawn commands can be traced by its address
// to the joint that made it.
const GfxCommand kParts[5][1] = {
    {{kGfxEndList, 0, 0}}, {{kGfxEndList, 0, 0}}, {{kGfxEndList, 0, 0}}, {{kGfxEndList, 0, 0}}, {{kGfxEndList, 0, 0}}};
const SkeletonJoint kClockJoints[5] = {{kParts[0], 1, 0, 0, 0, 0},
                                       {kParts[1], 1, 0, 0, 0, 0},
                                       {kParts[2], 1, 0, 0, 0, 0},
                                       {kParts[3], 1, 0, 0, 0, 0},
                                       {kParts[4], 0, 0, 0, 0, 0}};
const Skeleton kClock{5, 0, kClockJoints};
const uint8_t kNoClockKeys[5] = {};
// Room for a still pose of five joints: three numbers for the root's translation and three
// rotations for each joint, 3 + 5 * 3 = 18.
const int16_t kPose[18] = {};
const KeyAnimation kTicking{kNoClockKeys, nullptr, nullptr, kPose, 0, 20};

// The scene and the day kind are globals that outlive a test, so their old values are taken when
// the fixture is built and put back in TearDown.
class BuildingClockTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    PlayShell shell;
    uint32_t saved_scene = common_data.save.header.scene;
    int32_t saved_day = shop_day_kind;
    GfxCommand hour[1] = {{kGfxEndList, 0, 0}}, minute[1] = {{kGfxEndList, 0, 0}};
    void TearDown() override {
        common_data.save.header.scene = saved_scene;
        shop_day_kind = saved_day;
        // A model may point at the fixture's own hour and minute lists, which end with the
        // fixture, so the table must not keep them.
        for (BuildingClockModel& m : building_clock_models) m = {};
    }
    // The scene has to be set before the actor is made: the tests read kind and position straight
    // after this call, with no move in between. The actor is made at the origin, so a position
    // other than zero comes from the scene.
    std::unique_ptr<LoneActor> clock_in(uint32_t scene) {
        common_data.save.header.scene = scene;
        return std::make_unique<LoneActor>(shell.play(), building_clock_profile, Vec3f{});
    }
    // The comma after 301 keeps longer numbers that begin with 301 out of the count. The log keeps
    // growing, so a test compares counts from before and after a step, or clears the log first.
    size_t ticks() { return fakes.log.starting("Vx_SourceSeStart(301,").size(); }
    // Copies what lies between the list's base and its head, which is what has been written so
    // far. Tests start a new frame before drawing so that the copy holds that draw's commands.
    std::vector<GfxCommand> opaque() {
        const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
        return {reinterpret_cast<const GfxCommand*>(a->base), reinterpret_cast<const GfxCommand*>(a->head)};
    }
};

TEST_F(BuildingClockTest, KindAndPlaceByScene) {
    struct Case {
        uint32_t scene;
        int16_t kind;
        float x, y, z;
    };
    const Case cases[] = {{9, 0, 200, 40, 40}, {29, 4, 240, 0, 120}, {14, 5, 120, 55, 135}, {46, 8, 0, 0, 0}};
    for (const Case& c : cases) {
        auto clock = clock_in(c.scene);
        auto* b = clock->as<BuildingClock>();
        EXPECT_EQ(b->kind, c.kind) << c.scene;
        EXPECT_FLOAT_EQ(b->position.x, c.x);
        EXPECT_FLOAT_EQ(b->position.y, c.y);
        EXPECT_FLOAT_EQ(b->position.z, c.z);
    }
}

TEST_F(BuildingClockTest, ElsewhereItDoesNothing) {
    auto clock = clock_in(6);
    // At one phase unit a move, 200 moves are more than a whole cycle of 120, so a running clock
    // would have ticked by now.
    clock->move(200);
    EXPECT_EQ(ticks(), 0u);
    shell.new_frame();
    clock->draw();
    EXPECT_TRUE(opaque().empty());
}

TEST_F(BuildingClockTest, ShopClocksHiddenOnTheLastDayOfTheMonth) {
    shop_day_kind = kShopDayMonthEnd;
    // Scenes 9 and 29 lose their clock while 14, 17 and 35 keep theirs on the same day, so the day
    // alone does not hide a clock. Shown here means that the draw wrote at least one command to
    // the opaque list.
    for (auto [scene, shown] : {std::pair{9u, false}, {29u, false}, {14u, true}, {17u, true}, {35u, true}}) {
        SCOPED_TRACE(scene);
        auto clock = clock_in(scene);
        shell.new_frame();
        clock->draw();
        EXPECT_EQ(!opaque().empty(), shown);
    }
}

TEST_F(BuildingClockTest, TicksAtAQuarterAndThreeQuartersOfEachCycle) {
    auto clock = clock_in(17);
    auto* b = clock->as<BuildingClock>();
    EXPECT_FLOAT_EQ(b->phase, 0.0f);
    std::vector<int> at;
    // The phase grows by 1 a move and wraps at 120, so 240 moves are two cycles. The ticks at 15
    // and 45 come back at 120 + 15 = 135 and 120 + 45 = 165.
    for (int frame = 1; frame <= 240; frame++) {
        const size_t before = ticks();
        clock->move();
        if (ticks() > before) at.push_back(frame);
    }
    EXPECT_EQ(at, (std::vector<int>{15, 45, 135, 165}));
    // With a frame factor of 40 a single move takes the phase from 10 to 50, past both 15 and 45,
    // and still gives one sound.
    shell.set_frame_factor(40.0);
    fakes.log.clear();
    b->phase = 10.0f;
    clock->move(); // 10 to 50: both points at once
    EXPECT_EQ(ticks(), 1u);
}

TEST_F(BuildingClockTest, CrossingRule) {
    struct Case {
        float from, to, point;
        bool crossed;
    };
    // The start of a step is left out and its end counts: 15 to 20 misses 15 but 10 to 15 hits it,
    // so two steps that meet on a point tick once. An end below the start means a wrap: 110 to 20
    // reaches 15 after passing 0, while 119 to 5 stops short of it. A step of no length crosses
    // nothing.
    const Case cases[] = {{10, 20, 15, true},  {15, 20, 15, false}, {10, 15, 15, true}, {100, 10, 0, true},
                          {119, 5, 15, false}, {110, 20, 15, true}, {0, 0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(building_clock_crossed(c.from, c.to, c.point), c.crossed) << c.from << " " << c.to << " " << c.point;
}

TEST_F(BuildingClockTest, HandsDrawnInPlaceOfTheirJoints) {
    building_clock_models[6] = {&kClock, &kTicking, hour, minute}; // the police box: hands on joints 3 and 4
    auto clock = clock_in(17);
    shell.new_frame();
    clock->draw();
    const std::vector<GfxCommand> words = opaque();
    EXPECT_EQ(calls_of(words, hour), 1);
    EXPECT_EQ(calls_of(words, minute), 1);
    // A hand replaces its joint's own list instead of being added to it, while joint 2, which has
    // no hand, still draws its own.
    EXPECT_EQ(calls_of(words, kParts[3]), 0);
    EXPECT_EQ(calls_of(words, kParts[4]), 0);
    EXPECT_EQ(calls_of(words, kParts[2]), 1);
}

} // namespace

namespace {
using namespace orv::game_test;

TEST_F(BuildingClockTest, TheDataFilesClockIsTheOneDrawn) {
    // The police box (kind 6): a five-joint skeleton, its animation and two hands from the file.
    GameDataFile data(data_skeleton("clock", 5) + data_animation("ticking", 5, 20) + data_list("hour", 0x600) +
                      data_list("minute", 0x601) +
                      "table building_clock_models 6 1\n  @clock @ticking @hour @minute\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    auto clock = clock_in(17);
    shell.new_frame();
    clock->draw();
    // The hands in place of joints 3 and 4.
    EXPECT_EQ(called_markers(opaque()), (std::vector<uint32_t>{0x600, 0x601}));
}

} // namespace
