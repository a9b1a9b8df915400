// The interpreter's frames on lavapipe through the whole layer: fill rectangles in fill cycle,
// a vertex-coloured mesh drawn once through the triangle-batch cache and once directly, a CI4
// textured rectangle, lit and fogged textured triangles, and a held-item slot.
#include "gx_frame.h"

#include <algorithm>
#include <cmath>

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "gfxemu_image.h"
#include "gfxemu_scene.h"
#include "port/core/globals.h"
#include "gfxemu_builders.h"
#include "static/libbrakon/gfxemu/copy_slots.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/tri_batch_cache.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

using namespace orv::test::gx_frame;
using orv::test::gfxemu_image::draw_list;
using orv::test::gfxemu_scene::Scene;

namespace {

class GfxEmuImage : public HeadlessVulkanTest {
protected:
    GfxEmuImage() : HeadlessVulkanTest("gfxemu-image") {}
    // One frame: the fill list, then the mesh with TEV stage 0 passing the rasterised colour.
    Image frame(const Scene& scene) {
        vantor_poll_events();
        EXPECT_TRUE(vantor_begin_frame());
        gx_set_pipeline_priority(1); // compile pipelines at once
        gfxemu_begin_frame();
        EXPECT_EQ(gfxemu_process_list(scene.fills()), 0);
        gx_set_tev_stage_count(1);
        gx_set_tev_stage_sources(0, 255, 255, 4);
        gx_set_tev_color_inputs(0, 15, 15, 15, 10);
        gx_set_tev_alpha_inputs(0, 7, 7, 7, 5);
        gx_set_z_mode(false, 7, false);
        EXPECT_EQ(gfxemu_process_list(scene.mesh()), 0);
        gfxemu_reset_gx_state();
        vantor_end_frame();
        vantor::gfx::render_worker::sync();
        return read_efb();
    }
};

TEST_F(GfxEmuImage, FillRectanglesAndAMeshWithAndWithoutTheCache) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    tri_batch_cache_reset();
    const Scene cached(true), direct(false);
    Image with_cache = frame(cached);
    const TriBatchStats after_cached = tri_batch_cache_stats();
    Image without = frame(direct);
    const TriBatchStats after_direct = tri_batch_cache_stats();
    EXPECT_EQ(after_cached.entries, 1u) << "the mesh's run went through the cache";
    EXPECT_EQ(after_direct.misses + after_direct.front_hits + after_direct.hash_hits,
              after_cached.misses + after_cached.front_hits + after_cached.hash_hits)
        << "with texture generation on the cache is not asked";
    ASSERT_GT(with_cache.width, 0u);

    // Fill colours expand 5-5-5-1 without bit replication: 0xF801 is (0xF8, 0, 0), 0x003F (0, 0, 0xF8).
    // In fill cycle the rectangles cover one more pixel right and below (a 640 x 480 EFB here, so
    // the extra pixel is one texel).
    const std::vector<Probe> probes = {
        {"background", 500, 100, {0, 0, 0}},
        {"red rectangle", 100, 100, {0xF8, 0, 0}},
        {"red rectangle's extra column", 200.5f, 100, {0xF8, 0, 0}},
        {"right of the extra column", 201.5f, 100, {0, 0, 0}},
        {"red rectangle's extra row", 100, 160.5f, {0xF8, 0, 0}},
        {"below the extra row", 100, 161.5f, {0, 0, 0}},
        {"blue rectangle", 300, 150, {0, 0, 0xF8}},
        // Mesh quads: corners (40 i, 60 j, 200); the centre of a quad averages its four corners.
        {"first mesh quad", 363, 285, {20, 30, 200}},
        {"last mesh quad", 597, 435, {220, 210, 200}},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(with_cache.at(p.x, p.y), p.color, 10))
            << p.what << ": " << to_string(with_cache.at(p.x, p.y)) << ", expected " << to_string(p.color);
    }
    ASSERT_EQ(without.rgba.size(), with_cache.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < with_cache.rgba.size(); ++i) differing += with_cache.rgba[i] != without.rgba[i];
    EXPECT_EQ(differing, 0u) << "the indexed draw and the plain triangles give the same pixels";
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

// A 16 x 16 CI4 texture through a palette of big-endian 5-5-5-1 entries, drawn by a texture
// rectangle 4 pixels per texel: index 1 (opaque red) on the left half, 2 (opaque blue) on the right.
TEST_F(GfxEmuImage, Ci4TexturedRectangle) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    alignas(32) static uint8_t texels[128];
    for (int row = 0; row < 16; ++row)
        for (int b = 0; b < 8; ++b) texels[row * 8 + b] = b < 4 ? 0x11 : 0x22;
    alignas(32) static uint8_t palette[32] = {0, 0, 0xF8, 0x01, 0x00, 0x3F};
    auto cmd = [](uint8_t op, uint32_t w0, uint32_t w1, const void* ptr = nullptr) {
        return GfxCommand{uint32_t{op} << 24 | (w0 & 0xFFFFFF), w1, reinterpret_cast<uint64_t>(ptr)};
    };
    // Colour and alpha TEXEL0 in both cycles: (0 - 0) x 0 + TEXEL0.
    const uint32_t combine_w0 = 0xF << 20 | 0x1F << 15 | 7 << 12 | 7 << 9 | 0xF << 5 | 0x1F;
    const uint32_t combine_w1 =
        0xFu << 28 | 0xFu << 24 | 7u << 21 | 7u << 18 | 1u << 15 | 7u << 12 | 1u << 9 | 1u << 6 | 7u << 3 | 1u;
    const std::vector<GfxCommand> list = {
        cmd(0xEF, 0, 0), // one cycle, point sampling, no depth
        cmd(0xFC, combine_w0, combine_w1),
        cmd(0xFD, 0 << 21 | 2 << 19, 0, palette), // palette source, 16-bit RGBA
        cmd(0xF5, 0x100, 7u << 24),               // tile 7 at texture memory 0x100: slot 0
        cmd(0xF0, 0, 7u << 24 | 15u << 14),       // 16 entries
        cmd(0xFD, 2u << 21 | 2 << 19, 0, texels), // block source: 16-bit units, width 1
        cmd(0xF5, 2u << 21, 7u << 24),
        cmd(0xF3, 0, 7u << 24 | 63u << 12 | 0x800), // 128 bytes, one word per row
        cmd(0xF5, 2u << 21 | 1 << 9, 0),            // tile 0: line 1, palette 0
        cmd(0xF2, 0, (15 << 2) << 12 | (15 << 2)),
        cmd(0xD7, 1, 0x80008000), // texture on, tile 0
        cmd(0xE4, (164 << 2) << 12 | (164 << 2), (100 << 2) << 12 | (100 << 2)),
        cmd(0xE1, 0, 0),                // s and t 0
        cmd(0xF1, 0, 256u << 16 | 256), // a quarter texel per pixel
        cmd(0xDF, 0, 0),
    };
    gfxemu_clear_texture_cache();
    const Image image = draw_list(list.data());
    ASSERT_GT(image.width, 0u);
    const std::vector<Probe> probes = {
        {"left half, index 1", 110, 130, {0xF8, 0, 0}},
        {"right half, index 2", 155, 130, {0, 0, 0xF8}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(image.at(p.x, p.y), p.color, 10))
            << p.what << ": " << to_string(image.at(p.x, p.y)) << ", expected " << to_string(p.color);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

// Expected colours of the lit, fogged, textured triangles, worked out on the CPU.
namespace lit_fog {

// Perspective projection of the display list (row vectors): x and y scaled by 5, depth terms of
// near 10 and far 90. The interpreter turns them into near 10 and far 100 (far plus near).
constexpr float kNear = 10.0f, kFar = 90.0f, kScale = 5.0f;
// The triangles lie at eye depth 50.
constexpr float kDepth = 50.0f;
constexpr int16_t kFogMultiplier = 256, kFogOffset = 0;
constexpr std::array<uint8_t, 3> kLight{160, 120, 80}, kAmbient{40, 50, 60};
constexpr std::array<uint8_t, 3> kFogColor{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255}, kGreen{0, 255, 0}; // 0xFFFF and 0x07C1 in 5-5-5-1

// The near and far the interpreter stores for the loaded projection.
float loaded_near() {
    const float a = (kNear + kFar) / (kNear - kFar), b = 2 * kNear * kFar / (kNear - kFar);
    return ((a + 1) / (a - 1) - 1) * b * 0.5f;
}
float loaded_far() {
    const float a = (kNear + kFar) / (kNear - kFar);
    return ((a - 1) / (a + 1) + 1) * loaded_near();
}
// Eye distance of a clip depth through the stored depth terms n / (n - f) and n f / (n - f).
float eye_distance(float clip) {
    const float n = loaded_near(), f = loaded_far();
    const float m22 = n / (n - f), m23 = n * f / (n - f);
    return m23 / (m22 + clip);
}
// Share of the fog colour at eye distance d: linear between the fog start and end.
float fog_share(float d) {
    const int32_t m = kFogMultiplier;
    const int32_t o = 500 - (kFogOffset * 500) / m;
    const float start = eye_distance(float(o - 1000) / 1064.0f);
    const float end = eye_distance(float(128000 / m + o - 1000) / 1016.0f);
    return std::clamp((d - start) / (end - start), 0.0f, 1.0f);
}
// Texel times the lit colour (ambient plus the light when the normal faces it), then fog.
Rgb expected(const Rgb& texel, bool facing_light) {
    const float f = fog_share(kDepth);
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        const float lit = std::min(255.0f, float(kAmbient[i]) + (facing_light ? float(kLight[i]) : 0.0f));
        const float modulated = float(texel[i]) * lit / 255.0f;
        out[i] = uint8_t(std::lround(modulated * (1 - f) + float(kFogColor[i]) * f));
    }
    return out;
}

} // namespace lit_fog

// Two lit, fogged, textured rectangles (two triangles each) under a perspective projection: an
// 8 x 8 RGBA16 texture, white in its left half and green in its right, spread over x -8..8 of
// each rectangle; a directional light straight along +z; the upper rectangle's normals face it,
// the lower one's face away (ambient only). The combiner modulates the texel by the lit colour;
// the blender selects the fog colour.
TEST_F(GfxEmuImage, LitFoggedTexturedTriangles) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    using namespace lit_fog;
    namespace b = orv::test::gfxemu;
    alignas(32) static uint8_t texels[128];
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const uint16_t c = col < 4 ? 0xFFFF : 0x07C1;
            texels[(row * 8 + col) * 2] = uint8_t(c >> 8);
            texels[(row * 8 + col) * 2 + 1] = uint8_t(c);
        }
    static const Q64Mtx projection = b::q64({{{kScale, 0, 0, 0},
                                              {0, kScale, 0, 0},
                                              {0, 0, (kNear + kFar) / (kNear - kFar), -1},
                                              {0, 0, 2 * kNear * kFar / (kNear - kFar), 0}}});
    static const Q64Mtx modelview = b::q64_identity();
    // Directional light along +z (bytes 8-10), then the ambient record after it.
    alignas(8) static const uint8_t sun[16] = {kLight[0], kLight[1], kLight[2], 0, 0, 0, 0, 0, 0, 0, 127};
    alignas(8) static const uint8_t ambient[16] = {kAmbient[0], kAmbient[1], kAmbient[2], 0};
    // With lighting the colour bytes are the normal; s spans the texture's 8 texels (scale 0.5).
    const int16_t z = int16_t(-kDepth);
    auto corner = [&](int16_t x, int16_t y, int8_t nz) {
        return b::vertex(x, y, z, false, {0, 0, uint8_t(nz), 255}, int16_t(32 * (x + 8)), 0);
    };
    static GfxVertex v[8];
    v[0] = corner(-8, 2, 127), v[1] = corner(8, 2, 127), v[2] = corner(8, 8, 127), v[3] = corner(-8, 8, 127);
    v[4] = corner(-8, -8, -127), v[5] = corner(8, -8, -127), v[6] = corner(8, -2, -127), v[7] = corner(-8, -2, -127);
    // Colour (TEXEL0 - 0) x SHADE + 0, alpha SHADE, in both cycles.
    const uint32_t combine_w0 = 1u << 20 | 4u << 15 | 7u << 12 | 7u << 9 | 1u << 5 | 4u;
    const uint32_t combine_w1 =
        15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 7u << 15 | 7u << 12 | 4u << 9 | 7u << 6 | 7u << 3 | 4u;
    const std::vector<GfxCommand> list = {
        b::cmd(0xEF, 0, 0xC0000000), // one cycle, point sampling; blender input 3: the fog colour; no depth
        b::cmd(0xFC, combine_w0, combine_w1),
        b::matrix(&projection, 4 | 2 | 1),
        b::matrix(&modelview, 2 | 1),
        b::move_word(2, 0, 1 * 24), // one light
        b::move_memory(10, 6, sun),
        b::move_memory(10, 9, ambient),
        b::move_word(8, 0, uint32_t(uint16_t(kFogMultiplier)) << 16 | uint16_t(kFogOffset)),
        b::cmd(0xF8, 0, uint32_t{kFogColor[0]} << 24 | uint32_t{kFogColor[1]} << 16 | kFogColor[2] << 8 | 0xFF),
        b::geometry(0xFFFFFF, G_SHADE | G_LIGHTING | G_FOG | G_SHADING_SMOOTH),
        b::cmd(0xFD, 2u << 19, 0, texels),             // RGBA 16-bit, width 1 as a block load wants
        b::cmd(0xF5, 2u << 19, 7u << 24),              // load tile 7 at texture memory 0
        b::cmd(0xF3, 0, 7u << 24 | 63u << 12 | 0x400), // 64 texels, two words per row
        b::cmd(0xF5, 2u << 19 | 2u << 9, 0),           // tile 0: two words per row
        b::cmd(0xF2, 0, (7u << 2) << 12 | (7u << 2)),  // 8 x 8
        b::cmd(0xD7, 1, 0x80008000),                   // texture on, tile 0, scale 0.5
        b::vertices(v, 8, 0),
        b::two_triangles(0, 1, 2, 0, 2, 3),
        b::two_triangles(4, 5, 6, 4, 6, 7),
        b::end_dl(),
    };
    gfxemu_clear_texture_cache();
    const Image image = draw_list(list.data());
    ASSERT_GT(image.width, 0u);
    EXPECT_NEAR(fog_share(kDepth), 0.3818f, 1e-3) << "fog from 19.12 to 100 at depth 50";
    // Screen x = 320 + 320 x / 10, y = 240 - 240 y / 10 at depth 50: the upper rectangle covers
    // 64-576 by 48-192, the lower one 64-576 by 288-432; the texture's halves meet at x 320.
    const std::vector<Probe> probes = {
        {"facing the light, white texel", 150, 120, expected(kWhite, true)},
        {"facing the light, green texel", 490, 120, expected(kGreen, true)},
        {"facing away, white texel", 150, 360, expected(kWhite, false)},
        {"facing away, green texel", 490, 360, expected(kGreen, false)},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(image.at(p.x, p.y), p.color, 4))
            << p.what << ": " << to_string(image.at(p.x, p.y)) << ", expected " << to_string(p.color);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

// A held-item slot: a green square filled in the offscreen pass, captured into slot 0 and drawn
// at the pointer (100, 60): the 64 x 64 quad from (168, 88) to (232, 152) over a black frame.
TEST_F(GfxEmuImage, HeldItemSlotDrawnAtThePointer) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    const CopySlotServices saved = copy_slot_services;
    copy_slot_services.pointer_shown = [](float* x, float* y) {
        *x = 100.0f;
        *y = 60.0f;
        return true;
    };
    copy_slot_services.image_offset = [](float* x, float* y) { *x = *y = 0.0f; };
    copy_slots_invalidate();
    auto cmd = [](uint8_t op, uint32_t w0, uint32_t w1) { return GfxCommand{uint32_t{op} << 24 | w0, w1, 0}; };
    auto fill = [&](uint16_t color, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
        return std::vector<GfxCommand>{cmd(0xF7, 0, uint32_t{color} << 16 | color),
                                       cmd(0xF6, right << 14 | bottom << 2, left << 14 | top << 2)};
    };
    std::vector<GfxCommand> list = {cmd(0xEF, 3u << 20, 0)};
    for (const auto& c : fill(0x0001, 0, 0, 639, 479)) list.push_back(c); // black frame
    list.push_back(cmd(0x00, 0, 0xAC5800));                               // offscreen pass
    for (const auto& c : fill(0x07C1, 0, 0, 639, 479)) list.push_back(c); // green, opaque
    list.push_back(cmd(0x00, 0, 0xAC5900));                               // capture into slot 0
    list.push_back(cmd(0x00, 0, 0xAC5A00));                               // draw slot 0
    list.push_back(cmd(0xDF, 0, 0));
    const Image image = draw_list(list.data());
    ASSERT_GT(image.width, 0u);
    EXPECT_TRUE(copy_slot_view(0).valid);
    const std::vector<Probe> probes = {
        {"inside the quad", 200, 120, {0, 0xF8, 0}},
        {"left of the quad", 160, 120, {0, 0, 0}},
        {"below the quad", 200, 160, {0, 0, 0}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(image.at(p.x, p.y), p.color, 12))
            << p.what << ": " << to_string(image.at(p.x, p.y)) << ", expected " << to_string(p.color);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
    copy_slot_services = saved;
}

} // namespace
