// Pixels on lavapipe at 32 × 32: clears, partial clears, direct EFB copies against the blit
// path, reversed depth, and the split alpha pass against dual-source blending.
#include "gpu_fixture.h"

#include "console/gfx/recorder.h"
#include "console/gpu/context.h"
#include "console/gpu/render_targets.h"
#include "console/log/log.h"

#include <cmath>

using namespace vantor;
using namespace vantor::gfx;
using orv::test::as_config;
using orv::test::TestGxConfig;

namespace {

constexpr uint32_t kSize = 32;

// Runs real draws and copies, then reads the textures back to compare single texels. Work is
// pushed inside the callback given to frame(), and the read-backs come after it returns.
class PixelTest : public orv::test::GpuRuntimeTest {
protected:
    void SetUp() override {
        if (!start(VANTOR_BACKEND_VULKAN, kSize, kSize)) GTEST_SKIP() << "no Vulkan adapter";
    }
    // Queues one draw of three vertices with zeroed uniforms. The destination alpha is passed
    // twice, in the configuration that selects the pipeline and in the draw itself.
    void draw(const TestGxConfig& config) {
        GxDraw d;
        d.pipeline = resolve_gx_pipeline(as_config(config));
        const uint8_t uniforms[16] = {};
        d.uniform_range = push_uniform(uniforms, sizeof(uniforms));
        d.vertex_count = 3;
        d.dst_alpha = config.dst_alpha;
        push_gx_draw(d);
    }
    std::vector<uint8_t> efb() { return read_rgba8(gpu::render_targets.color.texture.get(), kSize, kSize); }
    // Rows are tightly packed with 4 bytes per texel, so texel (7, 15) of a 16-wide image starts
    // at (15 * 16 + 7) * 4 = 988. The width must be given for the 16 x 16 copies, because the
    // default is the EFB's.
    static std::array<int, 4> at(const std::vector<uint8_t>& px, uint32_t x, uint32_t y, uint32_t w = kSize) {
        const uint8_t* p = &px[(y * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // One step of tolerance per channel allows for rounding: 0.5 * 255 = 127.5 may be stored as
    // 127 or 128.
    static void expect_near(std::array<int, 4> got, std::array<int, 4> want) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1) << "channel " << i;
    }
};

const std::array<int, 4> kClear{64, 128, 191, 255}; // (0.25, 0.5, 0.75, 1.0)

} // namespace

TEST_F(PixelTest, EfbClearsToTheCopyClearColour) {
    frame([] {});
    auto px = efb();
    expect_near(at(px, 0, 0), kClear);
    expect_near(at(px, 31, 31), kClear);
}

TEST_F(PixelTest, PartialClearTouchesOnlyItsRectangleAndKeepsAlpha) {
    auto dst = make_texture(16, 16, WGPUTextureFormat_RGBA8Unorm);
    // The rectangle covers 8 to 23 on both axes, so (23, 23) is its last texel and (24, 24) lies
    // just outside. The clear colour has alpha 0, so an alpha of 255 afterwards shows that alpha
    // was left alone.
    frame([&] { push_efb_copy(dst, 8, 8, 16, 16, true, false, false, {1, 0, 0, 0}, 0, 6, 1); });
    auto px = efb();
    expect_near(at(px, 8, 8), {255, 0, 0, 255}); // colour cleared, alpha kept
    expect_near(at(px, 23, 23), {255, 0, 0, 255});
    expect_near(at(px, 7, 8), kClear);
    expect_near(at(px, 24, 24), kClear);
    // The copy read the EFB before the clear.
    expect_near(at(read_rgba8(dst->texture.get(), 16, 16), 0, 0, 16), kClear);
}

TEST_F(PixelTest, DirectCopyReadsTheRectangleAndBlitIsLeftToTheConversion) {
    auto direct = make_texture(16, 16, WGPUTextureFormat_RGBA8Unorm);
    auto blit = make_texture(16, 16, WGPUTextureFormat_RGBA8Unorm);
    TestGxConfig green;
    green.color[0] = 0;
    green.color[2] = 0;
    frame([&] {
        set_scissor(Scissor{0, 0, 16, 32}); // green on the left half only
        draw(green);
        // The source starts at EFB column 8 and green ends at column 15, so copy columns 0 to 7
        // are green and column 8, from EFB column 16, has the clear colour.
        push_efb_copy(direct, 8, 0, 16, 16, false, false, false, {0, 0, 0, 0}, 0, 6, 1);
        push_efb_copy(blit, 8, 0, 16, 16, false, false, false, {0, 0, 0, 0}, 0, 6, 0); // no alpha: blit
    });
    auto px = read_rgba8(direct->texture.get(), 16, 16);
    expect_near(at(px, 0, 0, 16), {0, 255, 0, 255});
    expect_near(at(px, 7, 15, 16), {0, 255, 0, 255});
    expect_near(at(px, 8, 0, 16), kClear);
    EXPECT_EQ(services_.blits, 1);
    // The test's conversion service counts the blit but draws nothing, so this texture keeps its
    // zeros. The count of 1 also shows that the first copy did not take this path.
    expect_near(at(read_rgba8(blit->texture.get(), 16, 16), 0, 0, 16), {0, 0, 0, 0});
}

// The EFB is green in its top-left 8 x 8 corner only. A 16 x 16 direct copy whose source starts
// 4 texels left of and/or above the EFB holds the corner 4 texels further right and/or down;
// the destination texels with no EFB texel behind them keep what they held (zero).
TEST_F(PixelTest, DirectCopyWithANegativeOriginLandsAtTheImpliedOffset) {
    TestGxConfig green;
    green.color[0] = 0;
    green.color[2] = 0;
    struct Case {
        const char* name;
        int32_t x, y;
    };
    const Case cases[] = {{"negative x", -4, 0}, {"negative y", 0, -4}, {"both", -4, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = make_texture(16, 16, WGPUTextureFormat_RGBA8Unorm);
        // Every frame starts from a cleared EFB and every case has a new texture, so no case sees
        // texels of the one before.
        frame([&] {
            set_scissor(Scissor{0, 0, 8, 8});
            draw(green);
            push_efb_copy(copy, c.x, c.y, 16, 16, false, false, false, {0, 0, 0, 0}, 0, 6, 1);
        });
        auto px = read_rgba8(copy->texture.get(), 16, 16);
        // A source origin of -4 moves the image by 4: copy column 4 shows EFB column 0, columns 4
        // to 11 are green and 12 to 15 have the clear colour.
        uint32_t dx = uint32_t(-c.x), dy = uint32_t(-c.y);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                std::array<int, 4> want = kClear;
                // This test must come first: x - dx is unsigned and would wrap to a huge value for
                // x < dx, so those texels would be expected to hold the clear colour instead of
                // zero.
                if (x < dx || y < dy)
                    want = {0, 0, 0, 0}; // before the EFB's first column or row
                else if (x - dx < 8 && y - dy < 8)
                    want = {0, 255, 0, 255};
                std::array<int, 4> got = at(px, x, y, 16);
                bool same = true;
                // The channels are folded into one result, so a wrong texel gives one message with
                // its position and full value instead of up to four.
                for (int i = 0; i < 4; ++i) same = same && std::abs(got[i] - want[i]) <= 1;
                EXPECT_TRUE(same) << "texel " << x << "," << y << ": " << got[0] << "," << got[1] << "," << got[2]
                                  << "," << got[3];
            }
    }
}

TEST_F(PixelTest, DepthRangeIsReversed) {
    TestGxConfig near_draw;
    near_draw.z = 0.0f;
    frame([&] {
        // Near 0.25 and far 0.5 become the range 1 - 0.5 = 0.5 to 1 - 0.25 = 0.75, so z = 0 must
        // land on 0.5 and z = 1 on 0.75.
        set_viewport(Viewport{0, 0, float(kSize), float(kSize), 0.25f, 0.5f});
        draw(near_draw);
    });
    auto depth = read_depth(gpu::render_targets.depth.texture.get(), kSize, kSize);
    EXPECT_NEAR(depth[0], 0.5f, 1e-6); // min depth 1 − far
    TestGxConfig far_draw;
    far_draw.z = 1.0f;
    frame([&] {
        set_viewport(Viewport{0, 0, float(kSize), float(kSize), 0.25f, 0.5f});
        draw(far_draw);
    });
    depth = read_depth(gpu::render_targets.depth.texture.get(), kSize, kSize);
    EXPECT_NEAR(depth[5 * kSize + 5], 0.75f, 1e-6); // max depth 1 − near
    frame([] {});
    EXPECT_NEAR(read_depth(gpu::render_targets.depth.texture.get(), kSize, kSize)[0], 1.0f, 1e-6); // clear: near
}

TEST_F(PixelTest, SplitAlphaPassMatchesDualSourceBlending) {
    TestGxConfig blended;
    blended.color[0] = 1;
    blended.color[1] = 0;
    blended.color[2] = 0;
    blended.color[3] = 0.5f;
    blended.blend_mode = 1;
    blended.src_factor = 4;
    blended.dst_factor = 5;
    blended.dst_alpha = 0x80;
    // Colour: src × 0.5 + clear × 0.5; alpha: the constant destination alpha.
    const std::array<int, 4> expected{160, 64, 96, 128};
    bool dual = gpu::capabilities.dualSourceBlending;
    // Switching the capability off forces the split path even on a device that has dual-source
    // blending. The probed value is put back before the possible skip below, so the change does
    // not outlast this half.
    gpu::capabilities.dualSourceBlending = false;
    frame([&] { draw(blended); });
    expect_near(at(efb(), 16, 16), expected);
    EXPECT_EQ(gx_.modes, (std::vector<uint8_t>{1, 0})); // prepass (alpha only), then main
    gpu::capabilities.dualSourceBlending = dual;
    if (!dual) GTEST_SKIP() << "dual-source blending is not usable on this device (probed at start)";
    // The second half draws the same configuration, so the pipelines and modes of the first are
    // forgotten. The single mode 2 then comes from this draw alone, one pass instead of two.
    services_.compiled.clear();
    gx_.modes.clear();
    frame([&] { draw(blended); });
    EXPECT_EQ(gx_.modes, std::vector<uint8_t>{2});
    expect_near(at(efb(), 16, 16), expected);
}
