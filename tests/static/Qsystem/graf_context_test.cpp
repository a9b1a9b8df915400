// 2-D contexts and the fader over the recording GX double.
#include <gtest/gtest.h>

#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QDraw/QUTFader.h"
#include "support/gx_double/gx_double.h"

namespace gxd = orv::test::gxd;

namespace {

// Each corner gets its own colour, so a vertex check also shows which colour argument reached
// which corner. Alpha is 255 in all four, which keeps blending out of the way until a test asks
// for it.
constexpr GXColor kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
constexpr GXColor kHalfBlack{0, 0, 0, 128};

// GX state in the double is global and outlives the context that set it, so a temporary context is
// enough to prepare each test.
class GrafContextTest : public ::testing::Test {
protected:
    // Drawing relies on the caller's 2-D state (vertex descriptor and formats).
    void SetUp() override {
        // The reset has to come first. Run after apply_2d_state, it would wipe the state the tests
        // draw with, and primitives recorded by an earlier test would spoil the counts.
        gxd::reset();
        Q2DGrafContext(0, 0, 640, 480).apply_2d_state();
    }
};

void expect_vertex(const gxd::Vertex& v, float x, float y, GXColor c) {
    EXPECT_FLOAT_EQ(v.position[0], x);
    EXPECT_FLOAT_EQ(v.position[1], y);
    EXPECT_FLOAT_EQ(v.position[2], 0.0f);
    EXPECT_EQ(v.color[0], c.r);
    EXPECT_EQ(v.color[1], c.g);
    EXPECT_EQ(v.color[2], c.b);
    EXPECT_EQ(v.color[3], c.a);
}

// In the expected GX values both vertical edges move up one line and stop at 0. A box from 20 to
// 200 therefore becomes top 19 with height 180, while 0 to 480 keeps its top and loses a line of
// height, giving 479.
TEST_F(GrafContextTest, ScissorIsClampedOrderedAndShortenedByOneLine) {
    struct Case {
        Q2DBox box;
        // Left, top, width and height as handed to GX, unlike the two boxes, which hold edges.
        // Fractions are dropped per edge: 50.7 to 80.9 gives left 50 and width 80 - 50 = 30.
        std::array<uint32_t, 4> gx;
        // Low edges are limited only from below and high edges only from above. The last row
        // therefore stays at x0 = 1100 while x1 drops to 1024, an inverted box that GX receives as
        // all zeros.
        Q2DBox stored;
    } cases[] = {
        {{-5, -5, 2000, 2000}, {0, 0, 1024, 1000}, {0, 0, 1024, 1000}},
        {{0, 0, 640, 480}, {0, 0, 640, 479}, {0, 0, 640, 480}},
        // Inverted: ordered to (10, 20)-(100, 200) for GX; the stored box is only clamped.
        {{100, 200, 10, 20}, {10, 19, 90, 180}, {100, 200, 10, 20}},
        {{50.7f, 60.2f, 80.9f, 90.5f}, {50, 59, 30, 30}, {50.7f, 60.2f, 80.9f, 90.5f}},
        // Wholly off the screen to the right: nothing can be drawn.
        {{1100, 10, 1200, 20}, {0, 0, 0, 0}, {1100, 10, 1024, 20}},
    };
    // The box is read back only after apply_scissor, so these checks cover set and apply together
    // and don't tell which of the two clamps it.
    for (const Case& c : cases) {
        Q2DGrafContext g(0, 0, 10, 10);
        g.set_scissor_box(c.box);
        g.apply_scissor();
        EXPECT_EQ(gxd::shadow().scissor, c.gx) << c.box.x0 << "," << c.box.y0;
        EXPECT_FLOAT_EQ(g.scissor_box().x0, c.stored.x0);
        EXPECT_FLOAT_EQ(g.scissor_box().y0, c.stored.y0);
        EXPECT_FLOAT_EQ(g.scissor_box().x1, c.stored.x1);
        EXPECT_FLOAT_EQ(g.scissor_box().y1, c.stored.y1);
    }
}

// Colours go in as top left, top right, bottom left, bottom right (c0 to c3). A quad blends as
// soon as one corner is translucent, while a line looks only at c0 and c2, so the two modes can
// differ for the same colours.
TEST_F(GrafContextTest, BlendingIsOffOnlyForOpaqueCorners) {
    Q2DGrafContext g(0, 0, 640, 480);
    g.set_colors(kRed, kGreen, kBlue, kWhite);
    g.fill_box({0, 0, 10, 10});
    EXPECT_EQ(gxd::shadow().blend, (std::array<uint32_t, 3>{0, 1, 0}));
    EXPECT_EQ(gxd::shadow().blend_logic_op, 15u);
    EXPECT_EQ(g.line_blend().type, 0);

    // A translucent top-right corner blends the quad but not the line (which uses c0 and c2).
    GXColor clear_green = kGreen;
    clear_green.a = 10;
    g.set_colors(kRed, clear_green, kBlue, kWhite);
    g.fill_box({0, 0, 10, 10});
    EXPECT_EQ(gxd::shadow().blend, (std::array<uint32_t, 3>{1, 4, 5}));
    EXPECT_EQ(gxd::shadow().blend_logic_op, 15u);
    EXPECT_EQ(g.line_blend().type, 0);

    // The translucent colour is now c2, which the line and the quad share. Both modes are already
    // switched before anything is drawn, so set_colors makes the choice and drawing only passes it
    // on to GX.
    g.set_colors(kRed, kGreen, kHalfBlack, kWhite);
    EXPECT_EQ(g.line_blend().type, 1);
    EXPECT_EQ(g.quad_blend().type, 1);
    g.move_to(0, 0);
    g.line_to(5, 5);
    EXPECT_EQ(gxd::shadow().blend, (std::array<uint32_t, 3>{1, 4, 5}));
    EXPECT_EQ(gxd::shadow().blend_logic_op, 15u);
}

// Four drawing calls give four primitives; move_to places the pen and records nothing. Primitives
// 0 and 1 are the box and the frame, 2 and 3 the two line segments.
TEST_F(GrafContextTest, FillFrameAndLineVertices) {
    Q2DGrafContext g(0, 0, 640, 480);
    g.set_colors(kRed, kGreen, kBlue, kWhite);
    g.fill_box({10, 20, 110, 70});
    g.draw_frame({1, 2, 3, 4});
    g.move_to(5, 6);
    g.line_to(7, 8);
    g.line_to(9, 10); // continues from the pen

    const auto& prims = gxd::recording().primitives;
    ASSERT_EQ(prims.size(), 4u);
    // The recorded type is 0x80 for the filled quad, 0xB0 for the frame as one strip of joined
    // points, and 0xA8 for a separate two-point line.
    ASSERT_EQ(prims[0].type, 0x80);
    ASSERT_EQ(prims[0].vertices.size(), 4u);
    EXPECT_TRUE(prims[0].decoded);
    // Each primitive carries the GX state at the time it was drawn, whereas shadow() is the state
    // now. That is how the test can see a format that is in force only during the draw.
    EXPECT_EQ(prims[0].state.format[0][gxd::kAttrPosition].type, 4u); // f32 while drawing
    // Corners clockwise from the top left: c0, c1, c3, c2; the frame closes on c0.
    const struct {
        size_t primitive;
        float x0, y0, x1, y1;
    } boxes[] = {{0, 10, 20, 110, 70}, {1, 1, 2, 3, 4}};
    for (const auto& b : boxes) {
        const auto& v = prims[b.primitive].vertices;
        expect_vertex(v[0], b.x0, b.y0, kRed);
        expect_vertex(v[1], b.x1, b.y0, kGreen);
        expect_vertex(v[2], b.x1, b.y1, kWhite);
        expect_vertex(v[3], b.x0, b.y1, kBlue);
    }
    ASSERT_EQ(prims[1].type, 0xB0);
    ASSERT_EQ(prims[1].vertices.size(), 5u);
    expect_vertex(prims[1].vertices[4], 1, 2, kRed);

    ASSERT_EQ(prims[2].type, 0xA8);
    ASSERT_EQ(prims[2].vertices.size(), 2u);
    expect_vertex(prims[2].vertices[0], 5, 6, kRed);
    expect_vertex(prims[2].vertices[1], 7, 8, kBlue);
    // The pen has moved to (7, 8), but the colours start over: each segment runs from c0 to c2 by
    // itself, so the shared point is blue in one primitive and red in the next.
    expect_vertex(prims[3].vertices[0], 7, 8, kRed);
    expect_vertex(prims[3].vertices[1], 9, 10, kBlue);
    // The position format is back to signed 16-bit after each draw.
    EXPECT_EQ(gxd::shadow().format[0][gxd::kAttrPosition].type, 3u);
}

// The constructor takes position and size, here (20, 30) and 200 by 100. One apply_viewport call
// must set scissor, viewport, depth, line width, vertex descriptor and projection, since drawing
// depends on all of them.
TEST_F(GrafContextTest, ViewportAppliesScissorStateAndOrthoProjection) {
    Q2DOrthoGraph g(20, 30, 200, 100, -1, 1);
    g.set_line_width(12);
    g.apply_viewport();
    const auto& s = gxd::shadow();
    // The scissor starts one line above the viewport, at 29 instead of 30, and keeps the height of
    // 100.
    EXPECT_EQ(s.scissor, (std::array<uint32_t, 4>{20, 29, 200, 100}));
    EXPECT_FLOAT_EQ(s.viewport[0], 20);
    EXPECT_FLOAT_EQ(s.viewport[1], 30);
    EXPECT_FLOAT_EQ(s.viewport[2], 200);
    EXPECT_FLOAT_EQ(s.viewport[3], 100);
    EXPECT_FALSE(s.z_enable);
    EXPECT_FALSE(s.z_update);
    EXPECT_EQ(s.z_function, 3u);
    EXPECT_EQ(s.line_width, 12);
    EXPECT_EQ(s.tev_stage_count, 1);
    EXPECT_EQ(s.tex_gen_count, 0);
    EXPECT_EQ(s.descriptor[gxd::kAttrPosition], 1u);
    EXPECT_EQ(s.descriptor[gxd::kAttrColor0], 1u);
    EXPECT_EQ(s.descriptor[gxd::kAttrTex0], 0u);
    EXPECT_EQ(s.projection_type, 1u);
    // Orthographic over (0, 0)-(200, 100.5): x maps 0..200 to -1..1, y 0..100.5 to 1..-1.
    EXPECT_FLOAT_EQ(s.projection[0][0], 2.0f / 200.0f);
    EXPECT_FLOAT_EQ(s.projection[1][1], 2.0f / -100.5f);
    EXPECT_FLOAT_EQ(g.scale_x(), 1.0f);
    // With a scale of 1, mapping just adds the origin: (10, 10) becomes (30, 40). The right edge
    // would be 500 + 20 = 520 and is cut to 20 + 200 = 220.
    const Q2DBox mapped = g.map_to_screen({10, 10, 500, 20});
    EXPECT_FLOAT_EQ(mapped.x0, 30);
    EXPECT_FLOAT_EQ(mapped.y0, 40);
    EXPECT_FLOAT_EQ(mapped.x1, 220); // clamped to the scissor box
}

// The rectangle takes a width and height, so its far corner is (5 + 10, 5 + 20) = (15, 25), while
// the line takes its end point as given.
TEST_F(GrafContextTest, FreeFunctionsDrawWithOneColour) {
    q2d_fill_rect(5, 5, 10, 20, kHalfBlack);
    q2d_draw_frame(0, 0, 4, 4, kRed, 18);
    q2d_draw_line(1, 1, 9, 9, kGreen, 6);
    const auto& prims = gxd::recording().primitives;
    ASSERT_EQ(prims.size(), 3u);
    expect_vertex(prims[0].vertices[2], 15, 25, kHalfBlack);
    EXPECT_EQ(prims[0].state.position_matrix[0][0][0], 1.0f); // identity view
    EXPECT_EQ(prims[1].type, 0xB0);
    EXPECT_EQ(prims[1].state.line_width, 18);
    expect_vertex(prims[2].vertices[1], 9, 9, kGreen);
}

// One fader step per row: the status and opacity after it, and whether a quad was drawn.
struct Step {
    int32_t status;
    uint8_t opacity;
    bool drawn;
};

// The number of recorded primitives before and after a step tells whether the fader drew. Element
// i of the result describes step i + 1.
std::vector<Step> run(QUTFader& f, int steps) {
    std::vector<Step> out;
    for (int i = 0; i < steps; ++i) {
        const size_t before = gxd::recording().primitives.size();
        f.frame_step();
        out.push_back({f.status(), f.opacity(), gxd::recording().primitives.size() > before});
    }
    return out;
}

// Opacity is computed from the step number with integer division, not by repeated subtraction, so
// rounding doesn't add up. Covering in 4 steps gives 63, 127, 191 and 255.
TEST_F(GrafContextTest, FaderSteps) {
    QUTFader f(0, 0, 640, 480, {0, 0, 0, 255});
    EXPECT_FALSE(f.fade_to_cover(10)); // covered already
    ASSERT_TRUE(f.fade_to_clear(32));
    // The refused call must leave the running fade alone: it still ends at step 32 as first asked.
    EXPECT_FALSE(f.fade_to_clear(32)); // busy
    const auto in = run(f, 33);
    EXPECT_EQ(in[0].opacity, 255 - 255 / 32); // 248
    EXPECT_EQ(in[30].opacity, 8);             // step 31: 255 - 31 * 255 / 32
    EXPECT_EQ(in[30].status, QUTFader::kFadingIn);
    EXPECT_EQ(in[31].opacity, 0); // step 32
    EXPECT_EQ(in[31].status, QUTFader::kClear);
    EXPECT_FALSE(in[31].drawn); // alpha 0 draws nothing
    EXPECT_FALSE(in[32].drawn);

    ASSERT_TRUE(f.fade_to_cover(4));
    const auto out = run(f, 4);
    EXPECT_EQ(out[0].opacity, 63);
    EXPECT_EQ(out[2].opacity, 191);
    EXPECT_EQ(out[3].opacity, 255);
    EXPECT_EQ(out[3].status, QUTFader::kCovered);
    EXPECT_TRUE(out[3].drawn);

    // Length 0 completes at the first step.
    ASSERT_TRUE(f.fade_to_clear(0));
    EXPECT_EQ(run(f, 1)[0].status, QUTFader::kClear);
    EXPECT_EQ(f.opacity(), 0);
    ASSERT_TRUE(f.fade_to_cover(0));
    EXPECT_EQ(run(f, 1)[0].status, QUTFader::kCovered);
    EXPECT_EQ(f.opacity(), 255);
}

// A delay of n lets n steps pass with the old status and takes effect on step n + 1; with 2, the
// first two steps stay clear and the third is covered. A delay of 0 needs no step at all.
TEST_F(GrafContextTest, FaderDelayedStatus) {
    QUTFader f(0, 0, 640, 480, {0, 0, 0, 255});
    f.set_status_later(QUTFader::kClear, 0); // at once
    EXPECT_EQ(f.status(), QUTFader::kClear);
    f.set_status_later(QUTFader::kFadingIn, 0); // not a settable status
    EXPECT_EQ(f.status(), QUTFader::kClear);

    f.set_status_later(QUTFader::kCovered, 2);
    const auto steps = run(f, 3);
    EXPECT_EQ(steps[0].status, QUTFader::kClear);
    EXPECT_EQ(steps[1].status, QUTFader::kClear);
    EXPECT_EQ(steps[2].status, QUTFader::kCovered);
    EXPECT_TRUE(steps[2].drawn);

    // Forcing covered in the middle of a fade to clear.
    f.set_status_later(QUTFader::kClear, 0);
    ASSERT_TRUE(f.fade_to_cover(8));
    // Left alone, the 8-step fade would stand at 2 * 255 / 8 = 63 after two steps. The delayed
    // status overrides it and jumps straight to 255.
    f.set_status_later(QUTFader::kCovered, 1);
    const auto forced = run(f, 2);
    EXPECT_EQ(forced[0].status, QUTFader::kFadingOut);
    EXPECT_EQ(forced[1].status, QUTFader::kCovered);
    EXPECT_EQ(forced[1].opacity, 255);
}

} // namespace
