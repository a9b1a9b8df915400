// The balloon present: the start point by the wind's top bits and the spread along the edge, the
// grace time before it may leave the town, catching in a tree within 15 (22 for the palm), the
// shake that drops the present from the crown onto the unit in front of the tree (through the real
// field item layer), the timeout that leaves with it, and whether the player saw it go.
#include "support/game/effect_harness.h"
#include "support/game/field_item_harness.h"

#include "actor/prop/ac_balloon_present.h"
#include "bg_item/bg_item_service.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_balloon.h"
#include "game/m_player.h"
#include "game/m_player_tools.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

float g_balloon_random = 0.5f;
float balloon_random() { return g_balloon_random; }

const GfxCommand kPresentList[1] = {{kGfxEndList, 0, 0}};

class BalloonPresentTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    // The real field item layer over a field of 7 x 8 blocks, the player in block (3, 3).
    FieldItemShell items{fakes, 1, 7, 8, {2000.0f, 0.0f, 2000.0f}};
    CollisionField& field = items.field();
    std::unique_ptr<PlayerActor> player{new PlayerActor{}};
    WindState saved_wind = wind_state;

    void SetUp() override {
        items.construct();
        items.move();
        play()->actors.lists[kPartPlayer].head = &player->actor;
        player->actor.world.pos = {2000, 0, 2000};
        // Every point projects to the middle of the screen.
        std::memset(&play()->view_projection[0], 0, sizeof(Matrix4f));
        play()->view_projection[0].m[3][3] = 1.0f;
        g_balloon_random = 0.5f;
        random_set_source(&balloon_random);
        wind_state.direction = 0.0f;
        wind_state.strength = 0.0f;
        balloon_record.state = 2;
        balloon_present_models = {nullptr, nullptr, {kPresentList, nullptr}};
    }
    void TearDown() override {
        random_set_source(nullptr);
        wind_state = saved_wind;
        balloon_present_models = {};
    }
    PlayState* play() { return items.play(); }
    // No present is on its way down from a tree.
    bool nothing_falls() {
        for (const field_item_flight& f : items.data().flights_b)
            if (f.move != nullptr) return false;
        return true;
    }
    // A balloon held in place over a tree unit, the catch point `catch_at` away.
    std::unique_ptr<LoneActor> caught_balloon(int ux, int uz, uint16_t tree = 0x804) {
        field.item(ux, uz, tree);
        auto lone = std::make_unique<LoneActor>(play(), balloon_present_profile, Vec3f{});
        BalloonPresent* b = lone->as<BalloonPresent>();
        const Vec3f centre{ux * 40.0f + 20.0f, 0.0f, uz * 40.0f + 20.0f};
        b->actor.world.pos = balloon_catch_point(&centre, tree);
        b->move_delay = 1e9f;
        balloon_present_set_state(b, play(), kBalloonFlying);
        b->altitude = b->actor.world.pos.y;
        b->bob_phase = -250;
        lone->move();
        EXPECT_EQ(b->state, kBalloonCaught);
        return lone;
    }
    void shake(int ux, int uz, float frame) {
        player->action = 89;
        PlayerShakeWork w{};
        w.ux = ux;
        w.uz = uz;
        player_set_action_work(player.get(), w);
        player->anime_main.frame.current = frame;
        player->anime_main.frame.speed = 1.0f;
        player->anime_main.frame.end = 30.0f;
    }
    int present_calls(Actor* actor) {
        items.shell().new_frame();
        actor->draw(actor, play());
        const TwoEndArena* arena = graph_list(graph_context(), kListOpaque);
        const auto* begin = reinterpret_cast<const GfxCommand*>(arena->base);
        const auto* end = reinterpret_cast<const GfxCommand*>(arena->head);
        int n = 0;
        for (const GfxCommand* c = begin; c < end; c++)
            n += c->ptr == reinterpret_cast<uintptr_t>(kPresentList) ? 1 : 0;
        return n;
    }
};

TEST_F(BalloonPresentTest, StartsAtTheEdgeTheWindComesFromSpreadAlongIt) {
    struct Case {
        uint16_t heading;
        int frame;
        float x, z; // with r = 0.5: half the spread
    } cases[] = {
        {0x0000, 0, 1600 + 640, 500},  {0xF7FF, 0, 1600 + 640, 500},  {0x1000, 0, 500 + 480, 500},
        {0x1000, 1, 500, 500 + 480},   {0x4000, 0, 500, 1600 + 960},  {0x5000, 1, 500, 4620 - 480},
        {0xA000, 0, 3980 - 480, 4620}, {0xA000, 1, 3980, 4620 - 480}, {0x8000, 0, 1600 + 640, 4620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " frame " + std::to_string(c.frame));
        wind_state.direction = c.heading;
        play()->frame_counter = c.frame;
        LoneActor lone(play(), balloon_present_profile, Vec3f{});
        const BalloonPresent* b = lone.as<BalloonPresent>();
        EXPECT_EQ(static_cast<uint16_t>(b->actor.world.angle.y), c.heading);
        EXPECT_FLOAT_EQ(b->actor.world.pos.x, c.x);
        EXPECT_FLOAT_EQ(b->actor.world.pos.z, c.z);
        EXPECT_FLOAT_EQ(b->actor.world.pos.y, 200.0f);
        EXPECT_FLOAT_EQ(b->timer, 2000.0f);
        EXPECT_FLOAT_EQ(b->altitude, 110.0f);
        EXPECT_EQ(b->colour, c.frame % 5);
        lone.move();
        EXPECT_EQ(b->state, kBalloonFlying);
    }
}

// It starts 200 above the resting height of the unit under it: 40 on the water of a beach block,
// and over other water the ground 40 higher (the water's surface), not the unit's flat height.
TEST_F(BalloonPresentTest, StartsTwoHundredAboveTheRestingHeightOverWater) {
    const struct {
        uint32_t block_flags;
        float y;
    } cases[] = {{0x800, 40.0f + 200.0f}, {0, 20.0f + 40.0f + 200.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block_flags);
        // Heading 0 starts from the point (1600, 500) before its spread: unit (40, 12) of block
        // (2, 0), water at height 2 whose flat-height byte is 0.
        field.kind_flags(2, 0, c.block_flags);
        field.flat(40, 12, 12, 2);
        field.set_flat_byte(40, 12, 0);
        LoneActor lone(play(), balloon_present_profile, Vec3f{});
        const BalloonPresent* b = lone.as<BalloonPresent>();
        EXPECT_FLOAT_EQ(b->actor.world.pos.x, 2240.0f);
        EXPECT_FLOAT_EQ(b->actor.world.pos.z, 500.0f);
        EXPECT_FLOAT_EQ(b->actor.world.pos.y, c.y);
    }
}

TEST_F(BalloonPresentTest, TheTownArea) {
    struct Case {
        float x, z;
        bool outside;
    } cases[] = {
        {660, 2000, true},  {661, 2000, false}, {3820, 2000, true},  {3819, 2000, false}, {2000, 660, true},
        {2000, 661, false}, {2000, 4460, true}, {2000, 4459, false}, {2040, 800, true},   {2440, 960, true},
        {2200, 961, false}, {2039, 880, false}, {2441, 880, false},
    };
    for (const Case& c : cases) {
        const Vec3f p{c.x, 0, c.z};
        EXPECT_EQ(balloon_outside_area(&p), c.outside) << c.x << "," << c.z;
    }
}

TEST_F(BalloonPresentTest, NotSentAwayDuringItsGraceTime) {
    // Every start point lies outside the area; the balloon drifts on for 2000 units first.
    wind_state.direction = 0x4000; // the west edge, drifting east along x
    LoneActor lone(play(), balloon_present_profile, Vec3f{});
    BalloonPresent* b = lone.as<BalloonPresent>();
    b->actor.world.pos = {500, 200, 2000};
    b->move_delay = 1e9f;
    lone.move(); // start: on to flying
    lone.move(1999);
    EXPECT_EQ(b->state, kBalloonFlying);
    EXPECT_FLOAT_EQ(b->timer, 1.0f);
    lone.move();
    EXPECT_EQ(b->state, kBalloonLeaving);
    EXPECT_FLOAT_EQ(b->timer, 1554.0f);
    EXPECT_EQ(b->present_done, 1) << "it leaves with the present";
    // Inside the area it drifts on.
    LoneActor inside(play(), balloon_present_profile, Vec3f{});
    BalloonPresent* c = inside.as<BalloonPresent>();
    c->actor.world.pos = {2000, 200, 2000};
    c->move_delay = 1e9f;
    inside.move(2500);
    EXPECT_EQ(c->state, kBalloonFlying);
}

TEST_F(BalloonPresentTest, CaughtWithinFifteenOfTheCatchPointTwentyTwoForThePalm) {
    struct Case {
        uint16_t tree;
        float dx, dz, dy;
        bool caught;
    } cases[] = {
        {0x804, 14.9f, 0, 0, true},  {0x804, 15.1f, 0, 0, false},  {0x868, 0, -14.9f, 0, true},
        {0x861, 0, -21.9f, 0, true}, {0x861, 0, -22.1f, 0, false}, {0x804, 0, 0, 15.4f, true}, // eased 0.5 first
        {0x804, 0, 0, 15.6f, false}, {0x800, 0, 0, 0, false},                                  // not a tree
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tree) + " " + std::to_string(c.dx) + " " + std::to_string(c.dz) + " " +
                     std::to_string(c.dy));
        const int ux = 50, uz = 50;
        field.item(ux, uz, c.tree);
        LoneActor lone(play(), balloon_present_profile, Vec3f{});
        BalloonPresent* b = lone.as<BalloonPresent>();
        const Vec3f centre{ux * 40.0f + 20.0f, 0.0f, uz * 40.0f + 20.0f};
        const Vec3f point = balloon_catch_point(&centre, c.tree);
        EXPECT_FLOAT_EQ(point.y, c.tree == 0x861 ? 100.0f : 97.5f);
        b->actor.world.pos = {point.x + c.dx, point.y + c.dy, point.z + c.dz};
        b->move_delay = 1e9f;
        balloon_present_set_state(b, play(), kBalloonFlying);
        b->altitude = point.y;
        b->bob_phase = -250; // sin 0 after this frame's step
        lone.move();
        EXPECT_EQ(b->state, c.caught ? kBalloonCaught : kBalloonFlying);
        if (c.caught) {
            EXPECT_FLOAT_EQ(b->timer, 19554.0f);
            EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1026,").size(), 1u);
            fakes.log.clear();
        }
    }
}

// Only a balloon on the screen is caught. One behind the camera (w not above 0) is off the screen
// even where its mirror image falls inside it: it flies on past the tree.
TEST_F(BalloonPresentTest, ABalloonBehindTheCameraIsNotCaught) {
    struct Case {
        float w;
        bool caught;
    } cases[] = {{1.0f, true}, {-1.0f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        // Every point projects to the middle of the screen, at this w.
        play()->view_projection[0].m[3][3] = c.w;
        const int ux = 50, uz = 50;
        field.item(ux, uz, 0x804);
        LoneActor lone(play(), balloon_present_profile, Vec3f{});
        BalloonPresent* b = lone.as<BalloonPresent>();
        const Vec3f centre{ux * 40.0f + 20.0f, 0.0f, uz * 40.0f + 20.0f};
        b->actor.world.pos = balloon_catch_point(&centre, 0x804);
        b->move_delay = 1e9f;
        balloon_present_set_state(b, play(), kBalloonFlying);
        b->altitude = b->actor.world.pos.y;
        b->bob_phase = -250;
        lone.move();
        EXPECT_EQ(b->state, c.caught ? kBalloonCaught : kBalloonFlying);
    }
}

TEST_F(BalloonPresentTest, AShakeDropsThePresentFromTheCrownInFrontOfTheTree) {
    auto lone = caught_balloon(50, 50);
    BalloonPresent* b = lone->as<BalloonPresent>();
    // A shake under way wobbles the balloon: 0 and 500 every four frames.
    shake(50, 50, 20.0f);
    std::vector<int16_t> wobble;
    for (int i = 0; i < 9; i++) {
        lone->move();
        wobble.push_back(b->actor.shape_angle.z);
    }
    EXPECT_EQ(wobble, (std::vector<int16_t>{0, 0, 0, 500, 500, 500, 500, 0, 0}));
    // Another tree's shake is not this one's.
    shake(51, 50, 10.0f);
    lone->move();
    EXPECT_EQ(b->state, kBalloonCaught);
    EXPECT_EQ(b->wobble_count, 0);
    // The shake lands: the balloon lets go and the present falls onto the tree's unit.
    shake(50, 50, 10.0f);
    lone->move();
    ASSERT_EQ(b->state, kBalloonLeaving);
    EXPECT_GT(b->timer, 1554.0f);
    EXPECT_EQ(b->present_done, 0);
    EXPECT_EQ(present_calls(lone->get()), 1);
    lone->move();
    EXPECT_FLOAT_EQ(b->actor.world.pos.x, 50 * 40.0f + 20.0f);
    EXPECT_FLOAT_EQ(b->actor.world.pos.z, 50 * 40.0f + 20.0f);
    EXPECT_EQ(b->present_done, 1);
    EXPECT_EQ(present_calls(lone->get()), 0) << "the present is no longer under the balloon";
    // The present falls from the top of the crown (-2.5, 97.5, 7.5 from the tree's unit centre)
    // onto the unit in front of the tree, which is held for it while it falls.
    const field_item_flight& fall = items.data().flights_b[0];
    ASSERT_NE(fall.move, nullptr);
    EXPECT_EQ(fall.landing_code, 9500);
    EXPECT_FLOAT_EQ(fall.start.x, 50 * 40.0f + 20.0f - 2.5f);
    EXPECT_FLOAT_EQ(fall.start.z, 50 * 40.0f + 20.0f + 7.5f);
    EXPECT_EQ(code_at(50, 51), 0xFFFF);
    items.move(80);
    EXPECT_EQ(code_at(50, 51), 9500);
    EXPECT_EQ(code_at(50, 50), 0x804) << "the tree stays";
    EXPECT_TRUE(nothing_falls());
    player->action = 0;
    b->move_delay = 0.0f; // free to rise
    lone->move(200);
    items.move(80);
    EXPECT_EQ(code_at(50, 51), 9500) << "one present only";
    EXPECT_TRUE(nothing_falls());
    EXPECT_EQ(lone->get()->move, nullptr) << "gone 500 above the ground";
    EXPECT_EQ(b->seen, 0);
    lone.reset();
    EXPECT_EQ(balloon_record.state, 0) << "freed: the spawner goes back to idle";
}

TEST_F(BalloonPresentTest, ATimeoutLeavesWithThePresentSeenOnlyWithin640) {
    struct Case {
        float player_dx;
        int32_t seen;
        int16_t spawner;
    } cases[] = {{639.0f, 1, 3}, {641.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_dx);
        balloon_record.state = 2;
        auto lone = caught_balloon(50, 50);
        BalloonPresent* b = lone->as<BalloonPresent>();
        player->actor.world.pos = {b->actor.world.pos.x + c.player_dx, 0, b->actor.world.pos.z};
        lone->move(17999);
        EXPECT_EQ(b->state, kBalloonCaught);
        lone->move();
        ASSERT_EQ(b->state, kBalloonLeaving) << "18000 units after it was caught";
        EXPECT_FLOAT_EQ(b->timer, 1554.0f);
        EXPECT_EQ(b->present_done, 1);
        EXPECT_EQ(b->seen, c.seen);
        lone->move(200);
        EXPECT_TRUE(nothing_falls()) << "the present stays with the balloon";
        items.move(80);
        EXPECT_EQ(code_at(50, 51), 0);
        EXPECT_EQ(present_calls(lone->get()), 1);
        lone.reset();
        EXPECT_EQ(balloon_record.state, c.spawner);
    }
}

} // namespace

namespace {

// The present poses into eight entries: the root's translation and seven joints' rotations; a
// skeleton of eight joints is not posed at all.
// High over the town the balloon still casts its round shadow: the draw walk gives it exactly one,
// drawn by the balloon itself with the reach of 170 (its own shadow switch stays off).
TEST_F(BalloonPresentTest, TheDrawWalkGivesItsShadowFromHighUp) {
    auto lone = caught_balloon(50, 50);
    BalloonPresent* b = lone->as<BalloonPresent>();
    b->actor.world.pos.y += 110.0f; // 207.5 above the ground
    EXPECT_EQ(b->actor.shadow_on & 1, 0);
    play()->env.shadow_strength = 255;
    items.shell().new_frame();
    TwoEndArena* list = graph_list(graph_context(), kListShadow);
    const GfxCommand* start = gfx_list_cursor(list);
    m_actor_draw_one(&b->actor, play());
    int shadows = 0;
    for (const GfxCommand* c = start; c < gfx_list_cursor(list); ++c) shadows += c->w0 == 0xFA0000FFu ? 1 : 0;
    EXPECT_EQ(shadows, 1);
}

TEST_F(BalloonPresentTest, ItPosesASkeletonOnlyWhenItsJointsFitItsTable) {
    static SkeletonJoint joints[8]{};
    for (int j = 0; j < 8; j++) joints[j].child_count = j + 1 < 8 ? 1 : 0;
    const BalloonPresentModels saved = balloon_present_models;
    struct Case {
        uint8_t joints;
        bool posed;
    } cases[] = {{7, true}, {8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.joints) + " joints");
        const Skeleton skeleton{c.joints, 0, joints};
        balloon_present_models = {};
        balloon_present_models.skeleton = &skeleton;
        LoneActor lone(play(), balloon_present_profile, Vec3f{});
        EXPECT_EQ(lone.as<BalloonPresent>()->skeleton.skeleton != nullptr, c.posed);
    }
    balloon_present_models = saved;
}

} // namespace
