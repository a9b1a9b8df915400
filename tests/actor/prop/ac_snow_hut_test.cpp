// The snow hut: the glows' eased keys and the flames' pictures and colours by step (the unsigned
// step below a phase), the crackle and the puff every 8 frames, its moving collision, and the
// room, fire and glow rings drawn.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "actor/prop/ac_snow_hut.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Checks the hut from the inside out: the easing between two keys, then the glow and flame values
// for a given frame count, then the whole actor moved and drawn. The frame count picks a step for
// each glow and flame through its own phase, and the step picks colours, sizes and pictures. The
// models table is global and must be filled before the actor is drawn; each test that fills it
// leaves it empty again.
TEST(SnowHut, EasedKeys) {
    struct Case {
        int16_t s;
        float a;
        int16_t e;
        float b;
        int16_t c;
        float value;
    };
    // Outside the keys the nearer end's value holds, and an end step not after the start gives the
    // start value. Step 3 of 9 is a third of the way, which a cosine ease turns into a quarter: 95
    // + 10 x 0.25 = 97.5, where a straight line would give 98.33.
    const Case cases[] = {
        {0, 95, 9, 105, 0, 95}, {0, 95, 9, 105, 9, 105},   {0, 95, 9, 105, 12, 105},   {9, 10, 9, 20, 12, 10},
        {9, 10, 5, 20, 7, 10},  {0, 95, 9, 105, 3, 97.5f}, {0, 105, 9, 95, 3, 102.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(snow_hut_eased(c.s, c.a, c.e, c.b, c.c), c.value, 0.02f) << c.s << " " << c.e << " " << c.c;
}

TEST(SnowHut, GlowAndFlameRowsByStep) {
    const char pictures[3] = {'1', '2', '3'};
    snow_hut_models.fire[0] = &pictures[0];
    snow_hut_models.fire[1] = &pictures[1];
    snow_hut_models.fire[2] = &pictures[2];
    SnowHut h{};
    // The count 0 is below the phases of glow 1 and flame 1, so their steps come from an unsigned
    // subtraction that wraps round.
    snow_hut_animate(&h, 0);
    // Glow 1 at n 0, phase 7: step 11, between the keys at 9 and 17.
    EXPECT_EQ(h.glows[1].colour[0], 255);
    EXPECT_EQ(h.glows[1].colour[2], 0);
    EXPECT_NEAR(h.glows[1].colour[1], 247, 1);
    EXPECT_NEAR(h.glows[1].colour[3], 62, 1);
    // Step 11 is 2 of 8 steps past the key at 9, and easing makes that quarter about 0.146 of the
    // change.
    EXPECT_NEAR(h.glows[1].size, 104.27f, 0.05f);
    EXPECT_EQ(h.glows[0].colour[1], 230) << "step 0: its start key";
    EXPECT_FLOAT_EQ(h.glows[0].size, 95.0f);
    // Flame 1 at n 0, phase 6: entry 10.
    EXPECT_EQ(h.flames[1].colour, 0xFFD700CAu);
    // Entry 10 is in the third group of four (10 / 4 = 2), which shows fire 2.
    EXPECT_EQ(h.flames[1].texture, &pictures[1]);
    EXPECT_EQ(h.flames[0].colour, 0xFFDC00B4u);
    // The pictures change every 4 steps: fire 2, 1, 2, 3, 2, 1.
    const char expected[6] = {'2', '1', '2', '3', '2', '1'};
    for (int n = 0; n < 24; n++) {
        snow_hut_animate(&h, n);
        EXPECT_EQ(*static_cast<const char*>(h.flames[0].texture), expected[n / 4]) << n;
    }
    // The table points at this test's local pictures, so it is emptied before they go.
    snow_hut_models = {};
}

TEST(SnowHut, CracklesPuffsEvery8FramesAndDraws) {
    FakeNeighbours fakes;
    // Has to exist before the hut is made, which takes a moving collision slot at creation.
    CollisionField field{1, 1};
    EffectShell fx;
    EffectRequests made;
    GfxCommand room[1] = {{kGfxEndList, 0, 0}}, fire[1] = {{kGfxEndList, 0, 0}}, ring[1] = {{kGfxEndList, 0, 0}};
    const char textures[2] = {'a', 'b'};
    snow_hut_models.room = room;
    snow_hut_models.fire_model = fire;
    snow_hut_models.ring = ring;
    snow_hut_models.room_textures[0] = &textures[0];
    snow_hut_models.room_textures[1] = &textures[1];
    {
        // The inner block ends the actor before the models table is cleared.
        LoneActor hut(fx.play(), snow_hut_profile, {0.0f, 0.0f, 0.0f});
        EXPECT_GE(hut.as<SnowHut>()->slot, 0) << "the fire blocks the way";
        hut.move(80);
        // 80 frames at one puff every 8 give 10, while the crackle is requested on each of the 80.
        EXPECT_EQ(made.of(FURNITURE_SMOKE).size(), 10u);
        const EffectRequest puff = made.of(FURNITURE_SMOKE)[0];
        EXPECT_FLOAT_EQ(puff.position.y, 82.0f);
        EXPECT_EQ(puff.priority, 1);
        EXPECT_EQ(puff.param_a, 14);
        EXPECT_EQ(puff.param_b, 1);
        EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(84,").size(), 80u);
        fx.shell().new_frame();
        hut.draw();
        const std::vector<GfxCommand> opaque = fx.commands(kListOpaque), translucent = fx.commands(kListTranslucent);
        EXPECT_EQ(calls_of(opaque, room), 1);
        EXPECT_EQ(calls_of(translucent, fire), 1);
        EXPECT_EQ(calls_of(translucent, ring), 2);
        // The texture changes every 6 frames: 80 / 6 = 13, which is odd, so the second one is
        // bound.
        EXPECT_EQ(segment_pointer(opaque, 11), &textures[(80 / 6) % 2]);
    }
    snow_hut_models = {};
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(SnowHut, TheDataFilesModelsAreTheOnesDrawn) {
    FakeNeighbours fakes;
    CollisionField field{1, 1};
    EffectShell fx;
    EffectRequests made;
    {
        // The three dashes leave the fire pictures null; the markers 0x400 to 0x402 identify the
        // lists in what is drawn.
        GameDataFile data("record hut_textures u8 2\n  7 9\nend\n" + data_list("hut_room", 0x400) +
                          data_list("hut_fire", 0x401) + data_list("hut_ring", 0x402) +
                          "table snow_hut_models\n  @hut_textures[0] @hut_textures[1] - - - @hut_room @hut_fire "
                          "@hut_ring\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        LoneActor hut(fx.play(), snow_hut_profile, {0.0f, 0.0f, 0.0f});
        hut.move(6); // one texture step
        fx.shell().new_frame();
        hut.draw();
        const std::vector<GfxCommand> opaque = fx.commands(kListOpaque), translucent = fx.commands(kListTranslucent);
        EXPECT_EQ(called_markers(opaque), std::vector<uint32_t>{0x400});
        std::vector<uint32_t> fire_and_ring = called_markers(translucent);
        // Sorted because the order of the fire and the two rings is not part of this check.
        std::sort(fire_and_ring.begin(), fire_and_ring.end());
        EXPECT_EQ(fire_and_ring, (std::vector<uint32_t>{0x401, 0x402, 0x402}));
        const auto* texture = static_cast<const uint8_t*>(segment_pointer(opaque, 11));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(*texture, 9) << "the second texture after six frames";
    }
    // The data file went with the inner block and left the table empty again.
    EXPECT_EQ(snow_hut_models.room, nullptr);
}

} // namespace
