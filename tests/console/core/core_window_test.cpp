// The whole start-up on lavapipe presenting to a real X11 window (the test script runs an Xvfb
// server): the layer makes the window, the device and the primary present target, GX frames are
// drawn and presented, and the window's own pixels show the scene.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/present.h"
#include "console/gfx/services.h"
#include "support/test_paths.h"
#include "x11_window_pixels.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

using namespace orv::test::gx_frame;

namespace {

// The smallest window the layer makes.
constexpr uint32_t kWidth = 640, kHeight = 480;

class CoreWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!hold_x11_video()) GTEST_SKIP() << "no X display";
        holding_video_ = true;
        layer_log().clear();
        vantor::gfx::set_services(&pipelines_);
    }
    void TearDown() override {
        if (started_) vantor_shut_down();
        vantor::gfx::set_services(nullptr);
        if (holding_video_) release_x11_video();
    }

    orv::test::TempDir folder_{"core-window"};
    InlinePipelines pipelines_;
    bool started_ = false;
    bool holding_video_ = false;
};

TEST_F(CoreWindowTest, StartUpOnLavapipePresentsGxFramesToTheWindow) {
    VantorConfig config =
        layer_config(VANTOR_BACKEND_VULKAN, VANTOR_SURFACE_SDL_WINDOW, kWidth, kHeight, 0, folder_.path().c_str());
    VantorInfo info = vantor_start_up(0, nullptr, &config);
    started_ = true;
    if (info.backend != VANTOR_BACKEND_VULKAN) GTEST_SKIP() << "no Vulkan adapter";
    ASSERT_NE(info.window, nullptr);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    vantor::gfx::present::TargetId target = vantor::gfx::present::primary_target();
    ASSERT_NE(target, 0u) << "the window has a primary present target";
    init_gx();

    for (int frame = 0; frame < 3; ++frame) {
        vantor_poll_events();
        ASSERT_TRUE(vantor_begin_frame()) << "frame " << frame;
        draw_scene();
        vantor_end_frame();
    }
    vantor::gfx::render_worker::sync();
    EXPECT_EQ(vantor::gfx::present::target_status(target), vantor::gfx::present::PresentStatus::Presented);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();

    orv::test::WindowPixels shown = orv::test::read_x11_window(info.window);
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    for (const Probe& probe : scene_probes()) {
        size_t at = (size_t(probe.y * kHeight / 480.0f) * kWidth + size_t(probe.x * kWidth / 640.0f)) * 3;
        Rgb got{shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]};
        EXPECT_TRUE(near(got, probe.color, 10))
            << probe.what << ": " << to_string(got) << ", expected " << to_string(probe.color);
    }
}

} // namespace
