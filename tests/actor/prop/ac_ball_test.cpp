// The town ball: rolling down a slope and out on the flat, kicks at rest and in motion, held
// contact, wall reflection, the z limit, water (one splash, ripples that stop), the player's tool
// marks, the stored position kept or cleared, and the villager whose errand asks for the ball
// kicking it.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"
#include "support/game/town_play.h"
#include "support/game/game_harness.h"

#include "actor/prop/ac_ball.h"
#include "actor/npc/npc_actor.h"
#include "actor/ac_creatures.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_player_lib.h"
#include "game/m_roll.h"
#include "game/m_player_tools.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_roll.h"
#include "game/m_collision_obj.h"
#include "game/m_errand.h"
#include "game/m_field_near.h"
#include "game/m_player.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

constexpr float kDegree = 182.04445f;

class BallTest : public ::testing::Test {
protected:
    EffectShell fx;
    CollisionField field{2, 2};
    ScriptedRandom random;
    std::unique_ptr<LoneActor> actor;
    void SetUp() override {

        fx.shell().place_player(100.0f, 0.0f, 100.0f);
        random.queue_repeat(0.0f, 8);
    }
    void TearDown() override {
        actor.reset();
        common_data.rt.ball_position = {0.0f, 0.0f, 0.0f};
    }
    void make_at(const Vec3f& where) {
        common_data.rt.ball_position = where;
        common_data.rt.ball_kind = 1;
        actor = std::make_unique<LoneActor>(fx.play(), ball_profile, where);
        actor->get()->flags |= kActorInView;
    }
    Ball* b() { return actor->as<Ball>(); }
    Actor& a() { return actor->as<Ball>()->actor; }
    void hit_by(Actor* hitter) {
        b()->collider.head.flags_a |= 0x02;
        b()->collider.head.partner = hitter;
    }
};

TEST_F(BallTest, TakesItsPlaceAndKindFromTheStore) {
    make_at({300.0f, 0.0f, 900.0f});
    EXPECT_FLOAT_EQ(a().world.pos.x, 300.0f);
    EXPECT_FLOAT_EQ(a().world.pos.z, 900.0f);
    EXPECT_EQ(b()->kind, 1);
    EXPECT_EQ(b()->bounce_count, 3) << "the first fall does not bounce";
    EXPECT_FLOAT_EQ(a().gravity, 0.3f);
    EXPECT_FLOAT_EQ(a().max_fall, -20.0f);
    EXPECT_EQ(a().collision.radius, 13);
    EXPECT_EQ(a().collision.weight, 100);
}

TEST_F(BallTest, RollsDownASlopeThenRollsOutOnTheFlat) {
    // Units 6-9 of rows 20-24: one even slope falling toward +x, 80 high at x 240, 0 at x 400.
    for (int ux = 6; ux <= 9; ux++) {
        const int high = 2 * (10 - ux), low = high - 2;
        for (int uz = 20; uz <= 24; uz++)
            field.set_word(ux, uz, CollisionField::word(kGroundGrass, high - 1, high, high, low, low));
    }
    make_at({7 * 40.0f + 20.0f, 70.0f, 22 * 40.0f + 20.0f});
    // Falls onto the slope and settles into rolling.
    for (int i = 0; i < 60 && !((a().bg.flags & kBgOnGround) != 0 && b()->process == &ball_process_ground); i++)
        actor->move();
    ASSERT_NE(a().bg.flags & kBgOnGround, 0u);
    ASSERT_EQ(b()->process, &ball_process_ground);
    actor->move(); // the landing frame chased with the air's step of 0
    float previous_x = a().world.pos.x;
    for (int frame = 0; frame < 4; frame++) {
        const float speed = a().speed;
        actor->move();
        SCOPED_TRACE(frame);
        EXPECT_NEAR(a().speed, speed + 0.05f, 1e-4f) << "speed chases its target by 0.05 a frame";
        // The slope rises 20 in 40: the normal's x part is sin(atan(1/2)) = 0.4472136.
        EXPECT_NEAR(b()->target_speed, a().speed + 1.35f * 0.4472136f, 2e-3f);
        EXPECT_NEAR(b()->speed_step, 0.05f, 1e-6f);
        EXPECT_NEAR(static_cast<float>(a().world.angle.y), 0x4000, 64.0f) << "downhill is +x";
        EXPECT_GT(a().world.pos.x, previous_x);
        previous_x = a().world.pos.x;
    }
    // Carried out onto the flat: the target is 0 and the speed falls by 0.06 a frame.
    a().world.pos.x = 14 * 40.0f;
    a().world.pos.y = 0.0f;
    actor->move();
    const float speed = a().speed;
    actor->move();
    EXPECT_FLOAT_EQ(b()->target_speed, 0.0f);
    EXPECT_NEAR(a().speed, speed - 0.06f, 1e-4f);
    actor->move(200);
    EXPECT_FLOAT_EQ(a().speed, 0.0f);
}

TEST_F(BallTest, BumpAtRestLiftsByTheBumpsStrength) {
    make_at({400.0f, 0.0f, 900.0f});
    actor->move(4);
    ASSERT_NE(a().bg.flags & kBgOnGround, 0u);
    ASSERT_FLOAT_EQ(a().speed, 0.0f);
    // The hitter comes from -z at 3 a frame: scaled by 0.13333334 x 0.9 x 3 + 0.1 = 0.46, its
    // push along the line to the ball is 1.38.
    Actor hitter{};
    hitter.world.pos = {400.0f, 0.0f, 880.0f};
    hitter.velocity = {0.0f, 0.0f, 3.0f};
    hit_by(&hitter);
    random_set_seed(77);
    const float r = random_float_centered();
    random_set_seed(77);
    actor->move();
    const float e = 1.38f;
    const float elevation = (e / 11.0f) * (90.0f + 35.0f * r);
    const float radians = elevation * 3.14159265f / 180.0f;
    EXPECT_NEAR(a().speed, e * std::cos(radians) * 0.9f, 2e-3f);
    EXPECT_NEAR(a().velocity.y, e * std::sin(radians), 2e-3f);
    EXPECT_NEAR(static_cast<float>(a().world.angle.y), 0.0f, 2.0f) << "away from the hitter, +z";
    EXPECT_EQ(b()->last_hitter, &hitter);
    EXPECT_EQ(b()->hitter_timer, 30);
}

TEST_F(BallTest, AHardBumpAtTheCapLiftsSteeply) {
    make_at({400.0f, 0.0f, 900.0f});
    actor->move(4);
    Actor hitter{};
    hitter.world.pos = {400.0f, 0.0f, 880.0f};
    hitter.velocity = {0.0f, 0.0f, 30.0f};
    hit_by(&hitter);
    actor->move();
    // E = 11: the elevation lies within 90 +/- 17.5 degrees.
    const float rise = a().velocity.y;
    EXPECT_GE(rise, 11.0f * std::sin(72.5f * 3.14159265f / 180.0f) - 1e-3f);
    EXPECT_LE(a().speed, 11.0f * std::cos(72.5f * 3.14159265f / 180.0f) * 0.9f + 1e-3f);
}

TEST_F(BallTest, MovingBallIsRedirectedNotLiftedAndHeldContactOnlyPushes) {
    make_at({400.0f, 0.0f, 900.0f});
    actor->move(4);
    a().speed = 2.0f;
    a().world.angle.y = 0; // rolling away from the hitter, toward +z
    Actor hitter{};
    hitter.world.pos = {400.0f, 0.0f, 880.0f};
    hitter.velocity = {0.0f, 0.0f, 3.0f};
    hit_by(&hitter);
    actor->move();
    // Along the line from the hitter the ball's own velocity v.z counts on top of the hitter's
    // 1.38: n.z = v.z + (1.38 + v.z), E = |n|, speed = 0.75 E x 0.9.
    const float vz = a().velocity.z; // this frame's velocity, from the speed chased toward 0
    EXPECT_NEAR(a().speed, 0.75f * (2.0f * vz + 1.38f) * 0.9f, 2e-3f);
    EXPECT_GT(a().velocity.y, -1.0f) << "no lift for a rolling ball";

    // The same hitter held against it: only the collision push, no new kick.
    a().collision.push = {0.0f, 0.0f, 0.0f};
    a().speed = 0.0f;
    hit_by(&hitter);
    actor->move();
    EXPECT_EQ(b()->hitter_timer, 30) << "held contact does not renew the timer";
    EXPECT_LT(a().speed, 0.1f);
}

TEST_F(BallTest, TheHitterIsForgottenThirtyStepsAfterContactEnds) {
    make_at({400.0f, 0.0f, 900.0f});
    actor->move(4);
    Actor hitter{};
    hitter.world.pos = {400.0f, 0.0f, 880.0f};
    hitter.velocity = {0.0f, 0.0f, 0.5f};
    hit_by(&hitter);
    actor->move();
    ASSERT_EQ(b()->last_hitter, &hitter);
    actor->move(30);
    EXPECT_EQ(b()->last_hitter, &hitter);
    EXPECT_EQ(b()->hitter_timer, 0);
    actor->move();
    EXPECT_EQ(b()->last_hitter, nullptr) << "a new touch kicks again";
}

TEST_F(BallTest, WallReflectsByImpact) {
    make_at({400.0f, 0.0f, 900.0f});
    struct Case {
        float vz;
        float after_vz;
    };
    // A wall facing +z (angle 0), the ball heading into it (-z): v.z -= (1.2 + 0.07 i)(v . n).
    const Case cases[] = {
        {-11.0f, -11.0f + 1.97f * 11.0f}, // head-on at the cap: factor 1.97
        {-1.0f, -1.0f + 1.27f},           // impact 1: reflected, silent
        {-0.5f, -0.5f + (1.2f + 0.035f) * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vz);
        a().velocity = {0.0f, 0.0f, c.vz};
        a().world.angle.y = static_cast<int16_t>(0x8000);
        ball_wall_reflect(b(), 0);
        EXPECT_NEAR(a().velocity.z, c.after_vz, 1e-4f);
        EXPECT_NEAR(a().speed, std::fabs(c.after_vz), 1e-4f);
        EXPECT_EQ(a().world.angle.y, 0) << "now heading away";
    }
    // Heading away from the wall: untouched.
    a().velocity = {0.0f, 0.0f, 3.0f};
    a().world.angle.y = 0;
    a().speed = 3.0f;
    ball_wall_reflect(b(), 0);
    EXPECT_FLOAT_EQ(a().velocity.z, 3.0f);
}

TEST_F(BallTest, NeverBelowZ840) {
    make_at({400.0f, 0.0f, 845.0f});
    a().speed = 6.0f;
    a().world.angle.y = static_cast<int16_t>(0x8000); // toward -z
    actor->move(3);
    EXPECT_GE(a().world.pos.z, 840.0f);
}

TEST_F(BallTest, WaterSplashesOnceAndRipplesStop) {
    field.flat_rect(10, 20, 14, 24, kGroundWater, 0);
    EffectRequests requests;
    make_at({12 * 40.0f + 20.0f, 0.0f, 22 * 40.0f + 20.0f});
    a().bg.flags |= kBgOnGround | kBgInWater;
    b()->process = &ball_process_water_pinned;
    b()->ripple_count = 0;
    b()->ripple_frames = 0;
    b()->ripple_steps = 0.0f;
    for (int i = 0; i < 60; i++) {
        a().bg.flags |= kBgOnGround | kBgInWater;
        b()->process = &ball_process_water_pinned;
        ball_process_water_pinned(b(), fx.play());
    }
    EXPECT_EQ(b()->ripple_count, 32);
    // Frames 4, 8, 12 and 16 (every 4th in the first 16) and 24, 32 (every 8th).
    EXPECT_EQ(requests.of(69).size(), 6u);
    EXPECT_FLOAT_EQ(b()->target_speed, 1.0f);
    EXPECT_FLOAT_EQ(a().gravity, 0.1f);

    // The move's own background check finds the water: one splash however long it floats.
    actor->move(10);
    ASSERT_NE(a().bg.flags & kBgInWater, 0u);
    EXPECT_NE(b()->state_bits & kBallSplashed, 0);
    EXPECT_EQ(requests.of(58).size(), 1u);
    const auto rings = requests.of(59);
    ASSERT_EQ(rings.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(rings[i].param_b, 0x3002 + i);
    EXPECT_EQ(b()->collider.cylinder.y_offset, 10);
}

// The splash's four drops are the real drop effect's kind 3, one per fan direction 2-5: each leaves
// at 2.5 across the ground in its own direction off the ball's heading, with no push along it.
TEST_F(BallTest, TheSplashThrowsAFanOfFourDrops) {
    field.flat_rect(10, 20, 14, 24, kGroundWater, 0);
    EffectRequests requests({59});
    make_at({12 * 40.0f + 20.0f, 0.0f, 22 * 40.0f + 20.0f});
    a().world.angle.y = 0x1000;
    actor->move(10);
    ASSERT_NE(b()->state_bits & kBallSplashed, 0);
    const std::vector<effect_instance*> drops = fx.live(59);
    ASSERT_EQ(drops.size(), 4u);
    const int16_t fan[4] = {12014, 5461, -6371, -9830};
    const auto heading = [&](int i) {
        const Vec3f& v = drops[i]->velocity;
        return static_cast<int16_t>(std::lround(std::atan2(v.x, v.z) * 32768.0 / 3.14159265));
    };
    for (int i = 0; i < 4; i++) {
        const Vec3f& v = drops[i]->velocity;
        EXPECT_NEAR(std::hypot(v.x, v.z), 2.5f, 1e-3f) << i;
        EXPECT_NEAR(static_cast<int16_t>(heading(i) - heading(0)), static_cast<int16_t>(fan[i] - fan[0]), 40) << i;
        EXPECT_GE(v.y, 1.35f - 1e-4f) << i;
    }
}

TEST_F(BallTest, RollsIntoADugHoleAndStaysThere) {
    field.item(10, 22, 17); // a dug hole
    make_at({10 * 40.0f + 26.0f, 0.0f, 22 * 40.0f + 20.0f});
    actor->move(4);
    a().speed = 0.5f;
    a().world.angle.y = static_cast<int16_t>(0xC000); // toward -x, the hole's centre
    for (int i = 0; i < 200 && (b()->state_bits & kBallInHole) == 0; i++) actor->move();
    ASSERT_NE(b()->state_bits & kBallInHole, 0);
    EXPECT_FLOAT_EQ(a().speed, 0.0f);
    EXPECT_EQ(b()->collider.cylinder.radius, 18);
    EXPECT_EQ(b()->collider.cylinder.height, 20);
    EXPECT_EQ(a().collision.weight, 254);
    EXPECT_LT(b()->sink_offset, 0.0f) << "sunk into the hole";
    const Vec3f rest = a().world.pos;
    actor->move(10);
    EXPECT_FLOAT_EQ(a().world.pos.x, rest.x) << "no step while it rests in the hole";
    // Out of view in a hole: deleted, and the store cleared for a fresh ball.
    a().flags &= ~static_cast<uint32_t>(kActorInView);
    actor.reset();
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.x, 0.0f);
}

TEST_F(BallTest, ToolStrikesLiftOrTapABallInFront) {
    make_at({100.0f, 0.0f, 940.0f});
    fx.shell().place_player(100.0f, 0.0f, 900.0f);
    fx.shell().player()->shape_angle.y = 0; // facing +z, the ball 40 ahead
    actor->move(4);
    ball_hit_mark(actor->get(), kBallLiftRequest);
    actor->move();
    EXPECT_EQ(b()->state_bits & kBallLiftRequest, 0);
    // Speed 2 at the player's facing, then one frame of flight.
    EXPECT_GT(a().velocity.y, 3.0f);
    EXPECT_EQ(a().world.angle.y, 0);

    a().velocity = {0.0f, 0.0f, 0.0f};
    a().speed = 0.0f;
    ball_hit_mark(actor->get(), kBallTapRequest);
    actor->move();
    EXPECT_EQ(a().world.angle.y, 0x2000) << "45 degrees to the side";

    Actor other{};
    other.profile_id = 27;
    ball_hit_mark(&other, kBallLiftRequest); // not a ball: nothing written
    SUCCEED();
}

TEST_F(BallTest, RestingInAHoleIsLiftedOut) {
    make_at({400.0f, 0.0f, 900.0f});
    actor->move(2);
    b()->state_bits |= kBallInHole;
    b()->collider.cylinder.radius = 18;
    a().collision.weight = 254;
    a().speed = 0.0f;
    ball_hit_mark(actor->get(), kBallTapRequest);
    actor->move();
    EXPECT_NE(b()->state_bits & kBallInHole, 0) << "a tap does not free it";
    ball_hit_mark(actor->get(), kBallLiftRequest);
    actor->move();
    EXPECT_EQ(b()->state_bits & kBallInHole, 0);
    EXPECT_EQ(b()->collider.cylinder.radius, 13);
    EXPECT_EQ(a().collision.weight, 100);
}

TEST_F(BallTest, StoredPositionFollowsTheBallAndIsClearedWhenLostInWater) {
    make_at({400.0f, 0.0f, 900.0f});
    a().speed = 3.0f;
    a().world.angle.y = 0x4000;
    actor->move(3);
    const Vec3f before = a().world.pos;
    actor->move();
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.x, before.x) << "the position before the frame's step";
    actor.reset();
    EXPECT_NE(common_data.rt.ball_position.x, 0.0f) << "kept on a free unit";
    // The rolling objects keep 39 units away from the kept ball.
    const Vec3f kept = common_data.rt.ball_position;
    const Vec3f near_kept{kept.x + 38.0f, kept.y, kept.z};
    const Vec3f clear_of_it{kept.x, kept.y, kept.z + 39.5f};
    EXPECT_TRUE(roll_near_player_objects(nullptr, &near_kept));
    EXPECT_FALSE(roll_near_player_objects(nullptr, &clear_of_it));

    make_at({400.0f, 0.0f, 900.0f});
    b()->state_bits |= kBallSplashed;
    actor.reset();
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.x, 0.0f);
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.z, 0.0f);
}

} // namespace

namespace {

// The real player's body collider meets the ball in the object collision: walking into it at 5.5
// a frame the player kicks it along its way, lifting it off the ground, and it rolls out ahead.
TEST(BallWithPlayer, ThePlayersBodyKicksTheBallAlong) {
    FakeNeighbours fakes;
    PlayerAnimationSet anims{};
    PlayerFieldRig rig;
    rig.start(fakes, anims, {420.0f, 0.0f, 860.0f});
    // The body pipe that the player's construction sets (the rig skips construction).
    const ColliderPipeData body = {0x39, 0x08, 0x01, 0x01, 20, 60, 0, 0, 0, 0};
    collider_pipe_ct(rig.play, &rig.p->collider_body);
    collider_pipe_set(rig.play, &rig.p->collider_body, &rig.p->actor, &body);
    rig.p->actor.move = m_player_profile.move; // an actor without a move joins no check
    common_data.rt.ball_position = {420.0f, 0.0f, 895.0f};
    LoneActor ball(rig.play, ball_profile, common_data.rt.ball_position);
    ball.get()->flags |= kActorInView;
    Ball* b = ball.as<Ball>();
    ball.move(4);
    ASSERT_FLOAT_EQ(ball.get()->speed, 0.0f);
    collider_check_list_clear(rig.play, &rig.play->collision_check);
    bool kicked = false;
    float highest = 0.0f;
    for (int i = 0; i < 300; i++) {
        rig.shell->move();
        if (!kicked) {
            rig.p->actor.world.pos.z += 5.5f;
            rig.p->actor.velocity = {0.0f, 0.0f, 5.5f};
        } else {
            rig.p->actor.velocity = {0.0f, 0.0f, 0.0f};
        }
        m_player_collider_update(rig.p, rig.play); // the player's body joins the frame's check
        ball.move();
        collider_check_run(rig.play, &rig.play->collision_check);
        collider_check_list_clear(rig.play, &rig.play->collision_check);
        if (b->last_hitter == &rig.p->actor) kicked = true;
        highest = std::max(highest, ball.get()->world.pos.y);
    }
    EXPECT_TRUE(kicked);
    EXPECT_GT(highest, 12.5f) << "a ball at rest is lifted by the kick";
    EXPECT_GT(ball.get()->world.pos.z, 940.0f) << "rolled on ahead of the player";
    EXPECT_NEAR(ball.get()->world.pos.x, 420.0f, 1.0f);
    EXPECT_FLOAT_EQ(ball.get()->speed, 0.0f) << "rolled out";
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.z, ball.get()->world.pos.z);
    common_data.rt.ball_position = {0.0f, 0.0f, 0.0f};
}

} // namespace

namespace {

using namespace orv::game_test;

// A villager that kicks the ball: when it is the villager whose own errand of type 1 waits in step
// 2, the errand moves to step 1 with the current player's identity, the villager asks to talk with
// message 3467 + its kind and the ball stops dead; any other kick only kicks.
TEST(BallErrand, TheErrandsVillagerKickingTheBallAdvancesTheErrand) {
    struct Case {
        const char* what;
        int errand_slot; // the record whose own errand is set; the kicker lives in slot 0
        int type, step;
        bool advanced;
    };
    const Case cases[] = {
        {"the errand's villager", 0, 1, 2, true},
        {"another villager's errand", 1, 1, 2, false},
        {"an errand of another type", 0, 2, 2, false},
        {"an errand already in step 1", 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNeighbours fakes;
        VillagerWorld world(fakes);
        world.town.kinds[5] = 3;
        npc_actor* npc = world.idle(400.0f, 860.0f, 0, 5);
        ASSERT_NE(npc, nullptr);
        world.town.put(1, 6);
        uint8_t* own = errand_villager_own(c.errand_slot);
        errand_set_fields(own, 2, c.type, 0, c.step);
        // The placement state back to 0, where kicks count.
        fakes.player_action_condition = 0;
        field_update_place_state(world.play());
        field_update_place_state(world.play());

        common_data.rt.ball_position = {400.0f, 0.0f, 900.0f};
        common_data.rt.ball_kind = 1;
        LoneActor ball(world.play(), ball_profile, common_data.rt.ball_position);
        ball.get()->flags |= kActorInView;
        ball.move(4);
        ASSERT_FLOAT_EQ(ball.get()->speed, 0.0f);
        Actor* kicker = npc_base(npc);
        kicker->world.pos = {400.0f, 0.0f, 880.0f};
        kicker->velocity = {0.0f, 0.0f, 3.0f};
        Ball* b = ball.as<Ball>();
        b->collider.head.flags_a |= 0x02;
        b->collider.head.partner = kicker;
        ball.move();

        EXPECT_EQ(errand_step(own), c.advanced ? 1 : c.step);
        EXPECT_EQ(errand_type(own), c.type);
        EXPECT_EQ(npc->talk_pending, c.advanced ? 1 : 0);
        if (c.advanced) {
            EXPECT_EQ(npc->message_no, 3467 + 3);
            EXPECT_EQ(std::memcmp(own + kOwnPlayer, "ALICE   ", 8), 0) << "the current player's identity";
            EXPECT_FLOAT_EQ(ball.get()->speed, 0.0f);
            EXPECT_FLOAT_EQ(ball.get()->velocity.x, 0.0f);
            EXPECT_FLOAT_EQ(ball.get()->velocity.y, 0.0f);
            EXPECT_FLOAT_EQ(ball.get()->velocity.z, 0.0f);
            EXPECT_EQ(b->last_hitter, nullptr) << "not kicked";
        } else {
            EXPECT_EQ(b->last_hitter, kicker) << "kicked";
            EXPECT_GT(std::hypot(ball.get()->speed, ball.get()->velocity.y), 0.5f);
        }
        common_data.rt.ball_position = {0.0f, 0.0f, 0.0f};
    }
}

// The harness town with the real player, two frames in.
class BallInTown : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town{fakes};
    PlayState* play = nullptr;
    Actor* player = nullptr;

    void SetUp() override {
        // The kick's lift draws a random elevation: start from the generator's first state, whatever
        // ran before in this program.
        random_set_seed(1);
        install_creature_actors();
        town.start({});
        play = town.play();
        player = player_lib_get_actor(play);
        ASSERT_NE(player, nullptr);
        frames(2);
    }
    void frames(int n) { town.frames(clock, n); }
};

// The real player runs into the ball lying on the town's flat ground; the kick lifts the ball at
// rest, it rolls on into a dug hole ahead and is caught there; a shovel strike from in front lifts
// it out again.
TEST_F(BallInTown, ThePlayerKicksTheBallIntoADugHoleAndTheShovelLiftsItOut) {
    // The ball at rest on the unit centre 80 ahead of the player (toward -z), the hole dug in the
    // next unit beyond it.
    const Vec3f lie = TownPlay::unit_centre(40, 38);
    const Vec3f hole = TownPlay::unit_centre(40, 37);
    common_data.rt.ball_position = {lie.x, 0.0f, lie.z};
    common_data.rt.ball_kind = 2;
    Actor* actor =
        m_actor_spawn(&play->actors, play, kBallProfile, lie.x, 0.0f, lie.z, 0, 0, 0, 2, 2, -1, 0, 0, 255, -1);
    ASSERT_NE(actor, nullptr);
    Ball* b = reinterpret_cast<Ball*>(actor);
    EXPECT_EQ(b->kind, 2) << "the stored kind";
    frames(3);
    ASSERT_FLOAT_EQ(actor->speed, 0.0f);
    uint16_t* dug = field_item_ptr_at_pos(&hole);
    ASSERT_NE(dug, nullptr);
    *dug = 17;

    // Running at it: the first frame in which the player is the last hitter holds the kick.
    town.stick(0, 60);
    int kick = -1;
    for (int i = 0; i < 120 && kick < 0; i++) {
        frames(1);
        if (b->last_hitter == player) kick = i;
    }
    ASSERT_GE(kick, 0) << "the player's body kicks the ball";
    EXPECT_EQ(b->hitter_timer, 30);
    // The player runs straight toward -z at its speed s; the ball lay at rest, so the kick's
    // strength is u = |(0.13333334 x 0.9 x s + 0.1) s cos a| along the direction a from the
    // player to the ball, capped at 11.
    const float s = -player->velocity.z;
    ASSERT_GT(s, 1.0f);
    EXPECT_NEAR(player->velocity.x, 0.0f, 1e-3f);
    const float dx = actor->world.pos.x - player->world.pos.x, dz = actor->world.pos.z - player->world.pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float e = std::min(11.0f, std::fabs((0.12f * s + 0.1f) * s * dz / d));
    // Lifted: speed 0.9 E cos(elev), velocity y E sin(elev), elev = (E / 11)(90 + 35 r) degrees.
    const float flat = actor->speed / 0.9f;
    EXPECT_NEAR(std::sqrt(flat * flat + actor->velocity.y * actor->velocity.y), e, 0.01f);
    EXPECT_GT(actor->velocity.y, 0.0f) << "a ball at rest is lifted";
    const float elevation = std::atan2(actor->velocity.y, flat) * 180.0f / 3.14159265f;
    EXPECT_GE(elevation, e / 11.0f * 72.5f - 0.1f);
    EXPECT_LE(elevation, e / 11.0f * 107.5f + 0.1f);
    const auto away = static_cast<int16_t>(std::lround(std::atan2(dx, dz) * 32768.0f / 3.14159265f));
    EXPECT_LE(std::abs(static_cast<int16_t>(actor->world.angle.y - away)), 0x40) << "sent on away from the player";

    // Driven on, it drops into the hole and stays at its centre.
    for (int i = 0; i < 300 && (b->state_bits & kBallInHole) == 0; i++) frames(1);
    town.stick(0, 0);
    ASSERT_NE(b->state_bits & kBallInHole, 0) << "caught in the hole";
    EXPECT_LT(std::hypot(actor->world.pos.x - hole.x, actor->world.pos.z - hole.z), 1.0f);
    EXPECT_FLOAT_EQ(actor->speed, 0.0f);
    EXPECT_EQ(b->collider.cylinder.radius, 18);
    EXPECT_EQ(b->collider.cylinder.height, 20);
    EXPECT_EQ(actor->collision.weight, 254);
    EXPECT_LT(b->sink_offset, 0.0f) << "sunk into the hole";
    const Vec3f rest = actor->world.pos;
    frames(30);
    EXPECT_FLOAT_EQ(actor->world.pos.x, rest.x) << "it stays put";
    EXPECT_FLOAT_EQ(actor->world.pos.z, rest.z);
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.z, rest.z) << "the store follows it while in view";

    // The shovel strikes it from 40 in front, facing it (toward -z): out at speed 2 along the
    // facing, velocity y 4.5, the collider and weight back to their own.
    player->world.pos = {rest.x, player->world.pos.y, rest.z + 40.0f};
    player->shape_angle.y = static_cast<int16_t>(0x8000);
    player->world.angle.y = static_cast<int16_t>(0x8000);
    player_tool_neighbours.actor_hit_mark(actor, kBallLiftRequest);
    frames(1);
    EXPECT_EQ(b->state_bits & (kBallInHole | kBallLiftRequest), 0);
    EXPECT_EQ(actor->world.angle.y, static_cast<int16_t>(0x8000));
    EXPECT_FLOAT_EQ(actor->speed, 2.0f);
    EXPECT_FLOAT_EQ(actor->velocity.y, 4.5f);
    EXPECT_EQ(b->collider.cylinder.radius, 13);
    EXPECT_EQ(b->collider.cylinder.height, 30);
    EXPECT_EQ(actor->collision.weight, 100);
    // Still over the hole in the next frame, its pull turns the rising ball; it flies clear of the
    // hole's unit and is not caught again.
    frames(60);
    EXPECT_GT(std::max(std::fabs(actor->world.pos.x - hole.x), std::fabs(actor->world.pos.z - hole.z)), 20.0f);
    EXPECT_EQ(b->state_bits & kBallInHole, 0);
    common_data.rt.ball_position = {0.0f, 0.0f, 0.0f};
}

// A ball caught in a hole is removed once the player has left it out of view, and the store is
// cleared so that the next ball is placed afresh.
TEST_F(BallInTown, ABallLeftInAHoleIsRemovedOutOfView) {
    const Vec3f hole = TownPlay::unit_centre(40, 37);
    uint16_t* dug = field_item_ptr_at_pos(&hole);
    ASSERT_NE(dug, nullptr);
    *dug = 17;
    // Lying a little off the hole's centre: it runs down into it.
    common_data.rt.ball_position = {hole.x + 6.0f, 0.0f, hole.z};
    common_data.rt.ball_kind = 0;
    Actor* actor =
        m_actor_spawn(&play->actors, play, kBallProfile, hole.x + 6.0f, 0.0f, hole.z, 0, 0, 0, 2, 2, -1, 0, 0, 255, -1);
    ASSERT_NE(actor, nullptr);
    Ball* b = reinterpret_cast<Ball*>(actor);
    for (int i = 0; i < 200 && (b->state_bits & kBallInHole) == 0; i++) frames(1);
    ASSERT_NE(b->state_bits & kBallInHole, 0);
    EXPECT_NE(actor->flags & kActorInView, 0u);
    frames(10);
    EXPECT_NE(m_actor_find_profile(&play->actors, kBallProfile, kPartObjects), nullptr) << "kept while in view";
    EXPECT_NE(common_data.rt.ball_position.x, 0.0f);

    // The player leaves for the block to the south; out of view the ball goes.
    player->world.pos = {1620.0f, player->world.pos.y, 2220.0f};
    field_set_actor_block(play, &player->world.pos, 1);
    for (int i = 0; i < 120 && m_actor_find_profile(&play->actors, kBallProfile, kPartObjects) != nullptr; i++)
        frames(1);
    EXPECT_EQ(m_actor_find_profile(&play->actors, kBallProfile, kPartObjects), nullptr);
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.x, 0.0f);
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.y, 0.0f);
    EXPECT_FLOAT_EQ(common_data.rt.ball_position.z, 0.0f);
}

} // namespace

namespace {
using namespace orv::game_test;

TEST_F(BallTest, ItsKindsListIsTheDataFiles) {
    GameDataFile data(data_list("ball_b", 0xB00) + data_list("ball_d", 0xB01) + data_list("ball_s", 0xB02) +
                      "table ball_models\n  @ball_b @ball_d @ball_s\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    make_at({300.0f, 0.0f, 900.0f}); // kind 1
    fx.shell().new_frame();
    a().draw(&a(), fx.play());
    EXPECT_EQ(called_markers(fx.commands(kListOpaque)), std::vector<uint32_t>{0xB01});
}

} // namespace
