// Water drops, the water and sand sprays, the player's footstep set and its footprints.
#include "support/game/effect_harness.h"

#include "effect/ef_ground_assets.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The drop frame a draw binds (-1 none).
int drop_frame(EffectShell& fx) {
    // The frame is recognised by address: whatever the draw bound to segment 8 is compared with
    // the four frame textures. A draw that binds something else, or nothing, falls through to -1.
    fx.draw();
    const void* texture = segment_pointer(fx.commands(), 8);
    for (int i = 0; i < 4; i++)
        if (texture == effect_drop_frames[i]) return i;
    return -1;
}

class EffectDrop : public ::testing::Test {
protected:
    void SetUp() override {
        // One block of 16 by 16 units, all flat grass at height 0; tests lay water or a step over
        // part of it. Weather and season are globals, so they are set here rather than taken as an
        // earlier test left them.
        field.flat_rect(0, 0, 15, 15, kGroundGrass, 0);
        common_data.rt.weather_kind = 0;
        game_clock().season = 0;
    }
    // A drop of kind k and fan index i.
    effect_instance* drop(Vec3f at, int16_t angle, int k, int i) {
        // Kind and index share param_b, the kind above the low twelve bits: kind 3 with index 0 is
        // 0x3000, kind 0 with index 7 is 7. The argument 0x1234 is a marker that the ring test
        // looks for again.
        fx.make(MIZUTAMA, at, 2, angle, 0x1234, 0, static_cast<int16_t>(k * 0x1000 + i));
        return fx.live(MIZUTAMA).back();
    }
    CollisionField field{1, 1};
    EffectShell fx;
    ScriptedRandom random;
};

TEST_F(EffectDrop, KindThreeIndexZeroLeavesAlongPlusZ) {
    // The first queued value sets the upward speed, from 1.35 at 0 up to nearly 2.6 at 0.9999. The
    // sideways jitter is not scripted, so the position is tested by range and not by value.
    random.queue({0.0f});
    effect_instance* low = drop({100.0f, 20.0f, 100.0f}, 0, 3, 0);
    EXPECT_NEAR(low->velocity.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(low->velocity.y, 1.35f);
    EXPECT_FLOAT_EQ(low->velocity.z, 2.5f);
    EXPECT_NEAR(low->pos.x, 100.0f, 3.0f) << "jittered by up to 3 either way";
    EXPECT_NEAR(low->pos.z, 100.0f, 3.0f);
    EXPECT_EQ(low->timer, 50);
    EXPECT_FLOAT_EQ(low->scale.x, 0.008f);
    random.queue({0.9999f});
    EXPECT_NEAR(drop({100.0f, 20.0f, 100.0f}, 0, 3, 0)->velocity.y, 2.6f, 1e-3f);
    // Kind 0, index 7 (a quarter turn) at angle 0: the fan turns it to +x, the angle speed pushes
    // along +z.
    random.queue({0.0f});
    effect_instance* side = drop({100.0f, 20.0f, 100.0f}, 0, 0, 7);
    EXPECT_NEAR(side->velocity.x, 1.5f, 1e-4f);
    EXPECT_NEAR(side->velocity.z, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(side->velocity.y, 1.5f);
}

TEST_F(EffectDrop, LandingOnWaterRingsOnceFourteenFurtherOnZ) {
    // Units are 40 wide, so rows 8 to 15 put water from z = 320 on. The first drop, at z = 400,
    // falls on it; the second, at z = 100, stays over grass.
    field.flat_rect(0, 8, 15, 15, kGroundWater, 0);
    EffectRequests requests{MIZUTAMA};
    effect_instance* wet = drop({200.0f, 10.0f, 400.0f}, 0, 3, 0);
    // work[0] is 0 in flight and 1 at touch-down. Stopping on that very step keeps the position
    // the ring was requested from, and the bound of 50 matches the drop's lifetime, so a drop that
    // never lands cannot hang the test.
    for (int i = 0; i < 50 && wet->work[0] == 0; i++) fx.move();
    ASSERT_EQ(wet->work[0], 1) << "landed";
    ASSERT_EQ(requests.of(WATER_RING).size(), 1u);
    const EffectRequest ring = requests.of(WATER_RING)[0];
    EXPECT_FLOAT_EQ(ring.position.x, wet->pos.x);
    EXPECT_FLOAT_EQ(ring.position.z, wet->pos.z + 14.0f);
    EXPECT_FLOAT_EQ(ring.position.y, m_collision_bg_water_height(&wet->pos));
    EXPECT_EQ(ring.param_a, 2);
    EXPECT_EQ(ring.param_b, 0);
    EXPECT_EQ(ring.angle, 0);
    EXPECT_EQ(ring.priority, 2);
    EXPECT_EQ(ring.argument, 0x1234);
    // The splash goes on after landing, so these further steps would show a second request if the
    // ring were tied to being at rest and not to the moment of touch-down.
    fx.move(20);
    EXPECT_EQ(requests.of(WATER_RING).size(), 1u) << "only at the first touch-down";

    // The ring of the wet drop is still recorded and would spoil the emptiness check for the dry
    // one.
    requests.clear();
    effect_instance* dry = drop({200.0f, 10.0f, 100.0f}, 0, 3, 0);
    for (int i = 0; i < 50 && dry->work[0] == 0; i++) fx.move();
    EXPECT_EQ(dry->work[0], 1);
    EXPECT_FLOAT_EQ(dry->pos.y, m_collision_bg_ground_height(nullptr, &dry->pos, 0.0f) + 3.0f) << "rests on the ground";
    EXPECT_TRUE(requests.of(WATER_RING).empty()) << "dry land";
}

TEST_F(EffectDrop, GroundRisingAboveItsPathCountsAsLanding) {
    field.flat_rect(0, 2, 15, 15, kGroundWater, 3); // a step up from z = 80
    const Vec3f high{100.0f, 0.0f, 82.0f};
    ASSERT_GT(m_collision_bg_ground_height(nullptr, &high, 0.0f), 10.0f);
    EffectRequests requests{MIZUTAMA};
    effect_instance* d = drop({100.0f, 5.0f, 78.0f}, 0, 3, 0);
    // Position and velocity are overwritten to take out the random jitter and launch speed, which
    // leaves a path that can be worked out by hand.
    d->pos = {100.0f, 5.0f, 78.0f};
    d->velocity = {0.0f, 0.0f, 2.5f};
    d->offset.y = 3.0f;
    fx.move();
    EXPECT_EQ(d->work[0], 0) << "still over the low ground";
    fx.move();
    EXPECT_EQ(d->work[0], 1) << "the ground passed its previous height";
    // Gravity takes 0.375 off the speed before the drop moves, so the two steps fall 0.375 and
    // 0.75 and leave it at 3.875. Resting on the step would have put it above 10.
    EXPECT_FLOAT_EQ(d->pos.y, 5.0f - 0.375f - 0.75f) << "not lifted onto the step";
    EXPECT_TRUE(requests.of(WATER_RING).empty()) << "it did not come down onto the water";
}

TEST_F(EffectDrop, SplashFramesAtRestThenEnds) {
    effect_instance* d = drop({200.0f, 3.5f, 200.0f}, 0, 3, 0);
    // From 3.5 with speed -1, one step of gravity makes the speed -1.375 and the height 2.125,
    // below the rest height of 3, so the first move already lands it.
    d->velocity = {0.0f, -1.0f, 0.0f};
    EXPECT_EQ(drop_frame(fx), 0) << "in flight";
    fx.move();
    ASSERT_EQ(d->work[0], 1);
    std::vector<int> frames;
    int steps = 0;
    // The live list is tested before d is read, because d must not be used once the drop has
    // ended. The limit of 40 guards against a splash that never finishes.
    while (!fx.live(MIZUTAMA).empty() && steps < 40) {
        const int f = drop_frame(fx);
        // Keeps one frame for each value of the count in work[0]: a new entry is added when the
        // count passes the number already stored. Counts 1 to 6 give 0, 1, 1, 2, 2, 3, which is
        // the count halved and rounded down.
        if (frames.empty() || static_cast<size_t>(d->work[0]) > frames.size()) frames.push_back(f);
        fx.move();
        steps++;
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(steps, 12) << "ends two steps after its count reaches 6";
}

TEST_F(EffectDrop, DrawnBillboardWithItsOwnColoursAndTheFrameFromSegmentEight) {
    drop({200.0f, 20.0f, 200.0f}, 0, 3, 0);
    fx.draw();
    const std::vector<GfxCommand> c = fx.commands();
    std::vector<uint32_t> words;
    for (const GfxCommand& g : c) words.push_back(g.w0);
    // 0xDA380003 loads a matrix and 0xDA380001 multiplies onto it, so their order matters. Segment
    // 8 is bound ahead of the final call because the list takes its texture from there.
    EXPECT_EQ(words,
              (std::vector<uint32_t>{kGfxCallList, kGfxCallList, 0xDA380003u, 0xDA380001u, 0xDB060020u, kGfxCallList}));
    ASSERT_EQ(c.back().ptr, reinterpret_cast<uintptr_t>(effect_ground_models.drop.list));
    bool prim = false, env = false, from_segment = false;
    for (const GfxCommand& m : walk_gfx(reinterpret_cast<const GfxCommand*>(c.back().ptr))) {
        prim = prim || (m.w0 == 0xFA0000FFu && m.w1 == 0xC8FFFFC8u);
        env = env || (m.w0 == 0xFB000000u && m.w1 == 0x000000FFu);
        // 0x08000000 is offset 0 in segment 8. The null pointer shows that the list names no
        // texture of its own, so the frame bound by the draw is the one shown.
        from_segment = from_segment || ((m.w0 >> 24) == 0xFD && m.ptr == 0 && m.w1 == 0x08000000u);
    }
    EXPECT_TRUE(prim) << "the list's (200, 255, 255, 200)";
    EXPECT_TRUE(env) << "environment black";
    EXPECT_TRUE(from_segment) << "the texture of segment 8";
}

TEST_F(EffectDrop, NeverLandingItLivesFiftyFrames) {
    // At the lowest launch speed the height after 50 steps is 500 + 50 x 1.35 - 0.375 x 1275 =
    // 89.4, and a faster launch ends higher. The timer alone can therefore end this drop.
    drop({200.0f, 500.0f, 200.0f}, 0, 3, 0); // still 89 above the ground after 50 steps
    fx.move(49);
    EXPECT_EQ(fx.live(MIZUTAMA).size(), 1u);
    fx.move();
    EXPECT_TRUE(fx.live(MIZUTAMA).empty());
}

TEST_F(EffectDrop, KindOrIndexPastTheTablesMakesNoDrop) {
    // Each call puts one half of the packed value out of range and keeps the other valid. A
    // refused drop is still taken from the live list by drop(), so the check waits for one step.
    drop({200.0f, 20.0f, 200.0f}, 0, 6, 0);
    drop({200.0f, 20.0f, 200.0f}, 0, 0, 12);
    fx.move();
    EXPECT_TRUE(fx.live(MIZUTAMA).empty());
}

TEST(EffectWaterSpray, BlankForFourFramesThenAnimated) {
    EffectShell fx;
    fx.make(WATER_SPRAY, {10.0f, 20.0f, 30.0f}, 2, 0, 0xFFFF, 0, 0);
    effect_instance* s = fx.first(WATER_SPRAY);
    ASSERT_NE(s, nullptr);
    // The spray starts 3 below and 5 further along z than its request.
    EXPECT_FLOAT_EQ(s->pos.y, 17.0f);
    EXPECT_FLOAT_EQ(s->pos.z, 35.0f);
    EXPECT_FLOAT_EQ(s->scale.x, 0.011f);
    std::vector<const void*> shown;
    for (int frame = 0; frame < 12; frame++) {
        fx.draw();
        const std::vector<GfxCommand> c = fx.commands();
        // Drawing comes before the step, so entry n shows the spray after n steps. Null stands for
        // a frame in which the model was not called, which keeps a blank frame apart from one with
        // the wrong texture.
        shown.push_back(calls_of(c, effect_ground_models.water_spray.list) == 1 ? segment_pointer(c, 8) : nullptr);
        if (frame == 4) EXPECT_EQ(last_prim_colour(c).w1, 0xC8FFFF9Bu) << "(200, 255, 255, 155) for strength 0";
        fx.move();
    }
    EXPECT_TRUE(fx.live(WATER_SPRAY).empty()) << "12 frames";
    const std::vector<const void*> expected{nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            &ef_sibuki01_1_int_i4,
                                            &ef_sibuki01_1_int_i4,
                                            &ef_sibuki01_2_int_i4,
                                            &ef_sibuki01_2_int_i4,
                                            &ef_sibuki01_3_int_i4,
                                            &ef_sibuki01_3_int_i4,
                                            &ef_sibuki01_4_int_i4,
                                            &ef_sibuki01_4_int_i4};
    EXPECT_EQ(shown, expected);
    fx.make(WATER_SPRAY, {}, 2, 0, 0xFFFF, 11, 0);
    // Four steps pass the blank frames, so the draw has a colour to read. param_a 11 gives alpha
    // 0xEB, or 235, where 0 gave 0x9B, or 155.
    fx.move(4);
    fx.draw();
    EXPECT_EQ(last_prim_colour(fx.commands()).w1, 0xC8FFFFEBu) << "(200, 255, 255, 235) otherwise";
}

TEST(EffectSandSplash, RowsByVariant) {
    EffectShell fx;
    struct Case {
        int16_t variant;
        Vec3f velocity;
        float gravity, start, end;
    };
    const Case cases[] = {
        {0, {0.0f, 0.5f, 0.0f}, -0.01f, 0.005f, 0.01f},   {7, {0.0f, 0.5f, 0.0f}, -0.01f, 0.005f, 0.01f},
        {1, {1.0f, 0.5f, 0.0f}, -0.075f, 0.008f, 0.013f}, {2, {1.0f, 0.5f, 0.0f}, 0.0f, 0.005f, 0.01f},
        {3, {0.25f, 0.0f, 0.0f}, -0.05f, 0.006f, 0.012f},
    };
    for (const Case& c : cases) {
        // The angle 0x4000 turns the forward speed of a row onto +x, which is why the expected z
        // speeds are 0. The start offset of 5 is not turned and stays on z.
        fx.make(SAND_SPLASH, {0.0f, 10.0f, 0.0f}, 2, 0x4000, 0xFFFF, c.variant, 0);
        effect_instance* s = fx.live(SAND_SPLASH).back();
        EXPECT_FLOAT_EQ(s->pos.y, 7.0f) << c.variant;
        EXPECT_FLOAT_EQ(s->pos.z, 5.0f) << c.variant;
        EXPECT_NEAR(s->velocity.x, c.velocity.x, 1e-5f) << c.variant;
        EXPECT_FLOAT_EQ(s->velocity.y, c.velocity.y) << c.variant;
        EXPECT_NEAR(s->velocity.z, c.velocity.z, 1e-5f) << c.variant;
        EXPECT_FLOAT_EQ(s->accel.y, c.gravity) << c.variant;
        EXPECT_EQ(s->timer, 16);
        // Half of the 16 frames gives the midpoint of the growth, 0.0075 for variant 0, while the
        // speed gains eight times the gravity: variant 1 goes from 0.5 to -0.1.
        fx.move(8);
        EXPECT_NEAR(s->scale.x, (c.start + c.end) / 2.0f, 1e-6f) << "half grown after 8 of 16 frames";
        EXPECT_NEAR(s->velocity.y, c.velocity.y + 8.0f * c.gravity, 1e-5f) << c.variant;
        // Uses up the remaining frames, so the splash is gone before the next row makes its own.
        fx.move(8);
    }
    EXPECT_TRUE(fx.live(SAND_SPLASH).empty());
}

// The footstep set's requests by season, weather, ground kind and walk frame.
class EffectStepSet : public ::testing::Test {
protected:
    // The frames 0-16 on which a request of that type is made.
    std::vector<int> frames(int32_t season, int16_t weather, int16_t kind, int type) {
        game_clock().season = season;
        common_data.rt.weather_kind = weather;
        std::vector<int> out;
        for (int16_t frame = 0; frame <= 16; frame++) {
            // Clearing before the make ties whatever is recorded to this walk frame. The frame
            // number is passed as param_b.
            requests.clear();
            fx.make(STEP_EFFECT_SET, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, kind, frame);
            for (const EffectRequest& r : requests.all) {
                // These are EXPECT checks because an ASSERT can only leave a function returning
                // void. With type -1 no request can match, so one that should not exist fails here
                // as well as in the returned list.
                EXPECT_EQ(r.type, type) << season << "/" << weather << "/" << kind << "/" << frame;
                EXPECT_EQ(r.priority, 2);
                EXPECT_EQ(r.argument, 0xFFFF);
            }
            if (!requests.all.empty()) out.push_back(frame);
            // A set lasts until its first step, so this keeps the sets from piling up over the 17
            // frames.
            fx.move();
        }
        return out;
    }
    void TearDown() override {
        game_clock().season = 0;
        common_data.rt.weather_kind = 0;
    }
    EffectShell fx;
    EffectRequests requests{STEP_EFFECT_SET};
};

TEST_F(EffectStepSet, RequestsBySeasonWeatherGroundAndFrame) {
    struct Case {
        int32_t season;
        int16_t weather, kind;
        int type;
        std::vector<int> frames;
    };
    // Snow goes on to frame 12 where the other types stop at 8; frame 16 asks for nothing in
    // either list.
    const std::vector<int> every4to12{0, 4, 8, 12}, every4to8{0, 4, 8};
    const Case cases[] = {
        {3, 0, 0, SNOW_SPLASH, every4to12},
        {3, 0, 2, SNOW_SPLASH, every4to12},
        {3, 1, 1, SNOW_SPLASH, every4to12},
        {3, 0, 22, SAND_SPLASH, every4to8},
        {1, 0, 22, SAND_SPLASH, every4to8},
        {3, 0, 9, -1, {}},
        {1, 1, 9, -1, {}},
        {1, 0, 11, WATER_SPRAY, every4to8},
        {3, 0, 11, WATER_SPRAY, every4to8},
        {1, 1, 0, WATER_SPRAY, every4to8},
        {1, 0, 0, DUST_BILLOW, every4to8},
        {3, 0, 3, DUST_BILLOW, every4to8},
    };
    // The rows also fix which condition wins: kind 22 gives sand in season 3 too, kind 9 gives
    // nothing, and snow in season 3 holds under weather 1. Kind 3 raises dust even in season 3.
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.season, c.weather, c.kind, c.type), c.frames)
            << c.season << "/" << c.weather << "/" << c.kind;
}

TEST_F(EffectStepSet, WhereAndWithWhatEachSprayIsRequested) {
    struct Case {
        int32_t season;
        int16_t weather, kind;
        Vec3f at;
        int16_t param_a, param_b;
    };
    // At (100, 0, 100) facing +x: behind the foot is -x.
    const Case cases[] = {
        {3, 0, 1, {90.0f, 7.0f, 100.0f}, 1, 0},
        {1, 0, 22, {87.0f, 8.0f, 100.0f}, 2, 0},
        {1, 0, 11, {87.0f, 8.0f, 100.0f}, 11, 0},
        {1, 0, 5, {100.0f, 9.0f, 100.0f}, 5, 8},
    };
    for (const Case& c : cases) {
        game_clock().season = c.season;
        common_data.rt.weather_kind = c.weather;
        requests.clear();
        // Frame 4 is one on which all four types make a request. Heading +x, the snow starts 10
        // behind and 7 up, sand and water 13 behind and 8 up, and the dust straight above at 9.
        fx.make(STEP_EFFECT_SET, {100.0f, 0.0f, 100.0f}, 2, 0x4000, 0xFFFF, c.kind, 4);
        ASSERT_EQ(requests.all.size(), 1u) << c.kind;
        const EffectRequest& r = requests.all[0];
        EXPECT_NEAR(r.position.x, c.at.x, 1e-4f) << c.kind;
        EXPECT_FLOAT_EQ(r.position.y, c.at.y) << c.kind;
        EXPECT_NEAR(r.position.z, c.at.z, 1e-4f) << c.kind;
        EXPECT_EQ(r.angle, 0x4000);
        EXPECT_EQ(r.param_a, c.param_a) << c.kind;
        EXPECT_EQ(r.param_b, c.param_b) << c.kind;
    }
    // The loop never steps, so the four sets are still waiting; the single move then ends them
    // together.
    EXPECT_EQ(fx.live(STEP_EFFECT_SET).size(), 4u);
    fx.move();
    EXPECT_TRUE(fx.live(STEP_EFFECT_SET).empty()) << "each set ends at its first step";
}

TEST(EffectStepFootprint, RefusedOffSnowAndSandColouredByGround) {
    CollisionField field(1, 1);
    field.flat_rect(0, 0, 15, 15, kGroundGrass, 0);
    // Lays sand over the grass from x = 8 x 40 = 320 on, so the rows at x = 400 lie on sand and
    // those at 100 on grass.
    field.flat_rect(8, 0, 15, 15, kGroundSand, 0);
    EffectShell fx;
    struct Case {
        int32_t season;
        int16_t kind;
        float x;
        uint32_t colour; // 0: refused
    };
    const Case cases[] = {
        {1, kGroundGrass, 100.0f, 0},
        {3, kGroundGrass, 100.0f, 0x00326496u},
        {1, kGroundSand, 400.0f, 0x46323296u},
        {3, kGroundWetSand, 400.0f, 0x46323296u},
        {3, 5, 100.0f, 0},
        {3, 8, 100.0f, 0},
    };
    for (const Case& c : cases) {
        game_clock().season = c.season;
        // The requested height of 30 differs from the ground on purpose: an accepted print must
        // drop it and lie 2 above the ground found at its own position.
        fx.make(STEP_FOOTPRINT, {c.x, 30.0f, 100.0f}, 2, 0x4000, 0xFFFF, c.kind, 0);
        effect_instance* print = fx.live(STEP_FOOTPRINT).back();
        EXPECT_EQ(print->param_a, 0);
        fx.draw();
        const std::vector<GfxCommand> drawn = fx.commands();
        EXPECT_EQ(calls_of(drawn, effect_ground_models.step_footprint.list), c.colour == 0 ? 0 : 1);
        if (c.colour == 0) {
            // A refused print stays in the live list with timer 0 and draws nothing; the next step
            // removes it.
            EXPECT_EQ(print->timer, 0) << c.season << "/" << c.kind;
        } else {
            EXPECT_EQ(print->timer, 160) << c.season << "/" << c.kind;
            EXPECT_NEAR(print->pos.x, c.x + 6.0f, 1e-4f) << "6 along its heading";
            EXPECT_FLOAT_EQ(print->pos.y, m_collision_bg_ground_height(nullptr, &print->pos, 0.0f) + 2.0f);
            EXPECT_EQ(print->work[2], 0x4000);
            EXPECT_EQ(last_prim_colour(drawn).w1, c.colour) << c.season << "/" << c.kind;
        }
        fx.move();
        EXPECT_EQ(fx.live(STEP_FOOTPRINT).size(), c.colour == 0 ? 0u : 1u);
        // Cutting the timer to 1 ends an accepted print on the next step, so a case does not
        // inherit prints from the one before.
        for (effect_instance* e : fx.live(STEP_FOOTPRINT)) e->timer = 1;
        fx.move();
    }
    game_clock().season = 0;
}

TEST(EffectStepFootprint, GrowsThenFadesFromFrame118) {
    CollisionField field(1, 1);
    field.flat_rect(0, 0, 15, 15, kGroundSand, 0);
    EffectShell fx;
    fx.make(STEP_FOOTPRINT, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, kGroundSand, 0);
    struct Step {
        int frames;
        float size;
        uint8_t alpha;
    };
    // The frame counts add up, so the rows stand at frames 0, 5, 8, 138 and 157. The last two
    // alphas fit a fade from 118 to 158: 150 x 20 / 40 = 75 and 150 x 1 / 40 = 3.75, cut to 3.
    const Step steps[] = {{0, 0.006f, 150}, {5, 0.007f, 150}, {3, 0.008f, 150}, {130, 0.008f, 75}, {19, 0.008f, 3}};
    for (const Step& s : steps) {
        fx.move(s.frames);
        fx.draw();
        EXPECT_EQ(last_prim_colour(fx.commands()).w1 & 0xFF, s.alpha);
        // Reads the matrix the draw left on the stack. With heading 0 on flat ground there is no
        // rotation, so the diagonal holds the sizes: the first axis grows while the second keeps
        // 0.008.
        EXPECT_NEAR(mtxstk_current()->m[0][0], s.size, 1e-6f);
        EXPECT_NEAR(mtxstk_current()->m[1][1], 0.008f, 1e-6f);
    }
    // Two steps reach frame 159, where the print must still exist; the next one is the 160th.
    fx.move(2);
    EXPECT_EQ(fx.live(STEP_FOOTPRINT).size(), 1u);
    fx.move();
    EXPECT_TRUE(fx.live(STEP_FOOTPRINT).empty()) << "160 frames";
}

} // namespace
