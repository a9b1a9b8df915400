// Turn footprints and body prints.
#include "support/game/effect_harness.h"

#include "effect/ef_ground_assets.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Checks how turn footprints and body prints are made, drawn and ended on sand, grass and snow.
// The fixture lays a flat sand field at height 0 and sets season 1; a test overrides the season or
// passes another ground kind where it needs one. A print is made through the effect shell, stepped
// with move and then drawn, and its colour, alpha and matrix are read from that draw. The season
// is global, so it goes back to 0 after each test.
class EffectMarks : public ::testing::Test {
protected:
    void SetUp() override {
        field.flat_rect(0, 0, 15, 15, kGroundSand, 0);
        game_clock().season = 1;
    }
    void TearDown() override { game_clock().season = 0; }
    // Draws afresh and takes the low byte of the last colour word, so 0x46323296 gives 0x96, or
    // 150.
    uint8_t alpha() {
        fx.draw();
        return static_cast<uint8_t>(last_prim_colour(fx.commands()).w1 & 0xFF);
    }
    CollisionField field{1, 1};
    EffectShell fx;
};

TEST_F(EffectMarks, TurnFootprintOnlyOnSnowAndSand) {
    struct Case {
        int32_t season;
        int16_t kind;
        uint32_t colour; // 0: never drawn
    };
    const Case cases[] = {{1, kGroundGrass, 0},
                          {3, 8, 0},
                          {3, 2, 0x00326496u},
                          {1, kGroundSand, 0x46323296u},
                          {3, kGroundWetSand, 0x46323296u}};
    for (const Case& c : cases) {
        game_clock().season = c.season;
        fx.make(TURN_FOOTPRINT, {100.0f, 30.0f, 100.0f}, 2, 0x1000, 0xFFFF, c.kind, 9);
        const effect_instance* print = fx.live(TURN_FOOTPRINT).back();
        EXPECT_EQ(print->param_a, 0);
        EXPECT_EQ(print->param_b, 0);
        fx.draw();
        EXPECT_EQ(calls_of(fx.commands(), effect_ground_models.turn_footprint.list), c.colour == 0 ? 0 : 1);
        if (c.colour != 0) EXPECT_EQ(last_prim_colour(fx.commands()).w1, c.colour) << c.season << "/" << c.kind;
        fx.move();
        // A print with nothing to show is still made and lives until its first move, so the draw
        // above meets it and has to skip it.
        EXPECT_EQ(fx.live(TURN_FOOTPRINT).empty(), c.colour == 0) << c.season << "/" << c.kind;
        // With one frame left the next move ends the print, so the following row starts with none
        // alive.
        for (effect_instance* e : fx.live(TURN_FOOTPRINT)) e->timer = 1;
        fx.move();
    }
}

TEST_F(EffectMarks, TurnFootprintWidensThenFades) {
    fx.make(TURN_FOOTPRINT, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, kGroundSand, 0);
    const effect_instance* print = fx.first(TURN_FOOTPRINT);
    EXPECT_EQ(print->work[0], 0) << "flat sand";
    EXPECT_EQ(print->work[1], 0);
    EXPECT_EQ(print->timer, 160);
    EXPECT_FLOAT_EQ(print->pos.y, 2.0f);
    struct Step {
        int frames;
        float width;
        uint8_t alpha;
    };
    // m[0][0] and m[2][2] stand at 3/4, 7/8 and all of 0.00725 after 2, 5 and 8 frames. The steps
    // add up to 159 frames, where the alpha is already 0 with one of the 160 frames left.
    const Step steps[] = {{2, 0.0054375f, 150}, {3, 0.00634375f, 150}, {3, 0.00725f, 150},
                          {110, 0.00725f, 150}, {20, 0.00725f, 76},    {21, 0.00725f, 0}};
    for (const Step& s : steps) {
        fx.move(s.frames);
        // alpha() has to come first: its draw leaves the matrix whose diagonal is read next.
        EXPECT_EQ(alpha(), s.alpha);
        EXPECT_NEAR(mtxstk_current()->m[0][0], s.width, 1e-7f);
        EXPECT_NEAR(mtxstk_current()->m[2][2], s.width, 1e-7f);
        EXPECT_NEAR(mtxstk_current()->m[1][1], 0.00725f, 1e-7f);
    }
    fx.move();
    EXPECT_TRUE(fx.live(TURN_FOOTPRINT).empty());
}

TEST_F(EffectMarks, BodyPrintLifeAndFadeBySnowOrSand) {
    struct Case {
        int32_t season;
        int16_t kind;
        int16_t life;
        int fade_from;
        uint32_t colour;
    };
    for (const Case& c : {Case{3, 1, 800, 500, 0x00326400u}, Case{1, kGroundSand, 600, 360, 0x46323200u}}) {
        game_clock().season = c.season;
        fx.make(BODY_PRINT, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, c.kind, 0);
        effect_instance* print = fx.live(BODY_PRINT).back();
        EXPECT_EQ(print->timer, c.life);
        EXPECT_FLOAT_EQ(print->pos.z, 107.0f) << "7 along its facing";
        EXPECT_FLOAT_EQ(print->pos.y, 0.6f) << "flat: no slope term";
        fx.move(10);
        EXPECT_FLOAT_EQ(print->scale.x, 0.021f) << "widened 0.0005 a frame";
        EXPECT_FLOAT_EQ(print->scale.z, 0.021f);
        EXPECT_FLOAT_EQ(print->scale.y, 0.016f);
        fx.move(c.fade_from - 10);
        fx.draw();
        // The row's colour has a zero low byte, so the OR puts in the alpha, still at its full 150
        // when the fade begins.
        EXPECT_EQ(last_prim_colour(fx.commands()).w1, c.colour | 150u);
        fx.move((c.life - c.fade_from) / 2);
        EXPECT_NEAR(alpha(), 75, 1) << "half faded";
        // Stops one frame short of the end: on snow 10 + 490 + 150 + 149 = 799 of 800.
        fx.move(c.life - c.fade_from - (c.life - c.fade_from) / 2 - 1);
        EXPECT_EQ(fx.live(BODY_PRINT).size(), 1u);
        fx.move();
        EXPECT_TRUE(fx.live(BODY_PRINT).empty()) << c.life;
    }
    game_clock().season = 1;
    fx.make(BODY_PRINT, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, 1, 0);
    fx.draw();
    EXPECT_EQ(calls_of(fx.commands(), effect_ground_models.body_print.list), 0);
    fx.move();
    EXPECT_TRUE(fx.live(BODY_PRINT).empty()) << "no print on grass outside winter";
}

TEST_F(EffectMarks, BodyPrintOverAHoleVanishesWithinFrames) {
    field.item(2, 2, 0x005D); // the unit at (80-120, 80-120)
    // Made at z 93, the print is put 7 along its facing, at the middle of the hole's unit.
    fx.make(BODY_PRINT, {100.0f, 0.0f, 93.0f}, 2, 0, 0xFFFF, kGroundSand, 0);
    effect_instance* print = fx.first(BODY_PRINT);
    ASSERT_FLOAT_EQ(print->pos.z, 100.0f);
    fx.move(9);
    EXPECT_EQ(print->work[4], 1);
    // On sand the fade takes the last 600 - 360 = 240 frames, so an alpha of 20 means about 240 x
    // 20 / 150 = 32 frames left after only 9 moves.
    EXPECT_LE(alpha(), 20) << "71 frames of life gone per frame";
    // Lands at x 300, z 300, over a unit without the item, and so loses one frame a move: 600 - 9
    // = 591.
    fx.make(BODY_PRINT, {300.0f, 0.0f, 293.0f}, 2, 0, 0xFFFF, kGroundSand, 0);
    effect_instance* plain = fx.live(BODY_PRINT).back();
    fx.move(9);
    EXPECT_EQ(plain->work[4], 0);
    EXPECT_FLOAT_EQ(plain->time_left, 591.0f);
    fx.move(40);
    EXPECT_EQ(fx.live(BODY_PRINT).size(), 1u) << "the one over the hole has run out";
}

TEST_F(EffectMarks, BodyPrintRaisedOnASlope) {
    for (int x = 0; x < 16; x++)
        for (int z = 0; z < 16; z++) field.set_word(x, z, CollisionField::word(kGroundSand, 6, 0, 8, 12, 4));
    const Vec3f at{100.0f, 0.0f, 100.0f};
    RotAngles tilt{};
    // Height and tilt are taken at the requested point, not at the print's place 7 further on; the
    // slope term makes up for that distance.
    const float ground = m_collision_bg_ground_height(&tilt, &at, 0.0f);
    ASSERT_NE(tilt.x, 0);
    fx.make(BODY_PRINT, at, 2, 0, 0xFFFF, kGroundSand, 0);
    const effect_instance* print = fx.first(BODY_PRINT);
    // Facing +z: the slope term is -tan(tilt about x) x 7, plus 1.4.
    const float tan_x = angle_sin_f32(tilt.x) / angle_cos_f32(tilt.x);
    EXPECT_NEAR(print->pos.y, ground + 0.6f - tan_x * 7.0f + 1.4f, 1e-4f);
    EXPECT_EQ(print->work[0], tilt.x);
    EXPECT_EQ(print->work[2], tilt.z);
}

} // namespace
