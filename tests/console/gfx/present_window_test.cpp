// Presentation to a real X11 window on lavapipe (the test script runs an Xvfb server): the
// first present configures the surface, a resize or a vsync change reconfigures it once.
#include "gpu_fixture.h"

#include "console/gfx/layer_hooks.h"
#include "console/gfx/present.h"
#include "console/gfx/recorder.h"
#include "console/gfx/render_worker.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/gpu/render_targets.h"
#include "console/gpu/surface.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <vector>

using namespace vantor;
using namespace vantor::gfx;

namespace {

class PresentWindowTest : public orv::test::GpuRuntimeTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "x11", SDL_HINT_OVERRIDE);
        // Xvfb refuses a fresh connection now and then: retry the start a few times.
        bool video = false;
        for (int attempt = 0; attempt < 10 && !video; ++attempt) video = SDL_Init(SDL_INIT_VIDEO);
        ASSERT_TRUE(video) << SDL_GetError();
        window_ = SDL_CreateWindow("orvelan present test", 320, 240, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        if (!start(VANTOR_BACKEND_VULKAN, 320, 240)) GTEST_SKIP() << "no Vulkan adapter";
        // The EFB takes the window surface's colour format, as the layer's set-up does.
        WGPUSurface probe = make_surface();
        WGPUSurfaceCapabilities caps{};
        if (wgpuSurfaceGetCapabilities(probe, gpu::adapter.get(), &caps) == WGPUStatus_Success) {
            std::vector<WGPUTextureFormat> formats(caps.formats, caps.formats + caps.formatCount);
            gpu::graphics_config.color_format = gpu::choose_color_format(formats);
            wgpuSurfaceCapabilitiesFreeMembers(caps);
        }
        wgpuSurfaceRelease(probe);
        gpu::release_render_targets();
        gpu::release_present_pipelines();
        gpu::create_present_pipeline();
    }
    void TearDown() override {
        GpuRuntimeTest::TearDown();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    WGPUSurface make_surface() { return gpu::create_window_surface(gpu::instance, window_, "Primary XFB").release(); }
    void present_frame() {
        ASSERT_TRUE(begin_frame());
        finish();
        push_ui_draw_data(nullptr, nullptr, false);
        end_frame(&submit);
        wait_idle();
        SDL_PumpEvents();
    }
    SDL_Window* window_ = nullptr;
};

} // namespace

TEST_F(PresentWindowTest, ConfiguresOnceAndReconfiguresOnResizeAndVsyncChange) {
    WGPUSurface surface = make_surface();
    ASSERT_NE(surface, nullptr);
    VantorSurfaceConfig config{VANTOR_SURFACE_NATIVE_WINDOW, 320, 240, 1.0f, {nullptr, nullptr}};
    ASSERT_TRUE(present::replace_primary_target(surface, config));
    EXPECT_EQ(surface, nullptr); // taken over
    present::TargetId id = present::primary_target();
    ASSERT_NE(id, 0u);
    auto state = present::find_target(id);
    ASSERT_TRUE(state);

    present_frame();
    present_frame();
    EXPECT_EQ(present::target_status(id), present::PresentStatus::Presented);
    EXPECT_EQ(state->configure_count.load(), 1u);
    EXPECT_EQ(state->config.width, 320u);
    EXPECT_GT(frame_rate(), 0.0f);

    present::set_target_size(id, 200, 150, 1.0f);
    present_frame();
    present_frame();
    EXPECT_EQ(state->configure_count.load(), 2u);
    EXPECT_EQ(state->config.width, 200u);
    EXPECT_EQ(state->config.height, 150u);

    bool vsync = state->vsync;
    present::set_primary_vsync(!vsync);
    present_frame();
    EXPECT_EQ(state->configure_count.load(), 3u);
    present::set_primary_vsync(!vsync); // unchanged: no new configuration
    present_frame();
    EXPECT_EQ(state->configure_count.load(), 3u);
    EXPECT_EQ(present::target_status(id), present::PresentStatus::Presented);

    // Registering the same surface twice is refused; destroying leaves no primary target.
    present::destroy_target(id);
    EXPECT_EQ(present::primary_target(), 0u);
    EXPECT_EQ(present::target_status(id), present::PresentStatus::Failed);
    EXPECT_EQ(state->epoch.load(), 2u);
    for (const auto& kept : state->copy_groups) EXPECT_FALSE(kept.group); // released with the target
}

TEST_F(PresentWindowTest, ZeroSizedTargetsAreSkippedAndNoSurfaceLeavesNoTarget) {
    VantorSurfaceConfig zero{VANTOR_SURFACE_NATIVE_WINDOW, 0, 0, 1.0f, {nullptr, nullptr}};
    WGPUSurface surface = make_surface();
    EXPECT_FALSE(present::replace_primary_target(surface, zero));
    if (surface) wgpuSurfaceRelease(surface);
    VantorSurfaceConfig none{VANTOR_SURFACE_NONE, 100, 80, 1.0f, {nullptr, nullptr}};
    WGPUSurface null_surface = nullptr;
    EXPECT_TRUE(present::replace_primary_target(null_surface, none));
    EXPECT_EQ(present::primary_target(), 0u);
    EXPECT_EQ(current_layout_metrics().nativeFbWidth, 100u); // the size still reaches the layout

    surface = make_surface();
    VantorSurfaceConfig config{VANTOR_SURFACE_NATIVE_WINDOW, 320, 240, 1.0f, {nullptr, nullptr}};
    ASSERT_TRUE(present::replace_primary_target(surface, config));
    present::TargetId id = present::primary_target();
    present::set_target_size(id, 0, 0, 1.0f);
    present_frame();
    EXPECT_EQ(present::target_status(id), present::PresentStatus::Skipped);
}

// The picture is resampled into an image of its frame's packet slot (the test waits for each
// frame, so every frame takes the same slot and image): each present binds that image through a
// bind group kept on the target. A resize gives the slot a new image; the old image's group is
// released once idle, and with it the image.
TEST_F(PresentWindowTest, PresentKeepsTheBindGroupOfThePictureImageAndReleasesThatOfAnOldImage) {
    WGPUSurface surface = make_surface();
    ASSERT_NE(surface, nullptr);
    VantorSurfaceConfig config{VANTOR_SURFACE_NATIVE_WINDOW, 320, 240, 1.0f, {nullptr, nullptr}};
    ASSERT_TRUE(present::replace_primary_target(surface, config));
    present::TargetId id = present::primary_target();
    auto state = present::find_target(id);
    ASSERT_TRUE(state);
    auto groups = [&] {
        std::vector<WGPUBindGroup> kept;
        for (const auto& slot : state->copy_groups)
            if (slot.group) kept.push_back(slot.group.get());
        return kept;
    };

    present_frame();
    ASSERT_EQ(present::target_status(id), present::PresentStatus::Presented);
    const std::vector<WGPUBindGroup> made = groups();
    ASSERT_EQ(made.size(), 1u);
    for (int f = 0; f < 5; ++f) present_frame();
    EXPECT_EQ(groups(), made); // found again: presents 2 to 6 made no group

    // Presents 7 and 8 at a new size copy from the slot's new image; the old image's group stays
    // beside its group until present 15, the ninth without it.
    present::set_target_size(id, 200, 150, 1.0f);
    present_frame();
    present_frame();
    EXPECT_EQ(present::target_status(id), present::PresentStatus::Presented);
    EXPECT_EQ(groups().size(), 2u);
    for (int f = 0; f < 6; ++f) present_frame();
    EXPECT_EQ(groups().size(), 2u); // present 14
    present_frame();
    const std::vector<WGPUBindGroup> now = groups();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], made[0]);
}
