// The fish shadow and the released fish: the ripple by size class, the fade, the launch toward the
// catch point, the shrinking of a fish that never reaches water, and the landing as a shadow.
#include <gtest/gtest.h>

#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_gyo_kage.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "support/game/creature_rig.h"

namespace {
using namespace orv::game_test;

// Places an actor with no pitch or roll. The profile, position, heading and argument vary between
// tests, and the argument carries the size class of a shadow or the code of a released fish.
Actor* spawn(CreatureRig& rig, int16_t profile, Vec3f at, int16_t angle, int16_t argument) {
    return m_actor_spawn(&rig.play()->actors, rig.play(), profile, at.x, at.y, at.z, 0, angle, 0, 0, 0, -1, 0, argument,
                         0, -1);
}

TEST(FishShadow, RipplesAt96ByClassAndEndsAfter100Frames) {
    struct Case {
        int16_t size_class;
        const char* ripple;
    } cases[] = {{0, "effect(69,2)"}, {1, "effect(69,2)"}, {2, "effect(69,0)"}, {3, "effect(69,1)"},
                 {5, "effect(69,0)"}, {6, nullptr},        {7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size_class);
        CreatureRig rig;
        rig.water_rect(0, 0, 15, 15);
        Actor* a = spawn(rig, kFishShadowProfile, {300, 0, 300}, 0x4000, c.size_class);
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a->scale.x, fish_shadow_scale_factor[c.size_class] * 0.02f);
        EXPECT_EQ(a->speed, 2.0f);
        // Three moves pass without a ripple and the fourth makes it. As the shadow ends on the
        // hundredth move, that leaves 100 - 4 = 96 frames to run.
        for (int i = 0; i < 3; ++i) fish_shadow_move(a, rig.play());
        EXPECT_TRUE(rig.effects.empty());
        fish_shadow_move(a, rig.play());
        if (c.ripple != nullptr) {
            ASSERT_EQ(rig.effects.size(), 1u);
            EXPECT_EQ(rig.effects[0], c.ripple);
        } else {
            EXPECT_TRUE(rig.effects.empty());
        }
        // Runs moves 5 to 99, 95 calls on top of the four above. The shadow must outlive all of
        // them, and the next call ends it, which shows as a null move pointer.
        for (int i = 4; i < 99; ++i) fish_shadow_move(a, rig.play());
        EXPECT_NE(a->move, nullptr);
        fish_shadow_move(a, rig.play());
        EXPECT_EQ(a->move, nullptr);
    }
}

TEST(ReleasedFish, LaunchBeyondAndWithin40) {
    CreatureRig rig;
    rig.water_rect(0, 0, 15, 15);
    const Vec3f probe = {400, 0, 300};
    const float w = m_collision_bg_water_height(&probe);
    // The catch point must be set before the fish is spawned: the launch speeds are checked below
    // without a single move, so spawning alone works them out.
    rig.play()->submenu.release_position = {400, w, 300};
    // The target is 100 away along +x, past the limit of 40, so the long launch applies: 100 / 60
    // x 2 = 3.33 sideways. The argument 0x2306 must give kind 6 and size class 3.
    auto* far = reinterpret_cast<ReleasedFish*>(spawn(rig, kReleasedFishProfile, {300, 30, 300}, 0, 0x2306));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->kind, 6);
    EXPECT_EQ(far->size_class, 3);
    EXPECT_FLOAT_EQ(far->actor.velocity.y, (w - 30.0f + 450.0f) / 60.0f);
    EXPECT_NEAR(far->actor.velocity.x, 100.0f / 60.0f * 2.0f, 1e-4f);
    EXPECT_EQ(far->actor.world.angle.y, 0x4000);
    // Now 30 away, inside 40, so the short launch applies: 30 x 0.18 = 5.4 upward and a flat 2.5
    // sideways.
    auto* near = reinterpret_cast<ReleasedFish*>(spawn(rig, kReleasedFishProfile, {370, 30, 300}, 0, 0x2300));
    EXPECT_NEAR(near->actor.velocity.y, 30.0f * 0.18f, 1e-4f);
    EXPECT_NEAR(near->actor.velocity.x, 2.5f, 1e-4f);
}

TEST(ReleasedFish, NeverReachingWaterItShrinksFrom140AndGoesAt160) {
    CreatureRig rig;
    rig.play()->submenu.release_position = {310, 0, 300};
    Actor* a = spawn(rig, kReleasedFishProfile, {300, 50, 300}, 0, 0x2300);
    // The rig has no water here, so the fish cannot land. It keeps its full scale of 0.0126
    // through 140 moves, and the next one multiplies it by 0.89.
    for (int i = 0; i < 140; ++i) released_fish_move(a, rig.play());
    EXPECT_FLOAT_EQ(a->scale.x, 0.0126f);
    released_fish_move(a, rig.play());
    EXPECT_FLOAT_EQ(a->scale.x, 0.0126f * 0.89f);
    // These 19 moves bring the total to 140 + 1 + 19 = 160 with the fish still there; the 161st
    // removes it.
    for (int i = 141; i < 160; ++i) released_fish_move(a, rig.play());
    EXPECT_NE(a->move, nullptr);
    released_fish_move(a, rig.play());
    EXPECT_EQ(a->move, nullptr);
}

TEST(ReleasedFish, LandingOnWaterBecomesAShadow) {
    CreatureRig rig;
    rig.water_rect(0, 0, 15, 15);
    const Vec3f probe = {320, 0, 300};
    const float w = m_collision_bg_water_height(&probe);
    rig.play()->submenu.release_position = {320, w, 300};
    Actor* a = spawn(rig, kReleasedFishProfile, {300, w + 20.0f, 300}, 0, 0x2309); // size class 5
    int frames = 0;
    // The cap of 200 stops the loop if the fish never ends. Finishing in under 100 moves shows
    // that it landed, since shrinking starts after 140.
    while (a->move != nullptr && frames < 200) {
        released_fish_move(a, rig.play());
        ++frames;
    }
    EXPECT_LT(frames, 100);
    // One effect is expected although a shadow now exists: nothing moves the shadow here, and its
    // own ripple would wait for its fourth move.
    ASSERT_EQ(rig.effects.size(), 1u);
    EXPECT_EQ(rig.effects[0], "effect(69,3)");
    Actor* shadow = rig.find_profile(kFishShadowProfile);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->argument, 5);
    EXPECT_EQ(shadow->world.angle.y, a->world.angle.y);
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(FishShadow, TheDrawsFadeTheShadowAndShowTheFlyingFish) {
    CreatureRig rig;
    rig.water_rect(0, 0, 15, 15);
    auto* s = reinterpret_cast<FishShadow*>(spawn(rig, kFishShadowProfile, {300, 0, 300}, 0, 2));
    s->fade_timer = 31.0f; // 6 x 15 - 60
    fish_shadow_draw(&s->actor, rig.play());
    EXPECT_EQ(s->shadow_alpha, 30);
    // By the same sum 19 gives 6 x 9 - 60 = -6, which must come out as 0 and not as a negative
    // alpha.
    s->fade_timer = 19.0f;
    fish_shadow_draw(&s->actor, rig.play());
    EXPECT_EQ(s->shadow_alpha, 0);
    rig.play()->submenu.release_position = {320, 0, 300};
    Actor* flying = spawn(rig, kReleasedFishProfile, {300, 40, 300}, 0, 0x2301);
    released_fish_draw(flying, rig.play());
    EXPECT_EQ(reinterpret_cast<ReleasedFish*>(flying)->cycle_step, 1); // in the air the cycle runs
}

} // namespace

namespace {
using namespace orv::game_test;

// The actor draw walk draws a released fish with one round shadow under it, not two.
TEST(ReleasedFish, TheDrawWalkGivesItOneRoundShadow) {
    CreatureRig rig;
    rig.play()->submenu.release_position = {320, 0, 300};
    Actor* flying = spawn(rig, kReleasedFishProfile, {300, 30, 300}, 0, 0x2300);
    ASSERT_NE(flying, nullptr);
    rig.play()->env.shadow_strength = 255;
    rig.shell.new_frame();
    TwoEndArena* list = graph_list(rig.play()->state.graph, kListShadow);
    // The cursor is taken before the draw so that the count below covers just the commands this
    // one actor adds to the shadow list.
    GfxCommand* start = gfx_list_cursor(list);
    m_actor_draw_one(flying, rig.play());
    int shadows = 0;
    for (GfxCommand* c = start; c < gfx_list_cursor(list); ++c)
        if (c->w0 == 0xFA0000FFu) ++shadows;
    EXPECT_EQ(shadows, 1);
}

} // namespace
