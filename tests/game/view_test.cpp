// The view over the play shell's lists: look-at, viewport records and scissors, what each apply
// writes into which list, and the distortion of the projection.
#include "support/game/game_harness.h"

#include "game/view.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace orv::game_test;

// Copies the commands a list gained since from, which has to be the list's head as taken before
// the call under test. The head of a list moves up as commands are written, so a pointer taken
// afterwards gives an empty result.
std::vector<GfxCommand> written(GraphList l, const uint8_t* from) {
    TwoEndArena* list = graph_list(graph_context(), l);
    std::vector<GfxCommand> out;
    for (auto* c = reinterpret_cast<const GfxCommand*>(from); c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
        out.push_back(*c);
    return out;
}

Matrix4f to_float(const Q64Mtx& m) {
    Matrix4f f;
    mtx_fixed_to_float(&m, &f);
    return f;
}

// (x, y, z, 1) times a row-vector matrix, in double.
void transform(const Matrix4f& m, double x, double y, double z, double out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
}

class ViewTest : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the fake neighbours are already in place when
    // the core is reset. Each test then starts from fresh lists and views.
    void SetUp() override { reset_game_core(); }
    FakeNeighbours fakes_;
};

TEST_F(ViewTest, LookAtStraightDownMovesTheCallersEye) {
    PlayShell shell;
    View& view = shell.play()->view;
    Vec3f eye{5, 100, 5};
    const Vec3f at{5, 0, 5}, up{0, 1, 0};
    // Cleared first, so that the equality below shows the look-at setting its own flag and no
    // other.
    view.flags = 0;
    view_set_look_at(&view, &eye, &at, &up);
    EXPECT_FLOAT_EQ(eye.x, 5.1f);
    EXPECT_FLOAT_EQ(view.eye.x, 5.1f);
    EXPECT_EQ(view.flags, kViewLookAtChanged);
    view_apply(&view, 15);
    // The viewing matrix takes the eye to the origin and the point onto the -z axis.
    const Matrix4f v = to_float(view.viewing);
    double p[4];
    transform(v, 5.1, 100, 5, p);
    // Fixed-point elements (1/65536) over 100 units.
    EXPECT_NEAR(p[0], 0.0, 5e-3);
    EXPECT_NEAR(p[1], 0.0, 5e-3);
    EXPECT_NEAR(p[2], 0.0, 5e-3);
    transform(v, 5, 0, 5, p);
    // The moved eye is 0.1 beside and 100 above the point, so the distance is sqrt(0.01 + 10000),
    // about 100.00005. The point lies in front of the eye, at negative z.
    const double d = std::sqrt(0.1 * 0.1 + 100.0 * 100.0);
    EXPECT_NEAR(p[0], 0.0, 5e-3);
    EXPECT_NEAR(p[1], 0.0, 5e-3);
    EXPECT_NEAR(p[2], -d, 5e-3);
}

TEST_F(ViewTest, ViewportRecordsAndScissors) {
    struct Case {
        ViewRect rect;
        // Scale in the first four entries, translate in the last four. In both rows x and y of the
        // scale are four times the width and height, and those of the translate four times the
        // right and bottom edge: for the second, (300 - 20) * 4 = 1120, (200 - 40) * 4 = 640, 300
        // * 4 = 1200 and 200 * 4 = 800.
        int16_t record[8];
        // Each word holds x from bit 12 up and y in the low bits, in quarter pixels; the first has
        // left and top, the second right and bottom. In 0x00A00780, 0xA00 is 2560 = 640 * 4 and
        // 0x780 is 1920 = 480 * 4.
        uint32_t scissor0, scissor1;
    };
    const Case cases[] = {
        // The full screen is doubled to 640 by 480.
        {{0, 240, 0, 320}, {1280, 960, 511, 0, 1280, 960, 511, 0}, 0xED000000u, 0x00A00780u},
        // Any other rectangle is taken as 640 by 480 coordinates: (80, 160)-(1200, 800) in 10.2.
        {{40, 200, 20, 300},
         {1120, 640, 511, 0, 1200, 800, 511, 0},
         0xED000000u | 80u << 12 | 160u,
         1200u << 12 | 800u},
    };
    for (const Case& c : cases) {
        Viewport vp;
        view_make_viewport(&vp, &c.rect);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(vp.scale[i], c.record[i]) << c.rect.top;
            EXPECT_EQ(vp.translate[i], c.record[4 + i]) << c.rect.top;
        }
        GfxCommand cmd{0, 0, 0x1234};
        GfxCommand* cursor = &cmd;
        view_write_scissor(&cursor, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        // The writer steps the caller's cursor by one command, so further writes can follow
        // directly.
        EXPECT_EQ(cursor, &cmd + 1);
        EXPECT_EQ(cmd.w0, c.scissor0);
        EXPECT_EQ(cmd.w1, c.scissor1);
        EXPECT_EQ(cmd.ptr, 0x1234u); // the pointer half is left as it was
    }
}

TEST_F(ViewTest, PerspectiveApplyWritesEverySceneList) {
    PlayShell shell;
    View& view = shell.play()->view;
    Vec3f eye{0, 300, 600};
    const Vec3f at{0, 0, 0}, up{0, 1, 0};
    view_set_look_at(&view, &eye, &at, &up);
    std::vector<const uint8_t*> heads;
    // Taken for all lists before the apply and indexed by list number, so that written() returns
    // the apply's commands alone.
    for (int l = 0; l < kListCount; ++l) heads.push_back(graph_list(graph_context(), GraphList(l))->head);
    view_apply(&view, 15);
    for (GraphList l : kViewSceneLists) {
        const auto cmds = written(l, heads[l]);
        // These four lists get a scissor in front of the four common commands, which is why their
        // count is five.
        const bool scissored = l == kListOpaque || l == kListTranslucent || l == kListShadow || l == kListLate;
        ASSERT_EQ(cmds.size(), scissored ? 5u : 4u) << l;
        size_t i = 0;
        if (scissored) EXPECT_EQ(cmds[i++].w1, 0x00A00780u);
        EXPECT_EQ(cmds[i].w0, kGfxViewport);
        // Every list points at the same viewport record, which lies in the opaque list's arena,
        // 128 bytes above its tail. That is the space of two 4 by 4 matrices with 32-bit elements.
        EXPECT_EQ(cmds[i++].ptr, reinterpret_cast<uintptr_t>(graph_list(graph_context(), kListOpaque)->tail) + 128);
        EXPECT_EQ(cmds[i].w0, kGfxPerspNorm);
        EXPECT_EQ(cmds[i++].w1, view.normalisation);
        // The load replaces the projection and the viewing matrix is multiplied onto it, so the
        // load has to come first or the viewing matrix would be lost.
        EXPECT_EQ(cmds[i].w0, kGfxLoadProjection);
        EXPECT_EQ(cmds[i++].ptr, reinterpret_cast<uintptr_t>(view.projection_ptr));
        EXPECT_EQ(cmds[i].w0, kGfxMulProjection);
        EXPECT_EQ(cmds[i++].ptr, reinterpret_cast<uintptr_t>(view.viewing_ptr));
    }
    EXPECT_TRUE(written(kListOverlay, heads[kListOverlay]).empty());
    EXPECT_EQ(view.flags, 7u); // apply leaves the flags

    // The projection of fov 20, aspect 4:3, near 200, far 1600, worked out in double.
    const double f = 1.0 / std::tan(10.0 * M_PI / 180.0), n = 200, fa = 1600, aspect = 320.0 / 240.0;
    const double expect[4][4] = {
        {f / aspect, 0, 0, 0}, {0, f, 0, 0}, {0, 0, (n + fa) / (n - fa), -1}, {0, 0, 2 * n * fa / (n - fa), 0}};
    const Matrix4f p = to_float(view.projection);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(p.m[r][c], expect[r][c], 2.0 / 65536) << r << "," << c;
}

TEST_F(ViewTest, OrthoApplyAddsTheOverlayList) {
    PlayShell shell;
    View& view = shell.play()->view;
    view.flags |= kViewOrtho;
    std::vector<const uint8_t*> heads;
    for (int l = 0; l < kListCount; ++l) heads.push_back(graph_list(graph_context(), GraphList(l))->head);
    view_apply(&view, 8);
    const auto overlay = written(kListOverlay, heads[kListOverlay]);
    ASSERT_EQ(overlay.size(), 1u);
    EXPECT_EQ(overlay[0].w0, kGfxViewport);
    // This list has no scissor, so the viewport is its first command.
    const auto shadow = written(kListPreShadow, heads[kListPreShadow]);
    ASSERT_EQ(shadow.size(), 2u); // viewport and projection, no normalisation, no viewing matrix
    EXPECT_EQ(shadow[1].w0, kGfxLoadProjection);
    // 2 / 320 and 2 / 240 on the diagonal.
    const Matrix4f p = to_float(view.projection);
    // In steps of 1/65536, 2 / 320 is 409.6 and can't be stored exactly; the tolerance of two
    // steps covers the rounding.
    EXPECT_NEAR(p.m[0][0], 2.0 / 320, 2.0 / 65536);
    EXPECT_NEAR(p.m[1][1], 2.0 / 240, 2.0 / 65536);
}

TEST_F(ViewTest, ApplyToListWritesOnlyWhatChanged) {
    struct Case {
        // The low four bits let through only what the flags mark as changed, so 0x0F with no flags
        // writes nothing. The two bits above them force a part whatever the flags say. A viewport
        // write brings the projection with it, and in ortho mode the normalisation is left out.
        int32_t mode;
        uint32_t flags;
        std::vector<uint32_t> opcodes;
    };
    const Case cases[] = {
        // Bit 5 forces the viewport and with it the perspective projection.
        {0x20, 0, {kGfxPipeSync, kGfxScissor, kGfxViewport, kGfxPerspNorm, kGfxLoadProjection}},
        // Bit 4 forces only the viewing matrix.
        {0x10, 0, {kGfxMulProjection}},
        {0x0F, 0, {}},
        {0x0F, kViewLookAtChanged | kViewProjectionChanged, {kGfxPerspNorm, kGfxLoadProjection, kGfxMulProjection}},
        {0x0F, kViewOrtho | kViewViewportChanged, {kGfxPipeSync, kGfxScissor, kGfxViewport, kGfxLoadProjection}},
    };
    for (const Case& c : cases) {
        PlayShell shell;
        View& view = shell.play()->view;
        view.flags = c.flags;
        GfxCommand buffer[8]{};
        GfxCommand* cursor = buffer;
        EXPECT_EQ(view_apply_to_list(&view, c.mode, &cursor), 1);
        // Has to stop the test on a mismatch, since the loop below indexes the buffer by the
        // expected count.
        ASSERT_EQ(static_cast<size_t>(cursor - buffer), c.opcodes.size()) << c.mode;
        // Only the top byte is compared, because the rest of the word can carry arguments such as
        // the scissor's coordinates.
        for (size_t i = 0; i < c.opcodes.size(); ++i) EXPECT_EQ(buffer[i].w0 & 0xFF000000u, c.opcodes[i] & 0xFF000000u);
        // Unlike view_apply, which leaves the flags, this call clears them all, the ortho bit
        // included.
        EXPECT_EQ(view.flags, 0u);
    }
}

TEST_F(ViewTest, DistortionJumpsAtSpeedOneAndClosesATenthAtAnyFrameFactor) {
    for (double factor : {1.0, 2.0}) {
        PlayShell shell(factor);
        View& view = shell.play()->view;
        Q64Mtx m;
        fmtx_identity(&m);
        EXPECT_EQ(view_apply_distortion(&view, &m), 0); // speed 0 does nothing
        view.distortion_scale = {2, 1, 1};
        view.distortion_speed = 0.1f;
        EXPECT_EQ(view_apply_distortion(&view, &m), 1);
        EXPECT_FLOAT_EQ(view.distortion_cur_scale.x, 1.1f);
        fmtx_identity(&m); // each frame distorts a fresh projection
        view_apply_distortion(&view, &m);
        EXPECT_FLOAT_EQ(view.distortion_cur_scale.x, 1.19f);
        EXPECT_NEAR(to_float(m).m[0][0], 1.19, 2.0 / 65536); // identity scaled along x
        view.distortion_speed = 1.0f;
        view.distortion_scale = {3, 1, 1};
        // At speed 1 the scale lands on the target and the speed falls back to 0. That is why the
        // new target of 4 below has no effect until a speed is set again. The matrix is not
        // renewed here, as only the scale is read from now on.
        view_apply_distortion(&view, &m);
        EXPECT_FLOAT_EQ(view.distortion_cur_scale.x, 3.0f);
        EXPECT_EQ(view.distortion_speed, 0.0f);
        view.distortion_scale = {4, 1, 1};
        EXPECT_EQ(view_apply_distortion(&view, &m), 0);
        EXPECT_FLOAT_EQ(view.distortion_cur_scale.x, 3.0f);
    }
}

TEST_F(ViewTest, IndoorFieldsStartWithTheNearPlaneAt20) {
    ScriptedField field;
    for (uint16_t id : {0x0000, 0x3004, 0x6001}) {
        // Set before view_ct, which picks the near plane from the field id while it builds the
        // view.
        field.id = id;
        View view;
        view_ct(&view, graph_context());
        EXPECT_FLOAT_EQ(view.near_z, id == 0 ? 200.0f : 20.0f);
        EXPECT_EQ(view.flags, 7u);
        EXPECT_EQ(view.viewport.scale[0], 1280);
    }
}

} // namespace
