// The video object and the frame display over the recording GX double.
#include <gtest/gtest.h>

#include <cstring>

#include "console/os/retrace.h"
#include "engine_test_support.h"
#include "static/Qsystem/QDisplay/QFWDisplay.h"
#include "static/Qsystem/QDisplay/QUTVideo.h"
#include "support/gx_double/gx_double.h"

namespace gxd = orv::test::gxd;

// VI's configuration calls, faked (the real module brings the window).
extern "C" {
void vi_init() {}
void vi_configure(const GXRenderMode*) {}
void vi_flush() {}
}

namespace {

GXRenderMode make_mode(uint32_t tv_mode, uint16_t efb, uint16_t xfb) {
    GXRenderMode m{};
    m.viTVmode = tv_mode;
    m.fbWidth = 640;
    m.efbHeight = efb;
    m.xfbHeight = xfb;
    return m;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        gxd::reset();
        heap_ = std::make_unique<engine_test::ScopedHeap>(4u << 20);
    }
    void TearDown() override {
        QFWDisplay::destroy();
        QUTVideo::destroy();
    }
    std::unique_ptr<engine_test::ScopedHeap> heap_;
};

TEST_F(DisplayTest, RenderModeChangesBlackOnlyForAnotherTvMode) {
    static GXRenderMode ntsc = make_mode(0, 480, 480), ntsc2 = make_mode(0, 240, 240), pal = make_mode(4, 480, 528);
    QUTVideo* video = QUTVideo::create(&ntsc);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->black()); // two retraces of black after creation
    vi_wait_for_retrace();
    vi_wait_for_retrace();
    EXPECT_FALSE(video->black());

    uint32_t before = vi_get_retrace_count();
    video->set_render_mode(&ntsc2);
    EXPECT_FALSE(video->black());
    EXPECT_EQ(vi_get_retrace_count(), before);
    EXPECT_EQ(video->frame_height(), 240);

    before = vi_get_retrace_count();
    video->set_render_mode(&pal);
    EXPECT_EQ(vi_get_retrace_count(), before + 2); // two retraces simulated at once
    EXPECT_TRUE(video->black());
    EXPECT_EQ(video->black_countdown(), 2);
    vi_wait_for_retrace();
    vi_wait_for_retrace();
    EXPECT_FALSE(video->black());
}

TEST_F(DisplayTest, FirstTwoBufferStartOnlyPicksTheDrawingBuffer) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, false);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->frames().state, 99);
    EXPECT_NE(display->frames().buffers[1], nullptr);
    EXPECT_EQ(display->frames().buffers[2], nullptr);
    display->start_render();
    EXPECT_EQ(display->frames().drawing, 0);
    EXPECT_EQ(display->frames().display, -1);
    EXPECT_EQ(gxd::count_calls("gx_copy_display"), 0u);
    display->start_render(); // now a copy into buffer 0
    EXPECT_EQ(gxd::count_calls("gx_copy_display"), 1u);
    EXPECT_EQ(display->frames().display, 0);
    EXPECT_EQ(display->frames().drawing, 1);
    display->on_retrace(false);
    EXPECT_EQ(display->frames().shown, 0);
}

TEST_F(DisplayTest, ClearQuadWritesColourAndDepth) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, false);
    // Every texel of the depth texture is depth 0xFFFFFF.
    const auto* texels = static_cast<const uint8_t*>(display->depth_texture().data);
    for (int i = 0; i < 32; i += 2) EXPECT_EQ(texels[i] << 8 | texels[i + 1], 0x00FF);
    for (int i = 32; i < 64; ++i) EXPECT_EQ(texels[i], 0xFF);

    gxd::reset();
    display->clear_screen({10, 20, 30, 255});
    ASSERT_EQ(gxd::recording().primitives.size(), 1u);
    const auto& p = gxd::recording().primitives[0];
    ASSERT_TRUE(p.decoded);
    const float xs[4] = {0, 640, 640, 0}, ys[4] = {0, 0, 480, 480};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p.vertices[i].position[0], xs[i]);
        EXPECT_FLOAT_EQ(p.vertices[i].position[1], ys[i]);
        EXPECT_FLOAT_EQ(p.vertices[i].tex[0], xs[i] / 640);
        EXPECT_FLOAT_EQ(p.vertices[i].tex[1], ys[i] / 480);
    }
    EXPECT_EQ(p.state.texture_map[0].format, 0x16u);
    EXPECT_EQ(p.state.texture_map[0].width, 4u);
    EXPECT_TRUE(p.state.z_enable);
    EXPECT_EQ(p.state.z_function, 7u);
    EXPECT_TRUE(p.state.z_update);
    EXPECT_EQ(p.state.blend, (std::array<uint32_t, 3>{0, 1, 0}));
    EXPECT_EQ(p.state.blend_logic_op, 5u);
    EXPECT_EQ(gxd::count_calls("gx_set_z_texture"), 2u); // replace, then off
}

TEST_F(DisplayTest, CopyPreparation) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, true);
    gxd::reset();
    display->prepare_copy();
    for (const char* call : {"gx_set_copy_clear_values", "gx_set_display_copy_source",
                             "gx_set_display_copy_destination", "gx_set_display_copy_y_scale", "gx_set_copy_filter",
                             "gx_set_display_copy_gamma", "gx_set_display_copy_frame_to_field", "gx_set_alpha_update"})
        EXPECT_EQ(gxd::count_calls(call), 1u) << call;
    EXPECT_TRUE(gxd::shadow().z_enable);
    EXPECT_EQ(gxd::shadow().z_function, 3u);
}

TEST_F(DisplayTest, FrameLoadNeverExceedsOne) {
    struct Case {
        uint32_t period, duration, since;
        float load;
    } cases[] = {
        {675000, 600000, 0, 0.25f},     // 1,350,000 - 1,200,000 = 150,000
        {675000, 100000, 0, 1.0f},      // 475,000 / 100,000 capped
        {675000, 400000, 600000, 1.0f}, // negative: one period added, then capped
        {675000, 0, 0, 0.0f},           // no duration measured yet
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(QFWDisplay::compute_frame_load(c.period, c.duration, c.since), c.load) << c.duration;
}

} // namespace
