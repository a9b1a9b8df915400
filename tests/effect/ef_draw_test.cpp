// The commands the effect draws append, followed through the walker into the model lists.
#include "support/game/effect_harness.h"

#include "effect/ef_assets.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Drops the operands, so a test can compare the whole order of commands through these first words
// and then check single operands by their index in the command list.
std::vector<uint32_t> words(const std::vector<GfxCommand>& commands) {
    std::vector<uint32_t> out;
    for (const GfxCommand& c : commands) out.push_back(c.w0);
    return out;
}

TEST(EffectDraw, RingLoadsItsMatrixColourAndModel) {
    EffectShell fx;
    fx.make(WATER_RING, {1.0f, 2.0f, 3.0f}, 1, 0, 0, 0, 0);
    fx.draw();
    const std::vector<GfxCommand> c = fx.commands();
    // The draw walk's set-up, then the ring's: set-up, matrix, primitive colour, model.
    ASSERT_EQ(words(c), (std::vector<uint32_t>{kGfxCallList, kGfxCallList, 0xDA380003u, 0xFA0000FFu, kGfxCallList}));
    EXPECT_EQ(c[3].w1, 0xFFFFFFC8u) << "white at alpha 200";
    EXPECT_EQ(c[4].ptr, reinterpret_cast<uintptr_t>(effect_models.water_ring.list));
    const std::vector<GfxCommand> model = walk_gfx(effect_models.water_ring.list);
    // Both flags are assigned rather than accumulated, so the last environment colour and the last
    // texture image met in the walk decide the result.
    bool environment = false, texture = false;
    for (const GfxCommand& m : model) {
        if (m.w0 == 0xFB000000u) environment = m.w1 == 0x003232FFu;
        if ((m.w0 >> 24) == 0xFD) texture = m.ptr == reinterpret_cast<uintptr_t>(&ef_turi_hamon01_0);
    }
    EXPECT_TRUE(environment) << "environment (0, 50, 50, 255)";
    EXPECT_TRUE(texture);
}

TEST(EffectDraw, DustPuffBlendsTwoSegmentsInTheBillboard) {
    EffectShell fx;
    // The play state is handed the address, so the matrix has to stay in scope until the draw
    // below is done.
    Q64Mtx billboard{};
    fx.play()->billboard_fixed = &billboard;
    fx.make(DUST_BILLOW, {}, 2, 0, 0, 0, 5);
    fx.draw();
    const std::vector<GfxCommand> c = fx.commands();
    // A segment word carries the segment number times four in its low byte: 8 gives 0x20 and 9
    // gives 0x24. Both bindings come before the model list that reads through them.
    EXPECT_EQ(words(c), (std::vector<uint32_t>{kGfxCallList, 0xDB060020u, 0xDB060024u, 0xFA000000u, kGfxCallList,
                                               0xDA380003u, 0xDA380001u, kGfxCallList}));
    EXPECT_EQ(c[3].w1, 0xE69664FFu) << "kind 5: (230, 150, 100)";
    const std::vector<GfxCommand> model = walk_gfx(reinterpret_cast<const GfxCommand*>(c[7].ptr));
    bool combine = false;
    int images = 0;
    for (const GfxCommand& m : model) {
        combine = combine || (m.w0 == 0xFCFFAC80u && m.w1 == 0xFF0D93FFu);
        // A null pointer marks an image whose address goes through a segment instead of pointing
        // straight at a texture.
        if ((m.w0 >> 24) == 0xFD && m.ptr == 0) images++;
    }
    EXPECT_TRUE(combine) << "the plain dust list's combiner";
    EXPECT_EQ(images, 2) << "textures from segments 8 and 9";
}

} // namespace
