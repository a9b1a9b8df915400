// Present-resample cost on lavapipe: a 640x480 frame scaled to common output sizes, with the
// filtered and the area sampler. Each iteration encodes, submits and waits for the GPU.
#include <benchmark/benchmark.h>

#include "console/config/layer_config.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/gpu/render_targets.h"

using namespace vantor;

namespace {

void wait_idle() {
    WGPUBufferDescriptor bd{};
    bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    // WebGPU requires the size of a mapped range to be a multiple of four, so this is the smallest
    // useful buffer.
    bd.size = 4;
    gpu::Handle<WGPUBuffer> fence(wgpuDeviceCreateBuffer(gpu::device.get(), &bd));
    WGPUBufferMapCallbackInfo cb{};
    // In this mode the callback can fire only inside wgpuInstanceWaitAny. It can be empty because
    // the completed future is the signal, and the mapped bytes are never read.
    cb.mode = WGPUCallbackMode_WaitAnyOnly;
    cb.callback = [](WGPUMapAsyncStatus, WGPUStringView, void*, void*) {};
    WGPUFutureWaitInfo wait{wgpuBufferMapAsync(fence.get(), WGPUMapMode_Read, 0, 4, cb), 0};
    wgpuInstanceWaitAny(gpu::instance.get(), 1, &wait, UINT64_MAX);
}

void BM_PresentResample(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const uint32_t mode = uint32_t(state.range(2));
    VantorConfig config{};
    config.surface.surfaceKind = VANTOR_SURFACE_NONE;
    config.sampleCount = 1;
    // Installed before gpu::initialize so that the device setup runs under this configuration.
    install_config(config);
    if (!gpu::initialize(VANTOR_BACKEND_VULKAN, true)) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    {
        // The inner scope ends the lifetime of the textures and the uniform buffer before
        // gpu::shutdown() runs below.
        gpu::TextureWithView src = gpu::create_render_texture(640, 480, false);
        gpu::TextureWithView dst = gpu::create_render_texture(width, height, false);
        gpu::set_sampler_mode(mode);
        gpu::PresentUniforms u = gpu::present_uniforms(width, height);
        WGPUBufferDescriptor bd{};
        bd.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
        bd.size = sizeof(u);
        gpu::Handle<WGPUBuffer> uniforms(wgpuDeviceCreateBuffer(gpu::device.get(), &bd));
        // Written once, ahead of the loop, because the output size does not change within a run.
        wgpuQueueWriteBuffer(gpu::queue.get(), uniforms.get(), 0, &u, sizeof(u));
        for (auto _ : state) {
            // A finished encoder cannot be used again, so every iteration creates its own.
            gpu::Handle<WGPUCommandEncoder> enc(wgpuDeviceCreateCommandEncoder(gpu::device.get(), nullptr));
            gpu::encode_present_resample(enc.get(), src, dst, uniforms.get(), 0);
            gpu::Handle<WGPUCommandBuffer> cmd(wgpuCommandEncoderFinish(enc.get(), nullptr));
            WGPUCommandBuffer list[] = {cmd.get()};
            wgpuQueueSubmit(gpu::queue.get(), 1, list);
            wait_idle();
        }
        // The sampler mode is set through a global call, so it is put back to 0 instead of leaking
        // into whatever runs next.
        gpu::set_sampler_mode(0);
    }
    gpu::shutdown();
}

// 1280x960 doubles the source on both axes. 1920x1080 scales it by 3 across and 2.25 down, so the
// factors differ and one is fractional.
BENCHMARK(BM_PresentResample)
    ->ArgNames({"w", "h", "area"})
    ->Args({1280, 960, 0})
    ->Args({1280, 960, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
