// What the frame benchmarks print: a series of per-frame figures with its median and 95th
// percentile, and the floor that any frame costs WebGPU. Include in one source file of a
// benchmark program (it counts that program's allocations).
#pragma once

#include "support/frame_allocations.h"

#include <webgpu/webgpu.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace orv::bench::frame_figures {

using clock_type = std::chrono::steady_clock;
using frame_allocations::g_mallocs;

// The time one frame may take at 60 frames per second, about 16.67 ms.
inline constexpr double kBudgetMs = 1000.0 / 60.0;
inline constexpr int kFloorWarmFrames = 120;

// Both figures work on a copy, because nth_element reorders what it is given and the values should
// stay in frame order.
struct Series {
    const char* name;
    std::vector<double> values;
    // For an even count this is the upper of the two middle values, not their mean: 1, 2, 3, 4
    // gives 3. An empty series gives 0.
    double median() {
        if (values.empty()) return 0;
        std::vector<double> v = values;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    // The index is rounded down: 600 values give index 570, and 10 values give index 9, the
    // largest.
    double p95() {
        if (values.empty()) return 0;
        std::vector<double> v = values;
        const size_t k = std::min(v.size() - 1, v.size() * 95 / 100);
        std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
        return v[k];
    }
};

// The floor: one encoder, one empty pass on a 640 by 480 target and one submit per frame on a
// Null device of its own, with the instance's events processed.
struct Floor {
    // Stays false, with both figures at 0, when no instance, adapter or device could be had, so
    // check it before using them.
    bool ok = false;
    double allocations_per_frame = 0;
    double ms = 0;
};

inline Floor measure_floor() {
    Floor out;
    WGPUInstanceDescriptor instance_desc{};
    // Waiting with a timeout other than zero, as both requests below do, needs this capability.
    instance_desc.capabilities.timedWaitAnyEnable = 1;
    WGPUInstance instance = wgpuCreateInstance(&instance_desc);
    if (!instance) return out;
    WGPURequestAdapterOptions options{};
    // The Null backend drives no GPU, so the figures show the CPU cost of the API calls
    // themselves.
    options.backendType = WGPUBackendType_Null;
    WGPUAdapter adapter = nullptr;
    WGPURequestAdapterCallbackInfo adapter_cb{};
    // In this mode the callback runs inside wgpuInstanceWaitAny, so it can write to a local
    // variable of this function. The handle stays null if the request fails, which the later
    // checks rely on.
    adapter_cb.mode = WGPUCallbackMode_WaitAnyOnly;
    adapter_cb.callback = [](WGPURequestAdapterStatus, WGPUAdapter a, WGPUStringView, void* result, void*) {
        *static_cast<WGPUAdapter*>(result) = a;
    };
    adapter_cb.userdata1 = &adapter;
    WGPUFutureWaitInfo wait{wgpuInstanceRequestAdapter(instance, &options, adapter_cb), 0};
    wgpuInstanceWaitAny(instance, 1, &wait, UINT64_MAX);
    WGPUDevice device = nullptr;
    if (adapter) {
        WGPURequestDeviceCallbackInfo device_cb{};
        device_cb.mode = WGPUCallbackMode_WaitAnyOnly;
        device_cb.callback = [](WGPURequestDeviceStatus, WGPUDevice d, WGPUStringView, void* result, void*) {
            *static_cast<WGPUDevice*>(result) = d;
        };
        device_cb.userdata1 = &device;
        wait = {wgpuAdapterRequestDevice(adapter, nullptr, device_cb), 0};
        wgpuInstanceWaitAny(instance, 1, &wait, UINT64_MAX);
    }
    if (device) {
        // The queue, texture and view are made once, outside the frame, so their allocations are
        // not part of the per-frame count.
        WGPUQueue queue = wgpuDeviceGetQueue(device);
        WGPUTextureDescriptor texture_desc{};
        texture_desc.usage = WGPUTextureUsage_RenderAttachment;
        texture_desc.dimension = WGPUTextureDimension_2D;
        texture_desc.size = {640, 480, 1};
        texture_desc.format = WGPUTextureFormat_RGBA8Unorm;
        texture_desc.mipLevelCount = 1;
        texture_desc.sampleCount = 1;
        WGPUTexture texture = wgpuDeviceCreateTexture(device, &texture_desc);
        WGPUTextureView view = wgpuTextureCreateView(texture, nullptr);
        const auto frame = [&] {
            WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
            WGPURenderPassColorAttachment color{};
            color.view = view;
            // A 2D view needs the undefined value here; the 0 left by the empty initializer would
            // name a slice and fail validation.
            color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
            color.loadOp = WGPULoadOp_Clear;
            color.storeOp = WGPUStoreOp_Store;
            WGPURenderPassDescriptor pass_desc{};
            pass_desc.colorAttachmentCount = 1;
            pass_desc.colorAttachments = &color;
            WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
            // The pass must be ended before the encoder can be finished. Each frame releases the
            // objects it made, so they do not pile up over the 720 frames.
            wgpuRenderPassEncoderEnd(pass);
            wgpuRenderPassEncoderRelease(pass);
            WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
            wgpuQueueSubmit(queue, 1, &commands);
            wgpuCommandBufferRelease(commands);
            wgpuCommandEncoderRelease(encoder);
            wgpuInstanceProcessEvents(instance);
        };
        // Allocations made on first use happen in these frames, before counting starts.
        for (int i = 0; i < kFloorWarmFrames; ++i) frame();
        constexpr int kFrames = 600;
        std::vector<double> ms;
        // Reserved before the counter is read, so that push_back does not allocate within the
        // counted stretch.
        ms.reserve(kFrames);
        const long before = g_mallocs.load();
        for (int i = 0; i < kFrames; ++i) {
            const auto t0 = clock_type::now();
            frame();
            ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
        }
        // The counter covers every thread of the program. A rise of 1800 over the 600 frames would
        // give 3.0 per frame.
        out.allocations_per_frame = static_cast<double>(g_mallocs.load() - before) / kFrames;
        std::nth_element(ms.begin(), ms.begin() + kFrames / 2, ms.end());
        out.ms = ms[kFrames / 2];
        out.ok = true;
        wgpuTextureViewRelease(view);
        wgpuTextureRelease(texture);
        wgpuQueueRelease(queue);
        wgpuDeviceRelease(device);
    }
    if (adapter) wgpuAdapterRelease(adapter);
    wgpuInstanceRelease(instance);
    return out;
}

} // namespace orv::bench::frame_figures
