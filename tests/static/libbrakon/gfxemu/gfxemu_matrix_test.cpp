// Matrices, projections, viewport and light records, geometry and other modes.
#include "gfxemu_test_support.h"

#include <cstring>

#include "port/core/globals.h"

using namespace orv::test::gfxemu;
namespace gxd = orv::test::gxd;

namespace {

class GfxEmuMatrix : public GfxEmuTest {};

// Flag bits for matrix(): without kLoad the matrix is multiplied onto the current one, and without
// kNoPush a modelview command first moves up one stack entry.
constexpr uint32_t kLoad = 2, kNoPush = 1, kProjection = 4;

TEST_F(GfxEmuMatrix, ModelviewLoadMultiplyPushAndPop) {
    static const Q64Mtx t = q64_translate(10, 20, 30);
    static const Q64Mtx sc = q64_scale(2, 2, 2);
    // Load at 0 (no push), then push and multiply: entry 1 = entry 0 x scale in GX terms, so a
    // point is scaled first and then translated.
    run({matrix(&t, kLoad | kNoPush), matrix(&sc, 0)});
    EXPECT_EQ(s->mtx_index, 1);
    EXPECT_FLOAT_EQ(s->modelview[1][0][0], 2.0f);
    // The translation stays 10, which pins the order: with the factors swapped the scale would
    // double it to 20.
    EXPECT_FLOAT_EQ(s->modelview[1][0][3], 10.0f);
    EXPECT_FLOAT_EQ(s->modelview[1][2][3], 30.0f);
    // The combined matrix went to GX position matrix 3, the normalised rows to normal matrix 3.
    const gxd::Shadow& g = gxd::recording().shadow;
    EXPECT_FLOAT_EQ(g.position_matrix[1][1][3], 20.0f);
    EXPECT_FLOAT_EQ(g.position_matrix[1][1][1], 2.0f);
    // The scaled rows have length 2, so normalising turns each diagonal 2 into 1; the translation
    // column is zero because normals must not be moved.
    EXPECT_FLOAT_EQ(g.normal_matrix[1][0][0], 1.0f);
    EXPECT_FLOAT_EQ(g.normal_matrix[1][0][3], 0.0f);

    // Pop by w1 / 64.
    run({cmd(0xD8, 0, 64)});
    // 64 / 64 pops one entry. The index falls from the 1 the first run left, since the state lasts
    // from one run to the next.
    EXPECT_EQ(s->mtx_index, 0);
    EXPECT_EQ(s->error_count, 0);
}

TEST_F(GfxEmuMatrix, PushAtNineOverflowsAndOverwritesTheTopEntry) {
    static Q64Mtx t[11];
    std::vector<GfxCommand> list;
    for (int i = 0; i < 11; ++i) {
        // While pushes still fit, entry k receives translation k: the first push fills entry 1
        // with 1, the ninth fills entry 9 with 9.
        t[i] = q64_translate(float(i + 1), 0, 0);
        list.push_back(matrix(&t[i], kLoad)); // push and load
    }
    std::string out = verbose_output([&] { run(list); });
    EXPECT_EQ(s->mtx_index, 9);
    EXPECT_EQ(s->error_count, 2) << "the tenth and eleventh pushes";
    // The two overflowing pushes still load, so entry 9 goes from 9 to 10 to 11, while entry 8
    // keeps the value of the eighth push.
    EXPECT_FLOAT_EQ(s->modelview[9][0][3], 11.0f);
    EXPECT_FLOAT_EQ(s->modelview[8][0][3], 8.0f);
    EXPECT_NE(out.find("gsSPMatrix StackOverflow.\n"), std::string::npos);
}

TEST_F(GfxEmuMatrix, NearAndFarFromHandMadeProjections) {
    // Perspective (row-vector form): a = (n + f) / (n - f), b = 2 n f / (n - f), element (2, 3) = -1.
    const float n = 10.0f, f = 1000.0f;
    // Here a is about -1.0202 and b about -20.202. (a + 1) / (a - 1) = 0.01 gives near (0.01 - 1)
    // x b / 2 = 10, and the inverse ratio 100 gives far (100 + 1) x 10 = 1010.
    const float a = (n + f) / (n - f), b = 2 * n * f / (n - f);
    static Q64Mtx persp, half, ortho;
    persp = q64({{{1.5f, 0, 0, 0}, {0, 2.0f, 0, 0}, {0, 0, a, -1}, {0, 0, b, 0}}});
    // Element (3, 3) with integer part 0 and a fraction: still perspective.
    half = q64({{{1.5f, 0, 0, 0}, {0, 2.0f, 0, 0}, {0, 0, a, -1}, {0, 0, b, 0.5f}}});
    // Orthographic near 1, far 100: a = -2 / (f - n), b = -(f + n) / (f - n).
    const float oa = -2.0f / 99.0f, ob = -101.0f / 99.0f;
    // The 1 in element (3, 3) marks this one as orthographic. Its depth terms give back near as
    // (ob + 1) / oa = 1 and far as (ob - 1) / oa = 100.
    ortho = q64({{{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, oa, 0}, {0, 0, ob, 1}}});

    struct Case {
        const char* what;
        const Q64Mtx* m;
        bool is_ortho;
        float near_z, far_z;
    };
    // The console's far of a perspective load comes out as far + near.
    const Case cases[] = {
        {"perspective", &persp, false, 10.0f, 1010.0f},
        {"fractional (3, 3)", &half, false, 10.0f, 1010.0f},
        {"orthographic", &ortho, true, 1.0f, 100.0f},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh state, or the dirty flag and projection of the case before could
        // satisfy its checks.
        SetUp();
        run({matrix(c.m, kProjection | kLoad | kNoPush)});
        EXPECT_EQ(s->projection_is_ortho, c.is_ortho ? 1u : 0u) << c.what;
        EXPECT_NEAR(s->near_z, c.near_z, 0.05f) << c.what;
        // Far divides by a + 1, only about -0.0202, so an input error of 1/65536 can move 1010 by
        // nearly 0.8; hence the wide tolerance.
        EXPECT_NEAR(s->far_z, c.far_z, 1.0f) << c.what; // s15.16 inputs
        // The depth terms are checked against the stored near and far, not the ideal ones, so
        // rounding of the inputs does not count twice. For 10 and 1010 they are -0.01 and -10.1,
        // which put near at depth -1 and far at 0.
        const float nf = s->near_z, ff = s->far_z;
        if (c.is_ortho) {
            EXPECT_NEAR(s->projection[2][2], 1.0f / (nf - ff), 1e-5f) << c.what;
            EXPECT_NEAR(s->projection[2][3], ff / (nf - ff), 1e-4f) << c.what;
        } else {
            EXPECT_NEAR(s->projection[2][2], nf / (nf - ff), 1e-5f) << c.what;
            EXPECT_NEAR(s->projection[2][3], nf * ff / (nf - ff), 1e-3f) << c.what;
        }
        EXPECT_NEAR(s->projection[0][0], c.is_ortho ? 0.01f : 1.5f, 1e-4f) << c.what;
        EXPECT_EQ(s->dirty.projection, 1) << c.what;
    }
}

TEST_F(GfxEmuMatrix, ProjectionMultiplySetsTheViewAndTheStateWriterSendsTheProjection) {
    static const Q64Mtx view = q64_translate(0, 0, -50);
    static const Q64Mtx model = q64_translate(1, 2, 3);
    run({matrix(&view, kProjection), matrix(&model, kLoad | kNoPush)});
    // A projection command without kLoad lands in the view matrix, and the modelview loaded after
    // it is combined with that view: -50 + 3 = -47 in z.
    EXPECT_FLOAT_EQ(s->view[2][3], -50.0f);
    EXPECT_FLOAT_EQ(s->combined[0][2][3], -47.0f) << "view x modelview";
    EXPECT_FLOAT_EQ(s->combined[0][0][3], 1.0f);
    EXPECT_FLOAT_EQ(gxd::recording().shadow.position_matrix[1][2][3], -47.0f);

    // A projection load resets the view; the state writer hands the projection to GX.
    static Q64Mtx ortho = q64({{{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, -0.02f, 0}, {0, 0, -1.02f, 1}}});
    run({matrix(&ortho, kProjection | kLoad | kNoPush)});
    EXPECT_FLOAT_EQ(s->view[2][3], 0.0f);
    // The projection is read from the shadow only after this flush, because the load just marks it
    // dirty; the position matrix above was there as soon as the run ended.
    gfxemu_flush_state(s, -1, 0, false);
    EXPECT_NEAR(gxd::recording().shadow.projection[0][0], 0.5f, 1e-4f);
    EXPECT_NEAR(gxd::recording().shadow.projection[1][1], 0.25f, 1e-4f);
    EXPECT_EQ(gxd::recording().shadow.projection_type, 1u);
}

TEST_F(GfxEmuMatrix, ViewportAndLightMoveMemory) {
    // Scale 640, 480, 511 and translation 640, 480, 511 (s16 each, a spare after each triple).
    static const int16_t vp[8] = {640, 480, 511, 0, 660, 500, 511, 0};
    run({move_memory(8, 0, vp)});
    const auto& v = gxd::recording().shadow.viewport;
    // The translation exceeds the scale by 20 in x and y, so the origin is not zero and a dropped
    // term would show.
    EXPECT_FLOAT_EQ(v[0], 10.0f);  // (660 - 640) / 2
    EXPECT_FLOAT_EQ(v[1], 10.0f);  // (500 - 480) / 2
    EXPECT_FLOAT_EQ(v[2], 320.0f); // 640 / 2
    EXPECT_FLOAT_EQ(v[3], 240.0f);
    EXPECT_FLOAT_EQ(v[4], 0.0f);
    // The depth range ends at 1022 / 1023, just short of 1.
    EXPECT_FLOAT_EQ(v[5], 511.0f * 2.0f / 1023.0f);

    // Light records: offset 6 is light 0, 9 light 1; offsets 0 and 3 the look-at directions.
    alignas(8) static uint8_t directional[16] = {200, 100, 50, 0, 0, 0, 0, 0, 0x7F, 0x81, 0x00};
    alignas(8) static uint8_t point[16] = {1, 2, 3, 128, 0, 0, 0, 64};
    const int16_t pos[3] = {-100, 200, 300};
    // The position takes bytes 8 to 13 as s16 values in host byte order; the attenuation bytes 3,
    // 7 and 14 lie outside it.
    std::memcpy(point + 8, pos, 6);
    point[14] = 128;
    alignas(8) static uint8_t look[16] = {0, 0, 0, 0, 0, 0, 0, 0, 10, 0xF6, 20};
    run({move_memory(10, 6, directional), move_memory(10, 9, point), move_memory(10, 0, look),
         move_memory(10, 3, look)});
    const GfxEmuLight& d = s->lights[0];
    EXPECT_EQ(d.color[0], 200);
    EXPECT_EQ(d.color[2], 50);
    // A direction is stored as a position 10000 times its signed bytes: 0x7F gives 1270000, and
    // 0x81, read as -127, gives -1270000.
    EXPECT_FLOAT_EQ(d.x, 127 * 10000.0f);
    EXPECT_FLOAT_EQ(d.y, -127 * 10000.0f);
    EXPECT_FLOAT_EQ(d.z, 0.0f);
    EXPECT_FLOAT_EQ(d.kc, 0.0f);
    const GfxEmuLight& p = s->lights[1];
    EXPECT_FLOAT_EQ(p.x, -100.0f);
    EXPECT_FLOAT_EQ(p.z, 300.0f);
    // Byte 3 feeds the constant term, byte 7 the linear and byte 14 the quadratic one: 128 gives
    // 8.5, 64 gives 0.125 and 128 gives 0.000244.
    EXPECT_FLOAT_EQ(p.kc, 128 / 256.0f * 16 + 0.5f);
    EXPECT_FLOAT_EQ(p.kl, 64 / 256.0f * 0.5f);
    EXPECT_FLOAT_EQ(p.kq, 128 / 256.0f * 0.000488f);
    // Both look-at commands read the same record, whose bytes 8 to 10 are signed: 0xF6 is -10.
    EXPECT_EQ(s->lookat_x[1], -10);
    EXPECT_EQ(s->lookat_y[2], 20);
    EXPECT_EQ(s->dirty.lights, 1);
}

TEST_F(GfxEmuMatrix, GeometryModeMarksWhatChanged) {
    struct Case {
        const char* what;
        uint32_t set;
        bool channels, fog, tiles;
    };
    const Case cases[] = {
        {"lighting", G_LIGHTING, true, false, false},
        {"positional lighting", G_LIGHTING_POSITIONAL, true, false, false},
        {"fog", G_FOG, false, true, false},
        {"texture generation", G_TEXTURE_GEN, false, false, true},
        {"cull back", G_CULL_BACK, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        // The start of a frame leaves dirty flags set, so they are cleared here; what is set
        // afterwards comes from the geometry command alone.
        std::memset(&s->dirty, 0, sizeof s->dirty);
        run({geometry(0, c.set)});
        EXPECT_EQ(s->geometry_mode, c.set) << c.what;
        EXPECT_EQ(s->dirty.channels, c.channels) << c.what;
        EXPECT_EQ(s->dirty.fog, c.fog) << c.what;
        EXPECT_EQ(s->dirty.tile[7], c.tiles) << c.what;
        EXPECT_EQ(s->dirty.geometry, 1) << c.what;
    }
    // Clearing keeps the other bits; an unchanged mode marks nothing.
    SetUp();
    // The first argument of geometry() holds the bits to clear and the second those to set, so the
    // second command removes G_SHADE only.
    run({geometry(0, G_ZBUFFER | G_SHADE | G_CULL_BACK), geometry(G_SHADE, 0)});
    EXPECT_EQ(s->geometry_mode, G_ZBUFFER | G_CULL_BACK);
    std::memset(&s->dirty, 0, sizeof s->dirty);
    // G_ZBUFFER is still set from the run above, so this command leaves the mode as it was.
    run({geometry(0, G_ZBUFFER)});
    EXPECT_EQ(s->dirty.geometry, 0);
    // The state writer turns the cull bits into the GX mode: back 1, front 2, both 3.
    for (auto [bits, mode] : {std::pair{G_CULL_BACK, 1u}, {G_CULL_FRONT, 2u}, {G_CULL_FRONT | G_CULL_BACK, 3u}}) {
        // Both cull bits are cleared first, since setting a bit keeps the others: front after back
        // would otherwise read as both, mode 3.
        run({geometry(G_CULL_FRONT | G_CULL_BACK, 0), geometry(0, bits)});
        gfxemu_flush_state(s, -1, 0, false);
        EXPECT_EQ(gxd::recording().shadow.cull_mode, mode);
    }
}

TEST_F(GfxEmuMatrix, OtherModeFields) {
    struct Case {
        const char* what;
        uint8_t opcode;
        int shift, length;
        uint32_t old_value, w1;
        uint32_t expected;
        bool refused;
    };
    const Case cases[] = {
        {"depth mode field", 0xE2, 10, 2, 0xFFFFFFFF, 0xC00, 0xFFFFFFFF, false},
        {"clears the field", 0xE2, 10, 2, 0x00000C01, 0, 0x00000001, false},
        {"cycle type of the high word", 0xE3, 20, 2, 0, 3u << 20, 3u << 20, false},
        {"whole word", 0xE2, 0, 32, 0x12345678, 0xCAFEF00D, 0xCAFEF00D, false},
        {"top bit", 0xE3, 31, 1, 0, 0x80000000, 0x80000000, false},
        {"reaching past bit 31", 0xE2, 30, 4, 0x12345678, 0, 0x12345678, true},
    };
    for (const Case& c : cases) {
        SetUp();
        uint32_t& word = c.opcode == 0xE2 ? s->othermode_l : s->othermode_h;
        word = c.old_value;
        std::memset(&s->dirty, 0, sizeof s->dirty);
        // run() gives the number of errors, so a refused field counts one and must leave the word
        // untouched.
        EXPECT_EQ(run({othermode(c.opcode, c.shift, c.length, c.w1)}), c.refused ? 1 : 0) << c.what;
        EXPECT_EQ(word, c.expected) << c.what;
        // Writing the value a field already has marks nothing, as in the first row, where the
        // depth bits are ones before and after.
        const bool changed = c.expected != c.old_value;
        if (c.opcode == 0xE2) {
            EXPECT_EQ(s->dirty.alpha_depth, changed) << c.what;
        } else {
            EXPECT_EQ(s->dirty.combine, changed) << c.what;
        }
    }
    // Shift 31 - a - b below zero: a field wider than the word.
    SetUp();
    // With a = 0x20 and b = 0x1F the shift is 31 - 32 - 31 = -32, so the command is refused and
    // the 1 in its second word is not stored.
    EXPECT_EQ(run({cmd(0xE2, 0x20 << 8 | 0x1F, 1)}), 1);
    EXPECT_EQ(s->othermode_l, 0u);

    // 0xEF sets both words.
    run({cmd(0xEF, 0x123456, 0xABCDEF01)});
    // The high word gets the 24 bits beside the opcode, the low word all 32 bits of w1.
    EXPECT_EQ(s->othermode_h, 0x123456u);
    EXPECT_EQ(s->othermode_l, 0xABCDEF01u);
}

TEST_F(GfxEmuMatrix, ColoursScissorAndTextureWord) {
    run({cmd(0xF7, 0, 0xFFFF8421), cmd(0xFA, 0x7F, 0x11223344), cmd(0xCE, 0, 0x1FF), cmd(0xD5, 2 << 16 | 1),
         cmd(0xD7, 0x0A01, 0x80000000)});
    // 0x8421: red (>> 8) & 0xF8 = 0x80, green (>> 3) & 0xF8 = 0x80, blue (<< 2) & 0xF8 = 0x80 - 0x84 & 0xF8.
    EXPECT_EQ(s->fill_rgba[0], (0x8421 >> 8) & 0xF8);
    EXPECT_EQ(s->fill_rgba[1], (0x8421 >> 3) & 0xF8);
    EXPECT_EQ(s->fill_rgba[2], (0x8421 << 2) & 0xF8);
    EXPECT_EQ(s->fill_rgba[3], 0x7F);
    EXPECT_EQ(s->prim_color, 0x11223344u);
    EXPECT_EQ(s->texture_edge_alpha, 0xFF);
    EXPECT_EQ(s->texel_centre_mode, 1);
    EXPECT_TRUE(gfxemu_texture_on(s));
    // 0x0A01 holds the on flag in its low bits, tile 2 in bits 8 to 10 and level 1 in bits 11 to
    // 13.
    EXPECT_EQ(gfxemu_texture_tile(s), 2);
    EXPECT_EQ(gfxemu_texture_levels(s), 1);
    // The upper half of w1, 0x8000, is the s scale and gives 64. The t half is zero, which cannot
    // be divided by, and yields 32, the same as the frame default.
    EXPECT_FLOAT_EQ(s->texture_scale_s, 2097152.0f / 32768.0f);
    EXPECT_FLOAT_EQ(s->texture_scale_t, 32.0f);

    // Scissor: the lower-right corner goes to GX as the size.
    run({cmd(0xED, 40 << 14 | 30 << 2, 300 << 14 | 200 << 2)});
    // The corner is passed on as it stands: 300 and 200, not 300 - 40 = 260 and 200 - 30 = 170.
    const std::array<uint32_t, 4> expected{40, 30, 300, 200};
    EXPECT_EQ(gxd::recording().shadow.scissor, expected);
}

TEST_F(GfxEmuMatrix, FrameDefaults) {
    // The recording is emptied first so that the calls counted below are those of the frame start
    // alone.
    gxd::reset();
    gfxemu_begin_frame();
    const gxd::Shadow& g = gxd::recording().shadow;
    EXPECT_EQ(g.projection_type, 1u);
    EXPECT_FLOAT_EQ(g.projection[0][0], 1.0f);
    // The orthographic term 1 / (near - far) is 1 / (-1 - 1) = -0.5.
    EXPECT_FLOAT_EQ(g.projection[2][2], -0.5f); // near -1, far 1
    EXPECT_EQ(g.channel_count, 1u);
    EXPECT_FALSE(g.channel[0].lighting);
    EXPECT_EQ(g.current_matrix, 0u);
    // Mode 2 is front culling, as in the cull table of the geometry test.
    EXPECT_EQ(g.cull_mode, 2u);
    EXPECT_EQ(gxd::count_calls("gx_load_texture_object"), 8u);
    EXPECT_EQ(s->texture_edge_alpha, 144);
    EXPECT_FLOAT_EQ(s->texture_scale_s, 32.0f);
    EXPECT_EQ(s->dirty.tile[5], 1);
    // Entry 9 is the highest the stack reaches, so this looks for an identity diagonal at its far
    // end, not just in the current entry.
    EXPECT_FLOAT_EQ(s->combined[9][1][1], 1.0f);
}

} // namespace
