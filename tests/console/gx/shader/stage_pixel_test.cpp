// Pixels of generated shaders on lavapipe for per-vertex lighting (diffuse with spot and
// distance attenuation, specular), indirect texturing (coordinate offsets and bump alpha), TEV
// swap tables and the TEV comparison operations. Every expected value is worked out here on the
// CPU from the console's formulas, not from the generated text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "console/gx/register_state.h"
#include "pixel_fixture.h"

namespace vantor::gx {
namespace {

using testing::near;
using testing::PixelTest;
using Rgba = std::array<uint8_t, 4>;

uint8_t to_byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
Vec4 to_vec(Rgba c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f}; }

// Colour (r, g, b) and alpha of `c` through a swap table (entries: the source component).
Rgba swizzle(Rgba c, std::array<uint32_t, 4> table) { return {c[table[0]], c[table[1]], c[table[2]], c[table[3]]}; }

TEST_F(PixelTest, SwapTablesReorderRasterisedAndTextureColours) {
    const Rgba vertex{200, 100, 50, 150};
    const Rgba texel{10, 60, 110, 210};
    struct Case {
        const char* name;
        bool texture; // the stage reads its texture (else the rasterised colour)
        uint32_t select;
        std::array<uint32_t, 4> table;
    };
    const Case cases[] = {
        {"rasterised, table 0 as it is", false, 0, {0, 1, 2, 3}},
        {"rasterised, table 1 (b, r, a, g)", false, 1, {2, 0, 3, 1}},
        {"rasterised, table 3 (g, g, g, r)", false, 3, {1, 1, 1, 0}},
        {"texture, table 2 (a, b, g, r)", true, 2, {3, 2, 1, 0}},
        {"texture, table 1 (r, r, b, b)", true, 1, {0, 0, 2, 2}},
    };
    std::array<Rgba, 16> texels;
    texels.fill(texel);
    bind_texture(0, texels);
    const RegisterState initial = register_state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterState& s = register_state();
        s = initial;
        pass_vertex_colour();
        TevStage& st = s.tev_stages[0];
        if (c.texture) {
            s.num_tex_gens = 1;
            s.tex_gens[0] = {1, 4, 60, 125, 0, 0}; // 2x4, GX_TG_TEX0, identity
            st.tex_coord = 0;
            st.tex_map = 0;
            st.color_d = 8; // texture colour
            st.alpha_d = 4; // texture alpha
            st.tex_swap = c.select;
        } else {
            st.ras_swap = c.select;
        }
        s.swap_tables[c.select] = {c.table[0], c.table[1], c.table[2], c.table[3]};
        draw_quad(quad(0.5f, vertex), {false, c.texture}, true);
        EXPECT_TRUE(near(pixel(), swizzle(c.texture ? texel : vertex, c.table)));
    }
}

// Whether the comparison `op` (8-15) holds between colours a and b; for 14 and 15 per component
// (r, g, b) and, as the alpha combiner's 8-bit comparison, for alpha.
std::array<bool, 4> compare(uint32_t op, Rgba a, Rgba b) {
    auto packed = [](Rgba c, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v * 256 + c[i];
        return v;
    };
    bool greater = op % 2 == 0;
    auto test = [greater](uint32_t x, uint32_t y) { return greater ? x > y : x == y; };
    if (op >= 14) return {test(a[0], b[0]), test(a[1], b[1]), test(a[2], b[2]), test(a[3], b[3])};
    int width = op <= 9 ? 1 : op <= 11 ? 2 : 3; // R8, GR16, BGR24
    bool result = test(packed(a, width), packed(b, width));
    return {result, result, result, result};
}

// Colour: a = konstant colour 0, b = rasterised colour, c = one, d = zero, so each component is
// 255 where the comparison holds. Alpha: a = konstant alpha 0, b = rasterised alpha, c = konstant
// alpha, d = zero; comparisons 8-13 of the alpha combiner compare the colour inputs a and b.
TEST_F(PixelTest, TevComparisonsSelectTheirInputWhereTheyHold) {
    struct Case {
        uint32_t op;
        Rgba konst, vertex;
    };
    const Case cases[] = {
        {8, {130, 5, 5, 200}, {129, 250, 250, 100}},   // R8 GT: only red counts
        {9, {130, 5, 5, 200}, {130, 0, 0, 50}},        // R8 EQ
        {10, {10, 40, 0, 90}, {250, 39, 0, 90}},       // GR16 GT: green is the high byte
        {11, {10, 40, 7, 90}, {10, 40, 99, 90}},       // GR16 EQ: blue ignored
        {12, {0, 0, 3, 60}, {255, 255, 2, 60}},        // BGR24 GT
        {13, {1, 2, 3, 60}, {1, 2, 4, 60}},            // BGR24 EQ fails
        {14, {100, 50, 200, 120}, {99, 50, 201, 119}}, // RGB8 GT per component, 8-bit alpha
        {15, {100, 50, 200, 120}, {100, 51, 200, 121}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "operation " << c.op);
        RegisterState& s = register_state();
        pass_vertex_colour();
        s.tev_konst[0] = to_vec(c.konst);
        TevStage& st = s.tev_stages[0];
        st.color_a = 14, st.color_b = 10, st.color_c = 12, st.color_d = 15;
        st.k_color_sel = 12; // K0
        st.alpha_a = 6, st.alpha_b = 5, st.alpha_c = 6, st.alpha_d = 7;
        st.k_alpha_sel = 28; // K0_A
        st.color_op = c.op;
        st.alpha_op = c.op;
        draw(0.5f, c.vertex, true);
        std::array<bool, 4> holds = compare(c.op, c.konst, c.vertex);
        Rgba want{uint8_t(holds[0] ? 255 : 0), uint8_t(holds[1] ? 255 : 0), uint8_t(holds[2] ? 255 : 0),
                  uint8_t(holds[3] ? c.konst[3] : 0)};
        EXPECT_TRUE(near(pixel(), want));
    }
}

struct V3 {
    float x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 xyz(const Vec4& v) { return {v.x, v.y, v.z}; }

// One light's contribution factor to a lit channel at a vertex (position p, unit normal n):
// attenuation times the diffuse term.
float light_factor(const Light& light, V3 p, V3 n, uint32_t diffuse_fn, uint32_t attn_fn) {
    V3 l = sub(xyz(light.pos), p);
    float dist2 = dot(l, l), dist = std::sqrt(dist2);
    l = {l.x / dist, l.y / dist, l.z / dist};
    float attn;
    if (attn_fn == 1) { // spot: angle and distance
        float cosine = std::max(0.0f, dot(l, xyz(light.dir)));
        float cos_attn = dot(xyz(light.cos_att), {1, cosine, cosine * cosine});
        float dist_attn = dot(xyz(light.dist_att), {1, dist, dist2});
        attn = std::max(0.0f, cos_attn / dist_attn);
    } else { // specular: the half-angle in the direction field
        float h = dot(n, l) >= 0 ? std::max(0.0f, dot(n, xyz(light.dir))) : 0.0f;
        float cos_attn = dot(xyz(light.cos_att), {1, h, h * h});
        V3 k = xyz(light.dist_att);
        if (diffuse_fn != 0) {
            float len = std::sqrt(dot(k, k));
            k = {k.x / len, k.y / len, k.z / len};
        }
        attn = std::max(0.0f, cos_attn / std::max(0.0f, dot(k, {1, h, h * h})));
    }
    float diffuse = diffuse_fn == 0 ? 1.0f : diffuse_fn == 1 ? dot(l, n) : std::max(0.0f, dot(l, n));
    return attn * diffuse;
}

// COLOR0 is lit by light 0 (clamped diffuse, spot attenuation), ALPHA0 by light 1 (specular
// with the unnormalised distance factors); material and ambient come from the registers. Light 0
// stands over the quad's centre, so every corner is lit alike.
TEST_F(PixelTest, LightingDiffuseWithSpotAttenuationAndSpecular) {
    RegisterState& s = register_state();
    pass_vertex_colour();
    s.channels[0] = {0, 0, 2, 1, true};
    s.channels[2] = {0, 0, 0, 0, true};
    Light& spot = s.lights[0];
    spot.pos = {0, 0, 1.5f, 0};
    spot.dir = {0, 0, 1, 0};
    spot.color = {0.9f, 0.6f, 0.3f, 0.5f};
    spot.cos_att = {0.2f, 0.8f, 0, 0};
    spot.dist_att = {0.5f, 0.25f, 0, 0};
    Light& specular = s.lights[1];
    specular.pos = {0, 0, 5, 0};
    specular.dir = {0, 0.6f, 0.8f, 0};
    specular.color = {0, 0, 0, 0.9f};
    specular.cos_att = {0, 0, 1, 0};
    specular.dist_att = {1, 0, 0.5f, 0};
    s.channel_colors[0] = {{1.0f, 0.8f, 0.6f, 1.0f}, {0.1f, 0.2f, 0.05f, 0.0f}, 1};
    s.channel_colors[2] = {{0, 0, 0, 0.8f}, {0, 0, 0, 0.1f}, 2};

    auto corners = quad(0.5f, {0, 0, 0, 0});
    for (auto& c : corners) c.nrm = {0, 0, 1};
    draw_quad(corners, {true, false}, true);

    const V3 p{corners[0].pos[0], corners[0].pos[1], corners[0].pos[2]};
    const V3 n{0, 0, 1};
    float f0 = light_factor(spot, p, n, 2, 1);
    float f1 = light_factor(specular, p, n, 0, 0);
    const ChannelColors& colour = s.channel_colors[0];
    const ChannelColors& alpha = s.channel_colors[2];
    Rgba want{to_byte(colour.material.x * std::min(1.0f, colour.ambient.x + f0 * spot.color.x)),
              to_byte(colour.material.y * std::min(1.0f, colour.ambient.y + f0 * spot.color.y)),
              to_byte(colour.material.z * std::min(1.0f, colour.ambient.z + f0 * spot.color.z)),
              to_byte(alpha.material.w * std::min(1.0f, alpha.ambient.w + f1 * specular.color.w))};
    for (uint32_t y : {0u, 2u, 3u})
        for (uint32_t x : {0u, 1u, 3u}) EXPECT_TRUE(near(pixel(x, y), want)) << x << "," << y;
}

// The texel (x, y) of the 4 x 4 colour texture.
Rgba texel_of(int x, int y) { return {uint8_t(60 * x), uint8_t(60 * y), 100, 255}; }

// Indirect stage 0 reads map 1, a texture of one colour, at coordinate 0; TEV stage 0 samples
// map 0 at coordinate 0 (texel units = coordinate x 4) moved by the indirect offset: the indirect
// value (alpha, blue, green) as a format gives it, biased, through matrix 0 and its scale.
TEST_F(PixelTest, IndirectMatrixOffsetsMoveTheSampledTexel) {
    const Rgba indirect{0, 148, 116, 132}; // (a, b, g) = (132, 116, 148)
    std::array<Rgba, 16> colour_texels, indirect_texels;
    for (int i = 0; i < 16; ++i) colour_texels[i] = texel_of(i % 4, i / 4);
    indirect_texels.fill(indirect);
    bind_texture(0, colour_texels);
    bind_texture(1, indirect_texels);
    struct Case {
        const char* name;
        uint32_t format, bias;
        std::array<float, 6> m; // m00, m10, m01, m11, m02, m12
        int8_t scale_exp;
    };
    const Case cases[] = {
        {"8-bit, s and t biased by -128", 0, 3, {0, 0, 0.0625f, 0.1f, 0, 0}, 0},
        {"5-bit, s and t biased by +1", 1, 3, {0.05f, 0, 0, -0.08f, 0, 0}, 0},
        {"8-bit, unbiased, halved", 0, 0, {0, 1.0f / 256, 0, 0, -1.0f / 96, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterState& s = register_state();
        pass_vertex_colour();
        s.num_tex_gens = 1;
        s.tex_gens[0] = {1, 4, 60, 125, 0, 0};
        s.tex_coord_scales[0].scale_s = 3; // texel scale 4
        s.tex_coord_scales[0].scale_t = 3;
        s.num_ind_stages = 1;
        s.ind_stages[0] = {0, 1, 0, 0};
        s.ind_matrices[0].m = c.m;
        s.ind_matrices[0].scale_exp = c.scale_exp;
        TevStage& st = s.tev_stages[0];
        st.tex_coord = 0, st.tex_map = 0;
        st.color_d = 8, st.alpha_d = 4;
        st.ind_stage = 0, st.ind_format = c.format, st.ind_bias = c.bias, st.ind_matrix = 1;
        draw_quad(quad(0.5f, {0, 0, 0, 0}), {false, true}, true);

        // The centre pixel's coordinate is (0.625, 0.625): texel position (2.5, 2.5).
        const float divisor[] = {1, 8, 16, 32};
        float v[3] = {float(indirect[3]), float(indirect[2]), float(indirect[1])};
        for (float& x : v) x = c.format == 0 ? x : std::floor(x / divisor[c.format]);
        for (int i = 0; i < 3; ++i)
            if (c.bias & (1u << i)) v[i] += c.format == 0 ? -128.0f : 1.0f;
        float scale = std::ldexp(1.0f, c.scale_exp);
        float ox = (c.m[0] * v[0] + c.m[2] * v[1] + c.m[4] * v[2]) * scale;
        float oy = (c.m[1] * v[0] + c.m[3] * v[1] + c.m[5] * v[2]) * scale;
        int tx = std::clamp(int(std::floor(2.5f + ox)), 0, 3), ty = std::clamp(int(std::floor(2.5f + oy)), 0, 3);
        EXPECT_NE(tx * 4 + ty, 2 * 4 + 2) << "the case moves the texel";
        EXPECT_TRUE(near(pixel(), texel_of(tx, ty))) << "texel " << tx << "," << ty;
    }
}

// A stage's rasterised alpha taken from the indirect value (bump alpha): the selected component
// masked to the format's bits, and for GX_ALPHA_BUMPN scaled by 255 / 248.
TEST_F(PixelTest, BumpAlphaComesFromTheMaskedIndirectValue) {
    const Rgba indirect{0, 0x5B, 0x3C, 0x8D}; // (a, b, g) = (141, 60, 91)
    std::array<Rgba, 16> texels;
    texels.fill(indirect);
    bind_texture(1, texels);
    struct Case {
        uint32_t channel, format, select;
    };
    const Case cases[] = {{7, 0, 1}, {7, 1, 1}, {7, 2, 2}, {7, 3, 3}, {8, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "channel " << c.channel << ", format " << c.format << ", component " << c.select);
        RegisterState& s = register_state();
        s.num_tex_gens = 1;
        s.tex_gens[0] = {1, 4, 60, 125, 0, 0};
        s.num_ind_stages = 1;
        s.ind_stages[0] = {0, 1, 0, 0};
        s.num_tev_stages = 1;
        TevStage& st = s.tev_stages[0];
        st = TevStage{};
        st.color_d = 15;
        st.alpha_d = 5; // rasterised alpha: the bump alpha
        st.channel = c.channel;
        st.ind_stage = 0, st.ind_format = c.format, st.ind_alpha = c.select;
        draw_quad(quad(0.5f, {0, 0, 0, 0}), {false, true}, true);

        uint32_t value = c.select == 1 ? indirect[3] : c.select == 2 ? indirect[2] : indirect[1];
        const uint32_t mask[] = {0xF8, 0xE0, 0xF0, 0xF8};
        float alpha = float(value & mask[c.format]) / 255.0f;
        if (c.channel == 8) alpha *= 255.0f / 248.0f;
        EXPECT_TRUE(near(pixel(), {0, 0, 0, to_byte(alpha)}));
    }
}

} // namespace
} // namespace vantor::gx
