// The snowballs: growth by ground, the push start and its give-up rows, breaking (a hard wall
// impact, a rise, a fall, a raised unit, the removal burst), the join rules with the faster one on
// top, ratings, the later talk's message, the prize letter and the snowman record at the head's
// end; the standing snowman built from a record.
#include "support/game/effect_harness.h"
#include "support/game/town_play.h"

#include "actor/ac_creatures.h"
#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/structure_actors.h"
#include "actor/prop/ac_snowman.h"
#include "actor/prop/ac_standing_snowman.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/svc_messages.h"
#include "game/m_post_office.h"
#include "game/m_roll.h"
#include "game/m_snowman.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class SnowballTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    PlayerAnimationSet anims{};
    PlayerFieldRig rig;
    std::vector<std::unique_ptr<LoneActor>> actors;
    void SetUp() override {
        rig.start(fakes, anims, {300.0f, 0.0f, 260.0f});
        snowman_records_clear();
    }
    void TearDown() override { actors.clear(); }
    Snowball* make(const Vec3f& at, uint16_t name, float growth) {
        actors.push_back(std::make_unique<LoneActor>(rig.play, snowball_profile, at, 0, name));
        Snowball* s = actors.back()->as<Snowball>();
        s->actor.flags |= kActorInView;
        set_growth(s, growth);
        return s;
    }
    static void set_growth(Snowball* s, float growth) {
        const float speed = s->actor.speed;
        s->actor.speed = 0.0f;
        s->growth = growth;
        snowball_grow(s);
        s->actor.speed = speed;
    }
    void move(Snowball* s, int frames = 1) {
        for (int i = 0; i < frames && s->actor.move != nullptr; i++) {
            s->actor.last_pos = s->actor.world.pos;
            s->actor.move(&s->actor, rig.play);
        }
    }
    // The player in its push (102) of this snowball.
    void player_pushes(Snowball* s) {
        rig.p->action = 102;
        Actor* a = &s->actor;
        std::memcpy(rig.p->action_work, &a, sizeof a);
    }
    void stick(int16_t angle, float strength) {
        rig.play->stick.angle = angle;
        rig.play->stick.strength = strength;
    }
};

TEST_F(SnowballTest, GrowsOnSnowyGroundAndShrinksElsewhereWithinItsLimits) {
    struct Case {
        uint32_t ground;
        float growth, speed, expected;
    };
    // Kinds 0-3 add the speed, other kinds take 0.75 of it away; 0 to 6400.
    const Case cases[] = {
        {0, 1000.0f, 2.0f, 1002.0f},  {3, 1000.0f, 2.0f, 1002.0f}, {22, 1000.0f, 2.0f, 998.5f},
        {11, 3200.0f, 4.0f, 3197.0f}, {0, 6399.0f, 3.0f, 6400.0f}, {22, 1.0f, 4.0f, 0.0f},
    };
    Snowball* s = make({300.0f, 0.0f, 300.0f}, kSnowballName0, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.growth);
        rig.field->flat(7, 7, c.ground, 0);
        s->growth = c.growth;
        s->actor.speed = c.speed;
        snowball_grow(s);
        EXPECT_FLOAT_EQ(s->growth, c.expected);
        const float size = c.expected / 6400.0f;
        EXPECT_FLOAT_EQ(s->size, size);
        EXPECT_FLOAT_EQ(s->actor.shadow_size_x, 10.0f + 20.0f * size) << "the radius, 10 to 30";
        EXPECT_FLOAT_EQ(s->actor.scale.x, 0.01f + 0.02f * size) << "the scale, 0.01 to 0.03";
        EXPECT_FLOAT_EQ(s->actor.world.pos.y, 0.0f) << "the ground test leaves the snowball where it is";
    }
    EXPECT_FLOAT_EQ(roll_object_size(&s->actor), 0.0f) << "the size reader is the snowball's";
    snowball_install();
    s->size = 0.5f;
    EXPECT_FLOAT_EQ(roll_object_size(&s->actor), 0.5f);
}

TEST(SnowmanRating, ByTheHeadsShareOfTheBody) {
    struct Case {
        float head, body;
        int32_t rating;
    };
    // d = |head / body - 0.85|: 0 up to 0.05, 1 up to 0.15, 2 up to 0.25, else 3.
    const Case cases[] = {
        {0.017f, 0.02f, 0},  // 0.85
        {0.0162f, 0.02f, 0}, // 0.81
        {0.0178f, 0.02f, 0}, // 0.89
        {0.02f, 0.02f, 1},   // equal sizes: 1.0, d = 0.15
        {0.0157f, 0.02f, 1}, // 0.785
        {0.0183f, 0.02f, 1}, // 0.915
        {0.0124f, 0.02f, 2}, // 0.62
        {0.0216f, 0.02f, 2}, // 1.08
        {0.01f, 0.02f, 3},   // 0.5
        {0.03f, 0.01f, 3},   // a head three times the body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head / c.body);
        EXPECT_EQ(snowman_rating(c.head, c.body), c.rating);
    }
}

TEST_F(SnowballTest, ThePlayersPushStartsItAtTheSpeedOfItsSize) {
    Snowball* s = make({300.0f, 0.0f, 300.0f}, kSnowballName0, 3200.0f); // size 0.5
    move(s, 2);
    ASSERT_EQ(s->process, &snowball_process_free);
    rig.p->actor.speed = 7.5f;
    player_pushes(s);
    move(s);
    ASSERT_EQ(s->process, &snowball_process_pushed);
    // (3 - 1.5 x 0.5) x (7.5 / 7.5) x (1 - 0.5) x 1.15
    EXPECT_NEAR(s->actor.speed, 1.29375f, 1e-5f);
    EXPECT_FLOAT_EQ(s->speed_step, 0.0f);

    // The stick aimed at the snowball (stick direction + 0x4000 is its heading), fully tilted.
    stick(-0x4000, 1.0f);
    move(s);
    ASSERT_EQ(s->process, &snowball_process_pushed);
    EXPECT_NEAR(s->target_speed, 2.25f, 1e-5f) << "cos 0 x (3 - 0.75) x 1";
    EXPECT_EQ(s->actor.world.angle.y, 0);
    // The player stands 10 + 20 x 0.5 + 10 behind it.
    EXPECT_NEAR(rig.p->actor.world.pos.x, s->actor.world.pos.x, 1e-3f);
    EXPECT_NEAR(rig.p->actor.world.pos.z, s->actor.world.pos.z - 30.0f, 1e-3f);
    EXPECT_EQ(rig.p->snowball_flag, 0);
}

TEST_F(SnowballTest, PushingGivesUpAndReleasesThePlayer) {
    struct Case {
        const char* what;
        float growth;
        int16_t stick_angle;
        float tilt;
        bool slope;
        bool gives_up;
    };
    // The player pushes from -x toward +x: a = 0x4000, the aimed stick direction is 0.
    const Case cases[] = {
        {"aimed and tilted", 3200.0f, 0, 1.0f, false, false},
        {"aimed a quarter turn off", 3200.0f, 0x4000, 1.0f, false, true},
        {"aimed 10013 off", 3200.0f, 10013, 1.0f, false, true},
        {"aimed 10012 off", 3200.0f, 10012, 1.0f, false, false},
        {"size 0.2", 1280.0f, 0, 1.0f, false, true},
        {"stick at rest", 3200.0f, 0, 0.0f, false, true},
        {"downhill ahead", 3200.0f, 0, 1.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int ux = 6; ux <= 9; ux++) {
            const int high = c.slope ? 2 * (10 - ux) : 0, low = c.slope ? high - 2 : 0;
            for (int uz = 5; uz <= 9; uz++)
                rig.field->set_word(ux, uz, CollisionField::word(0, c.slope ? high - 1 : 0, high, high, low, low));
        }
        actors.clear();
        const float y = c.slope ? 70.0f : 0.0f;
        rig.p->actor.world.pos = {260.0f, y, 300.0f};
        rig.p->snowball_flag = 0;
        Snowball* s = make({300.0f, y, 300.0f}, kSnowballName0, c.growth);
        move(s, 2);
        player_pushes(s);
        s->process = &snowball_process_pushed;
        stick(c.stick_angle, c.tilt);
        move(s);
        EXPECT_EQ(s->process == &snowball_process_free, c.gives_up);
        EXPECT_EQ(rig.p->snowball_flag, c.gives_up ? 1 : 0);
        rig.p->action = 0;
    }
}

TEST_F(SnowballTest, AHardWallImpactBreaksItASoftOneReflects) {
    rig.field->flat_rect(9, 0, 9, 15, 0, 31); // a cliff face at x 360 facing -x
    struct Case {
        float speed;
        bool breaks;
    };
    for (const Case c : {Case{6.0f, true}, Case{4.0f, false}}) {
        SCOPED_TRACE(c.speed);
        actors.clear();
        Snowball* s = make({335.0f, 0.0f, 300.0f}, kSnowballName0, 3200.0f); // radius 20
        move(s, 2);
        s->actor.world.angle.y = 0x4000;
        s->actor.speed = c.speed;
        s->target_speed = c.speed;
        s->speed_step = 0.0f;
        for (int i = 0; i < 3 && (s->actor.bg.flags & kBgWallKind0) == 0; i++) {
            s->actor.speed = c.speed;
            s->target_speed = c.speed;
            s->speed_step = 0.0f;
            move(s);
        }
        ASSERT_NE(s->actor.bg.flags & kBgWallKind0, 0u);
        EXPECT_EQ((s->state_bits & kSnowballBroken) != 0, c.breaks);
        if (!c.breaks) {
            // Head-on: the heading turns to the wall's facing, the speed to 0.7 of the impact.
            EXPECT_EQ(s->actor.world.angle.y, static_cast<int16_t>(0xC000));
            EXPECT_NEAR(s->actor.speed, 0.7f * c.speed, 1e-3f);
        }
    }
}

TEST_F(SnowballTest, RisingOrFallingTooFarBreaksIt) {
    rig.field->flat_rect(5, 5, 9, 9, 0, 10); // a plateau
    const Vec3f top = {300.0f, 0.0f, 300.0f};
    const float ground = m_collision_bg_ground_height(nullptr, &top, 0.0f);
    ASSERT_GT(ground, 60.0f);
    struct Rise {
        float by;
        bool breaks;
    };
    for (const Rise r : {Rise{70.0f, true}, Rise{55.0f, false}}) {
        SCOPED_TRACE(r.by);
        actors.clear();
        // Its centre rests a radius (20) above the ground.
        Snowball* s = make({300.0f, ground + 20.0f, 300.0f}, kSnowballName0, 3200.0f);
        s->actor.last_pos = {300.0f, ground + 20.0f - r.by, 300.0f};
        s->actor.move(&s->actor, rig.play);
        EXPECT_EQ((s->state_bits & kSnowballBroken) != 0, r.breaks);
        if (r.breaks) {
            EXPECT_FLOAT_EQ(s->actor.world.pos.y, ground + 20.0f - r.by) << "back where it was";
        }
    }

    struct Landing {
        float fell;
        bool raised;
        bool breaks;
    };
    const Landing landings[] = {{54.0f, false, false}, {55.0f, false, true}, {20.0f, true, true}};
    for (const Landing& l : landings) {
        SCOPED_TRACE(l.fell);
        actors.clear();
        const Vec3f at = {500.0f, 0.0f, 500.0f};
        if (l.raised) m_collision_bg_raise_unit(&at, 3, 100);
        Snowball* s = make(at, kSnowballName0, 3200.0f);
        move(s, 2);
        s->process = &snowball_process_falling;
        s->take_off_y = s->actor.world.pos.y + l.fell;
        s->actor.bg.flags |= kBgOnGround;
        snowball_process_falling(s, rig.play);
        EXPECT_EQ((s->state_bits & kSnowballBroken) != 0, l.breaks);
        if (!l.breaks) {
            EXPECT_EQ(s->process, &snowball_process_free);
        }
        if (l.raised) m_collision_bg_raise_unit(&at, 0, 100);
    }
}

TEST_F(SnowballTest, ForcedAgainstAWallForMoreThan120StepsItBreaks) {
    rig.field->flat_rect(9, 0, 9, 15, 0, 31); // a cliff face at x 360 facing -x
    // The player pushes from -x toward the cliff, the stick fully toward it.
    rig.p->actor.world.pos = {300.0f, 0.0f, 300.0f};
    Snowball* s = make({340.0f, 20.0f, 300.0f}, kSnowballName0, 3200.0f);
    move(s, 2);
    player_pushes(s);
    s->process = &snowball_process_pushed;
    stick(0, 1.0f);
    int frames = 0;
    for (; frames < 200 && (s->state_bits & kSnowballBroken) == 0; frames++) {
        move(s);
        ASSERT_EQ(s->process, &snowball_process_pushed) << frames;
    }
    // The steps count from the first frame against the wall; the 121st breaks it.
    EXPECT_NE(s->state_bits & kSnowballBroken, 0);
    EXPECT_GE(frames, 121);
    EXPECT_LE(frames, 124);
    EXPECT_EQ(s->steps, 121);
}

TEST_F(SnowballTest, FallingIntoWaterItSinksAndMelts) {
    EffectShell fx;
    game_current_state = &rig.play->state;
    EffectRequests requests;
    Snowball* s = make({300.0f, 0.0f, 300.0f}, kSnowballName0, 3200.0f);
    move(s, 2);
    s->process = &snowball_process_falling;
    s->actor.bg.flags |= kBgInWater;
    snowball_process_falling(s, rig.play);
    EXPECT_EQ(s->process, &snowball_process_sinking);
    EXPECT_NE(s->state_bits & kSnowballRemoved, 0) << "it leaves no trace with the event";
    EXPECT_EQ(s->actor.shadow_on, 0);
    const auto splashes = requests.of(58);
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_EQ(splashes[0].param_a, 2);
    EXPECT_EQ(splashes[0].param_b, 50) << "size x 100";
    // Each frame of sinking shrinks it to 0.999 of its scale, the size following.
    for (int i = 0; i < 10; i++) {
        s->actor.bg.flags |= kBgInWater;
        snowball_process_sinking(s, rig.play);
    }
    const float scale = 0.02f * std::pow(0.999f, 10.0f);
    EXPECT_NEAR(s->actor.scale.x, scale, 1e-6f);
    EXPECT_NEAR(s->size, (scale - 0.01f) / 0.02f, 1e-4f);
    EXPECT_FLOAT_EQ(s->target_speed, 1.0f);
    EXPECT_FLOAT_EQ(s->actor.gravity, 0.1f);
    // Below a scale of 0.001 it is gone.
    s->actor.scale = {0.001f, 0.001f, 0.001f};
    snowball_process_sinking(s, rig.play);
    EXPECT_EQ(s->actor.move, nullptr);
}

TEST_F(SnowballTest, AToolStrikeBreaksItAndTheNextMoveBurstsIt) {
    EffectShell fx;
    game_current_state = &rig.play->state;
    EffectRequests requests;
    Snowball* s = make({300.0f, 0.0f, 300.0f}, kSnowballName1, 3200.0f);
    EXPECT_EQ(s->which, 1);
    move(s, 2);
    snowball_hit_mark(&s->actor, 0x02);
    EXPECT_EQ(s->state_bits & kSnowballBroken, kSnowballBroken);
    move(s);
    EXPECT_NE(s->state_bits & kSnowballRemoved, 0);
    EXPECT_EQ(s->actor.move, nullptr) << "deleted";
    const auto bursts = requests.of(99);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].param_a, 50) << "size x 100";
    EXPECT_FLOAT_EQ(bursts[0].position.y, s->actor.world.pos.y - 20.0f) << "at its foot";
    // Removed: the event forgets it and the next one starts afresh.
    actors.clear();
    EXPECT_EQ(event_slot_b_data(kSnowmanEventType, 1), nullptr);
}

TEST_F(SnowballTest, KeptGrowthComesBackWithTheNextVisit) {
    Snowball* s = make({300.0f, 0.0f, 300.0f}, kSnowballName0, 2500.0f);
    move(s, 2);
    actors.clear(); // intact on a free unit: its growth stays with the event
    LoneActor again(rig.play, snowball_profile, {300.0f, 0.0f, 300.0f}, 0, kSnowballName0);
    EXPECT_FLOAT_EQ(again.as<Snowball>()->growth, 2500.0f);
    LoneActor other(rig.play, snowball_profile, {340.0f, 0.0f, 300.0f}, 0, kSnowballName1);
    EXPECT_FLOAT_EQ(other.as<Snowball>()->growth, 0.0f) << "the other snowball starts from nothing";
}

class SnowballJoinTest : public SnowballTest {
protected:
    Snowball* a = nullptr;
    Snowball* b = nullptr;
    void pair(float growth_a, float growth_b, float speed_a, float speed_b, uint16_t name_b = kSnowballName1,
              const Vec3f& at_b = {340.0f, 0.0f, 300.0f}) {
        actors.clear();
        a = make({300.0f, 0.0f, 300.0f}, kSnowballName0, growth_a);
        b = make(at_b, name_b, growth_b);
        move(a, 2);
        move(b, 2);
        a->actor.speed = speed_a;
        b->actor.speed = speed_b;
    }
};

TEST_F(SnowballJoinTest, JoinRules) {
    struct Case {
        const char* what;
        float growth_b;
        float speed_a, speed_b;
        uint16_t name_b;
        Vec3f at_b;
        bool joins;
    };
    const Vec3f beside = {340.0f, 0.0f, 300.0f};
    const Case cases[] = {
        {"one of each, one moving", 3200.0f, 2.0f, 0.0f, kSnowballName1, beside, true},
        {"both at rest", 3200.0f, 0.0f, 0.0f, kSnowballName1, beside, false},
        {"the same which", 3200.0f, 2.0f, 0.0f, kSnowballName0, beside, false},
        {"the other of size 0.2", 1280.0f, 2.0f, 0.0f, kSnowballName1, beside, false},
        {"the slower one on a block edge", 3200.0f, 2.0f, 0.0f, kSnowballName1, {620.0f, 0.0f, 300.0f}, false},
        {"outside the player's block", 3200.0f, 2.0f, 0.0f, kSnowballName1, beside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.p->actor.world.pos = {300.0f, 0.0f, 260.0f};
        pair(3200.0f, c.growth_b, c.speed_a, c.speed_b, c.name_b, c.at_b);
        if (std::strcmp(c.what, "outside the player's block") == 0) rig.p->actor.world.pos = {900.0f, 0.0f, 300.0f};
        EXPECT_EQ(snowball_try_join(a, &b->actor, rig.play), c.joins);
        EXPECT_EQ(a->touched, &b->actor);
        if (!c.joins) {
            EXPECT_EQ(a->state_bits & (kSnowballHead | kSnowballJoined), 0);
        }
    }
    // Ground of kind 7 under the slower one.
    pair(3200.0f, 3200.0f, 2.0f, 0.0f);
    rig.field->flat(8, 7, 7, 0);
    EXPECT_FALSE(snowball_try_join(a, &b->actor, rig.play));
    rig.field->flat(8, 7, 0, 0);
    // The other resting in a hole.
    pair(3200.0f, 3200.0f, 2.0f, 0.0f);
    b->state_bits |= kSnowballInHole;
    EXPECT_FALSE(snowball_try_join(a, &b->actor, rig.play));
}

TEST_F(SnowballJoinTest, TheFasterGoesOnTopAndIsJudged) {
    snowman_talk_variant = 2;
    // a moves slower: it becomes the body; b (size 0.35, scale 0.017 on a body of 0.02) the head.
    pair(3200.0f, 2240.0f, 1.0f, 2.0f);
    ASSERT_TRUE(snowball_try_join(a, &b->actor, rig.play));
    EXPECT_EQ(a->process, &snowball_process_body_slide);
    EXPECT_EQ(b->process, &snowball_process_lift);
    EXPECT_EQ(b->state_bits & (kSnowballHead | kSnowballJoined), kSnowballHead | kSnowballJoined);
    EXPECT_EQ(a->actor.collision.weight, 254);
    EXPECT_EQ(b->rating, 0);
    // 2209 + 3 x 0 + (record 0 + variant 2) mod 3
    EXPECT_EQ(b->verdict_message, 2211);
    EXPECT_FLOAT_EQ(b->body_size, 0.5f);
    // The built date and hour of the game clock.
    const RtcDateTime& now = game_clock().now;
    const uint8_t* date = common_data.save.town_dates + 109;
    EXPECT_EQ(date[0], now.year % 100);
    EXPECT_EQ(date[1], now.month);
    EXPECT_EQ(date[2], now.day);
    EXPECT_EQ(date[3], now.hour);
    b->state_bits |= kSnowballPartnerGone; // ends without a record
    actors.clear();

    // Equal sizes: rating 1; with two records taken the index is 2: 2209 + 3 + (2 + 2) mod 3.
    snowman_record(0)[0] = 1;
    snowman_record(1)[0] = 1;
    pair(3200.0f, 3200.0f, 2.0f, 1.0f);
    ASSERT_TRUE(snowball_try_join(a, &b->actor, rig.play));
    EXPECT_NE(a->state_bits & kSnowballHead, 0) << "a, the faster, is the head";
    EXPECT_EQ(a->rating, 1);
    EXPECT_EQ(a->verdict_message, 2213);
    a->state_bits |= kSnowballPartnerGone;
    actors.clear();
    // All three taken: still within the rating's group.
    snowman_record(2)[0] = 1;
    pair(3200.0f, 3200.0f, 2.0f, 1.0f);
    ASSERT_TRUE(snowball_try_join(a, &b->actor, rig.play));
    EXPECT_GE(a->verdict_message, 2212);
    EXPECT_LE(a->verdict_message, 2214);
}

TEST_F(SnowballJoinTest, TheStackSettlesAndTheHeadsEndLeavesTheRecord) {
    pair(3200.0f, 2240.0f, 1.0f, 2.0f);
    ASSERT_TRUE(snowball_try_join(a, &b->actor, rig.play));
    move(a, 60);
    move(b, 62); // the lift, then the first talk (which the fakes do not run) is over

    EXPECT_NE(a->state_bits & kSnowballJoined, 0);
    EXPECT_EQ(b->process, &snowball_process_finished);
    EXPECT_NE(b->state_bits & kSnowballTalkDone, 0);
    // The head stands on the body: x/z of the body's unit centre, (r_body + r_head) x 0.6 above.
    EXPECT_NEAR(a->actor.world.pos.x, 300.0f, 1e-3f);
    EXPECT_NEAR(b->actor.world.pos.x, 300.0f, 1e-3f);
    EXPECT_NEAR(b->actor.world.pos.y - a->actor.world.pos.y, (20.0f + 17.0f) * 0.6f, 1e-3f);
    EXPECT_EQ(b->actor.shape_angle.x, static_cast<int16_t>(62336));
    move(b, 5);
    EXPECT_NEAR(b->actor.world.pos.y - a->actor.world.pos.y, (20.0f + 17.0f) * 0.6f, 1e-3f)
        << "the head keeps its place while the push test runs";
    EXPECT_FLOAT_EQ(b->spot.x, 300.0f) << "the head's own unit is free";
    const Vec3f spot = b->spot;
    actors.clear();
    const uint8_t* record = snowman_record(0);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], static_cast<uint8_t>(0.35f * 255.0f));
    EXPECT_EQ(record[2], static_cast<uint8_t>(0.5f * 255.0f));
    EXPECT_EQ(record[3], 0);
    const uint16_t* item = field_item_ptr_at_pos(&spot);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item, 0xA008);
}

TEST_F(SnowballJoinTest, WalkingIntoTheSnowmanBreaksBothHalves) {
    EffectShell fx;
    game_current_state = &rig.play->state;
    EffectRequests requests;
    pair(3200.0f, 2240.0f, 1.0f, 2.0f);
    ASSERT_TRUE(snowball_try_join(a, &b->actor, rig.play));
    move(a, 60);
    move(b, 62);
    ASSERT_EQ(b->process, &snowball_process_finished);
    ASSERT_NE(b->state_bits & kSnowballTalkDone, 0);
    // The player 30 in front walks into it at 14 a frame: 30 x 14 x 0.5 = 210 passes 200.
    rig.p->actor.world.pos = {300.0f, 0.0f, 270.0f};
    rig.p->actor.velocity = {0.0f, 0.0f, 14.0f};
    requests.clear();
    move(b);
    EXPECT_EQ(b->state_bits & 0x84, 0x84);
    EXPECT_NE(a->state_bits & kSnowballPartnerGone, 0);
    EXPECT_EQ(b->actor.move, nullptr);
    move(a);
    EXPECT_EQ(a->actor.move, nullptr) << "the body goes with it";
    const auto bursts = requests.of(99);
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_EQ(bursts[0].param_a, 35) << "the head's size x 100";
    EXPECT_EQ(bursts[1].param_a, 50) << "the body's";
    actors.clear();
    EXPECT_EQ(snowman_record(0)[0], 0) << "a broken snowman leaves no record";
}

TEST_F(SnowballJoinTest, ABrokenSnowmanLeavesNoRecord) {
    pair(3200.0f, 2240.0f, 1.0f, 2.0f);
    ASSERT_TRUE(snowball_try_join(a, &b->actor, rig.play));
    b->actor.flags &= ~static_cast<uint32_t>(kActorInView);
    move(a, 60);
    move(b, 60);
    b->state_bits |= kSnowballPartnerGone;
    actors.clear();
    EXPECT_EQ(snowman_record(0)[0], 0);
}

TEST_F(SnowballJoinTest, ABestSnowmanSendsAPrizeToATownPlayer) {
    ScriptedRandom random;
    struct Case {
        const char* what;
        int16_t waiting;
        bool in_catalogue;
        uint16_t prize; // 0: none
        int32_t letter;
    };
    // The first pick, 0.0 x 12 -> 0x1F54 (template 514); once that is catalogued the re-pick,
    // 0.5 x 12 -> 0x1F6C (template 520), stands whatever the catalogue says.
    const Case cases[] = {
        {"a new item", 0, false, 0x1F54, 514},
        {"four letters waiting", 4, false, 0x1F54, 514},
        {"five letters waiting", 5, false, 0, 0},
        {"catalogued: picked once more", 0, true, 0x1F6C, 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostOfficeRecord* po = post_office_record();
        for (auto& slot : po->general_store) mail_clear(slot);
        po->player_letter_count = c.waiting;
        po->other_letter_count = 0;
        if (c.in_catalogue) player_catalog_mark(0x1F54);
        random.clear();
        random.queue({0.0f, 0.5f});
        fakes.log.clear();
        snowman_send_prize();
        if (c.prize == 0) {
            EXPECT_EQ(post_office_count(), c.waiting);
            EXPECT_FALSE(fakes.log.has("text_fill_letter(514)"));
            continue;
        }
        ASSERT_EQ(post_office_count(), c.waiting + 1);
        EXPECT_TRUE(fakes.log.has("text_fill_letter(" + std::to_string(c.letter) + ")"));
        uint16_t present = 0;
        std::memcpy(&present, po->general_store[0] + kMailPresent, 2);
        EXPECT_EQ(present, c.prize);
    }
    // A visitor earns none.
    common_data.rt.player_no = 4;
    PostOfficeRecord* po = post_office_record();
    po->player_letter_count = 0;
    snowman_send_prize();
    EXPECT_EQ(post_office_count(), 0);
    common_data.rt.player_no = 0;
}

TEST(StandingSnowman, StandsFromItsRecordAndTalksAsTheFinishedOne) {
    FakeNeighbours fakes;
    PlayerAnimationSet anims{};
    PlayerFieldRig rig;
    rig.start(fakes, anims, {100.0f, 0.0f, 100.0f});
    snowman_records_clear();
    snowman_talk_variant = 1;
    struct Case {
        uint8_t record[4];
        uint16_t item;
        float body_radius, head_height;
        int32_t message;
    };
    const Case cases[] = {
        // Sizes 0: radius 10 for both, the head 12 above; rating 0, record 0: 2209 + (1 + 0) mod 3.
        {{1, 0, 0, 0}, 0xA008, 10.0f, 12.0f, 2210},
        // Record 2 (stage 1), rating 2, head 0.5 on body 1: radius 20 on 30, (20 + 30) x 0.6.
        {{1, 127, 255, 2}, 0xA00F, 30.0f, (10.0f + 20.0f * 127.0f / 255.0f + 30.0f) * 0.6f, 2209 + 6 + 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int32_t index = (c.item - 0xA008) / 3;
        std::memcpy(snowman_record(index), c.record, 4);
        const Vec3f at = {300.0f, 0.0f, 300.0f};
        LoneActor snowman(rig.play, standing_snowman_profile, at, 0, c.item);
        auto* s = snowman.as<StandingSnowman>();
        EXPECT_EQ(s->record_index, index);
        EXPECT_FLOAT_EQ(snowman.get()->world.pos.y, c.body_radius);
        EXPECT_NEAR(s->head_height, c.head_height, 1e-4f);
        EXPECT_NEAR(snowman.get()->eye.pos.y, c.body_radius + c.head_height, 1e-4f);
        EXPECT_EQ(s->message, c.message);
        EXPECT_NE(m_collision_bg_has_raised_ground(&at), 0) << "its unit is raised";
    }
    const Vec3f at = {300.0f, 0.0f, 300.0f};
    EXPECT_EQ(m_collision_bg_has_raised_ground(&at), 0) << "flat again at its end";
}

TEST(StandingSnowman, WalkingIntoItKnocksItOverAndClearsItsRecord) {
    FakeNeighbours fakes;
    PlayerAnimationSet anims{};
    PlayerFieldRig rig;
    rig.start(fakes, anims, {300.0f, 0.0f, 270.0f});
    EffectShell fx;
    game_current_state = &rig.play->state;
    EffectRequests requests;
    snowman_records_clear();
    const uint8_t record[4] = {1, 51, 102, 1}; // head 0.2 (radius 14), body 0.4 (radius 18)
    const Vec3f at = {300.0f, 0.0f, 300.0f};
    snowman_register(&at, record);
    const uint16_t* item = field_item_ptr_at_pos(&at);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(*item, 0xA008);
    LoneActor snowman(rig.play, standing_snowman_profile, at, 0, 0xA008);
    const float height = (14.0f + 18.0f) * 0.6f;
    // Standing by: the push test leaves it on its unit at its height.
    rig.p->actor.velocity = {0.0f, 0.0f, 0.0f};
    snowman.move(3);
    ASSERT_NE(snowman.get()->move, nullptr);
    EXPECT_FLOAT_EQ(snowman.get()->world.pos.y, 18.0f);
    // 30 away, walking into it at 14 a frame: 210 passes 200.
    rig.p->actor.velocity = {0.0f, 0.0f, 14.0f};
    snowman.move();
    EXPECT_EQ(snowman.get()->move, nullptr) << "deleted";
    EXPECT_EQ(snowman_record(0)[0], 0) << "its record cleared";
    EXPECT_EQ(*item, 0) << "its unit emptied";
    const auto bursts = requests.of(99);
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_EQ(bursts[0].param_a, 40) << "the body's size x 100";
    EXPECT_FLOAT_EQ(bursts[0].position.y, 18.0f - 18.0f);
    EXPECT_EQ(bursts[1].param_a, 20) << "the head's";
    EXPECT_NEAR(bursts[1].position.y, 18.0f + height - 14.0f, 1e-4f);
}

} // namespace

namespace {

using namespace orv::game_test;

// The landed player pushes one snowball into the other in the harness town; the stack is kept as
// a snowman record and item once the player has left its block, and coming back the field puts
// up the standing snowman, which talks as the finished one did.
TEST(SnowmanInTown, TwoSnowballsPushedTogetherLeaveASnowmanOnceThePlayerLeaves) {
    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town(fakes);
    install_creature_actors();
    install_structure_actors();
    town.start({});
    snowman_records_clear();
    PlayState* play = town.play();
    ASSERT_NE(m_actor_spawn(&play->actors, play, kBlockSpawnerProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1),
              nullptr);
    Actor* player = player_lib_get_actor(play);
    ASSERT_NE(player, nullptr);
    const auto frames = [&](int n) { town.frames(clock, n); };
    frames(2);
    // The event's two snowballs ahead of the player (toward -z), half grown.
    const auto spawn = [&](uint16_t name, float z) {
        Actor* a =
            m_actor_spawn(&play->actors, play, kSnowballProfile, 1620.0f, 0.0f, z, 0, 0, 0, 2, 2, -1, name, 0, 255, -1);
        Snowball* s = reinterpret_cast<Snowball*>(a);
        if (s != nullptr) {
            s->growth = 3200.0f;
            snowball_grow(s);
        }
        return s;
    };
    Snowball* first = spawn(kSnowballName0, 1560.0f);
    Snowball* second = spawn(kSnowballName1, 1440.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Walking up to the first, the player takes to pushing it and drives it into the second.
    town.stick(0, 100);
    bool pushed = false;
    for (int i = 0; i < 400 && ((first->state_bits | second->state_bits) & kSnowballJoined) == 0; i++) {
        frames(1);
        pushed = pushed || reinterpret_cast<PlayerActor*>(player)->action == 102;
    }
    town.stick(0, 0);
    EXPECT_TRUE(pushed);
    ASSERT_NE(first->state_bits & kSnowballHead, 0) << "the pushed one, the faster, goes on top";
    EXPECT_EQ(second->state_bits & kSnowballHead, 0);
    frames(90); // the lift and the finish
    ASSERT_EQ(first->process, &snowball_process_finished);
    EXPECT_NE(second->state_bits & kSnowballJoined, 0);
    const Vec3f spot = first->spot;
    const uint8_t head = static_cast<uint8_t>(first->size * 255.0f);
    const uint8_t body = static_cast<uint8_t>(first->body_size * 255.0f);
    const int32_t rating =
        snowman_rating(0.01f + 0.02f * first->size, 0.01f + 0.02f * first->body_size); // the scales at the join
    const int32_t verdict = first->verdict_message;
    EXPECT_EQ(snowman_record(0)[0], 0) << "nothing kept while the player stays";
    // The first talk's end hands the player back (the fakes run no talk).
    player_lib_request_after_talk(play, 0, 0);
    frames(10);
    EXPECT_EQ(snowman_record(0)[0], 0);

    // The player leaves for the block to the south.
    player->world.pos = {1620.0f, 0.0f, 2220.0f};
    field_set_actor_block(play, &player->world.pos, 1);
    for (int i = 0; i < 60 && m_actor_find_profile(&play->actors, kSnowballProfile, kPartObjects) != nullptr; i++)
        frames(1);
    EXPECT_EQ(m_actor_find_profile(&play->actors, kSnowballProfile, kPartObjects), nullptr) << "head and body gone";
    const uint8_t* record = snowman_record(0);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], head);
    EXPECT_EQ(record[2], body);
    EXPECT_EQ(record[3], rating);
    const uint16_t* item = field_item_ptr_at_pos(&spot);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item, 0xA008);

    // Back in its block the field puts up the standing snowman.
    player->world.pos = {1620.0f, 0.0f, 1620.0f};
    field_set_actor_block(play, &player->world.pos, 1);
    frames(5);
    auto* standing =
        reinterpret_cast<StandingSnowman*>(m_actor_find_profile(&play->actors, kStandingSnowmanProfile, kPartObjects));
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->actor.name_id, 0xA008);
    EXPECT_EQ(standing->message, verdict) << "it talks as the finished snowman did";

    // Walking on into it knocks it over for good: its record goes and its item does not come back.
    town.stick(0, 100);
    for (int i = 0; i < 300 && m_actor_find_profile(&play->actors, kStandingSnowmanProfile, kPartObjects) != nullptr;
         i++)
        frames(1);
    town.stick(0, 0);
    EXPECT_EQ(m_actor_find_profile(&play->actors, kStandingSnowmanProfile, kPartObjects), nullptr);
    frames(5);
    EXPECT_EQ(snowman_record(0)[0], 0);
    EXPECT_NE(*field_item_ptr_at_pos(&spot), 0xA008);
}

} // namespace
