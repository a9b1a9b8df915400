// Vertices, primitives, the view test, rectangles, decal offsets, lights and channels.
#include "gfxemu_test_support.h"

#include <cstring>

#include "port/core/globals.h"

using namespace orv::test::gfxemu;
namespace gxd = orv::test::gxd;

namespace {

// Tests in this suite often call run() more than once. Matrices, vertex slots and modes set by one
// run carry over to the next, and so do logged primitives until clear_log(). A test that loops
// over cases calls SetUp() again so that each case starts fresh.
class GfxEmuGeometry : public GfxEmuTest {};

// Flag bits for matrix(), combined with OR. Load plus no-push replaces the current model matrix,
// and adding the projection bit sends the matrix to the projection instead.
constexpr uint32_t kLoad = 2, kNoPush = 1, kProjection = 4;

std::array<float, 3> pos(const gxd::Vertex& v) { return v.position; }

// Checks where the model matrix is applied. Unshared vertices reach GX already moved by the CPU,
// so (1, 2, 3) with the translation (10, 20, 30) arrives as (11, 22, 33) under matrix slot 0.
TEST_F(GfxEmuGeometry, UnsharedVerticesAreTransformedAtLoadSharedOnesByGx) {
    static const Q64Mtx t = q64_translate(10, 20, 30);
    static GfxVertex v[4] = {vertex(1, 2, 3), vertex(4, 5, 6), vertex(7, 8, 9), vertex(1, 1, 1, true)};
    run({matrix(&t, kLoad | kNoPush), vertices(v, 4, 0), triangle(0, 1, 2)});
    ASSERT_EQ(primitives().size(), 1u);
    const gxd::Primitive& p = primitives()[0];
    EXPECT_EQ(p.type, 0x90);
    EXPECT_TRUE(p.decoded);
    EXPECT_EQ(p.state.current_matrix, 0u);
    EXPECT_EQ(pos(p.vertices[0]), (std::array<float, 3>{11, 22, 33}));
    EXPECT_EQ(pos(p.vertices[2]), (std::array<float, 3>{17, 28, 39}));
    EXPECT_EQ(s->vertices[3].x, 1.0f) << "a shared vertex stays in model space";

    // A primitive starting with a shared vertex uses position matrix 3 and sends model space.
    static GfxVertex sh[3] = {vertex(1, 2, 3, true), vertex(2, 2, 3, true), vertex(1, 3, 3, true)};
    clear_log();
    // No matrix is loaded here: the translation from the first run still applies. GX numbers
    // position matrices in steps of three rows, so current_matrix 3 is position_matrix[1], whose x
    // translation must be 10.
    run({vertices(sh, 3, 10), triangle(10, 11, 12)});
    const gxd::Primitive& q = primitives().at(0);
    EXPECT_EQ(q.state.current_matrix, 3u);
    EXPECT_FLOAT_EQ(q.state.position_matrix[1][0][3], 10.0f);
    EXPECT_EQ(pos(q.vertices[0]), (std::array<float, 3>{1, 2, 3}));
}

// Slots 0 and 1 are unshared, 2 and 3 shared. The first corner decides how a primitive is drawn,
// so the order of the corners picks which mixture is tested.
TEST_F(GfxEmuGeometry, MixingSharedAndUnsharedVertices) {
    static const Q64Mtx t = q64_translate(100, 0, 0);
    static GfxVertex v[4] = {vertex(1, 0, 0), vertex(2, 0, 0), vertex(3, 0, 0, true), vertex(4, 0, 0, true)};
    // A shared vertex in an unshared primitive is drawn transformed, once.
    std::string out = verbose_output([&] {
        // Both triangles start with an unshared corner and reuse shared slot 2. Its x must come
        // out as 3 + 100 = 103 both times; writing the transformed value back as if it were model
        // space would make the second one 203.
        run({matrix(&t, kLoad | kNoPush), vertices(v, 4, 0), triangle(0, 1, 2), triangle(1, 0, 2)});
    });
    EXPECT_EQ(out, "");
    ASSERT_EQ(primitives().size(), 2u);
    EXPECT_FLOAT_EQ(primitives()[0].vertices[2].position[0], 103.0f);
    EXPECT_FLOAT_EQ(primitives()[1].vertices[2].position[0], 103.0f) << "not transformed twice";
    // The reverse prints the breakdown message and draws on.
    out = verbose_output([&] { run({triangle(3, 0, 1)}); });
    // Slot 3 is shared and leads the triangle, while corners 0 and 1 are unshared, so the message
    // appears twice, once for each mismatched corner. The slots still hold what the previous run
    // loaded.
    EXPECT_EQ(out, "非シェアードの三角形群にシェアードの頂点が混ざっているので破綻しました!\n"
                   "非シェアードの三角形群にシェアードの頂点が混ざっているので破綻しました!\n");
    EXPECT_EQ(primitives().back().vertices.size(), 3u);
}

TEST_F(GfxEmuGeometry, VertexCommandsOutsideTheBufferAreRefused) {
    static GfxVertex v[8] = {};
    struct Case {
        const char* what;
        GfxCommand c;
    };
    // The command holds the vertex count from bit 12 and the end slot from bit 1, and the first
    // slot is end minus count. The cases give 4 - 8 = -4 and 127 - 200 = -73, both before the
    // buffer.
    const Case cases[] = {
        {"first slot negative", cmd(0x01, 8u << 12 | 4u << 1, 0, v)},
        {"count larger than the end", cmd(0x01, 200u << 12 | 127u << 1, 0, v)},
    };
    for (const Case& c : cases) {
        SetUp();
        // A marker value: if a refused command still wrote to the buffer, slot 0 would no longer
        // read 42.
        s->vertices[0].x = 42.0f;
        EXPECT_EQ(run({c.c}), 1) << c.what;
        EXPECT_FLOAT_EQ(s->vertices[0].x, 42.0f) << c.what;
    }
    // The last slot is reachable.
    static GfxVertex one[1] = {vertex(5, 6, 7)};
    SetUp();
    // One vertex at slot 126 gives end slot 127, the largest value the 7-bit field can hold.
    EXPECT_EQ(run({vertices(one, 1, 126)}), 0);
    EXPECT_FLOAT_EQ(s->vertices[126].x, 5.0f);
}

TEST_F(GfxEmuGeometry, ClipCodesPerPlaneWithTheWidescreenBound) {
    // Orthographic identity-like projection: x' = x, y' = y, z' = z m22 + m23 with n = 1, f = 3
    // gives m22 = -0.5, m23 = -1.5 (row-vector a = -1, b = -2).
    static const Q64Mtx ortho = q64({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -2, 1}}});
    struct Case {
        const char* what;
        int16_t x, y, z;
        uint16_t code;
    };
    // z' = -0.5 z - 1.5: z = -3 gives 0 (inside), z = -4 above 0, z = 0 below -1 (-1.5).
    const Case cases[] = {
        {"inside", 0, 0, -2, 0},          {"left", -2, 0, -2, 0x100}, {"right", 2, 0, -2, 0x200},
        {"below", 0, -2, -2, 0x400},      {"above", 0, 2, -2, 0x800}, {"beyond far", 0, 0, -4, 0x1000},
        {"before near", 0, 0, 0, 0x2000},
    };
    for (const Case& c : cases) {
        SetUp();
        static GfxVertex v[2];
        v[0] = vertex(c.x, c.y, c.z);
        v[1] = vertex(c.x, c.y, c.z);
        // The cull command 0x03 tests slots 0 to 1, which is why two equal vertices are loaded. If
        // they are outside the view the list ends there, so the 0xFB command after it never sets
        // env_color to 1.
        run({matrix(&ortho, kProjection | kLoad | kNoPush), vertices(v, 2, 0), cmd(0x03, 0, 1 << 1), cmd(0xFB, 0, 1)});
        EXPECT_EQ(s->vertices[0].flags & kGfxVertexClipMask, c.code) << c.what;
        EXPECT_EQ(s->env_color, c.code == 0 ? 1u : 0u) << c.what << ": a rejected list ends";
    }
    // Six of the seven cases are rejected, yet the count is 1, because SetUp() clears the counters
    // and this sees just the last case.
    EXPECT_EQ(hmts::frame_counters.cull_rejected, 1);

    // In a 16:9 window the horizontal bound is 1 / factor = 1.3333.
    hmts_render_size[0] = 1920;
    hmts_render_size[1] = 1080;
    static GfxVertex wide[2] = {vertex(1, 0, -2), vertex(1, 0, -2)};
    SetUp();
    // Set after SetUp() so that the wide window size is in force when the vertices are loaded and
    // given their clip codes.
    hmts_render_size[0] = 1920;
    hmts_render_size[1] = 1080;
    static const Q64Mtx ortho_half = q64({{{0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -2, 1}}});
    // x' = 1.5 x 0.75 = 1.125 lies inside 1.3333 but would be outside 1.
    wide[0].x = wide[1].x = 1;
    static GfxVertex wider[2] = {vertex(2, 0, -2), vertex(2, 0, -2)}; // x' = 1.5: outside
    run({matrix(&ortho_half, kProjection | kLoad | kNoPush), vertices(wide, 2, 0), cmd(0x03, 0, 1 << 1),
         cmd(0xFB, 0, 7)});
    EXPECT_EQ(s->env_color, 7u);
    // The projection from the run above is still loaded. The list is rejected before its colour
    // command, so env_color keeps the 7 written by the visible list.
    run({vertices(wider, 2, 0), cmd(0x03, 0, 1 << 1), cmd(0xFB, 0, 8)});
    EXPECT_EQ(s->env_color, 7u);
    // The render size is global and outlives this test, so the 4:3 size is put back for the tests
    // that follow.
    hmts_render_size[0] = 640;
    hmts_render_size[1] = 480;
}

// Slot 128 lies just past the last valid slot, 127. The command counts as one error and is
// otherwise ignored: the list goes on to set the colour, and neither cull counter moves.
TEST_F(GfxEmuGeometry, CullNamingSlotsPastTheBufferIsRefusedAndSkipsNothing) {
    EXPECT_EQ(run({cmd(0x03, 0, 128 << 1), cmd(0xFB, 0, 9)}), 1);
    EXPECT_EQ(s->env_color, 9u);
    EXPECT_EQ(hmts::frame_counters.cull_rejected + hmts::frame_counters.cull_visible, 0);
}

TEST_F(GfxEmuGeometry, TriangleAndQuadRunsDecodeBackToTheirTriangles) {
    static GfxVertex v[128];
    // The x coordinate equals the slot number, so the x of a drawn vertex tells which slot the
    // decoder picked.
    for (int i = 0; i < 128; ++i) v[i] = vertex(int16_t(i), int16_t(i * 2), 0);
    struct Case {
        const char* what;
        bool wide;
        bool quads;
        int count; // triangles or quads
    };
    const Case cases[] = {
        {"7-bit, two triangles in the first command", true, false, 2},
        {"7-bit, three commands, the last partly used", true, false, 7},
        {"5-bit, three triangles in the first command", false, false, 3},
        {"5-bit, five commands", false, false, 17},
        {"7-bit quads", true, true, 5},
        {"5-bit quads", false, true, 7},
    };
    for (const Case& c : cases) {
        SetUp();
        const int per = c.quads ? 4 : 3;
        const int top = c.wide ? 126 : 31; // a vertex command's end slot has 7 bits: 126 is the last loadable
        std::vector<int> corners;
        // Scatters the corners over the whole index range, so a wrong bit position in the packed
        // indices shows up. The 7-bit cases begin 5, 42, 79, 116, 26 and the 5-bit ones 5, 10, 15,
        // 20.
        for (int i = 0; i < c.count * per; ++i) corners.push_back((i * 37 + 5) % (top + 1));

        // Two loads fill slots 0 to 63 and 64 to 126, which covers the highest corner a wide run
        // can name.
        std::vector<GfxCommand> list{vertices(v, 64, 0), vertices(v + 64, 63, 64)};
        auto run_cmds = c.quads ? quad_run(corners, c.wide) : triangle_run(corners, c.wide);
        list.insert(list.end(), run_cmds.begin(), run_cmds.end());
        // Shows that the run consumes exactly its own commands. Stopping early would read packed
        // indices as commands, and going too far would swallow this one.
        list.push_back(cmd(0xFB, 0, 3)); // after the run
        run(list);
        EXPECT_EQ(s->env_color, 3u) << c.what << ": the walk continues after the run";
        ASSERT_FALSE(primitives().empty()) << c.what;
        // The plain draw (cache declined or not) holds exactly the corners; indexed ones expand to them.
        std::vector<int> drawn;
        for (const gxd::Primitive& p : primitives()) {
            EXPECT_EQ(p.type, c.quads ? 0x80 : 0x90) << c.what;
            for (const auto& tri : gxd::triangles(p))
                for (const gxd::Vertex& x : tri) drawn.push_back(int(x.position[0]));
        }
        std::vector<int> expected;
        for (size_t q = 0; q < corners.size(); q += per) {
            if (c.quads) {
                // A quad 0, 1, 2, 3 expands to the triangles 0, 1, 2 and 0, 2, 3, so five quads
                // give 30 drawn corners.
                for (size_t k : {0, 1, 2, 0, 2, 3}) expected.push_back(corners[q + k]);
            } else {
                for (size_t k = 0; k < 3; ++k) expected.push_back(corners[q + k]);
            }
        }
        EXPECT_EQ(drawn, expected) << c.what;
    }
}

TEST_F(GfxEmuGeometry, OneAndTwoTriangleCommandsFormOneRun) {
    static GfxVertex v[6] = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(2, 0, 0),
                             vertex(3, 0, 0), vertex(4, 0, 0), vertex(5, 0, 0)};
    // Once a two-triangle command has opened the run, the single triangle and the next pair join
    // it: 2 + 1 + 2 = 5 triangles in one primitive, with their corners in command order.
    run({vertices(v, 6, 0), two_triangles(0, 1, 2, 3, 4, 5), triangle(5, 4, 3), two_triangles(1, 2, 3, 2, 3, 4),
         cmd(0xFB, 0, 1)});
    ASSERT_EQ(primitives().size(), 1u);
    std::vector<int> drawn;
    for (const auto& tri : gxd::triangles(primitives()[0]))
        for (const gxd::Vertex& x : tri) drawn.push_back(int(x.position[0]));
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 4, 3, 1, 2, 3, 2, 3, 4}));
    EXPECT_EQ(s->env_color, 1u);
    EXPECT_EQ(s->counters.triangles, 5);
}

TEST_F(GfxEmuGeometry, TheQuadDrawsWithThePreviousState) {
    static GfxVertex v[4] = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0)};
    // Draws once so that GX holds a state with culling off before the mode changes.
    run({vertices(v, 4, 0), triangle(0, 1, 2)});
    // A cull change between draws: the triangle command writes it, the quad does not.
    run({geometry(0, G_CULL_BACK), quad(0, 1, 2, 3), triangle(0, 1, 2)});
    ASSERT_EQ(primitives().size(), 3u);
    EXPECT_EQ(primitives()[1].type, 0x80);
    EXPECT_EQ(primitives()[1].state.cull_mode, 0u);
    EXPECT_EQ(primitives()[1].vertices.size(), 4u);
    EXPECT_EQ(primitives()[2].state.cull_mode, 1u);
}

TEST_F(GfxEmuGeometry, FillRectangleIsOnePixelLargerInFillCycle) {
    // Lower-right 100, 60 in w0, upper-left 20, 10 in w1 (10.2 fixed point).
    const GfxCommand rect = cmd(0xF6, 100 << 14 | 60 << 2, 20 << 14 | 10 << 2);
    struct Case {
        const char* what;
        uint32_t cycle;
        float right, bottom;
    };
    const Case cases[] = {{"one cycle", 0, 100, 60}, {"fill", 3u << 20, 101, 61}, {"copy", 2u << 20, 101, 61}};
    for (const Case& c : cases) {
        SetUp();
        // Bits 20 and 21 of the mode command select the cycle type. Fill and copy cycles include
        // the lower-right pixel, so the edges move from 100, 60 to 101, 61.
        run({cmd(0xEF, c.cycle, 0), rect});
        ASSERT_EQ(primitives().size(), 1u) << c.what;
        const gxd::Primitive& p = primitives()[0];
        EXPECT_EQ(p.type, 0x80) << c.what;
        EXPECT_EQ(p.state.current_matrix, 0u) << c.what;
        EXPECT_EQ(p.state.cull_mode, 0u) << c.what;
        EXPECT_EQ(p.state.projection_type, 1u) << c.what;
        EXPECT_FALSE(p.state.channel[0].lighting) << c.what;
        ASSERT_EQ(p.vertices.size(), 4u) << c.what;
        // Pixels of a 640 by 480 screen map to -1 to 1 with y pointing up: x 20 becomes 20 / 320 -
        // 1 = -0.9375 and y 10 becomes 1 - 10 / 240 = 0.9583.
        EXPECT_NEAR(p.vertices[0].position[0], 20 * 0.003125f - 1, 1e-6f) << c.what;
        EXPECT_NEAR(p.vertices[0].position[1], 10 * -0.004166667f + 1, 1e-6f) << c.what;
        EXPECT_NEAR(p.vertices[2].position[0], c.right * 0.003125f - 1, 1e-6f) << c.what;
        EXPECT_NEAR(p.vertices[2].position[1], c.bottom * -0.004166667f + 1, 1e-6f) << c.what;
        EXPECT_FALSE(p.vertices[0].has_color) << c.what;
    }
}

TEST_F(GfxEmuGeometry, DecalOffsetsMoveDepthByATenThousandth) {
    // Orthographic: z' = z m22 + m23 with m22 = -0.5 (n 1, f 3); moving z' by d moves z by d / m22.
    static const Q64Mtx ortho = q64({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -2, 1}}});
    static GfxVertex v[3] = {vertex(0, 0, -2), vertex(1, 0, -2), vertex(0, 1, -2)};
    struct Case {
        const char* what;
        uint32_t zmode;
        uint32_t geometry;
        float dz;
    };
    // Dividing by m22 flips the sign: -0.0001 / -0.5 moves z from -2 to -1.9998, while the
    // greater-or-equal mode moves it to -2.0002. The other cases must leave z alone, since the
    // offset needs both the decal mode and the depth buffer.
    const Case cases[] = {
        {"decal, less", ZMODE_DEC, G_ZBUFFER, -0.0001f / -0.5f},
        {"decal, greater-or-equal", ZMODE_DEC, G_ZBUFFER | G_DECAL_GEQUAL, 0.0001f / -0.5f},
        {"decal without the depth buffer", ZMODE_DEC, 0, 0},
        {"decal with bit 0x20", ZMODE_DEC, G_ZBUFFER | G_DECAL_EQUAL, 0},
        {"opaque depth mode", 0, G_ZBUFFER, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // Writes the two depth mode bits at bit 10 of the low mode word. Modes are set before the
        // triangle because the offset depends on them.
        run({matrix(&ortho, kProjection | kLoad | kNoPush), othermode(0xE2, 10, 2, c.zmode), geometry(0, c.geometry),
             vertices(v, 3, 0), triangle(0, 1, 2)});
        ASSERT_EQ(primitives().size(), 1u) << c.what;
        EXPECT_NEAR(primitives()[0].vertices[0].position[2], -2.0f + c.dz, 1e-6f) << c.what;
        EXPECT_NEAR(primitives()[0].vertices[0].position[0], 0.0f, 1e-6f) << c.what;
    }
}

TEST_F(GfxEmuGeometry, DecalOffsetOfSharedVertices) {
    static const Q64Mtx ortho = q64({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -2, 1}}});
    // Moves model z -1 to eye z -2. A pure translation keeps distances, so the eye-space shift of
    // 0.0002 comes back unchanged and the vertex is sent at z -0.9998.
    static const Q64Mtx move = q64_translate(0, 0, -1);
    static const Q64Mtx flat = q64_scale(1, 1, 0); // no inverse
    static GfxVertex v[3] = {vertex(0, 0, -1, true), vertex(1, 0, -1, true), vertex(0, 1, -1, true)};
    // Through eye space (z -2) and back into model space: model z moves as eye z does.
    run({matrix(&ortho, kProjection | kLoad | kNoPush), matrix(&move, kLoad | kNoPush),
         othermode(0xE2, 10, 2, ZMODE_DEC), geometry(0, G_ZBUFFER), vertices(v, 3, 0), triangle(0, 1, 2)});
    ASSERT_EQ(primitives().size(), 1u);
    EXPECT_EQ(primitives()[0].state.current_matrix, 3u);
    EXPECT_NEAR(primitives()[0].vertices[0].position[2], -1.0f + 0.0002f, 1e-5f);
    // A combined matrix without an inverse: sent without the offset.
    clear_log();
    // The vertices need no reload: being shared, they are still in model space and take the new
    // matrix at draw time. The decal mode and projection also remain set, so the missing inverse
    // alone explains the unshifted z.
    run({matrix(&flat, kLoad | kNoPush), triangle(0, 1, 2)});
    ASSERT_EQ(primitives().size(), 1u);
    EXPECT_FLOAT_EQ(primitives()[0].vertices[0].position[2], -1.0f);
}

TEST_F(GfxEmuGeometry, LightsAndChannels) {
    // Bytes 0 to 2 are the colour and 8 to 10 the direction, here straight along y. A zero in byte
    // 3 makes the light directional; the lamp has 64 there and is handled as a point light.
    alignas(8) static uint8_t sun[16] = {255, 128, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0};
    alignas(8) static uint8_t lamp[16] = {10, 20, 30, 64, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 16};
    alignas(8) static uint8_t ambient[16] = {40, 50, 60, 0};
    static GfxVertex v[3] = {vertex(0, 0, 0, false, {0, 127, 0, 200}), vertex(1, 0, 0, false, {0, 127, 0, 200}),
                             vertex(0, 1, 0, false, {0, 127, 0, 200})};
    // The light count is sent as count times 24, the size of a light entry in bytes. The offsets
    // 6, 9 and 12 count 8-byte units, so each step of 3 is one entry, and the ambient light
    // follows the last of the two lights.
    run({move_word(2, 0, 2 * 24), move_memory(10, 6, sun), move_memory(10, 9, lamp), move_memory(10, 12, ambient),
         geometry(0, G_LIGHTING), vertices(v, 3, 0), triangle(0, 1, 2)});
    ASSERT_EQ(primitives().size(), 1u);
    const gxd::Primitive& p = primitives()[0];
    const gxd::Shadow& g = p.state;
    EXPECT_EQ(g.lights_loaded, 0x3);
    EXPECT_EQ(g.light[0].color.r, 255);
    // The direction is scaled by 10000 to place the light so far away that its rays are
    // practically parallel across the scene.
    EXPECT_FLOAT_EQ(g.light[0].py, 127 * 10000.0f);
    EXPECT_FLOAT_EQ(g.light[0].a1, 2.0f) << "directional: angle (1, 2, 3), distance (4, 5, 6)";
    EXPECT_FLOAT_EQ(g.light[0].k2, 6.0f);
    EXPECT_FLOAT_EQ(g.light[1].a0, 1.0f);
    EXPECT_FLOAT_EQ(g.light[1].a1, 0.0f);
    // The lamp's constant term comes from byte 3, 64 / 256 * 16 + 0.5 = 4.5, and its quadratic
    // term from byte 14, 16 / 256 * 0.000488 = 0.0000305.
    EXPECT_FLOAT_EQ(g.light[1].k0, 64 / 256.0f * 16 + 0.5f);
    EXPECT_FLOAT_EQ(g.light[1].k2, 16 / 256.0f * 0.000488f);
    EXPECT_EQ(g.ambient[0].g, 50);
    EXPECT_EQ(g.ambient[2].b, 60);
    EXPECT_TRUE(g.channel[0].lighting);
    EXPECT_EQ(g.channel[0].light_mask, 0x3);
    // In GX terms, 2 is clamped diffuse and attenuation 2 is none. Material source 0 is the
    // register and 1 the vertex, so colour is lit while channel 2, the alpha, passes through from
    // the vertex.
    EXPECT_EQ(g.channel[0].diffuse, 2u);
    EXPECT_EQ(g.channel[0].attenuation, 2u);
    EXPECT_EQ(g.channel[0].material_source, 0u);
    EXPECT_FALSE(g.channel[2].lighting);
    EXPECT_EQ(g.channel[2].material_source, 1u);
    // With lighting the colour bytes are the normal; the vertex carries both.
    ASSERT_TRUE(p.vertices[0].has_normal);
    EXPECT_FLOAT_EQ(p.vertices[0].normal[1], 127.0f);
    EXPECT_EQ(p.vertices[0].color[3], 200);

    // Positional lighting: spotlight-style attenuation; without lighting both channels unlit from the vertex.
    clear_log();
    run({geometry(0, G_LIGHTING_POSITIONAL), triangle(0, 1, 2)});
    EXPECT_EQ(primitives()[0].state.channel[0].attenuation, 1u);
    clear_log();
    // The first argument of geometry() holds the bits to clear, the second those to set. With
    // lighting off, the same vertex bytes count as colour again, so no normal is sent.
    run({geometry(G_LIGHTING | G_LIGHTING_POSITIONAL, 0), triangle(0, 1, 2)});
    EXPECT_FALSE(primitives()[0].state.channel[0].lighting);
    EXPECT_EQ(primitives()[0].state.channel[0].material_source, 1u);
    EXPECT_FALSE(primitives()[0].vertices[0].has_normal);
}

} // namespace
