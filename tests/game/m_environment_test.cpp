// Environment lighting: the light set by time of day and weather on synthetic sets, the shadow,
// fog, the added lights, the lamp flicker and the lamp event without its event data.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_room.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/service_tables.h"

#include "effect/ef_service.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace orv::game_test;

// Synthetic sets: keyframe k of set A has ambient (20k, 20k + 1, 20k + 2), light 1 colour 20k,
// fog near 700 + 10k and far 900 + 10k; set B adds 100 to the ambient's red.
struct SyntheticSets {
    // Value-initialised, so a set field the constructor does not fill stays zero, in both sets.
    std::array<EnvLightSet, kEnvKeyframes> a{}, b{};
    const EnvLightSet* saved[kEnvOutdoorSets];
    SyntheticSets() {
        // The largest byte written is 20 * 7 + 100 = 240, in keyframe 7 of set B, so no colour
        // wraps. A wider step or a bigger offset could wrap and upset the expected blends.
        for (int k = 0; k < kEnvKeyframes; k++) {
            EnvLightSet& s = a[k];
            s.ambient[0] = static_cast<uint8_t>(20 * k);
            s.ambient[1] = static_cast<uint8_t>(20 * k + 1);
            s.ambient[2] = static_cast<uint8_t>(20 * k + 2);
            std::fill_n(s.light1_colour, 3, static_cast<uint8_t>(20 * k));
            s.clear_colour[2] = static_cast<uint8_t>(10 * k);
            s.fog_near = static_cast<uint16_t>(700 + 10 * k);
            s.fog_far = static_cast<int16_t>(900 + 10 * k);
            // Copying the whole keyframe first makes red the one ambient channel in which the sets
            // differ, so a blend between them shows up there and nowhere else.
            b[k] = s;
            b[k].ambient[0] = static_cast<uint8_t>(20 * k + 100);
        }
        // The real pointers must be saved before the next two lines overwrite them, since the
        // destructor puts them back for later tests.
        std::copy(env_outdoor_sets, env_outdoor_sets + kEnvOutdoorSets, saved);
        env_outdoor_sets[kEnvSetA] = env_outdoor_sets[kEnvSetA2] = a.data();
        env_outdoor_sets[kEnvSetB] = env_outdoor_sets[kEnvSetB2] = b.data();
    }
    ~SyntheticSets() { std::copy(saved, saved + kEnvOutdoorSets, env_outdoor_sets); }
};

class EnvTest : public ::testing::Test {
protected:
    // The common block is cleared before its light fields are set, because clearing afterwards
    // would wipe them. Scene 1 keeps the fixture away from scenes 6 and 48, which control a lamp
    // of their own. The light context is initialised before env_init, an order that the house lamp
    // test repeats.
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        common_data.rt.main_light_switch = 1;
        common_data.rt.lighting_kind = 0;
        shell_ = std::make_unique<PlayShell>(1.0);
        play()->scene = 1;
        light_context_init(&play()->lights);
        env_init(play(), &play()->env);
    }
    PlayState* play() { return shell_->play(); }
    // Moves the clock alone; the lighting changes when a test next calls an environment function.
    void at(int32_t seconds) { game_clock().day_seconds = seconds; }
    FakeNeighbours fakes_;
    // Declared before shell_, so it is destroyed after it: the synthetic sets stay installed for
    // as long as the play state exists.
    SyntheticSets sets_;
    std::unique_ptr<PlayShell> shell_;
};

// The slots differ in length: slot 0 runs four hours from midnight, slot 1 two hours from 04:00.
// At 23:00, three of slot 7's four hours have passed, so red is 140 * 0.25 + 0 * 0.75 = 35. Fog
// near is 770 - 0.75 * 70 = 717.5, expected as 717 because the fraction is dropped.
TEST_F(EnvTest, LightSetFollowsTimeOfDay) {
    const struct {
        int32_t seconds;
        int ambient_red;
        int fog_near;
    } cases[] = {
        {43200, 80, 740}, // 12:00 keyframe 4
        {46800, 85, 742}, // 13:00 a quarter on to 5
        {82800, 35, 717}, // 23:00 slot 7: keyframe 7 to keyframe 0, three quarters
        {0, 0, 700},      // midnight
        {14400, 20, 710}, // 04:00 end of slot 0
        {18000, 30, 715}, // 05:00 half of slot 1
    };
    for (const auto& c : cases) {
        at(c.seconds);
        env_light_set_for(play(), &play()->env, c.seconds);
        const EnvLightSet& cur = play()->env.current;
        EXPECT_EQ(cur.ambient[0], c.ambient_red) << c.seconds;
        // Set A gives light 1 and the ambient's red the same 20k, so one expected value checks
        // that both are interpolated alike.
        EXPECT_EQ(cur.light1_colour[0], c.ambient_red) << c.seconds;
        EXPECT_EQ(cur.fog_near, c.fog_near) << c.seconds;
    }
}

// At noon fine weather gives red 80 from set A and rain gives 180 from set B, so the result is 80
// + 100 * blend; a blend of 0.25 gives 105.
TEST_F(EnvTest, WeatherBlendMixesSets) {
    env_state.weather_now = kWeatherFine;
    env_state.weather_next = kWeatherRain;
    const struct {
        float blend;
        int red;
    } cases[] = {{0.0f, 80}, {0.5f, 130}, {1.0f, 180}, {0.25f, 105}};
    for (const auto& c : cases) {
        env_state.weather_blend = c.blend;
        env_light_set_for(play(), &play()->env, 43200);
        EXPECT_EQ(play()->env.current.ambient[0], c.red) << c.blend;
    }
}

TEST_F(EnvTest, MainLightAndPlaceKindScaleAndFog) {
    // The fade scales the interpolated colour: noon's 80 becomes 40.
    env_state.scene_fade = 0.5f;
    env_light_set_for(play(), &play()->env, 43200);
    EXPECT_EQ(play()->env.current.ambient[0], 40);
    env_state.scene_fade = 1.0f;
    // A place kind of 1 replaces the keyframe fog, which at noon would be 740 to 940, with a fixed
    // range.
    common_data.rt.place_kind = 1;
    at(43200);
    env_move(play(), &play()->env);
    EXPECT_EQ(play()->lights.fog_near, 996);
    EXPECT_EQ(play()->lights.fog_far, 1000);
    EXPECT_EQ(play()->lights.fog_colour[0], 0);
}

TEST_F(EnvTest, FieldWithKindFogsAtThousand) {
    ScriptedField field;
    field.id = 0x2000;
    at(43200);
    env_move(play(), &play()->env);
    EXPECT_EQ(play()->lights.fog_near, 1000);
    EXPECT_EQ(play()->lights.fog_far, 1000);
    // The same environment is moved again with the kind removed, showing that the fog is worked
    // out afresh on each move and the 1000 does not stick.
    field.id = 0;
    env_move(play(), &play()->env);
    EXPECT_EQ(play()->lights.fog_near, 740);
    EXPECT_EQ(play()->lights.fog_far, 940);
}

// The look-at highlights that actors draw with face the main light of the hour: (0, 90, 80) at
// noon, (60, 30, 20) at six in the morning.
TEST_F(EnvTest, ActorHighlightsFaceTheMainLight) {
    const struct {
        int32_t seconds;
        Vec3f light1;
    } cases[] = {{43200, {0.0f, 90.0f, 80.0f}}, {21600, {60.0f, 30.0f, 20.0f}}};
    play()->camera_eye = {0.0f, 0.0f, 400.0f};
    const Vec3f spot{0.0f, 0.0f, 0.0f};
    for (const auto& c : cases) {
        at(c.seconds);
        env_move(play(), &play()->env);
        shell_->new_frame();
        // Copied by value so that the comparison does not depend on what the second call does with
        // the storage behind the first pointer. The first call takes the eye and light from the
        // play state, the second is handed them, so equal rectangles mean the first used this
        // camera and the hour's light.
        const HighlightRect got = *m_actor_lights_opaque(&spot, play());
        const HighlightRect want =
            *m_actor_lights_opaque_at(&spot, &play()->camera_eye, &c.light1, play()->state.graph);
        EXPECT_EQ(got.x1, want.x1) << c.seconds;
        EXPECT_EQ(got.y1, want.y1) << c.seconds;
        EXPECT_EQ(got.x2, want.x2) << c.seconds;
        EXPECT_EQ(got.y2, want.y2) << c.seconds;
    }
}

// Direction sweeps from -100 to 100 between 04:00 and 20:00, then again overnight until 04:00.
// Times after midnight need 86400 added: 7200 becomes 21600 seconds into a night of 28800, giving
// 50. The factor rests at 0.4 by night, climbs to 1 from 14403 to 21600, and falls from 64800 over
// 7170 seconds. 20:00 itself still counts as the end of the day sweep.
TEST(EnvShadow, FactorAndDirectionByTime) {
    const struct {
        int32_t s;
        float factor;
        float direction;
    } cases[] = {
        {43200, 1.0f, 0.0f},
        {18003, 0.4f + 0.6f * 3600.0f / 7197.0f, (18003.0f - 14400.0f) / 57600.0f * 200.0f - 100.0f},
        {7200, 0.4f, (7200.0f + 86400.0f - 72000.0f) / 28800.0f * 200.0f - 100.0f},
        {68400, 0.4f + 0.6f * (1.0f - 3600.0f / 7170.0f), 87.5f},
        {72000, 0.4f, 100.0f},
        {14402, 0.4f, -100.0f + 2.0f / 57600.0f * 200.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(env_shadow_factor(c.s), c.factor) << c.s;
        EXPECT_NEAR(env_shadow_direction(c.s), c.direction, 1e-3) << c.s;
    }
}

TEST_F(EnvTest, RainShadowIsThreeQuarters) {
    at(43200);
    env_state.sun = 1.0f;
    env_state.weather_now = env_state.weather_next = kWeatherFine;
    env_sun_shadow(play(), &play()->env);
    EXPECT_EQ(play()->env.shadow_strength, 191); // 255 x 0.75
    env_state.sun = 1.0f;
    // Rain takes a further three quarters: 255 * 0.75 * 0.75 = 143.4, stored as 143.
    env_state.weather_now = env_state.weather_next = kWeatherRain;
    env_sun_shadow(play(), &play()->env);
    EXPECT_EQ(play()->env.shadow_strength, 143);
    // The override replaces the computed strength outright, with neither sun nor rain applied to
    // it.
    env_state.shadow_override = 42;
    env_sun_shadow(play(), &play()->env);
    EXPECT_EQ(play()->env.shadow_strength, 42);
}

// Globals because the callback below is a plain function pointer, and a lambda that captures
// cannot convert to one.
uint8_t g_effect_colour[3];
int32_t g_effect_active;

// An active effect colour (fireworks, lightning) strengthens the shadow by up to 110.
TEST_F(EnvTest, EffectLightStrengthensShadow) {
    effect_service_table table{};
    table.get_light_colour = [](uint8_t* colour, int32_t* user) -> int32_t {
        std::copy(g_effect_colour, g_effect_colour + 3, colour);
        colour[3] = 0;
        *user = g_effect_active;
        return 3;
    };
    service_table_pointers().effect_service = &table;
    // The base is 191, and adding up to 110 could pass 255, so the strong colour is held at 255.
    // An inactive effect or a black colour adds nothing.
    const struct {
        uint8_t r, g, b;
        int32_t active;
        int strength;
    } cases[] = {{20, 20, 20, 1, 191 + 33}, {100, 50, 30, 1, 255}, {100, 50, 30, 0, 191}, {0, 0, 0, 1, 191}};
    for (const auto& c : cases) {
        g_effect_colour[0] = c.r, g_effect_colour[1] = c.g, g_effect_colour[2] = c.b;
        g_effect_active = c.active;
        env_state.sun = 1.0f;
        at(43200);
        env_move(play(), &play()->env);
        EXPECT_EQ(play()->env.shadow_strength, c.strength) << int(c.r);
    }
    // The table is a local, so the pointer must be cleared before the test returns. The checks
    // above are EXPECT, which carry on after a failure and so still reach this line.
    service_table_pointers().effect_service = nullptr;
}

// Scenes 6 and 48 light the house lamp (light room 10) while its villager is at home (schedule
// state 1, at-home flag set) before 05:00:00 or after 17:59:59.
TEST_F(EnvTest, HouseLampFollowsItsVillagerAtHome) {
    const struct {
        int scene;
        int32_t seconds;
        uint8_t state, at_home;
        bool lit;
    } cases[] = {
        {6, 3600, 1, 1, true},   {6, 17999, 1, 1, true},   {6, 18000, 1, 1, false},  {6, 64799, 1, 1, false},
        {6, 64800, 1, 1, true},  {6, 3600, 2, 1, false},   {6, 3600, 0, 1, false},   {6, 3600, 1, 0, false},
        {48, 80000, 1, 1, true}, {48, 80000, 2, 1, false}, {48, 43200, 1, 1, false},
    };
    for (const auto& c : cases) {
        // Wiped for each case so that no villager or schedule from the previous one can light the
        // lamp.
        common_block_clear();
        npc_runtime_clear();
        uint8_t* record = c.scene == 6 ? common_data.save.villagers[3] : npc_island_record();
        set_u16(record + kVidId, 0xE005);
        record[kVrActorFlag] = c.at_home;
        npc_runtime().visited_house_id = 0xE005;
        // The town villager is record 3 but its schedule sits in slot 0, so the lookup has to go
        // by the record pointer rather than assume matching indices.
        npc_runtime().schedule[c.scene == 6 ? 0 : kNpcExtraScheduleSlot] = NpcScheduleSlot{record, nullptr, c.state};
        // Lit beforehand, so an unlit result shows that env_init put the lamp out and not merely
        // that it left it alone.
        room_light_on(10);
        at(c.seconds);
        play()->scene = static_cast<int16_t>(c.scene);
        light_context_init(&play()->lights);
        env_init(play(), &play()->env);
        EXPECT_EQ(room_light_is_on(10) != 0, c.lit) << c.scene << " at " << c.seconds;
    }
    // Scene 6 without a visited villager, or with one not living in the town: dark.
    for (uint16_t visited : {0, 0xE006}) {
        npc_runtime().visited_house_id = visited;
        play()->scene = 6;
        at(3600);
        light_context_init(&play()->lights);
        env_init(play(), &play()->env);
        EXPECT_FALSE(room_light_is_on(10)) << visited;
    }
}

TEST_F(EnvTest, EveryMoveRunsTheVillagersStep) {
    // Cleared so that calls logged during set-up are not counted.
    fakes_.log.clear();
    for (int i = 0; i < 3; i++) env_move(play(), &play()->env);
    EXPECT_EQ(fakes_.log.count("npc_environment_step"), 3);
}

TEST_F(EnvTest, FifthAddedLightIsRefused) {
    const Vec3f p{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; i++) EXPECT_EQ(env_light_add(play(), &p, 1, 2, 3, 100), i);
    // The list may hold nodes besides the four added ones, so its length is compared before and
    // after the refused call instead of with 4.
    int linked = 0;
    for (LightNode* n = play()->lights.list; n != nullptr; n = n->next) linked++;
    EXPECT_EQ(env_light_add(play(), &p, 1, 2, 3, 100), -1);
    int after = 0;
    for (LightNode* n = play()->lights.list; n != nullptr; n = n->next) after++;
    EXPECT_EQ(after, linked);
    // Removing 2 frees that slot and 7 lies outside the four, so it must have no effect; the next
    // add then gets 2, the one free slot.
    env_light_remove(2, play());
    env_light_remove(7, play());
    EXPECT_EQ(env_light_add(play(), &p, 1, 2, 3, 100), 2);
}

TEST_F(EnvTest, LampSwitchOnFlickersThroughTwentyLevels) {
    env_state.room_light = env_state.room_light_min;
    env_room_light_on(play(), 0, 1);
    EXPECT_TRUE(fakes_.log.has("Vx_SystemSeStart(22)"));
    // Each move uses up one table entry, scaled into 0.14 to 1: a level of 0 gives 0.14 and a
    // level of 1 gives full light.
    for (int i = 0; i < 20; i++) {
        env_room_light_move(play());
        EXPECT_FLOAT_EQ(env_state.room_light, 0.86f * kFlickerLevels[i] + 0.14f) << i;
    }
    EXPECT_EQ(env_state.flicker_on, 0);
    const float before = env_state.room_light;
    // With the flicker over, the next move raises the light from where the last level left it.
    env_room_light_move(play());
    EXPECT_GT(env_state.room_light, before);
}

TEST_F(EnvTest, LampEventWithoutEventDataHasNoReach) {
    env_player_lamp_on(play());
    // ASSERT, since the remaining steps have no meaning without a lamp node.
    ASSERT_NE(env_state.event_node, nullptr);
    for (int i = 0; i < 60; i++) env_player_lamp_fade_out(play());
    EXPECT_LT(env_state.scene_fade, 1.0f);
    EXPECT_EQ(env_state.event_light.point.radius, 0);
    uint8_t slot[44] = {};
    // The reach is the first two bytes of the event data, read as a signed 16-bit number.
    const int16_t radius = 400;
    std::memcpy(slot, &radius, 2);
    fakes_.event_slots[{71, 10}] = slot;
    env_state.scene_fade = 0.5f;
    env_player_lamp_fade_out(play());
    // The call itself moves scene_fade on from 0.5, so the expected reach uses the value after it,
    // somewhere near 400 * 0.5 = 200. The tolerance of 1 covers rounding to a whole radius.
    EXPECT_NEAR(env_state.event_light.point.radius, 400 * (1.0f - env_state.scene_fade), 1.0f);
    env_player_lamp_off(play());
    EXPECT_EQ(env_state.event_node, nullptr);
}

} // namespace
