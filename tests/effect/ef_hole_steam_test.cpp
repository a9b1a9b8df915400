// The pop-up hole, the clod burst, the steam puff and the sound-source marker.
#include "support/game/effect_harness.h"

#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_types.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The angles of the clods requested, in order.
std::vector<int16_t> clod_angles(const EffectRequests& requests) {
    // The order of the requests is kept, so a test can compare a whole volley, directions and
    // sequence, in one check.
    std::vector<int16_t> out;
    for (const EffectRequest& r : requests.of(DIRT_CLOD)) out.push_back(r.angle);
    return out;
}

TEST(EffectPopUpHole, OpensThrowingAVolleyAtItsEighthFrameAndStaysOpen) {
    EffectShell fx;
    EffectRequests requests{POP_UP_HOLE};
    fx.make(POP_UP_HOLE, {10.0f, 20.0f, 30.0f}, 3, 0x1234, 0xFFFF, 0, 0);
    effect_instance* hole = fx.first(POP_UP_HOLE);
    ASSERT_NE(hole, nullptr);
    // The hole is lifted 1 above the point it was given, and the clods below start from this
    // raised position.
    EXPECT_FLOAT_EQ(hole->pos.y, 21.0f);
    EXPECT_EQ(hole->timer, 16);
    EXPECT_FLOAT_EQ(hole->scale.x, 0.0f);
    fx.move(7);
    EXPECT_TRUE(requests.all.empty());
    fx.move();
    // The directions are 0x6000 apart, 135 degrees, and wrap in 16 bits: -0x8000, -0x2000, 0x4000.
    // They do not follow the hole's own angle 0x1234.
    EXPECT_EQ(clod_angles(requests), (std::vector<int16_t>{-0x8000, -0x2000, 0x4000}));
    for (const EffectRequest& r : requests.all) {
        EXPECT_EQ(r.param_b, static_cast<int16_t>(0x8007));
        EXPECT_EQ(r.priority, 3);
        EXPECT_EQ(r.argument, 0xFFFF);
        EXPECT_FLOAT_EQ(r.position.y, 21.0f);
    }
    // The size follows the frames gone by: 0.01 x 8 / 16.
    EXPECT_FLOAT_EQ(hole->scale.x, 0.005f) << "half open";
    fx.move(300);
    EXPECT_EQ(requests.all.size(), 3u) << "nothing more while it stays open";
    EXPECT_EQ(fx.live(POP_UP_HOLE).size(), 1u) << "renewed until killed";
    EXPECT_FLOAT_EQ(hole->scale.x, 0.01f);
    // Closing: one volley at its eighth frame with the other directions; none once 8 or fewer are
    // left (the accumulator would reach its second 800 at the 16th frame).
    requests.clear();
    // Killing the hole does not remove it at once. It starts a closing time of 24 frames, longer
    // than the 16 it took to open.
    fx.service()->kill(POP_UP_HOLE, 0xFFFF);
    EXPECT_EQ(hole->timer, 24);
    fx.move(7);
    EXPECT_TRUE(requests.all.empty());
    fx.move();
    // These are the opening directions turned by half a circle: 0, 0x6000 and 0xC000, the last of
    // which reads as -16384 in 16 bits.
    EXPECT_EQ(clod_angles(requests), (std::vector<int16_t>{0, 24576, -16384}));
    EXPECT_FLOAT_EQ(hole->scale.x, 0.01f * 16.0f / 24.0f);
    // Makes 23 closing steps in total, so the hole must still be there with one frame left. The
    // next step removes it.
    fx.move(15);
    EXPECT_EQ(requests.all.size(), 3u);
    EXPECT_EQ(fx.live(POP_UP_HOLE).size(), 1u);
    fx.move();
    EXPECT_TRUE(fx.live(POP_UP_HOLE).empty()) << "closed over 24 frames";
}

TEST(EffectPopUpHole, AlreadyOpenSmallHoleThrowsNothingUntilItCloses) {
    EffectShell fx;
    EffectRequests requests{POP_UP_HOLE};
    fx.make(POP_UP_HOLE, {}, 3, 0, 0xFFFF, 1, 1);
    const effect_instance* hole = fx.first(POP_UP_HOLE);
    EXPECT_FLOAT_EQ(hole->scale.x, 0.0093f);
    // Thirty steps go well past the eighth frame at which an opening hole throws, so an empty list
    // shows that the opening phase was skipped.
    fx.move(30);
    EXPECT_TRUE(requests.all.empty());
    EXPECT_FLOAT_EQ(hole->scale.x, 0.0093f);
    fx.draw();
    EXPECT_EQ(calls_of(fx.commands(), effect_ground_models.pop_up_hole.list), 1);
    // The flags are gathered over the whole list, so the three commands may stand in any order.
    bool prim = false, palette = false, texture = false;
    for (const GfxCommand& m : walk_gfx(effect_ground_models.pop_up_hole.list)) {
        prim = prim || (m.w0 == 0xFA0000FFu && m.w1 == 0xFFFFFFFFu);
        palette = palette || m.ptr == reinterpret_cast<uintptr_t>(&ef_reset_hole_pal);
        texture = texture || m.ptr == reinterpret_cast<uintptr_t>(&ef_reset_hole_tex);
    }
    EXPECT_TRUE(prim && palette && texture) << "the hole list: its white, palette and texture";
    fx.service()->kill(POP_UP_HOLE, 0xFFFF);
    // The small hole closes like the large one, with a volley of three at the eighth closing
    // frame.
    fx.move(8);
    EXPECT_EQ(requests.of(DIRT_CLOD).size(), 3u);
}

TEST(EffectClodBurst, SixClodsInTwoVolleys) {
    EffectShell fx;
    EffectRequests requests{CLOD_BURST};
    fx.make(CLOD_BURST, {5.0f, 6.0f, 7.0f}, 1, 0, 0x0123, 22, 0);
    std::vector<std::pair<int, std::vector<int16_t>>> volleys;
    for (int step = 1; step <= 16; step++) {
        // Clearing before each step leaves only that step's clods in the list, so a volley can be
        // stored with the step it came from.
        requests.clear();
        fx.move();
        if (!requests.all.empty()) volleys.emplace_back(step, clod_angles(requests));
        for (const EffectRequest& r : requests.all) {
            EXPECT_EQ(r.param_a, 22) << "the ground kind handed on";
            EXPECT_EQ(r.param_b, 7);
            EXPECT_EQ(r.argument, 0x0123);
        }
    }
    // The volleys are eight steps apart and use the same two sets of directions as the hole when
    // it opens and closes.
    const std::vector<std::pair<int, std::vector<int16_t>>> expected{{1, {-0x8000, -0x2000, 0x4000}},
                                                                     {9, {0, 24576, -16384}}};
    EXPECT_EQ(volleys, expected);
    EXPECT_TRUE(fx.live(CLOD_BURST).empty());
}

TEST(EffectSteamPuff, ShootsUpThinThenSettlesAndFades) {
    EffectShell fx;
    // The texture timer is a global shared by the puffs, so it is zeroed to keep what earlier
    // tests left in it from counting.
    steam_puff_timer = 0.0f;
    fx.make(STEAM_PUFF, {}, 2, 0, 0xFFFF, 0, 0);
    effect_instance* puff = fx.first(STEAM_PUFF);
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->timer, 30);
    EXPECT_LE(puff->work[0], 3641) << "a roll of at most 20 degrees";
    EXPECT_GE(puff->work[0], -3641);
    fx.move(3); // 27 left
    EXPECT_NEAR(puff->scale.x, 0.0018f, 1e-6f);
    EXPECT_NEAR(puff->scale.y, 0.0048f, 1e-6f);
    fx.move(9); // 18 left
    EXPECT_NEAR(puff->scale.x, 0.003375f, 1e-6f);
    EXPECT_NEAR(puff->scale.y, 0.007875f, 1e-6f);
    EXPECT_FLOAT_EQ(puff->scale.z, 0.0006f);
    fx.draw();
    EXPECT_EQ(last_prim_colour(fx.commands()).w1, 0xFFFFFF64u) << "alpha 100 until 16 are left";
    fx.move(10); // 8 left
    fx.draw();
    // The alpha falls in step with the last 16 frames: 100 x 8 / 16 = 50.
    EXPECT_EQ(last_prim_colour(fx.commands()).w1 & 0xFF, 50u);
    fx.move(8);
    EXPECT_TRUE(fx.live(STEAM_PUFF).empty());
}

TEST(EffectSteamPuff, TexturesStepEveryFourFramesAloneFasterInCompany) {
    EffectShell fx;
    steam_puff_timer = 0.0f;
    fx.make(STEAM_PUFF, {}, 2, 0, 0xFFFF, 0, 0);
    effect_instance* one = fx.first(STEAM_PUFF);
    std::vector<int16_t> frames;
    for (int i = 0; i < 12; i++) {
        fx.move();
        frames.push_back(one->work[1]);
    }
    // The texture changes at steps 4, 8 and 12, and after the third image it returns to the first.
    EXPECT_EQ(frames, (std::vector<int16_t>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0}));
    // With the 12 steps above this makes 30, the puff's whole life, so live() below finds only the
    // two new ones.
    fx.move(18);
    steam_puff_timer = 0.0f;
    fx.make(STEAM_PUFF, {}, 2, 0, 0xFFFF, 0, 0);
    fx.make(STEAM_PUFF, {}, 2, 0, 0xFFFF, 0, 0);
    const std::vector<effect_instance*> two = fx.live(STEAM_PUFF);
    ASSERT_EQ(two.size(), 2u);
    int changes = 0;
    int16_t last[2] = {0, 0};
    for (int i = 0; i < 12; i++) {
        fx.move();
        for (int k = 0; k < 2; k++) {
            if (two[k]->work[1] != last[k]) changes++;
            last[k] = two[k]->work[1];
        }
    }
    // Both puffs advance the one timer, so it fires 6 times in 12 steps instead of 3. The changes
    // are summed over the two puffs: 6 in total means that a firing changes one puff, not both.
    EXPECT_EQ(changes, 6) << "the shared timer fires every second frame";
    fx.draw();
    EXPECT_EQ(segment_pointer(fx.commands(), 8), effect_steam_puff_frames[two[1]->work[1]]);
}

TEST(EffectSoundSourceMark, IconLifeAndSizeClampedToThree) {
    EffectShell fx;
    struct Case {
        int16_t param_a, icon, life;
    };
    // The values 5 and -3 lie outside the three icons and must end up as 2 and 0, with the life of
    // that icon as well.
    for (const Case& c : {Case{0, 0, 2}, Case{1, 1, 1}, Case{2, 2, 10}, Case{5, 2, 10}, Case{-3, 0, 2}}) {
        fx.make(SOUND_SOURCE_MARK, {}, 2, 0, 0xFFFF, c.param_a, 0);
        // The mark of the previous case is gone by the end of its pass, so the last live one is
        // the mark just made.
        effect_instance* mark = fx.live(SOUND_SOURCE_MARK).back();
        EXPECT_EQ(mark->timer, c.life) << c.param_a;
        fx.draw();
        EXPECT_EQ(mark->param_a, c.icon);
        const std::vector<GfxCommand> drawn = fx.commands();
        EXPECT_EQ(calls_of(drawn, effect_ground_models.sound_icon[c.icon].list), 1) << c.param_a;
        EXPECT_EQ(last_prim_colour(drawn).w0, 0xFA000080u);
        EXPECT_EQ(last_prim_colour(drawn).w1, 0xFFFFFFBEu);
        // For icon 1, whose life is 1, this moves 0 steps, and the single step below ends the
        // mark.
        fx.move(c.life - 1);
        EXPECT_EQ(fx.live(SOUND_SOURCE_MARK).size(), 1u);
        fx.move();
        EXPECT_TRUE(fx.live(SOUND_SOURCE_MARK).empty()) << c.param_a;
    }
}

} // namespace
