// GPU time of a sigma-12 blur of a 640 × 480 interface layer on the Vulkan device (lavapipe
// here), recorded by the render interface and submitted until idle, against the same layer
// composited without a filter.
#include "console/gpu/context.h"
#include "console/rmlui/render_interface.h"
#include "direct_recorder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vantor::rmlui;

// Renders the same small frame over and over: a white quad goes into a pushed layer, the layer is
// composited onto the base layer, and the recorder submits the result. A sigma above zero adds a
// blur to that composite, while zero leaves the filter list empty, so the two benchmarks differ in
// nothing else. The global device and the pipeline are set up before the render interface and
// released after it, which is why the interface lives in an inner block.
void run(benchmark::State& state, float sigma) {
    orv::test::TestDevice gpu{WGPUBackendType_Vulkan};
    if (!gpu) {
        state.SkipWithError("no Vulkan adapter");
        return;
    }
    // The global holder gets a reference of its own, so resetting it at the end leaves the one
    // held by the test device.
    wgpuDeviceAddRef(gpu.device);
    vantor::gpu::device.reset(gpu.device);
    initialize_pipeline();
    {
        orv::test::DirectRecorder rec(gpu);
        WebGPURenderInterface ui;
        ui.target_format = WGPUTextureFormat_RGBA8Unorm;
        ui.viewport_width = 640;
        ui.viewport_height = 480;
        ui.apply_target_format();
        vantor::gpu::TextureWithView target;
        WGPUTextureDescriptor d{};
        d.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding;
        d.dimension = WGPUTextureDimension_2D;
        d.size = {640, 480, 1};
        d.format = WGPUTextureFormat_RGBA8Unorm;
        d.mipLevelCount = 1;
        d.sampleCount = 1;
        target.texture.reset(wgpuDeviceCreateTexture(gpu.device, &d));
        target.view.reset(wgpuTextureCreateView(target.texture.get(), nullptr));
        target.size = {640, 480, 1};
        // The quad keeps at least 100 px from every edge. Three sigmas of the blur are 36 px, so
        // its falloff fits inside the viewport.
        const Rml::Vertex v[4] = {{{100, 100}, {255, 255, 255, 255}, {0, 0}},
                                  {{540, 100}, {255, 255, 255, 255}, {1, 0}},
                                  {{540, 380}, {255, 255, 255, 255}, {1, 1}},
                                  {{100, 380}, {255, 255, 255, 255}, {0, 1}}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        const Rml::CompiledGeometryHandle quad = ui.CompileGeometry(v, indices);
        // Zero doubles as "no filter" for the checks below.
        const Rml::CompiledFilterHandle blur = sigma > 0 ? ui.CompileFilter("blur", {{"sigma", sigma}}) : 0;
        auto frame = [&] {
            ui.begin_ui_frame(target, nullptr, false);
            const Rml::LayerHandle layer = ui.PushLayer();
            ui.RenderGeometry(quad, {0, 0}, 0);
            std::vector<Rml::CompiledFilterHandle> filters;
            if (blur) filters.push_back(blur);
            // Layer 0 is the base layer. The composite has to come before PopLayer, while the
            // source layer is still on the stack.
            ui.CompositeLayers(layer, 0, Rml::BlendMode::Blend, filters);
            ui.PopLayer();
            ui.end_ui_frame();
            rec.submit();
        };
        frame(); // pipelines compiled and targets made outside the timing
        for (auto _ : state) frame();
        if (blur) ui.ReleaseFilter(blur);
        ui.ReleaseGeometry(quad);
    }
    // The block above has already destroyed the interface, the target and the recorder, so nothing
    // of theirs outlives the pipeline or the device.
    release_pipeline();
    vantor::gpu::device.reset();
}

void BM_LayerBlurSigma12(benchmark::State& state) { run(state, 12); }
void BM_LayerNoFilter(benchmark::State& state) { run(state, 0); }
// Wall time is used because lavapipe rasterises on its own threads, which the calling thread's
// processor time would miss.
BENCHMARK(BM_LayerBlurSigma12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerNoFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
