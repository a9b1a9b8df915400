// A water ring, a dust puff and a two-layer firework burst drawn by their effect types through the display-list interpreter
// on lavapipe, over synthetic assets: textures of full or no intensity on quads of the models.
#include "gfxemu_image.h"
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "effect/ef_assets.h"
#include "effect/ef_hanabi_assets.h"
#include "static/gamemath/matrix.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "support/game/effect_harness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orv::test::gx_frame;
using orv::test::gfxemu_image::draw_list;

namespace {

class EffectImage : public HeadlessVulkanTest {
protected:
    EffectImage() : HeadlessVulkanTest("effect-image") {}
};

// A quad of half size 1000 in the model's x-y plane.
void quad(EffectQuad& q) { effect_quad_fill(q.v, 1000); }

Rgb over(const Rgb& background, const Rgb& colour, float alpha) {
    Rgb out{};
    for (int i = 0; i < 3; i++)
        out[i] = static_cast<uint8_t>(background[i] * (1.0f - alpha) + colour[i] * alpha + 0.5f);
    return out;
}

TEST_F(EffectImage, RingAndDustPuff) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    // The ring's texture: full intensity in its left 16 columns, none in its right 16 (4 bits a texel).
    for (int row = 0; row < 32; row++)
        for (int b = 0; b < 16; b++) ef_turi_hamon01_0.bytes[row * 16 + b] = b < 8 ? 0xFF : 0x00;
    for (EffectTexture* t : {&ef_dust01_0, &ef_dust01_1, &ef_dust01_2, &ef_dust01_3}) std::memset(t, 0xFF, sizeof *t);
    quad(ef_turi_hamon01_00_v);
    quad(ef_dust01_00_v);

    orv::game_test::EffectShell fx;
    Q64Mtx facing;
    fmtx_identity(&facing);
    fx.play()->billboard_fixed = &facing;
    // A ring of kind 0 (alpha 200) left of the centre, a dust puff of kind 5 (230, 150, 100) right of it,
    // each 60 units wide.
    fx.make(WATER_RING, {-60.0f, 0.0f, 0.0f}, 1, 0, 0, 0, 0);
    fx.make(DUST_BILLOW, {60.0f, 0.0f, 0.0f}, 1, 0, 0, 0, 5);
    fx.first(WATER_RING)->scale = {0.03f, 0.03f, 0.03f};
    fx.first(DUST_BILLOW)->scale = {0.03f, 0.03f, 0.03f};
    fx.draw();
    TwoEndArena* translucent = graph_list(graph_context(), kListTranslucent);
    gfx_list_append(translucent, kGfxEndList, 0, nullptr);

    // World units to the 320 x 240 view: an orthographic projection and no viewing transform.
    Q64Mtx projection, view;
    fmtx_ortho(&projection, -160.0f, 160.0f, -120.0f, 120.0f, -100.0f, 100.0f, 1.0f);
    fmtx_identity(&view);
    const GfxCommand master[] = {
        gfx_command(0xDA380007u, 0, &projection),
        gfx_command(0xDA380005u, 0, &view),
        gfx_command(kGfxCallList, 0, translucent->base),
        gfx_command(kGfxEndList, 0, nullptr),
    };
    gfxemu_clear_texture_cache();
    const Image image = draw_list(master);
    ASSERT_GT(image.width, 0u);
    // Console positions of a 640 x 480 frame: the ring covers x 140-260 (its texture's full half on
    // the left), the puff x 380-500.
    const Rgb background = image.at(320, 60);
    const Rgb ring = image.at(170, 240), ring_clear = image.at(230, 240);
    // The puff's own full textures, not the ring's half-empty one drawn before it, across its width.
    const Rgb puff = image.at(410, 240), puff_right = image.at(470, 240);
    EXPECT_TRUE(near(ring, over(background, {255, 255, 255}, 200.0f / 255.0f), 12))
        << "ring " << to_string(ring) << " over " << to_string(background);
    EXPECT_TRUE(near(ring_clear, background, 4)) << "the texture's empty half: " << to_string(ring_clear);
    EXPECT_TRUE(near(puff, {230, 150, 100}, 12)) << "puff " << to_string(puff);
    EXPECT_TRUE(near(puff_right, {230, 150, 100}, 12)) << "puff " << to_string(puff_right);
    EXPECT_TRUE(near(image.at(200, 330), background, 4)) << "outside the ring: " << to_string(image.at(200, 330));
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

// The two-layer burst at frame 88 of its life over full textures: its outer layer cyan (0, 255,
// 255) and its inner layer, at 0.6 of the size, yellow (255, 255, 0), both at alpha 150. The burst
// lies flat (turned a quarter about x), so the view looks down on it.
TEST_F(EffectImage, TwoLayerBurst) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    std::memset(&ef_hanabi_b_0_inta_ia8, 0xFF, sizeof ef_hanabi_b_0_inta_ia8);
    std::memset(&ef_hanabi_b_1_inta_ia8, 0xFF, sizeof ef_hanabi_b_1_inta_ia8);
    quad(ef_hanabi_b_00_v);

    orv::game_test::EffectShell fx;
    fx.make(HANABI_B_DOUBLE, {0.0f, 0.0f, 0.0f}, 1);
    effect_instance* burst = fx.first(HANABI_B_DOUBLE);
    ASSERT_NE(burst, nullptr);
    burst->time_left = 22.0f; // frame 88 of 110
    // The drawn size is the eased size plus 0.01 over the life: 0.05 + 0.01 x 88 / 109.
    burst->scale.x = 0.05f;
    fx.draw();
    TwoEndArena* translucent = graph_list(graph_context(), kListTranslucent);
    gfx_list_append(translucent, kGfxEndList, 0, nullptr);

    Q64Mtx projection, view;
    fmtx_ortho(&projection, -160.0f, 160.0f, -120.0f, 120.0f, -100.0f, 100.0f, 1.0f);
    fmtx_rotate_axis_degrees(&view, 90.0f, 1.0f, 0.0f, 0.0f);
    const GfxCommand master[] = {
        gfx_command(0xDA380007u, 0, &projection),
        gfx_command(0xDA380005u, 0, &view),
        gfx_command(kGfxCallList, 0, translucent->base),
        gfx_command(kGfxEndList, 0, nullptr),
    };
    gfxemu_clear_texture_cache();
    const Image image = draw_list(master);
    ASSERT_GT(image.width, 0u);
    // Console positions of a 640 x 480 frame: half sizes of about 116 (outer) and 70 (inner) around
    // the centre (320, 240).
    const Rgb background = image.at(40, 40);
    const float alpha = 150.0f / 255.0f;
    const Rgb outer = over(background, {0, 255, 255}, alpha);
    const Rgb both = over(outer, {255, 255, 0}, alpha);
    const struct {
        int x, y;
        Rgb want;
        const char* where;
    } points[] = {
        {320, 240, both, "centre"},
        {360, 280, both, "inner layer"},
        {415, 240, outer, "outer ring, right"},
        {320, 145, outer, "outer ring, top"},
        {225, 330, outer, "outer ring, corner"},
        {470, 240, background, "beyond, right"},
        {320, 380, background, "beyond, below"},
    };
    for (const auto& p : points)
        EXPECT_TRUE(near(image.at(p.x, p.y), p.want, 12))
            << p.where << ": " << to_string(image.at(p.x, p.y)) << " want " << to_string(p.want);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

} // namespace
