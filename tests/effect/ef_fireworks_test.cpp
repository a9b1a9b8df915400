// The fireworks show: the switch at the lake and its cycles, the volley patterns, the dummy
// bursts and the bursts' flash, bang and colour keys.
#include "support/game/effect_harness.h"

#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_hanabi_assets.h"
#include "effect/ef_types.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/service_tables.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The lake town (lake block corner (1280, 640), base 120) with the camera looking at the lake
// block and the player at (1600, 0, 1200).
class Fireworks : public ::testing::Test {
protected:
    // The camera point lies inside the lake block, which spans x 1280 to 1920 and z 640 to 1280,
    // so a test starts with the lake in view unless it looks elsewhere. The active events are
    // global state and may hold leftovers, hence the clearing here and again in TearDown.
    void SetUp() override {
        look_at(1500.0f, 900.0f);
        fx.shell().place_player(1600.0f, 0.0f, 1200.0f);
        event_clear_active();
    }
    void TearDown() override {
        event_clear_active();
        // The clock outlives the fixture, so an hour set by one test would otherwise carry over
        // into the next.
        game_clock().now.hour = 0;
    }
    void look_at(float x, float z) { fx.shell().camera().center = {x, 0.0f, z}; }
    // The fireworks event (type 0x20) active until the end of the given hour.
    void fireworks_event_until(int hour) {
        // The hours are a bit mask: 20 sets bits 19 and 20. The hour must be at least 1, because
        // the second shift uses hour - 1. The map entry points type 0x20 at entry 0, and the count
        // makes that entry valid.
        event_state.entries[0] = active_event{0x20, 1u << hour | 1u << (hour - 1), 0, 0, 0};
        event_state.map[0x20] = 0;
        event_state.count = 1;
    }
    FakeNeighbours fakes;
    LakeTown town;
    EffectShell fx;
    // This is the middle of the lake block, 1280 + 320 and 640 + 320, raised 20 above the base
    // height of 120.
    const Vec3f lake{1600.0f, 140.0f, 960.0f};
    // Halfway from the player to the lake, 40 nearer the front.
    const Vec3f volley{1600.0f, 140.0f, 1040.0f};
};

void expect_at(const Vec3f& got, const Vec3f& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

TEST_F(Fireworks, SwitchSitsAtTheLakeAndStartsAVolleyEveryCycle) {
    // The type given here is the one that is really made. Requests for other types are recorded,
    // so the list holds what the switch asks for and not the switch itself.
    EffectRequests sets{HANABI_SWITCH};
    fx.make(HANABI_SWITCH, {0.0f, 0.0f, 0.0f}, 3);
    effect_instance* sw = fx.first(HANABI_SWITCH);
    ASSERT_NE(sw, nullptr);
    expect_at(sw->pos, lake);
    EXPECT_EQ(sw->work[0], 0);
    EXPECT_EQ(sw->timer, 300);

    fx.move(1);
    EXPECT_EQ(sw->work[0], 1) << "lake block in view";
    ASSERT_EQ(town.attention.size(), 1u);
    // The rise is 200 / 40 = 5 units a frame, so the first step shows 140 + 5.
    EXPECT_FLOAT_EQ(town.attention[0].y, 145.0f) << "1 of 40 frames up the 200-unit rise";
    // This stops at frame 39, one short of the volley, so that the next single step pins it to
    // frame 40.
    fx.move(38);
    EXPECT_TRUE(sets.of(HANABI_SET).empty());
    fx.move(1);
    EXPECT_EQ(sw->work[0], 2);
    ASSERT_EQ(sets.of(HANABI_SET).size(), 1u) << "frame 40";
    EXPECT_EQ(sets.all[0].priority, 3);
    fx.move(258); // through frame 298: the attention stops after frame 239
    EXPECT_EQ(town.attention.size(), 239u);
    EXPECT_EQ(std::count(town.attention_kinds.begin(), town.attention_kinds.end(), 2), 239);
    EXPECT_FLOAT_EQ(town.attention.back().y, 340.0f);
    EXPECT_EQ(sets.of(HANABI_SET).size(), 1u);

    // This is step 299. The same switch starts over at frame 0 of its cycle, so the attention is
    // back at the unraised height of 140, not at the 145 seen after the very first step.
    fx.move(1); // re-armed: a new cycle
    EXPECT_EQ(fx.first(HANABI_SWITCH), sw);
    EXPECT_EQ(town.attention.size(), 240u);
    EXPECT_FLOAT_EQ(town.attention.back().y, 140.0f);
    // Frame 40 of the second cycle brings the second volley, so the re-armed switch keeps the same
    // delay as the first time.
    fx.move(40);
    EXPECT_EQ(sets.of(HANABI_SET).size(), 2u);

    fx.service()->kill(HANABI_SWITCH, 0xFFFF);
    EXPECT_EQ(fx.first(HANABI_SWITCH), nullptr) << "freed at once";
}

TEST_F(Fireworks, SwitchOutOfViewStartsVolleysWithoutAttention) {
    EffectRequests sets{HANABI_SWITCH};
    look_at(100.0f, 100.0f);
    fx.make(HANABI_SWITCH, {}, 3);
    // This is the same span as the first cycle of the test above. The volley still comes and the
    // state still reaches 2; being out of view only takes away the attention.
    fx.move(298);
    EXPECT_TRUE(town.attention.empty());
    EXPECT_EQ(sets.of(HANABI_SET).size(), 1u);
    EXPECT_EQ(fx.first(HANABI_SWITCH)->work[0], 2);
}

TEST_F(Fireworks, SwitchInTheDemoSceneStaysIdle) {
    EffectRequests sets{HANABI_SWITCH};
    fakes.demo_play_no = -9;
    fx.make(HANABI_SWITCH, {}, 3);
    // 700 steps cover more than two full cycles, so a switch that was merely late would show up as
    // well.
    fx.move(700);
    EXPECT_NE(fx.first(HANABI_SWITCH), nullptr);
    EXPECT_TRUE(town.attention.empty());
    EXPECT_TRUE(sets.all.empty());
}

TEST_F(Fireworks, SwitchWithoutLakeSitsAtTheOrigin) {
    // The flags are cleared before the switch is made, because it looks up the lake while being
    // made. The position passed in is ignored: the result is the origin and not (50, 50, 50).
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    fx.make(HANABI_SWITCH, {50.0f, 50.0f, 50.0f}, 3);
    expect_at(fx.first(HANABI_SWITCH)->pos, {0.0f, 0.0f, 0.0f});
}

// The frames at which a set's bursts are requested, with their types.
using Fired = std::vector<std::pair<int, int>>;
Fired fire_pattern(EffectShell& fx, EffectRequests& bursts, int frames) {
    Fired out;
    for (int frame = 1; frame <= frames; frame++) {
        // Comparing the list size before and after one step ties each new request to its frame.
        // Two requests in the same frame become two entries, in the order they were made.
        const size_t before = bursts.all.size();
        fx.move(1);
        for (size_t i = before; i < bursts.all.size(); i++) out.emplace_back(frame, bursts.all[i].type);
    }
    return out;
}

TEST_F(Fireworks, SetFiresItsPatternBetweenPlayerAndLake) {
    struct Case {
        float draw;
        int hour_of_event_end; // the clock's hour is 20; -1 no event
        Fired expected;
        int16_t finale;
    };
    const int Y = HANABI_Y, B = HANABI_B, D = HANABI_B_DOUBLE, H = HANABI_H;
    // The finale flag is set just in the cases where the event ends in the clock's hour, 20. An
    // event that runs until 22 gives the same flag as no event at all. The finale patterns have
    // eight bursts instead of five.
    const Case cases[] = {
        {0.0f, -1, {{1, H}, {30, H}, {50, H}, {120, B}, {190, B}}, 0},
        {0.0021f, 22, {{1, Y}, {50, Y}, {80, Y}, {140, D}, {190, D}}, 0},
        {0.0033f, -1, {{1, H}, {50, Y}, {80, Y}, {140, B}, {190, B}}, 0},
        {0.001f, 20, {{1, B}, {20, D}, {50, D}, {90, Y}, {140, Y}, {160, H}, {170, D}, {170, D}}, 1},
        {0.0031f, 20, {{1, Y}, {10, Y}, {20, Y}, {30, Y}, {140, D}, {160, D}, {170, D}, {190, D}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        // SetUp runs once for the whole test and not for each case, so the event of the previous
        // case has to be cleared here.
        event_clear_active();
        if (c.hour_of_event_end >= 0) fireworks_event_until(c.hour_of_event_end);
        game_clock().now.hour = 20;
        EffectRequests bursts{HANABI_SET};
        ScriptedRandom random;
        // The first draw picks the pattern and the later ones place the bursts, two for each
        // burst. Eight bursts need 16, so the 40 repeats are more than enough.
        random.queue({c.draw});
        random.queue_repeat(0.5f, 40); // every burst point at the set's position
        fx.make(HANABI_SET, {0.0f, 0.0f, 0.0f}, 3);
        effect_instance* set = fx.first(HANABI_SET);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->work[1], c.finale);
        EXPECT_EQ(fire_pattern(fx, bursts, 200), c.expected);
        // The set frees itself at the end of its 200 frames, which also leaves the shell empty for
        // the next case.
        EXPECT_EQ(fx.first(HANABI_SET), nullptr) << "200 frames";
        for (const EffectRequest& r : bursts.all) {
            expect_at(r.position, volley);
            EXPECT_EQ(r.param_a, c.finale);
            EXPECT_EQ(r.priority, 3);
        }
    }
}

TEST_F(Fireworks, SharedFrameBurstsFireTogetherAtTwoPoints) {
    fireworks_event_until(20);
    game_clock().now.hour = 20;
    EffectRequests bursts{HANABI_SET};
    ScriptedRandom random;
    random.queue({0.0f}); // pattern 4
    // Six bursts come before frame 170 and each takes two draws, which makes 12. The four values
    // after these then belong to the two bursts that share the frame.
    random.queue_repeat(0.5f, 12);
    random.queue({0.0f, 0.0f, 1.0f - 1.0f / 1024.0f, 0.5f}); // the two bursts of frame 170
    fx.make(HANABI_SET, {}, 3);
    const Fired fired = fire_pattern(fx, bursts, 170);
    ASSERT_EQ(fired.size(), 8u);
    EXPECT_EQ(fired[6], (std::pair<int, int>{170, HANABI_B}));
    EXPECT_EQ(fired[7], (std::pair<int, int>{170, HANABI_B}));
    // A draw of 0 gives the lowest end of the spread, -125 on both axes.
    expect_at(bursts.all[6].position, {volley.x - 125.0f, volley.y, volley.z - 125.0f});
    // The draw stays just below 1, so the burst lands 250/1024, about 0.24, short of +125. The
    // tolerance of 0.3 covers that.
    EXPECT_NEAR(bursts.all[7].position.x, volley.x + 125.0f, 0.3f);
    EXPECT_FLOAT_EQ(bursts.all[7].position.z, volley.z);
}

TEST_F(Fireworks, BurstsUnseenBecomeDummies) {
    struct Case {
        const char* name;
        Vec3f camera;
        uint32_t flags; // of the lake block, where every burst point falls
        bool dummy;
    };
    const Case cases[] = {
        {"in view", {1500.0f, 0.0f, 900.0f}, 0, false},
        {"camera elsewhere", {100.0f, 0.0f, 100.0f}, 0, true},
        {"flag 0x0040", {1500.0f, 0.0f, 900.0f}, 0x0040, true},
        {"flag 0x4000", {1500.0f, 0.0f, 900.0f}, 0x4000, true},
        {"another flag", {1500.0f, 0.0f, 900.0f}, 0x0004, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        look_at(c.camera.x, c.camera.z);
        // Block (2, 1) is the one with its corner at (1280, 640). The flags are written again for
        // each case, so nothing is left over from the one before.
        town.field.kind_flags(2, 1, c.flags);
        EffectRequests bursts{HANABI_SET};
        ScriptedRandom random;
        random.queue({0.0f});
        random.queue_repeat(0.5f, 10);
        fx.make(HANABI_SET, {}, 3);
        fx.move(200);
        // A hidden burst is replaced and not dropped, so the count stays at five in all the cases.
        ASSERT_EQ(bursts.all.size(), 5u);
        for (const EffectRequest& r : bursts.all) EXPECT_EQ(r.type == HANABI_DUMMY, c.dummy);
    }
}

struct FlashCase {
    const char* name;
    int type;
    float draw; // the variant or dummy kind draw
    float distance;
    int16_t finale;
    uint8_t rgb[3];
    const char* bang;
};

TEST_F(Fireworks, FlashAtFrameTenBangAtSeventyTwo) {
    // Beyond 480 units the flash target is black, but the request is still made and the bang still
    // sounds. The dummy of kind 2 gives two thirds of the double burst's colour, 80 against 120 in
    // red, while the finale dummy of kind 5 matches the finale y burst in full.
    const FlashCase cases[] = {
        {"b variant 0 at the player", HANABI_B, 0.0f, 0.0f, 0, {150, 90, 60}, "Vx_SourceSeStart(8463,"},
        {"b variant 1 halfway, finale", HANABI_B, 0.15f, 240.0f, 1, {40, 120, 40}, "Vx_SourceSeStart(8463,"},
        {"double", HANABI_B_DOUBLE, 0.15f, 0.0f, 0, {120, 30, 180}, "Vx_SourceSeStart(8464,"},
        {"h variant 0, finale", HANABI_H, 0.0f, 0.0f, 1, {160, 80, 80}, "Vx_SourceSeStart(8465,"},
        {"y, finale", HANABI_Y, 0.0f, 0.0f, 1, {240, 240, 120}, "Vx_SourceSeStart(8466,"},
        {"beyond 480", HANABI_B, 0.0f, 600.0f, 0, {0, 0, 0}, "Vx_SourceSeStart(8463,"},
        {"dummy kind 5, finale", HANABI_DUMMY, 0.9f, 0.0f, 1, {240, 240, 120}, "Vx_SourceSeStart(8466,"},
        {"dummy kind 2", HANABI_DUMMY, 0.34f, 0.0f, 0, {80, 20, 120}, "Vx_SourceSeStart(8464,"},
        {"dummy kind 0", HANABI_DUMMY, 0.0f, 240.0f, 0, {50, 30, 20}, "Vx_SourceSeStart(8463,"},
    };
    // With the player at the origin, the x position of a burst is also its distance.
    fx.shell().place_player(0.0f, 0.0f, 0.0f);
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The light request and the call log outlast a burst. Without both resets, the checks for
        // no flash and no bang yet would see the previous case.
        effect_light_reset();
        fakes.log.clear();
        ScriptedRandom random;
        random.queue({c.draw});
        fx.make(c.type, {c.distance, 0.0f, 0.0f}, 3, 0, 0xFFFF, c.finale);
        fx.move(9);
        EXPECT_EQ(effect_light_request.user, 0) << "no flash before frame 10";
        fx.move(1);
        EXPECT_EQ(effect_light_request.user, 1);
        EXPECT_EQ(effect_light_request.target[0], c.rgb[0]);
        EXPECT_EQ(effect_light_request.target[1], c.rgb[1]);
        EXPECT_EQ(effect_light_request.target[2], c.rgb[2]);
        EXPECT_EQ(effect_light_request.rise, 20);
        EXPECT_EQ(effect_light_request.end, 50);
        // 10 + 61 = 71 steps, one before the bang.
        fx.move(61);
        EXPECT_TRUE(fakes.log.starting("Vx_SourceSeStart").empty()) << "no bang before frame 72";
        fx.move(1);
        EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart").size(), 1u);
        EXPECT_EQ(fakes.log.starting(c.bang).size(), 1u);
        // Step 112 is past the end of the burst types listed, so the next case starts with no live
        // effects.
        fx.move(40);
        EXPECT_TRUE(fx.live().empty());
    }
}

TEST_F(Fireworks, BurstTimesFollowRealFramesAtAnyFrameFactor) {
    // Each step now counts as two frames. The flash due at frame 10 must come on the fifth step,
    // and the 80-frame life of the h burst must end on the fortieth, after 4 + 1 + 34 + 1 steps.
    fx.set_frame_factor(2.0);
    effect_light_reset();
    fx.make(HANABI_H, {}, 3);
    fx.move(4);
    EXPECT_EQ(effect_light_request.user, 0);
    fx.move(1); // 10 frames
    EXPECT_EQ(effect_light_request.user, 1);
    fx.move(34);
    EXPECT_NE(fx.first(HANABI_H), nullptr);
    fx.move(1); // 80 frames
    EXPECT_EQ(fx.first(HANABI_H), nullptr);
}

// Calls of a burst list.
int model_calls(const EffectDrawWords& words, const EffectModel* model = &effect_hanabi_models.b) {
    return static_cast<int>(std::count_if(words.calls.begin(), words.calls.end(), [&](const GfxCommand& c) {
        return c.ptr == reinterpret_cast<uint64_t>(model->list);
    }));
}

struct KeyCase {
    int frame;
    uint8_t lod;
    uint32_t prim, env;
};

TEST_F(Fireworks, BurstColoursFollowTheirKeys) {
    // b, variant 0.
    const KeyCase cases[] = {
        {20, 0, 0xFFFF0096u, 0xFF0064FFu},    {44, 127, 0xFFFF0096u, 0xFF0064FFu}, {68, 255, 0xFFFF0096u, 0xFF0064FFu},
        {78, 255, 0xFFFF3296u, 0xFF00B1FFu},  {88, 255, 0xFFFF6496u, 0xFF00FFFFu}, {98, 255, 0xFFFF644Bu, 0xFF00FFFFu},
        {108, 255, 0xFFFF6400u, 0xFF00FFFFu},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.frame);
        ScriptedRandom random;
        // A draw of 0 selects variant 0, the one the colours above belong to.
        random.queue({0.0f});
        fx.make(HANABI_B, {}, 3);
        fx.move(c.frame);
        const EffectDrawWords words = fx.drawn();
        ASSERT_EQ(words.prims.size(), 1u);
        EXPECT_EQ(words.prims[0].w0 & 0xFF, c.lod);
        EXPECT_EQ(words.prims[0].w1, c.prim);
        ASSERT_EQ(words.envs.size(), 1u);
        EXPECT_EQ(words.envs[0].w1, c.env);
        EXPECT_EQ(model_calls(words), 1);
        // This runs the burst past its end, so that the next case draws one burst and the single
        // prim check holds.
        fx.move(110);
    }
}

TEST_F(Fireworks, TwoLayerBurstDrawsItsInnerLayerSmaller) {
    fx.make(HANABI_Y, {}, 3);
    // At frame 98 the outer layer is 30/40 through its change: green 255 - 41.25 is cut to 213,
    // blue 50 + 37.5 to 87 and alpha 150 x 1/4 to 37. The inner layer has just finished, so it
    // shows its end colour with alpha 0.
    fx.move(98);
    const EffectDrawWords words = fx.drawn();
    ASSERT_EQ(words.prims.size(), 2u);
    // Outer: green 255 -> 200, blue 50 -> 100, alpha 150 -> 0 over 68-108; inner over 68-98.
    EXPECT_EQ(words.prims[0].w1, effect_rgba(255, 213, 87, 37));
    EXPECT_EQ(words.prims[1].w1, effect_rgba(255, 200, 100, 0));
    EXPECT_EQ(words.prims[0].w0 & 0xFF, 255u);
    EXPECT_EQ(words.envs[1].w1, 0xFF00C8FFu);
    // Both layers call the same model, and the inner one is still drawn although its alpha has
    // reached 0. Each layer sets up its own matrix.
    EXPECT_EQ(model_calls(words, &effect_hanabi_models.y), 2);
    ASSERT_EQ(words.matrices.size(), 2u);
}

} // namespace
