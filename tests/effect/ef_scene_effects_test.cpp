// The effects of single scenes: the ball's bounces, walls and basket, the tape's widths and alpha,
// the tent lamp by day and night and the screen texts.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "effect/ef_scene_assets.h"
#include "effect/ef_scene_effects.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Runs the ball, the tape, the tent lamp and the screen texts frame by frame and compares their
// state, sounds and draw commands with worked values. The ball's tests share this fixture: a
// collision field to bounce on, the effect shell that steps and draws, and fakes whose log records
// the sounds. The lamp and the texts draw from the global effect_scene_data, which a test fills
// directly or from a data file before it draws. The lamp also follows the global clock, so its
// tests set the time first.
class BallTossTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    CollisionField field{2, 2};
    EffectShell fx;
    effect_instance* ball(const Vec3f& at, const Vec3f& velocity, int16_t team = 0) {
        fx.make(BALL_TOSS, at, 2, 0, 0xFFFF, team, 0x2000);
        effect_instance* e = fx.first(BALL_TOSS);
        if (e != nullptr) {
            // Replaces the throw that construction worked out, random part included, so the tests
            // start from known values.
            e->velocity = velocity;
            e->work[1] = 0x400;
        }
        return e;
    }
    // The comma ends the number, so a count for 34 would not take in 341.
    size_t sounds(int n) { return fakes.log.starting("Vx_SourceSeStart(" + std::to_string(n) + ",").size(); }
};

TEST_F(BallTossTest, ThrownAlongItsHeadingAndElevation) {
    ScriptedRandom random;
    random.queue({0.0f});
    fx.make(BALL_TOSS, {100.0f, 20.0f, 100.0f}, 2, 0x4000, 0xFFFF, 7, 0x2000);
    const effect_instance* e = fx.first(BALL_TOSS);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->timer, 200);
    EXPECT_EQ(e->param_a, 1) << "any team but 0 is white";
    // Heading 0x4000 is a quarter turn, towards +x, and elevation 0x2000 an eighth, so the speed
    // of 4.9 splits evenly into about 3.46 along x and 3.46 up, with nothing along z.
    const float along = 4.9f * std::sqrt(0.5f);
    EXPECT_NEAR(e->velocity.x, along, 5e-3f);
    EXPECT_NEAR(e->velocity.y, along, 5e-3f);
    EXPECT_NEAR(e->velocity.z, 0.0f, 5e-3f);
    EXPECT_FLOAT_EQ(e->offset.x, 20.0f);
    EXPECT_FLOAT_EQ(e->offset.y, 3.0f);
    EXPECT_FLOAT_EQ(e->offset.z, 3.0f);
    // 65536 / 360 = 182.04445 angle units make a degree, so the value lies between -1.25 and 6.25
    // degrees, about -228 to 1137 units.
    EXPECT_GE(e->work[1], static_cast<int16_t>(-1.25f * 182.04445f) - 1);
    EXPECT_LE(e->work[1], static_cast<int16_t>(6.25f * 182.04445f));
    EXPECT_EQ(sounds(338), 1u);
}

TEST_F(BallTossTest, BouncesWithHalfItsSpeedAndSoundsOnlyAbove2) {
    struct Case {
        float fall;
        size_t sound;
    };
    for (const Case& c : {Case{-3.0f, 0}, Case{-5.0f, 1}}) {
        SCOPED_TRACE(c.fall);
        fakes.log.clear();
        effect_instance* e = ball({100.0f, 4.0f, 100.0f}, {2.0f, c.fall, 1.0f});
        ASSERT_NE(e, nullptr);
        fx.move(1);
        // The fall gains 0.15 before the landing, so -5 becomes -5.15 and rebounds at 2.575,
        // enough for the sound; -3 rebounds at 1.575, under the limit of 2.
        const float landing = c.fall - 0.15f;
        EXPECT_FLOAT_EQ(e->pos.y, 3.0f);
        EXPECT_NEAR(e->velocity.y, -0.5f * landing, 1e-5f);
        EXPECT_NEAR(e->velocity.x, 1.0f, 1e-6f);
        EXPECT_NEAR(e->velocity.z, 0.5f, 1e-6f);
        EXPECT_EQ(e->work[1], 0x200);
        EXPECT_NEAR(e->scale.y, (-0.5f * landing * 0.1f + 0.9f) * 0.005f, 1e-7f) << "stretched by its speed";
        EXPECT_EQ(sounds(341), c.sound);
        // Ends the ball, so that first() finds the new one in the next round.
        e->timer = 0;
        fx.move(1);
    }
}

TEST_F(BallTossTest, ThrownAtAWallLosesUpTo80PercentAndTurnsBack) {
    field.flat(3, 2, 0, 4); // a wall 40 high from x 120
    effect_instance* e = ball({118.0f, 10.0f, 100.0f}, {4.0f, 0.0f, 2.0f});
    ASSERT_NE(e, nullptr);
    // Set up only after the ball is made, because making it draws random numbers too and would use
    // up the queue.
    ScriptedRandom random;
    random.queue({0.5f, 0.25f});
    fx.move(1);
    EXPECT_FLOAT_EQ(e->pos.x, 118.0f) << "the step into the wall undone";
    EXPECT_FLOAT_EQ(e->pos.z, 100.0f);
    // Each ground speed is multiplied by -0.8 times a random number: 4 x 0.8 x 0.5 = 1.6 and 2 x
    // 0.8 x 0.25 = 0.4. z turns back as well, though the ball hit the wall along x.
    EXPECT_NEAR(e->velocity.x, -1.6f, 1e-6f);
    EXPECT_NEAR(e->velocity.z, -0.4f, 1e-6f);
    EXPECT_NEAR(e->velocity.y, 0.075f, 1e-6f) << "halved and reversed";
    EXPECT_FLOAT_EQ(e->offset.y, 3.0f);
    EXPECT_EQ(sounds(339), 1u);
}

TEST_F(BallTossTest, SettlesIntoTheBasketWithoutShadowAndEndsAtItsCentre) {
    field.item(2, 2, kBallTossBasket);
    effect_instance* e = ball({104.0f, 10.0f, 97.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_NE(e, nullptr);
    int frames = 0;
    bool shadow_after_catch = false;
    // 200 frames is the ball's own life, so ending sooner shows that the basket ended it and not
    // the timer.
    while (fx.first(BALL_TOSS) != nullptr && frames < 200) {
        fx.move(1);
        frames++;
        // The lowest bit of work[2] marks the catch. e is read even after the ball has ended; this
        // and the checks below count on the instance keeping its last values.
        if ((e->work[2] & 1) != 0 && fx.first(BALL_TOSS) != nullptr) {
            fx.draw();
            shadow_after_catch |= calls_of(fx.commands(kListShadow), effect_scene_models.ball_shadow.list) > 0;
        }
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(e->work[2], 3) << "caught, its sound played";
    EXPECT_FALSE(shadow_after_catch);
    EXPECT_NEAR(e->pos.x, 100.0f, 1.0f);
    EXPECT_NEAR(e->pos.z, 100.0f, 1.0f);
    EXPECT_NEAR(e->pos.y, 60.0f, 1.0f);
    EXPECT_EQ(sounds(340), 1u);
}

TEST_F(BallTossTest, StillInPlayItFadesOverItsLast20FramesAndEndsAfter200) {
    effect_instance* e = ball({100.0f, 50.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, 1);
    ASSERT_NE(e, nullptr);
    fx.move(1);
    EffectDrawWords words = fx.drawn();
    EXPECT_EQ(last_prim_colour(words.all).w1, 0xFFFFFFFFu);
    EXPECT_EQ(calls_of(words.all, effect_scene_models.ball[1].list), 1);
    EXPECT_EQ(calls_of(fx.commands(kListShadow), effect_scene_models.ball_shadow.list), 1);
    fx.move(189); // 10 left
    words = fx.drawn();
    // 1 + 189 frames leave 10 of the 20 fading ones: 255 x 10 / 20 is cut to 127, or 0x7F.
    EXPECT_EQ(last_prim_colour(words.all).w1, 0xFFFFFF7Fu);
    fx.move(9);
    ASSERT_NE(fx.first(BALL_TOSS), nullptr);
    fx.move(1);
    EXPECT_EQ(fx.first(BALL_TOSS), nullptr);
}

TEST(EffectTape, WidthsSpreadAndAlphaFades) {
    struct Case {
        float t, c, b;
    };
    // t counts the frames left of 80. c widens to 0.01 over the first 12 frames, holds until 56
    // are left and then narrows to 0.007; b opens only over those last 56. At 28, half-way, c is
    // 0.0085 and b 0.005.
    const Case cases[] = {{80.0f, 0.0f, 0.0f},  {74.0f, 0.005f, 0.0f},    {68.0f, 0.01f, 0.0f}, {60.0f, 0.01f, 0.0f},
                          {56.0f, 0.01f, 0.0f}, {28.0f, 0.0085f, 0.005f}, {0.0f, 0.007f, 0.01f}};
    for (const Case& c : cases) {
        float cw = -1.0f, bw = -1.0f;
        effect_tape_widths(c.t, &cw, &bw);
        EXPECT_NEAR(cw, c.c, 1e-7f) << c.t;
        EXPECT_NEAR(bw, c.b, 1e-7f) << c.t;
    }
    EffectShell fx;
    fx.make(TAPE_PIECE, {10.0f, 20.0f, 30.0f}, 2, 0x1000, 0xFFFF, 0x4000, 0x800);
    effect_instance* e = fx.first(TAPE_PIECE);
    ASSERT_NE(e, nullptr);
    const Vec3f& v = e->velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-3f);
    EXPECT_EQ(e->work[0], 3640);
    EXPECT_EQ(e->work[1], 0x1000);
    fx.move(6);
    EXPECT_FLOAT_EQ(e->pos.y, 20.0f) << "still for 6 frames";
    fx.move(1);
    EXPECT_NE(e->pos.y, 20.0f);
    fx.move(59); // 14 left
    // 6 + 1 + 59 = 66 frames are gone. The alpha falls over the last 28: 255 x 14 / 28 is cut to
    // 127, and a frame later 255 x 13 / 28 to 118.
    EXPECT_EQ(last_prim_colour(fx.drawn().all).w1, 0x9B9B007Fu);
    fx.move(1);
    EXPECT_EQ(last_prim_colour(fx.drawn().all).w1 & 0xFF, 118u);
    fx.move(12);
    ASSERT_NE(fx.first(TAPE_PIECE), nullptr);
    fx.move(1);
    EXPECT_EQ(fx.first(TAPE_PIECE), nullptr) << "80 frames";
}

class TentLampTest : public ::testing::Test {
protected:
    int32_t saved = game_clock().day_seconds;
    void TearDown() override { game_clock().day_seconds = saved; }
    // Finds the lamp's colour command by its white colour word, whatever the low byte of w0, which
    // holds the share of the unlit texture: 0xFF by day, 0 when fully lit. With no match it
    // returns a zeroed command, so the caller's comparison fails.
    static GfxCommand lamp_prim(EffectShell& fx) {
        fx.draw();
        GfxCommand found{};
        for (const GfxCommand& c : fx.commands(kListOpaque))
            if ((c.w0 & 0xFFFFFF00u) == 0xFA000000u && c.w1 == 0xFFFFFFFFu) found = c;
        return found;
    }
};

TEST_F(TentLampTest, NightIsBefore5AndFrom18) {
    // 18000 is 5:00 and 64800 is 18:00; each is paired with the second before it to pin the edge.
    for (auto [t, night] : {std::pair{0, true}, {17999, true}, {18000, false}, {64799, false}, {64800, true}}) {
        game_clock().day_seconds = t;
        EXPECT_EQ(effect_tent_night(), night) << t;
    }
}

TEST_F(TentLampTest, UnlitByDayLitAtNightAndEasingInAfter18) {
    {
        game_clock().day_seconds = 12 * 3600;
        EffectShell fx;
        GfxCommand lamp[1]{};
        effect_scene_data.tent_lamp = lamp;
        fx.make(TENT_LAMP, {0.0f, 0.0f, 0.0f}, 3);
        effect_instance* e = fx.first(TENT_LAMP);
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->offset.x, 0.0f);
        EXPECT_EQ(lamp_prim(fx).w0, 0xFA0000FFu) << "all the unlit texture";
        EXPECT_EQ(calls_of(fx.commands(kListOpaque), lamp), 1);
        game_clock().day_seconds = 19 * 3600;
        fx.move(1);
        EXPECT_NEAR(e->offset.x, 0.015f, 1e-6f);
        fx.move(1);
        // Each frame closes 0.015 of the distance left to 1, so the second step adds 0.985 x
        // 0.015.
        EXPECT_NEAR(e->offset.x, 0.015f + 0.985f * 0.015f, 1e-6f);
        fx.move(400);
        // Easing alone would still be about 0.002 short after 402 frames, so the exact 1 shows
        // that the value does reach its end.
        EXPECT_FLOAT_EQ(e->offset.x, 1.0f);
        EXPECT_EQ(lamp_prim(fx).w0, 0xFA000000u) << "all the lit texture";
        EXPECT_EQ(fx.first(TENT_LAMP), e) << "renewed while the scene lives";
        // The global points to the local lamp, which goes away with this block.
        effect_scene_data = {};
    }
    EffectShell night;
    night.make(TENT_LAMP, {0.0f, 0.0f, 0.0f}, 3);
    EXPECT_FLOAT_EQ(night.first(TENT_LAMP)->offset.x, 1.0f) << "lit at once when made at night";
}

TEST(EffectScreenText, DrawsItsTextAtTheCentreOfItsCountForTwentyFrames) {
    const uint8_t ten[10] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'};
    const uint8_t nine[9] = {'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S'};
    effect_scene_data.screen_texts[0] = {ten, 10, 0xFFC8C8C8u};
    effect_scene_data.screen_texts[1] = {nine, 9, 0xFFC8C8C8u};
    // Indices 2 and -1 have no text: the effect is still made and lives its 20 frames, but it
    // draws nothing.
    for (int16_t index : {0, 1, 2, -1}) {
        SCOPED_TRACE(index);
        EffectShell fx;
        fx.make(SCREEN_TEXT, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, index, 9);
        const effect_instance* e = fx.first(SCREEN_TEXT);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->work[0], index);
        EXPECT_EQ(e->param_a, 0);
        EXPECT_EQ(e->param_b, 0);
        fx.draw();
        const std::vector<GfxCommand> text = fx.commands(kListFont);
        const bool shown = index == 0 || index == 1;
        bool coloured = false;
        for (const GfxCommand& c : text) coloured |= c.w0 == 0xFA000000u && c.w1 == 0xFFC8C8C8u;
        EXPECT_EQ(coloured, shown);
        if (!shown) {
            EXPECT_TRUE(text.empty());
        }
        fx.move(19);
        ASSERT_NE(fx.first(SCREEN_TEXT), nullptr);
        fx.move(1);
        EXPECT_EQ(fx.first(SCREEN_TEXT), nullptr) << "20 frames";
    }
    effect_scene_data = {};
}

// The table's order is the lamp, then pointer, length and colour for each of the two texts; the
// dash leaves text 1 null.
TEST_F(TentLampTest, TheLampAndTheScreenTextsComeFromTheGameDataFile) {
    // The lamp, and text 0 of three characters in its colour; text 1 is left out.
    GameDataFile file("orvelan-game-data 1\n"
                      "record lamp GfxCommand 2\n"
                      "  0xE0000000 0xC1 -  0xDF000000 0 -\n"
                      "end\n"
                      "record words u8 3\n"
                      "  0x41 0x42 0x43\n"
                      "end\n"
                      "table effect_scene_data\n"
                      "  @lamp  @words 3 0x10203040  - 0 0\n"
                      "end\n");
    ASSERT_TRUE(file.applied()) << file.error();
    const EffectScreenText& text = effect_scene_data.screen_texts[0];
    ASSERT_NE(text.text, nullptr);
    EXPECT_EQ(text.text[2], 0x43);
    EXPECT_EQ(text.length, 3);
    EXPECT_EQ(effect_scene_data.screen_texts[1].text, nullptr);
    game_clock().day_seconds = 12 * 3600;
    EffectShell fx;
    fx.make(TENT_LAMP, {0.0f, 0.0f, 0.0f}, 3);
    fx.make(SCREEN_TEXT, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, 0, 0);
    fx.draw();
    EXPECT_EQ(calls_of(fx.commands(kListOpaque), effect_scene_data.tent_lamp), 1);
    EXPECT_EQ(effect_scene_data.tent_lamp->w1, 0xC1u);
    bool coloured = false;
    for (const GfxCommand& c : fx.commands(kListFont)) coloured |= c.w0 == 0xFA000000u && c.w1 == 0x10203040u;
    EXPECT_TRUE(coloured) << "the text in the file's colour";
    // Text 1 has nothing to draw.
    EffectShell second;
    second.make(SCREEN_TEXT, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, 1, 0);
    second.draw();
    EXPECT_TRUE(second.commands(kListFont).empty());
}

} // namespace
