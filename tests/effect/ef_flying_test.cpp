// The flying pieces and room effects: the petal burst of a flower item, the petals' rise and sway,
// wood chips that bounce and step back, rain drops only in rain, the cockroach's growth and sway,
// the furniture's arc and the floor runner in a house room.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "effect/ef_flying.h"
#include "effect/ef_flying_assets.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Drives the effects one frame at a time through an EffectShell and compares speeds, positions,
// scales, draw words and follow-up requests with worked values. A test makes a piece, takes its
// instance with first(), sometimes overwrites its state to reach one situation, then steps or
// draws it. EffectRequests records what a piece asks for, leaving out the type named in its
// constructor, so an emitter can run while its offspring are only counted. Weather, scene, field
// palettes and furniture models are globals: they must be set before the step that reads them, and
// the tests that change weather, scene or models put them back.
TEST(EffectFlying, PetalBurstOfAFlowerGivesFiveOfItsPetalsAndFourLeaves) {
    struct Case {
        int16_t item;
        int petals;
        int16_t petal;
    };
    // 0x0849 is the cosmos (kind 1) of colour 1; a code outside the flowers gives the leaves.
    const Case cases[] = {{0x0849, 5, 4}, {0x0845, 5, 0}, {0x084D, 5, 8}, {0x0844, 0, 0}, {0x084E, 0, 0}};
    // The petal number is the item code less 0x0845: 0x0849 gives 4 and 0x084D gives 8. 0x0844 and
    // 0x084E lie one outside either end of that range, so they check both limits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EffectShell fx;
        EffectRequests made{FLOWER_PETAL_BURST};
        fx.make(FLOWER_PETAL_BURST, {10.0f, 0.0f, 20.0f}, 3, 0x1234, 0x77, c.item);
        // The requests are read before any step, so the whole burst has to be asked for while the
        // effect is being made.
        const std::vector<EffectRequest> petals = made.of(FLOWER_PETAL);
        ASSERT_EQ(petals.size(), static_cast<size_t>(c.petals + 4));
        for (size_t i = 0; i < petals.size(); i++) {
            // Order matters here: the flower's own petals come first and the four leaves, number
            // 9, follow. With no petals the leaves start at index 0.
            EXPECT_EQ(petals[i].param_a, static_cast<int>(i) < c.petals ? c.petal : 9);
            EXPECT_EQ(petals[i].param_b, 5);
            EXPECT_EQ(petals[i].priority, 3);
            EXPECT_EQ(petals[i].argument, 0x77);
            // Priority and argument are handed on from the burst, but its angle 0x1234 is not.
            EXPECT_EQ(petals[i].angle, 0);
        }
        ASSERT_NE(fx.first(FLOWER_PETAL_BURST), nullptr);
        fx.move(1);
        EXPECT_EQ(fx.first(FLOWER_PETAL_BURST), nullptr) << "ends at its first step";
    }
}

TEST(EffectFlying, PetalRisesFasterFromAPlayerActionThenSwaysDown) {
    for (int16_t thrown : {0, 2}) {
        SCOPED_TRACE(thrown);
        EffectShell fx;
        // The scripted values must be queued before the petal is made, because its starting
        // velocity is drawn at that moment.
        ScriptedRandom random;
        random.queue_repeat(0.5f, 20); // straight up at 3.25
        fx.make(FLOWER_PETAL, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, 4, thrown);
        effect_instance* e = fx.first(FLOWER_PETAL);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->work[0], 1) << "cosmos";
        EXPECT_EQ(e->work[1], 1) << "colour 1";
        const float speed = thrown != 0 ? 3.25f * 1.5f : 3.25f;
        EXPECT_NEAR(e->velocity.y, speed, 1e-5f);
        // The braking is a twentieth of the starting speed, so both cases rise for the same time:
        // 3.25 / 0.1625 and 4.875 / 0.24375 are both 20 frames. The faster petal only gets higher.
        EXPECT_NEAR(e->accel.y, -0.05f * speed, 1e-6f);
        int frames = 0;
        // work[5] turns non-zero when the rise ends. The limit of 60 keeps the loop from running
        // forever if that never happens.
        while (e->work[5] == 0 && frames < 60) {
            fx.move(1);
            frames++;
        }
        EXPECT_NEAR(frames, 20, 1) << "rising until the vertical speed runs out";
        EXPECT_FLOAT_EQ(e->accel.y, -0.05f);
        fx.move(1);
        // The sway moves x and z by equal and opposite amounts, so it runs along a diagonal and
        // leaves the height to the velocity.
        EXPECT_FLOAT_EQ(e->offset.z, -e->offset.x);
        EXPECT_FLOAT_EQ(e->offset.y, 0.0f);
        EXPECT_LE(std::abs(e->offset.x), 2.0f);
        // Brings the total to 59 steps whatever the rise took: frames, plus the one step above,
        // plus 58 - frames. The next step is then the 60th.
        fx.move(58 - frames);
        EXPECT_NE(fx.first(FLOWER_PETAL), nullptr);
        fx.move(1);
        EXPECT_EQ(fx.first(FLOWER_PETAL), nullptr) << "60 frames";
    }
}

TEST(EffectFlying, PetalTakesTheFieldsFlowerPaletteAndFadesOut) {
    EffectShell fx;
    fx.make(FLOWER_PETAL, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, 5); // cosmos of colour 2
    fx.move(50);
    EXPECT_EQ(calls_of(fx.drawn().all, effect_flying_models.petal[1].list), 0) << "no field, no palette";
    CollisionField field{2, 2};
    uint8_t palettes[3][32]{};
    // The three cosmos colours use field palettes 8 to 10. Petal 5 is 1 x 3 + 2, so it must pick
    // the third, palettes[2]. The field has to exist before this line, which writes through
    // field_current.
    for (int c = 0; c < 3; c++) field_current->palettes[8 + c] = palettes[c];
    const EffectDrawWords words = fx.drawn();
    EXPECT_EQ(words.segment8, palettes[2]);
    ASSERT_EQ(words.prims.size(), 1u);
    // No step is taken between the two draws, so 10 frames are still left and the alpha is 255 x
    // 10 / 20 = 127.5, cut to 0x7F.
    EXPECT_EQ(words.prims[0].w1, 0xFFFFFF7Fu) << "10 of its last 20 frames left";
    EXPECT_EQ(calls_of(words.all, effect_flying_models.petal[1].list), 1);
}

TEST(EffectFlying, PetalTumblesAboutZFirstThenAboutX) {
    EffectShell fx;
    CollisionField field{2, 2};
    uint8_t palettes[3][32]{};
    for (int c = 0; c < 3; c++) field_current->palettes[8 + c] = palettes[c];
    fx.make(FLOWER_PETAL, {100.0f, 20.0f, 60.0f}, 2, 0, 0xFFFF, 9);
    effect_instance* e = fx.first(FLOWER_PETAL);
    ASSERT_NE(e, nullptr);
    // The angles and the offset are set by hand so that the matrix does not depend on the petal's
    // random start. A full turn is 0x10000.
    e->work[2] = 0x4000; // a quarter turn about X
    e->work[3] = 0x4000; // a quarter turn about Z
    e->offset = {2.0f, 0.0f, -2.0f};
    const EffectDrawWords words = fx.drawn();
    ASSERT_EQ(words.matrices.size(), 1u);
    Matrix4f m;
    mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(words.matrices[0].ptr), &m);
    // The quarter turn about Z carries the piece's +x to +y, the one about X then carries it to +z;
    // the other way round +x would end on +y.
    const float s = 0.009f;
    struct Row {
        int row;
        float x, y, z;
    };
    // Row 0 is where the model's x axis ends up, at the drawing scale. Row 3 is the translation,
    // position plus offset: 100 + 2, 20 + 0 and 60 - 2.
    const Row rows[] = {{0, 0.0f, 0.0f, s}, {3, 102.0f, 20.0f, 58.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_NEAR(m.m[r.row][0], r.x, 1e-4f);
        EXPECT_NEAR(m.m[r.row][1], r.y, 1e-4f);
        EXPECT_NEAR(m.m[r.row][2], r.z, 1e-4f);
    }
}

class ChipsTest : public ::testing::Test {
protected:
    CollisionField field{2, 2};
    EffectShell fx;
    // Makes a chip with the heading 0x4000, which faces +x, and returns the first live one. That
    // is the new chip as long as a test makes only one.
    effect_instance* chip(const Vec3f& at) {
        fx.make(WOOD_CHIPS, at, 2, 0x4000);
        return fx.first(WOOD_CHIPS);
    }
};

TEST_F(ChipsTest, ThrownBehindTheChopperWithinEightyDegrees) {
    ScriptedRandom random;
    random.queue({0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f});
    effect_instance* e = chip({100.0f, 30.0f, 100.0f});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->timer, 70);
    EXPECT_GE(e->scale.x, 0.003f);
    EXPECT_LT(e->scale.x, 0.005f);
    EXPECT_FLOAT_EQ(e->offset.y, 3.0f);
    // Facing +x, the chip flies towards -x at 0.5, 1.5 up.
    EXPECT_NEAR(e->velocity.x, -0.5f, 1e-4f);
    EXPECT_NEAR(e->velocity.z, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e->velocity.y, 1.5f);
    EXPECT_FLOAT_EQ(e->accel.y, -0.25f);
}

TEST_F(ChipsTest, BouncesOnTheGroundLosingSpeedAndHalvingItsTumble) {
    effect_instance* e = chip({100.0f, 30.0f, 100.0f});
    // The chip starts 1 above the ground falling at 3. Gravity of 0.25 is added first, so it would
    // reach 1 - 3.25 = -2.25 and is put back on the ground at 0.
    e->pos = {100.0f, 1.0f, 100.0f};
    e->offset.y = 0.0f;
    e->velocity = {1.0f, -3.0f, 2.0f};
    e->work[1] = 0x1000;
    e->work[3] = -0x800;
    fx.move(1);
    EXPECT_FLOAT_EQ(e->pos.y, 0.0f);
    // The rebound takes the speed after gravity, 3.25, and keeps 0.6 of it, which is 1.95 upwards.
    // The horizontal speeds are cut by the same factor but keep their direction.
    EXPECT_NEAR(e->velocity.y, 3.25f * 0.6f, 1e-5f);
    EXPECT_NEAR(e->velocity.x, 0.6f, 1e-6f);
    EXPECT_NEAR(e->velocity.z, 1.2f, 1e-6f);
    EXPECT_EQ(e->work[1], 0x800);
    EXPECT_EQ(e->work[3], -0x400);
}

TEST_F(ChipsTest, StepsBackOffAStepItFliesInto) {
    field.flat(3, 2, 0, 4); // a step 40 high at x 120-160
    const Vec3f on_step{130.0f, 5.0f, 100.0f};
    // Checks the set-up itself: the chip at height 5 must really be over ground 40 high, or the
    // step back below would prove nothing.
    ASSERT_FLOAT_EQ(m_collision_bg_ground_height(nullptr, &on_step, 0.0f), 40.0f);
    effect_instance* e = chip({100.0f, 30.0f, 100.0f});
    e->pos = on_step; // moved over the step's edge last frame, below its top
    e->offset.y = 0.0f;
    // The upward 0.25 cancels one frame of gravity, so the height stays at exactly 5 and only the
    // horizontal reaction shows.
    e->velocity = {2.0f, 0.25f, 1.0f};
    fx.move(1);
    // The move to x 132 is undone, and both horizontal speeds are reversed at 0.6 of their size: 2
    // becomes -1.2 and 1 becomes -0.6. The chip is not lifted to the top of the step.
    EXPECT_FLOAT_EQ(e->pos.x, 130.0f);
    EXPECT_FLOAT_EQ(e->pos.y, 5.0f);
    EXPECT_FLOAT_EQ(e->velocity.x, -1.2f);
    EXPECT_FLOAT_EQ(e->velocity.z, -0.6f);
}

TEST(EffectFlying, SplashEmitterThrowsADropEverySecondStepOnlyInRain) {
    for (int16_t weather : {0, 1, 2}) {
        SCOPED_TRACE(weather);
        common_data.rt.weather_kind = weather;
        EffectShell fx;
        EffectRequests made{SPLASH_EMITTER};
        fx.make(SPLASH_EMITTER, {100.0f, 0.0f, 100.0f}, 2, 0x4000, 0x42);
        const effect_instance* e = fx.first(SPLASH_EMITTER);
        ASSERT_NE(e, nullptr);
        // The emitter sits 20 behind the given point along its heading and 45 above it. Heading
        // 0x4000 faces +x, so x is 100 - 20.
        EXPECT_NEAR(e->pos.x, 80.0f, 1e-3f);
        EXPECT_FLOAT_EQ(e->pos.y, 45.0f);
        EXPECT_NEAR(e->pos.z, 100.0f, 1e-3f);
        std::vector<int> frames;
        for (int frame = 1; frame <= 24; frame++) {
            // Comparing the number of requests before and after one step tells in which steps a
            // drop was thrown.
            const size_t before = made.all.size();
            fx.move(1);
            if (made.all.size() > before) frames.push_back(frame);
        }
        EXPECT_EQ(fx.first(SPLASH_EMITTER), nullptr) << "24 steps";
        if (weather != 1) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        EXPECT_EQ(frames, (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}));
        for (const EffectRequest& r : made.all) {
            EXPECT_EQ(r.type, SPLASH_DROP);
            EXPECT_EQ(r.angle, 0x4000);
            EXPECT_EQ(r.argument, 0x42);
        }
    }
    // The weather is global and outlives the shell, so it is set back to 0 for the tests that
    // follow.
    common_data.rt.weather_kind = 0;
}

TEST(EffectFlying, SplashDropFliesAt2Point5AndSwellsByItsSizeKeys) {
    EffectShell fx;
    fx.make(SPLASH_DROP, {0.0f, 50.0f, 0.0f}, 2, 0x2000);
    effect_instance* e = fx.first(SPLASH_DROP);
    ASSERT_NE(e, nullptr);
    const Vec3f& v = e->velocity;
    // Only the length of the velocity is compared, so the check does not depend on the direction
    // the drop takes.
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.5f, 1e-3f);
    EXPECT_FLOAT_EQ(e->accel.y, -0.105f);
    struct Case {
        float time_left, size;
    };
    // Time left counts down, so the table reads from birth to end: the drop grows from nothing to
    // full size at 8 frames left, then shrinks to half, which it still has at 0.
    const Case cases[] = {{20.0f, 0.0f}, {18.0f, 0.1f}, {15.0f, 0.4f}, {8.0f, 1.0f},
                          {5.0f, 0.8f},  {2.0f, 0.5f},  {0.0f, 0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(effect_splash_drop_size(c.time_left), c.size, 1e-6f) << c.time_left;
    fx.move(19);
    ASSERT_NE(fx.first(SPLASH_DROP), nullptr);
    fx.move(1);
    EXPECT_EQ(fx.first(SPLASH_DROP), nullptr) << "20 frames";
}

TEST(EffectFlying, CockroachGrowsInSwaysFromPhaseZeroAndThinsOut) {
    EffectShell fx;
    fx.make(COCKROACH, {0.0f, 0.0f, 0.0f}, 1);
    effect_instance* e = fx.first(COCKROACH);
    ASSERT_NE(e, nullptr);
    fx.move(1);
    // time left 189: grown 1/30 of the way; the sway's phase 1000.
    EXPECT_NEAR(e->scale.x, 0.005f / 30.0f, 1e-7f);
    EXPECT_NEAR(e->offset.x, std::sin(1000.0f * 6.2831855f / 65536.0f) * 2.0f, 3e-3f);
    EXPECT_NEAR(e->work[0], -std::cos(1000.0f * 6.2831855f / 65536.0f) * 2000.0f, 3.0f);
    // The first step moves by the full starting speed and applies the drag afterwards, so the
    // position shows 2.325 while the velocity is already 2.325 x 0.806, about 1.874.
    EXPECT_NEAR(e->pos.y, 2.325f, 1e-5f);
    EXPECT_NEAR(e->velocity.y, 2.325f * std::sqrt(0.65f), 1e-5f);
    fx.move(28); // 161 left
    // Growth stops one thirtieth short of 0.005: the last growing step is at 161 left, and the
    // size of 29/30 is then held.
    EXPECT_NEAR(e->scale.x, 0.005f * 29.0f / 30.0f, 1e-7f);
    fx.move(80); // 81 left
    EXPECT_NEAR(e->scale.x, 0.005f * 29.0f / 30.0f, 1e-7f) << "kept until 60 left";
    // The offset's y and z hold the amplitudes of the sway, 2 for the sideways offset and 2000 for
    // the angle in work[0], not displacements. Both are smaller by 60 left.
    EXPECT_FLOAT_EQ(e->offset.y, 2.0f) << "no decay before 80 left";
    fx.move(21); // 60 left
    EXPECT_LT(e->offset.y, 2.0f);
    EXPECT_LT(e->offset.z, 2000.0f);
    fx.move(30); // 30 left
    // With 30 of the last 60 frames left the width is 0.005 x 30 / 60, while the height has grown
    // to 1.5 times 0.005.
    EXPECT_NEAR(e->scale.x, 0.0025f, 1e-6f);
    EXPECT_NEAR(e->scale.y, 0.0075f, 1e-6f);
    const EffectDrawWords words = fx.drawn();
    ASSERT_EQ(words.prims.size(), 1u);
    EXPECT_EQ(words.prims[0].w1, 0xFFFFFFFFu);
    EXPECT_NE(words.segment8, nullptr) << "the image of the frame";
    fx.move(30);
    EXPECT_EQ(fx.first(COCKROACH), nullptr) << "190 frames";
}

TEST(EffectFlying, FurnitureFliesOnAnArcPeakingAt18AndRaisesDustWhereItLands) {
    EffectShell fx;
    EffectRequests made{FURNITURE_FLIGHT};
    // The player must be placed before the effect is made, as the flight starts from him: 20 up
    // and 10 ahead.
    fx.shell().place_player(0.0f, 0.0f, 0.0f); // facing +z
    const Vec3f target{100.0f, 0.0f, 200.0f};
    fx.make(FURNITURE_FLIGHT, target, 2, 0, 0x31, 0);
    effect_instance* e = fx.first(FURNITURE_FLIGHT);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->pos.y, 20.0f);
    EXPECT_FLOAT_EQ(e->pos.z, 10.0f);
    float highest = 0.0f;
    int peak = 0;
    int dust_at = -1;
    for (int frame = 1; frame <= 36; frame++) {
        fx.move(1);
        const int c = static_cast<int>(36 - frame);
        // The straight line under the arc falls from 20 at 36 frames left to 0 at 8 left. At 22
        // left it is 20 x 14 / 28 = 10. Taking it away leaves the arc alone, whose peak can then
        // be compared with 20.
        const float base = c >= 36 ? 20.0f : (c <= 8 ? 0.0f : 20.0f * static_cast<float>(c - 8) / 28.0f);
        // The piece ends on the last of these steps, so its position is read only while first()
        // still finds it.
        const float arc = e != nullptr && fx.first(FURNITURE_FLIGHT) != nullptr ? e->pos.y - base : 0.0f;
        if (c > 10 && arc > highest) {
            highest = arc;
            peak = c;
        }
        if (c == 8) {
            EXPECT_FLOAT_EQ(e->pos.x, 100.0f);
            EXPECT_FLOAT_EQ(e->pos.z, 200.0f);
        }
        // Keeps the first count at which dust was seen. It comes at 2 left, six frames after the
        // furniture reached its target.
        if (dust_at < 0 && !made.of(DUST_BILLOW).empty()) dust_at = c;
    }
    EXPECT_EQ(peak, 18);
    EXPECT_NEAR(highest, 20.0f, 1e-4f);
    ASSERT_EQ(made.of(DUST_BILLOW).size(), 1u);
    EXPECT_EQ(dust_at, 2);
    const EffectRequest dust = made.of(DUST_BILLOW)[0];
    EXPECT_EQ(dust.param_b, 3);
    EXPECT_FLOAT_EQ(dust.position.y, 5.0f);
    EXPECT_EQ(fx.first(FURNITURE_FLIGHT), nullptr);
}

TEST(EffectFlying, FurnitureDrawsTheClampedModelsListsInTheOpaqueList) {
    GfxCommand lists[6][2][1]{};
    for (int i = 0; i < 6; i++)
        for (int k = 0; k < 2; k++) furniture_flight_models.lists[i][k] = lists[i][k];
    for (int16_t model : {0, 3, 9}) {
        SCOPED_TRACE(model);
        EffectShell fx;
        fx.make(FURNITURE_FLIGHT, {0.0f, 0.0f, 0.0f}, 2, 0, 0, model);
        fx.move(5);
        fx.draw();
        const std::vector<GfxCommand> opaque = fx.commands(kListOpaque);
        const int m = std::min<int>(model, 5);
        EXPECT_EQ(calls_of(opaque, lists[m][0]), 1);
        EXPECT_EQ(calls_of(opaque, lists[m][1]), 1);
    }
    // The global table still points to the lists on this test's stack, so it must be emptied
    // before they go out of scope.
    furniture_flight_models = {};
}

TEST(EffectFlying, FurnitureModelsComeFromTheGameDataFile) {
    // Model 3's two lists and model 5's first; the table holds the models' pairs in order.
    GameDataFile file("orvelan-game-data 1\n"
                      "record lists GfxCommand 6\n"
                      "  0xE0000000 0xB1 -  0xDF000000 0 -  0xE0000000 0xB2 -  0xDF000000 0 -\n"
                      "  0xE0000000 0xB3 -  0xDF000000 0 -\n"
                      "end\n"
                      "table furniture_flight_models\n"
                      "  - -  - -  - -  @lists[0] @lists[2]  - -  @lists[4] -\n"
                      "end\n");
    ASSERT_TRUE(file.applied()) << file.error();
    EXPECT_EQ(furniture_variant_dl_a(2), nullptr);
    ASSERT_NE(furniture_variant_dl_a(9), nullptr);
    EXPECT_EQ(furniture_variant_dl_a(9)->w1, 0xB3u) << "clamped to model 5";
    // Model 5 has only its first list in the table, so the second stays null after clamping too.
    EXPECT_EQ(furniture_variant_dl_b(9), nullptr);
    EffectShell fx;
    fx.make(FURNITURE_FLIGHT, {0.0f, 0.0f, 0.0f}, 2, 0, 0, 3);
    fx.move(5);
    fx.draw();
    // Only called lists that begin with the marker word 0xE0000000 are collected, so other lists
    // in the frame do not count. The values show that model 3's first list is called before its
    // second.
    std::vector<uint32_t> called;
    for (const GfxCommand& c : fx.commands(kListOpaque))
        if (c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr)->w0 == 0xE0000000u)
            called.push_back(reinterpret_cast<const GfxCommand*>(c.ptr)->w1);
    EXPECT_EQ(called, (std::vector<uint32_t>{0xB1, 0xB2}));
}

class FloorRunnerTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    // The scene is global save data, so it is read when the fixture is built and put back in
    // TearDown, even after a failed assertion.
    uint32_t saved_scene = common_data.save.header.scene;
    void TearDown() override { common_data.save.header.scene = saved_scene; }
};

TEST_F(FloorRunnerTest, RoomsByScene) {
    struct Case {
        int scene;
        FloorRunnerRoom room;
    };
    const Case cases[] = {{6, {40, 280, 40, 440}},  {48, {40, 280, 40, 440}}, {20, {40, 200, 40, 360}},
                          {22, {40, 360, 40, 520}}, {45, {40, 360, 40, 520}}, {47, {40, 360, 40, 520}},
                          {46, {0, 0, 0, 0}},       {0, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        const FloorRunnerRoom r = floor_runner_room(c.scene);
        EXPECT_EQ(std::make_tuple(r.min_x, r.max_x, r.min_z, r.max_z),
                  std::make_tuple(c.room.min_x, c.room.max_x, c.room.min_z, c.room.max_z))
            << c.scene;
    }
}

TEST_F(FloorRunnerTest, RefusedFacingANearWallSquashedAndHalvedNearTheFarOne) {
    common_data.save.header.scene = 6;
    EffectShell fx;
    fx.make(FLOOR_RUNNER, {265.0f, 0.0f, 200.0f}, 2, 0x4000);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1103,").size(), 0u);
    // The refused runner is still an instance until its first step, so the check comes after that
    // step.
    fx.move(1);
    EXPECT_EQ(fx.first(FLOOR_RUNNER), nullptr) << "refused silently";

    // At x 250 the wall at 280 is 30 away and the runner starts; at 265 it was 15 away. The log
    // keeps growing, so a count of 1 here covers both attempts.
    fx.make(FLOOR_RUNNER, {250.0f, 0.0f, 200.0f}, 2, 0x4000);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1103,").size(), 1u);
    effect_instance* e = fx.first(FLOOR_RUNNER);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->param_a, 0x4000);
    fx.move(7); // x 264: 16 from the wall
    EXPECT_NEAR(e->pos.x, 264.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e->scale.z, 1.0f);
    EXPECT_NEAR(e->velocity.x, 2.0f, 1e-5f);
    // The runner still moves 2 in this step, from 264 to 266, and only then is slowed to 1. Its
    // length is the distance left over 16, here 14 / 16.
    fx.move(1); // x 266
    EXPECT_NEAR(e->scale.z, 14.0f / 16.0f, 1e-5f);
    EXPECT_NEAR(e->velocity.x, 1.0f, 1e-5f);
    fx.move(4); // x 270: slowed only once
    EXPECT_NEAR(e->pos.x, 270.0f, 1e-3f);
    EXPECT_NEAR(e->scale.z, 10.0f / 16.0f, 1e-5f);
    EXPECT_NEAR(e->velocity.x, 1.0f, 1e-5f);
    // Ten steps of 1 bring it to exactly 280, where its length is 0 but it still lives. The limit
    // belongs to the room, and only 281 ends it.
    fx.move(10); // x 280, still in the room
    ASSERT_NE(fx.first(FLOOR_RUNNER), nullptr);
    EXPECT_FLOAT_EQ(e->scale.z, 0.0f);
    fx.move(1);
    EXPECT_EQ(fx.first(FLOOR_RUNNER), nullptr) << "past x = 280";
}

TEST_F(FloorRunnerTest, OtherHeadingsStartWithoutTheSoundAndEndOutsideTheHouseRooms) {
    common_data.save.header.scene = 6;
    EffectShell fx;
    fx.make(FLOOR_RUNNER, {100.0f, 0.0f, 100.0f}, 2, 0x2000);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1103,").size(), 0u);
    fx.move(1);
    ASSERT_NE(fx.first(FLOOR_RUNNER), nullptr);
    EXPECT_NEAR(fx.first(FLOOR_RUNNER)->pos.x, 100.0f + 2.0f * std::sqrt(0.5f), 3e-3f);
    // Ends the first runner by hand, so that first() below can only find the second one.
    fx.first(FLOOR_RUNNER)->timer = 0;
    fx.move(1);
    // Scene 46 has a room of all zeros, so x 100 is already past its limit and the runner ends at
    // its first step.
    common_data.save.header.scene = 46;
    fx.make(FLOOR_RUNNER, {100.0f, 0.0f, 100.0f}, 2, 0x2000);
    fx.move(1);
    EXPECT_EQ(fx.first(FLOOR_RUNNER), nullptr);
}

} // namespace
