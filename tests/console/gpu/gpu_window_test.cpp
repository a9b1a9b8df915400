// Presents frames to a real X11 window (the test script runs an Xvfb server).
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "support/wgpu_device.h"

#include <cstdlib>

using orv::test::TestDevice;

TEST(GpuWindow, PresentsToX11Window) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // Override priority makes this hint win over a video driver chosen through the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "x11", SDL_HINT_OVERRIDE);
    // Xvfb refuses a fresh connection now and then: retry the start a few times.
    bool video = false;
    // The loop ends at the first success, or after ten failures with `video` still false, which
    // the assertion below turns into a test failure with SDL's message.
    for (int attempt = 0; attempt < 10 && !video; ++attempt) video = SDL_Init(SDL_INIT_VIDEO);
    ASSERT_TRUE(video) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("orvelan window test", 320, 240, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();

    SDL_PropertiesID props = SDL_GetWindowProperties(window);
    // SDL fills in the two X11 properties only when its X11 driver made the window. With another
    // driver the defaults, null and 0, come back and the assertions stop the test.
    void* display = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    Sint64 xwindow = SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(xwindow, 0);

    WGPUInstanceDescriptor idesc{};
    idesc.capabilities.timedWaitAnyEnable = 1;
    WGPUInstance probe = wgpuCreateInstance(&idesc);
    WGPUSurfaceSourceXlibWindow xlib{};
    xlib.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
    xlib.display = display;
    xlib.window = static_cast<uint64_t>(xwindow);
    WGPUSurfaceDescriptor sd{};
    // The descriptor only points to `xlib`, which therefore has to stay alive until the surface
    // has been created from it.
    sd.nextInChain = &xlib.chain;
    {
        // The inner scope makes the device go away before the window is destroyed and SDL closes
        // the X display that the surface was built on.
        TestDevice d(WGPUBackendType_Vulkan);
        ASSERT_TRUE(d) << d.error;
        // The surface comes from the device's own instance because its capabilities are then
        // queried with that instance's adapter.
        WGPUSurface surface = wgpuInstanceCreateSurface(d.instance, &sd);
        ASSERT_NE(surface, nullptr);

        WGPUSurfaceCapabilities caps{};
        ASSERT_EQ(wgpuSurfaceGetCapabilities(surface, d.adapter, &caps), WGPUStatus_Success);
        ASSERT_GT(caps.formatCount, 0u);
        // The first format is the fallback and BGRA8Unorm is taken wherever it stands in the list.
        // The count was checked above, so index 0 exists.
        WGPUTextureFormat format = caps.formats[0];
        for (size_t i = 0; i < caps.formatCount; ++i)
            if (caps.formats[i] == WGPUTextureFormat_BGRA8Unorm) format = caps.formats[i];
        // `format` holds a copy of the value, so the list can be freed before the surface is
        // configured.
        wgpuSurfaceCapabilitiesFreeMembers(caps);

        WGPUSurfaceConfiguration cfg{};
        cfg.device = d.device;
        cfg.format = format;
        cfg.usage = WGPUTextureUsage_RenderAttachment;
        cfg.width = 320;
        cfg.height = 240;
        cfg.alphaMode = WGPUCompositeAlphaMode_Auto;
        // Fifo is the present mode that every WebGPU surface has to support, so it needs no look
        // at the capabilities.
        cfg.presentMode = WGPUPresentMode_Fifo;
        wgpuSurfaceConfigure(surface, &cfg);

        int presented = 0;
        for (int frame = 0; frame < 5; ++frame) {
            SDL_PumpEvents();
            WGPUSurfaceTexture st{};
            wgpuSurfaceGetCurrentTexture(surface, &st);
            // A suboptimal texture can still be drawn to and presented. For other statuses the
            // frame is skipped without counting, so a single skipped frame makes the check for
            // five fail.
            if (st.status != WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal &&
                st.status != WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal)
                continue;
            WGPUTextureView view = wgpuTextureCreateView(st.texture, nullptr);
            WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(d.device, nullptr);
            WGPURenderPassColorAttachment color{};
            color.view = view;
            color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
            color.loadOp = WGPULoadOp_Clear;
            color.storeOp = WGPUStoreOp_Store;
            // Red rises from 0.0 in the first frame to 0.4 in the fifth, so successive frames
            // differ.
            color.clearValue = {0.1 * frame, 0.3, 0.6, 1.0};
            WGPURenderPassDescriptor pd{};
            pd.colorAttachmentCount = 1;
            pd.colorAttachments = &color;
            WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(enc, &pd);
            // The pass holds no draw: the clear on load and the store at its end are enough to
            // fill the frame.
            wgpuRenderPassEncoderEnd(pass);
            wgpuRenderPassEncoderRelease(pass);
            WGPUCommandBuffer cmd = wgpuCommandEncoderFinish(enc, nullptr);
            wgpuQueueSubmit(d.queue, 1, &cmd);
            // Presenting follows the submit, so the clear is already queued for this texture when
            // it is handed to the window.
            wgpuSurfacePresent(surface);
            ++presented;
            wgpuCommandBufferRelease(cmd);
            wgpuCommandEncoderRelease(enc);
            wgpuTextureViewRelease(view);
            // The texture returned by wgpuSurfaceGetCurrentTexture is a reference owned by the
            // caller, so each frame has to release its own.
            wgpuTextureRelease(st.texture);
        }
        EXPECT_EQ(presented, 5);
        EXPECT_EQ(d.validation_errors.load(), 0) << (d.messages.empty() ? "" : d.messages.front());
        // The surface is unconfigured and released while the device of this scope still exists.
        wgpuSurfaceUnconfigure(surface);
        wgpuSurfaceRelease(surface);
    }
    wgpuInstanceRelease(probe);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
