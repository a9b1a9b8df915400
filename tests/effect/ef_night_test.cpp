// The night lights: the appearing light with its point light, burst and ground circle, the moon
// on the lake by the clock, the shooting-star shower and its stars' sparkles.
#include "support/game/effect_harness.h"

#include "effect/ef_control.h"
#include "effect/ef_night.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_types.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_field_info.h"
#include "game/service_tables.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The lake town with the camera on the lake block.
class NightLights : public ::testing::Test {
protected:
    void SetUp() override {
        look_at(1500.0f, 900.0f);
        // The flag is a global and would otherwise carry the burst of one test into the next.
        appear_light_burst_flag = 0;
    }
    void TearDown() override {
        // The handle is a global as well, -1 meaning no light. An appearing light leaves its point
        // light on when it ends, so it is removed here, while fx and its play still exist.
        if (effect_appear_light_handle != -1) env_light_remove(effect_appear_light_handle, fx.play());
        effect_appear_light_handle = -1;
        set_clock(0, 0, 0);
    }
    void look_at(float x, float z) { fx.shell().camera().center = {x, 0.0f, z}; }
    static void set_clock(int hour, int minute, int second) {
        game_clock().now.hour = static_cast<uint8_t>(hour);
        game_clock().now.min = static_cast<uint8_t>(minute);
        game_clock().now.sec = static_cast<uint8_t>(second);
        // The seconds of the day are stored beside the hour, minute and second, so both have to be
        // set together: 19:30 is 70200.
        game_clock().day_seconds = hour * 3600 + minute * 60 + second;
    }
    // Reads the red byte alone as the level. The handle is used as an index, so call this only
    // while it is not -1.
    uint8_t light_level() const { return env_state.extra_lights[effect_appear_light_handle].point.colour[0]; }
    // Members are built in this order and destroyed in reverse, so the shell starts with the fakes
    // and the town in place and goes before them.
    FakeNeighbours fakes;
    LakeTown town;
    EffectShell fx;
};

TEST_F(NightLights, AppearingLightTakesAPointLightAndBurstsOnceAt150) {
    EffectRequests made{APPEAR_LIGHT};
    // The sixth argument chooses the kind: 1 is an appearing light, 0 a leaving one. They start at
    // different heights, 30 and 20.
    fx.make(APPEAR_LIGHT, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, 1);
    effect_instance* light = fx.first(APPEAR_LIGHT);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->pos.y, 30.0f);
    ASSERT_NE(effect_appear_light_handle, -1);
    const auto& point = env_state.extra_lights[effect_appear_light_handle].point;
    // The point light sits 20 further along z than the 100 given to make().
    EXPECT_EQ(point.z, 120);
    EXPECT_EQ(point.radius, 100);
    ASSERT_EQ(made.of(LIGHT_CIRCLE).size(), 1u);
    EXPECT_EQ(made.of(LIGHT_CIRCLE)[0].argument, 0xFFFF);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1128,").size(), 1u);

    fx.move(60);
    // 255 x 60 / 120 = 127.5, cut to 127.
    EXPECT_EQ(light_level(), 127) << "half way up its 120 frames";
    // 60 + 89 = 149, the last frame before the burst.
    fx.move(89);
    EXPECT_TRUE(made.of(LIGHT_SPARKLE).empty());
    EXPECT_EQ(appear_light_burst_flag, 0);
    fx.move(1);
    EXPECT_EQ(made.of(LIGHT_SPARKLE).size(), 16u) << "frame 150";
    EXPECT_EQ(appear_light_burst_flag, 1);
    for (const EffectRequest& r : made.of(LIGHT_SPARKLE)) {
        // The sparkles start on a ring of radius 20 around the light, at heights from 20 up to but
        // not including 45.
        EXPECT_NEAR(std::hypot(r.position.x - 100.0f, r.position.z - 100.0f), 20.0f, 1e-3f);
        EXPECT_GE(r.position.y, 20.0f);
        EXPECT_LT(r.position.y, 45.0f);
    }
    // Frame 195, the last of its life. The counts are checked again to show that the burst does
    // not repeat.
    fx.move(45);
    EXPECT_EQ(made.of(LIGHT_SPARKLE).size(), 16u);
    EXPECT_EQ(appear_light_burst_flag, 1);
    EXPECT_NE(fx.first(APPEAR_LIGHT), nullptr);
    EXPECT_EQ(light_level(), 255) << "an appearing light stays lit";
    fx.move(1);
    EXPECT_EQ(fx.first(APPEAR_LIGHT), nullptr) << "frame 196";
    // The appearing light ends without giving its handle back; the point light stays on for a
    // later leaving light to dim and free.
    EXPECT_NE(effect_appear_light_handle, -1) << "left lit";
    EXPECT_EQ(light_level(), 255);
}

TEST_F(NightLights, LeavingLightDimsAndFreesThePointLight) {
    const Vec3f origin{};
    // Takes the place of the light that an earlier appearing one would have left on, at full
    // level.
    effect_appear_light_handle = env_light_add(fx.play(), &origin, 255, 255, 255, 100);
    // The handle goes back to -1 at the end, so the slot is copied now for the last check.
    const int32_t slot = effect_appear_light_handle;
    ASSERT_NE(slot, -1);
    // Made before the leaving light, which has to find a circle to kill when it starts.
    fx.make(LIGHT_CIRCLE, {100.0f, 50.0f, 100.0f}, 2);
    fx.make(APPEAR_LIGHT, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, 0);
    EXPECT_FLOAT_EQ(fx.first(APPEAR_LIGHT)->pos.y, 20.0f);
    EXPECT_EQ(fx.first(LIGHT_CIRCLE)->state, kEffectEnding) << "the circle is killed";
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1129,").size(), 1u);
    fx.move(150);
    EXPECT_EQ(light_level(), 255);
    // The fall spans the 44 frames from 151 to 195. At 173 there are 22 left, and 255 x 22 / 44 is
    // cut to 127.
    fx.move(23);
    EXPECT_EQ(light_level(), 127) << "frame 173 of the 151-195 fall";
    // Frame 195: the level is already 0 but the slot is still held. It is freed one frame later,
    // when the effect ends.
    fx.move(22);
    EXPECT_EQ(light_level(), 0);
    EXPECT_EQ(effect_appear_light_handle, slot);
    fx.move(1);
    EXPECT_EQ(effect_appear_light_handle, -1);
    EXPECT_EQ(env_state.extra_nodes[slot], nullptr);
}

TEST_F(NightLights, LightCircleAlphaByState) {
    fx.make(LIGHT_CIRCLE, {100.0f, 50.0f, 100.0f}, 2);
    effect_instance* circle = fx.first(LIGHT_CIRCLE);
    EXPECT_FLOAT_EQ(circle->pos.y, 0.0f) << "on the ground";
    struct Step {
        int frames;
        int16_t alpha;
    };
    // Running: 170 down to 0 by frame 119, 0 to 150, up to 50 by 175; renewed at 194: 50.
    const Step running[] = {{1, 168}, {59, 84}, {70, 0}, {33, 25}, {31, 50}, {40, 50}};
    // The frame counts add up: 1, 60, 130, 163, 194 and 234. At 60 the alpha is 170 x 59 / 119 =
    // 84, and at 163, 12 of the 24 frames from 151 to 175, it is half of 50.
    for (const Step& s : running) {
        fx.move(s.frames);
        EXPECT_EQ(circle->work[0], s.alpha);
    }
    EXPECT_EQ(circle->state, kEffectRenewed);
    // The kill starts the frame count again with its own curve, which picks up at the 50 where the
    // running one rests.
    fx.service()->kill(LIGHT_CIRCLE, 0xFFFF);
    // Ending: 50 down to 0 by 119, 0 to 150, then up to 170 by 195.
    const Step ending[] = {{1, 49}, {59, 24}, {70, 0}, {43, 85}};
    // These add up to 1, 60, 130 and 173. The last is 22 of the 44 frames from 151 to 195, so half
    // of 170, or 85.
    for (const Step& s : ending) {
        fx.move(s.frames);
        EXPECT_EQ(circle->work[0], s.alpha);
    }
    // 173 + 21 = 194, the last frame it is live; the next move reaches 195 and frees it.
    fx.move(21);
    EXPECT_NE(fx.first(LIGHT_CIRCLE), nullptr);
    fx.move(1);
    EXPECT_EQ(fx.first(LIGHT_CIRCLE), nullptr);
}

TEST_F(NightLights, MoonWandersWithTheEveningClock) {
    struct Case {
        int hour, minute, second;
        float x;
    };
    // The lake centre is at x 1600.
    const Case cases[] = {
        {17, 59, 59, 1700.0f}, {18, 0, 0, 1700.0f}, {19, 0, 0, 1633.3334f},
        {19, 30, 0, 1600.0f},  {21, 0, 0, 1500.0f}, {23, 30, 0, 1500.0f},
    };
    // The moon crosses 200 units between 18:00 and 21:00 and stands still outside those hours.
    // 19:00 is a third of the way, 1700 - 66.67 = 1633.33, and 19:30 is half way, right over the
    // lake centre.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        set_clock(c.hour, c.minute, c.second);
        fx.make(LAKE_MOON, {}, 2);
        effect_instance* moon = fx.first(LAKE_MOON);
        ASSERT_NE(moon, nullptr);
        EXPECT_NEAR(moon->pos.x, c.x, 1e-3f);
        EXPECT_FLOAT_EQ(moon->pos.y, 139.0f);
        EXPECT_FLOAT_EQ(moon->pos.z, 960.0f);
        // Kills the moon and waits out its fade, so that first() finds the new moon in the next
        // case and not this one.
        fx.service()->kill(LAKE_MOON, 0xFFFF);
        fx.move(60);
        EXPECT_EQ(fx.first(LAKE_MOON), nullptr);
    }
}

int moon_calls(const EffectDrawWords& words, int model) {
    // A model counts as drawn when a call points at its list, so the result is 0 for a moon that
    // is live but not drawn.
    return static_cast<int>(std::count_if(words.calls.begin(), words.calls.end(), [&](const GfxCommand& c) {
        return c.ptr == reinterpret_cast<uint64_t>(effect_night_models.moon[model].list);
    }));
}

TEST_F(NightLights, MoonOutOfViewIsDrawnOnlyWhileEnding) {
    set_clock(19, 0, 0);
    fx.make(LAKE_MOON_EVENT, {}, 2);
    fx.move(1);
    EXPECT_EQ(moon_calls(fx.drawn(), 1), 1);
    // Only the camera moves, without a step of the effect: the view is tested again at each draw.
    look_at(100.0f, 100.0f);
    EXPECT_EQ(moon_calls(fx.drawn(), 1), 0);
    fx.service()->kill(LAKE_MOON_EVENT, 0xFFFF);
    // The camera is still turned away, yet the moon is drawn up to frame 79 of its ending, so a
    // fade is not cut off by the view test.
    fx.move(79);
    EXPECT_EQ(moon_calls(fx.drawn(), 1), 1) << "80 frames of ending";
    fx.move(1);
    EXPECT_EQ(fx.first(LAKE_MOON_EVENT), nullptr);
}

TEST_F(NightLights, MoonWithoutLakeEndsAtOnce) {
    // Clears the flags after the fixture has built its town, so the moon finds no lake block when
    // it looks for one.
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    fx.make(LAKE_MOON, {}, 2);
    fx.move(1);
    EXPECT_EQ(fx.first(LAKE_MOON), nullptr);
}

TEST_F(NightLights, ShowerIntervalsFollowTheClock) {
    struct Case {
        int hour, minute;
        float draw;
        int16_t interval;
    };
    // The interval falls from 600 at 18:00 to 120 at 19:30 and climbs back to 600 by 21:00, so
    // 18:45 and 20:15 lie half way at 360. These values hold for a draw of 0.5. At 19:30 the draw
    // spreads the result: 60 + 0.99 x 120 = 178.8, cut to 178.
    const Case cases[] = {
        {12, 0, 0.5f, 600}, {18, 0, 0.5f, 600},   {18, 45, 0.5f, 360}, {19, 30, 0.5f, 120},
        {19, 30, 0.0f, 60}, {19, 30, 0.99f, 178}, {20, 15, 0.5f, 360}, {21, 0, 0.5f, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        set_clock(c.hour, c.minute, 0);
        // A new script in each case, so that a draw left over from one cannot reach the next.
        ScriptedRandom random;
        random.queue({c.draw});
        EXPECT_EQ(shooting_star_interval(), c.interval);
    }
}

TEST_F(NightLights, ShowerSendsStarsOverTheLakeAndMakesVillagersLookUp) {
    set_clock(19, 30, 0);
    fx.shell().place_player(1600.0f, 0.0f, 1200.0f);
    EffectRequests made{SHOOTING_STAR_SHOWER};
    ScriptedRandom random;
    random.queue_repeat(0.5f, 40);
    // The position given here is not used: the shower puts itself over the centre of the lake.
    fx.make(SHOOTING_STAR_SHOWER, {5.0f, 5.0f, 5.0f}, 3);
    effect_instance* shower = fx.first(SHOOTING_STAR_SHOWER);
    ASSERT_NE(shower, nullptr);
    EXPECT_FLOAT_EQ(shower->pos.x, 1600.0f);
    EXPECT_FLOAT_EQ(shower->pos.y, 140.0f);
    // The interval for 19:30 with a draw of 0.5, as in the table of the test above.
    EXPECT_EQ(shower->work[1], 120);
    fx.move(119);
    EXPECT_TRUE(made.of(SHOOTING_STAR).empty());
    // Attention is called on every move and not only when a star appears, at a point 200 above the
    // shower: 140 + 200 = 340.
    EXPECT_EQ(town.attention.size(), 119u);
    EXPECT_FLOAT_EQ(town.attention[0].y, 340.0f);
    fx.move(1);
    ASSERT_EQ(made.of(SHOOTING_STAR).size(), 1u) << "120 frames at 19:30";
    const EffectRequest star = made.of(SHOOTING_STAR)[0];
    // -8192 + 3072 = -5120.
    EXPECT_EQ(star.angle, -0x2000 + 3072) << "an odd first draw turns the heading right";
    EXPECT_EQ(star.priority, 3);
    // Halfway between the lake and the player, 40 units out at angle 0x7FFF.
    EXPECT_NEAR(star.position.x, 1600.0f, 0.01f);
    // The lake lies at z 960 and the player at 1200, so the middle is 1080.
    EXPECT_NEAR(star.position.z, 1080.0f - 40.0f, 0.01f);
    EXPECT_FLOAT_EQ(star.position.y, 140.0f);

    look_at(100.0f, 100.0f);
    // Five times the interval of 120, yet neither a star nor a call for attention is added while
    // the camera is away.
    fx.move(600);
    EXPECT_EQ(made.of(SHOOTING_STAR).size(), 1u) << "nothing while the lake is out of view";
    EXPECT_EQ(town.attention.size(), 120u);

    fx.service()->kill(SHOOTING_STAR_SHOWER, 0xFFFF);
    EXPECT_EQ(fx.first(SHOOTING_STAR_SHOWER), nullptr);
}

TEST_F(NightLights, ShowerInTheDemoSceneSendsNothing) {
    set_clock(19, 30, 0);
    fakes.demo_play_no = -9;
    EffectRequests made{SHOOTING_STAR_SHOWER};
    fx.make(SHOOTING_STAR_SHOWER, {}, 3);
    // The interval at 19:30 stays below 180 for any draw, so 800 moves would have sent several
    // stars. The shower stays live but idle.
    fx.move(800);
    EXPECT_NE(fx.first(SHOOTING_STAR_SHOWER), nullptr);
    EXPECT_TRUE(made.all.empty());
    EXPECT_TRUE(town.attention.empty());
}

TEST_F(NightLights, StarStartsItsSparkleAtFrame76) {
    EffectRequests made{SHOOTING_STAR};
    ScriptedRandom random;
    random.queue({0.5f});
    fx.make(SHOOTING_STAR, {10.0f, 300.0f, 20.0f}, 3, 0x1234);
    // A draw of 0.5 gives a path length of 85, which the star later hands to its sparkle as
    // param_a, together with its own angle.
    EXPECT_EQ(fx.first(SHOOTING_STAR)->work[0], 85);
    fx.move(75);
    EXPECT_TRUE(made.all.empty());
    fx.move(1);
    ASSERT_EQ(made.of(STAR_SPARKLE).size(), 1u);
    EXPECT_EQ(made.all[0].param_a, 85);
    EXPECT_EQ(made.all[0].angle, 0x1234);
    // 75 + 1 + 243 = 319 frames, one short of the end, and still a single sparkle.
    fx.move(243);
    EXPECT_EQ(made.all.size(), 1u);
    EXPECT_NE(fx.first(SHOOTING_STAR), nullptr);
    fx.move(1);
    EXPECT_EQ(fx.first(SHOOTING_STAR), nullptr) << "320 frames";
}

TEST_F(NightLights, StarSparkleTravelsAlongThePath) {
    // Length 100 heading +x: from 115 units before the point to 115 after it in 42 frames.
    fx.make(STAR_SPARKLE, {500.0f, 300.0f, 20.0f}, 3, 0x4000, 0xFFFF, 100);
    effect_instance* sparkle = fx.first(STAR_SPARKLE);
    // Half of the 42 frames, so the sparkle is passing the given point itself.
    fx.move(21);
    EXPECT_NEAR(sparkle->pos.x, 500.0f, 1e-3f);
    EXPECT_NEAR(sparkle->pos.z, 20.0f, 1e-3f);
    fx.move(20);
    // Frame 41 of 42: 230 x 41 / 42 is 224.52, which less 115 puts it near x 609.52. The next move
    // would complete the path and frees it.
    EXPECT_NEAR(sparkle->pos.x, 500.0f + 115.0f * 2.0f * 41.0f / 42.0f - 115.0f, 1e-2f);
    fx.move(1);
    EXPECT_EQ(fx.first(STAR_SPARKLE), nullptr);
}

TEST_F(NightLights, LightSparkleEndsAtItsFirstCheckBelowGround) {
    ScriptedRandom random;
    random.queue({0.5f, 0.0f}); // falling 0.25 a frame, twinkle phase 0
    fx.make(LIGHT_SPARKLE, {0.0f, 1.0f, 0.0f}, 2);
    effect_instance* sparkle = fx.first(LIGHT_SPARKLE);
    // From height 1 at 0.25 a frame the sparkle touches 0 at frame 4 and is first below ground at
    // frame 5.
    EXPECT_FLOAT_EQ(sparkle->velocity.y, -0.25f);
    // u = (500 - frame) & 15 runs 3, 2, 1, 0, 15, 14, ...; the ground test runs when u falls and
    // not at the wrap to 15: at frame 5 the sparkle is below (-0.25) but unchecked, at frame 6 it
    // ends.
    fx.move(5);
    EXPECT_NE(fx.first(LIGHT_SPARKLE), nullptr);
    EXPECT_FLOAT_EQ(sparkle->pos.y, -0.25f);
    fx.move(1);
    EXPECT_EQ(fx.first(LIGHT_SPARKLE), nullptr);
}

} // namespace
