// Shock and anger marks, the huff emitter with its steam and flash, and the gloom mark.
#include "support/game/effect_harness.h"

#include "effect/ef_mark_assets.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The mark swells by half, from 0.019 to 0.0285, over its first four frames while green rises from
// 0 to 255 and alpha from 200 to 255. A quarter of the way, at frame 1, that gives size 0.021375,
// green 0x40 and alpha 0xD5. By frame 12 the size is back and alpha is 0.
TEST(EffectShockMarks, ShockMarkPeaksYellowAtFrameFourAndSoundsOnce) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(SHOCK_MARK, {}, 1);
    effect_instance* e = fx.first(SHOCK_MARK);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->offset.y, 4.0f);
    EXPECT_FLOAT_EQ(e->offset.z, 6.0f);
    EXPECT_EQ(e->timer, 14);
    struct Case {
        float t;
        float size;
        uint32_t colour;
    };
    const Case cases[] = {{0.0f, 0.019f, 0xFF0000C8u},
                          {1.0f, 0.021375f, 0xFF4000D5u},
                          {4.0f, 0.0285f, 0xFFFF00FFu},
                          {12.0f, 0.019f, 0xFF000000u}};
    for (const Case& c : cases) {
        e->time_left = 14.0f - c.t;
        // Size and colour are worked out from time_left during the draw, so setting that field
        // samples a given age without stepping; scale.x has to be read after the draw.
        const EffectDrawWords d = fx.drawn();
        EXPECT_NEAR(e->scale.x, c.size, 1e-7f) << c.t;
        EXPECT_EQ(d.prims.back().w0, 0xFA000080u);
        EXPECT_EQ(d.prims.back().w1, c.colour) << c.t;
        EXPECT_EQ(d.last_list(), effect_mark_models.shock.list);
    }
    e->time_left = 14.0f;
    fx.move(13);
    // The comma in the search text ends the number, so sound 45 is not mixed up with one such as
    // 450.
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(45,").size(), 1u);
    fx.move();
    EXPECT_EQ(fx.first(SHOCK_MARK), nullptr);
}

// The side is chosen while the mark is being made, so the camera's yaw has to be set first. An
// angle equal to the yaw or one below it gives +10, and one above it gives -10.
TEST(EffectShockMarks, AngerMarkSideByTheFacingAgainstTheCamera) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.shell().camera().angles.y = 0x2000;
    fx.make(ANGER_MARK, {}, 1, 0x2000);
    fx.make(ANGER_MARK, {}, 1, 0x2001);
    fx.make(ANGER_MARK, {}, 1, 0x1FFF);
    const std::vector<effect_instance*> a = fx.live(ANGER_MARK);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_FLOAT_EQ(a[0]->offset.x, 10.0f) << "difference 0";
    EXPECT_FLOAT_EQ(a[1]->offset.x, -10.0f) << "difference 1";
    EXPECT_FLOAT_EQ(a[2]->offset.x, 10.0f);
    EXPECT_FLOAT_EQ(a[0]->offset.y, 9.0f);
    EXPECT_FLOAT_EQ(a[0]->offset.z, 23.0f);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(311,").size(), 3u);
    a[0]->time_left = 30.0f; // frame 10
    const EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.prims[0].w1, 0xFF9832FFu) << "green 255 to 50 half way";
    EXPECT_EQ(d.envs[0].w1, 0xB11E1EFFu);
}

// A cycle lasts 43 frames. The renewal at frame 23 brings steam at 23 + 8 = 31, the next one at 66
// brings it at 74, and so on to 160. Steam is requested before its flash.
TEST(EffectShockMarks, HuffEmitterMakesOneSteamAndFlashPerCycle) {
    ScriptedRandom random;
    random.queue({0.0f, 0.015f, 0.015f});
    EffectRequests requests{HUFF_EMITTER};
    EffectShell fx;
    fx.make(HUFF_EMITTER, {0.0f, 40.0f, 0.0f}, 1, 0x1000, 0x33);
    // The argument names the owner: position and angle differ from the first call, yet the same
    // 0x33 makes the request fail and return 0.
    EXPECT_EQ(fx.make(HUFF_EMITTER, {}, 1, 0, 0x33), 0) << "one per owner";
    fx.move(24);
    EXPECT_TRUE(requests.all.empty()) << "quiet for its first 24 frames";
    // Renewed at frame 23 to 44 frames; each cycle's steam and flash come 8 frames in.
    std::vector<int> steam_frames;
    for (int frame = 25; frame <= 160; frame++) {
        const size_t before = requests.of(HUFF_STEAM).size();
        fx.move();
        if (requests.of(HUFF_STEAM).size() != before) steam_frames.push_back(frame);
    }
    EXPECT_EQ(steam_frames, (std::vector<int>{31, 74, 117, 160}));
    EXPECT_EQ(requests.of(HUFF_FLASH).size(), 4u);
    EXPECT_EQ(requests.types()[0], HUFF_STEAM);
    EXPECT_EQ(requests.types()[1], HUFF_FLASH);
    const std::vector<EffectRequest> steams = requests.of(HUFF_STEAM);
    EXPECT_EQ(steams[0].angle, 0x1000);
    EXPECT_EQ(steams[0].argument, 0x33);
    EXPECT_FLOAT_EQ(steams[0].position.y, 40.0f);
    // Each cycle draws its steam's side afresh (0.0, 0.015, 0.015: sides 0, 1, 1).
    EXPECT_EQ(steams[0].param_a, 0);
    EXPECT_EQ(steams[1].param_a, 1);
    EXPECT_EQ(steams[2].param_a, 1);
    fx.service()->kill(HUFF_EMITTER, 0x33);
    EXPECT_EQ(fx.first(HUFF_EMITTER), nullptr);
}

// The side arrives in param_a and is moved to work[1], after which param_a is 0. From frame 4 to 8
// the lod runs as (t - 4) / 4 * 255, giving 127, 191 and 255 at frames 6, 7 and 8. At 255 both
// segments already hold the next texture.
TEST(EffectShockMarks, SteamMorphsThroughItsTextures) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(HUFF_STEAM, {0.0f, 40.0f, 0.0f}, 1, 0, 0xFFFF, 1);
    effect_instance* e = fx.first(HUFF_STEAM);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->pos.y, 63.0f);
    EXPECT_EQ(e->work[1], 1);
    EXPECT_EQ(e->param_a, 0);
    EXPECT_FLOAT_EQ(e->offset.z, 10.0f);
    EXPECT_EQ(e->timer, 26);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(315,").size(), 1u);
    fx.move(10);
    EXPECT_FLOAT_EQ(e->offset.y, 4.5f) << "1.5 a frame under 4 frames old";
    struct Case {
        float t;
        uint32_t lod;
        const EffectTexture *first, *second;
    };
    const Case cases[] = {{6.0f, 127, &ef_pun01_0_int_i4, &ef_pun01_1_int_i4},
                          {7.0f, 191, &ef_pun01_0_int_i4, &ef_pun01_1_int_i4},
                          {8.0f, 255, &ef_pun01_1_int_i4, &ef_pun01_1_int_i4},
                          {18.0f, 127, &ef_pun01_3_int_i4, &ef_pun01_4_int_i4},
                          {24.0f, 0, &ef_pun01_4_int_i4, &ef_pun01_4_int_i4}};
    for (const Case& c : cases) {
        e->time_left = 26.0f - c.t;
        const EffectDrawWords d = fx.drawn();
        EXPECT_EQ(d.prims.back().w0, 0xFA000000u | c.lod) << c.t;
        EXPECT_EQ(d.segment8, c.first) << c.t;
        EXPECT_EQ(d.segment9, c.second) << c.t;
        EXPECT_EQ(d.last_list(), effect_mark_models.puff.list);
    }
}

// The flash lasts 16 frames, so 4 left means frame 12 and three quarters of the growth: 0.0105 +
// 0.0084 * 0.75 = 0.0168. Alpha is 0x4B, or 75, at that age.
TEST(EffectShockMarks, FlashGrowsAndFadesBehindTheSteam) {
    EffectShell fx;
    fx.make(HUFF_FLASH, {}, 1);
    effect_instance* e = fx.first(HUFF_FLASH);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->offset.y, -2.0f);
    EXPECT_FLOAT_EQ(e->offset.z, 25.0f);
    e->time_left = 4.0f; // frame 12
    const EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.prims.back().w1, 0xFF00004Bu);
    EXPECT_NEAR(e->scale.x, 0.0105f + 0.0084f * 0.75f, 1e-7f);
}

TEST(EffectShockMarks, GloomMarkWavesLivesUntilKilledAndFades) {
    FakeNeighbours fakes;
    EffectShell fx;
    // With an identity billboard the drawn matrix holds nothing but the mark's own scale, which
    // lets m[1][1] be read as the shade's height below.
    mtxf_identity(&fx.play()->billboard);
    fx.make(GLOOM_MARK, {0.0f, 40.0f, 0.0f}, 1, 0, 0x44);
    effect_instance* e = fx.first(GLOOM_MARK);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->pos.y, 57.0f);
    EXPECT_FLOAT_EQ(e->offset.z, 19.0f);
    EXPECT_EQ(fx.make(GLOOM_MARK, {}, 1, 0, 0x44), 0) << "one per owner";
    // The shade grows between frames 10 and 21; lines at full alpha.
    struct Grow {
        int frames;
        float height;
    };
    // The steps add up to frames 5, 10, 16 and 21. Growth starts at 10 and takes 11 frames, so
    // frame 16 has 6/11 of 0.0135, about 0.00736.
    const Grow grow[] = {{5, 0.0f}, {5, 0.0f}, {6, 0.0135f * 6.0f / 11.0f}, {5, 0.0135f}};
    for (const Grow& g : grow) {
        fx.move(g.frames);
        const EffectDrawWords d = fx.drawn();
        ASSERT_EQ(d.prims.size(), 2u);
        EXPECT_EQ(d.prims[0].w1, 0x281E28FFu) << "lines (40, 30, 40, 255)";
        EXPECT_EQ(d.prims[1].w1, 0x00FFFF64u) << "shade (0, 255, 255, 100)";
        EXPECT_NE(d.segment9, nullptr);
        EXPECT_EQ(d.last_list(), effect_mark_models.gloom_shade.list);
        EXPECT_NEAR(mtxstk_current()->m[1][1], g.height, 1e-7f) << "the shade's height, drawn last";
    }
    // The wave settles: amplitude toward 0.025, speed toward 2000.
    fx.move(600);
    // The mark keeps its wave in fields named for motion: velocity.x is the amplitude and accel.x
    // the speed.
    EXPECT_NEAR(e->velocity.x, 0.025f, 1e-3f);
    EXPECT_NEAR(e->accel.x, 2000.0f, 1.0f);
    ASSERT_EQ(fx.first(GLOOM_MARK), e);
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(89,").size(), 4u) << "sounding at each draw";
    fx.service()->kill(GLOOM_MARK, 0x44);
    // The kill does not remove the mark at once, as it does the huff emitter, but starts a
    // ten-frame ending.
    EXPECT_EQ(e->timer, 10);
    // The line alpha after n steps is 255 * (9 - n) / 9 with the fraction dropped: 226 for n = 1,
    // 85 for n = 6 and 0 for n = 9. The mark still exists at alpha 0 and goes one step later.
    const uint8_t lines[] = {226, 198, 170, 141, 113, 85, 56, 28, 0};
    for (int n = 1; n <= 9; n++) {
        fx.move();
        const EffectDrawWords d = fx.drawn();
        EXPECT_EQ(d.prims[0].w1 & 0xFF, lines[n - 1]) << n;
    }
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(89,").size(), 4u) << "silent while ending";
    fx.move();
    EXPECT_EQ(fx.first(GLOOM_MARK), nullptr) << "10 frames after the kill";
}

TEST(EffectShockMarks, GloomWithAFullBufferDrawsItsLinesOnly) {
    EffectShell fx;
    fx.make(GLOOM_MARK, {}, 1);
    fx.shell().new_frame();
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    // Room for the draw walk's set-up command and the lines' matrix, not for the shade's
    // three-command scroll list.
    two_end_arena_alloc_tail(opaque, static_cast<uint32_t>(two_end_arena_free_bytes16(opaque)) - 112);
    // The draw runs in the frame whose arena was just cut down to 112 bytes. The lines come first
    // and fit; the shade is then left out whole, with neither its colour nor its segment 9 list,
    // instead of being drawn without its scroll.
    effect_control_draw(fx.controller(), fx.play());
    const EffectDrawWords d = effect_draw_words(fx.commands());
    ASSERT_EQ(d.prims.size(), 1u);
    EXPECT_EQ(d.prims[0].w1, 0x281E28FFu);
    EXPECT_EQ(d.matrices.size(), 1u) << "the lines' matrix";
    EXPECT_EQ(d.last_list(), effect_mark_models.gloom_lines.list);
    EXPECT_EQ(d.segment9, nullptr);
}

} // namespace
