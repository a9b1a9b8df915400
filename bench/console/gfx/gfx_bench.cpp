// The graphics runtime on Dawn's Null backend: main-thread cost of recording GX draws, the
// render worker's encoding throughput, and the main thread's time blocked in begin_frame.
#include <benchmark/benchmark.h>

#include "console/config/layer_config.h"
#include "console/gfx/pipelines.h"
#include "console/gfx/recorder.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gfx/services.h"
#include "console/gpu/context.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <xxhash.h>

using namespace vantor;
using namespace vantor::gfx;

namespace {

// Compiles clear pipelines inline; GX draws use the clear pipeline's key so they encode too.
struct BenchServices : Services {
    std::map<uint64_t, CompiledPipeline> compiled;
    uint64_t resolve_pipeline(const clear::PipelineConfig& config, const RenderTargetLayout& layout, uint8_t) override {
        uint64_t key = XXH3_64bits_withSeed(&config, sizeof(config), layout.hash) | 1;
        if (!compiled.count(key)) compiled[key] = create_clear_pipeline(config, layout);
        return key;
    }
    bool find_compiled(uint64_t key, CompiledPipeline& out) override {
        auto it = compiled.find(key);
        if (it == compiled.end()) return false;
        out = it->second;
        return true;
    }
};

BenchServices g_services;

void discard_log(int32_t, const char*, const char*, uint32_t) {}

bool start_runtime() {
    static bool started = [] {
        VantorConfig config{};
        config.surface.surfaceKind = VANTOR_SURFACE_NONE;
        config.surface.surfaceWidth = 640;
        config.surface.surfaceHeight = 480;
        config.surface.surfaceScale = 1;
        config.sampleCount = 1;
        config.anisotropyLimit = 16;
        config.logSink = std::getenv("ORV_SHOW_LOG") ? nullptr : &discard_log;
        config.minimumLogLevel = VANTOR_LOG_ERROR;
        install_config(config);
        reset_output_layout(config.surface);
        if (!gpu::initialize(VANTOR_BACKEND_NULL, true)) return false;
        set_services(&g_services);
        initialize();
        // Stop the runtime and the device before static destruction tears them down.
        std::atexit([] {
            vantor::gfx::shutdown();
            g_services.compiled.clear();
            gpu::shutdown();
        });
        return true;
    }();
    return started;
}

bool runtime_ready(benchmark::State& state) {
    if (start_runtime()) return true;
    state.SkipWithError("no Null adapter");
    return false;
}

void submit(WGPUCommandEncoder encoder, CompletionCallbacks callbacks) {
    WGPUCommandBufferDescriptor desc{};
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, &desc);
    wgpuQueueSubmit(gpu::queue.get(), 1, &commands);
    wgpuCommandBufferRelease(commands);
    for (auto& callback : callbacks) callback();
}

// One frame of `draws` GX draws, each with its own vertices, indices and uniform block.
void record_frame(int draws, uint64_t pipeline) {
    static const uint8_t vertices[96] = {};
    static const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    static const uint8_t uniforms[128] = {};
    for (int i = 0; i < draws; ++i) {
        GxDraw d;
        d.pipeline = pipeline;
        d.vertex_range = push_verts(vertices, sizeof(vertices), 4);
        d.index_range = push_indices(indices, sizeof(indices), 4);
        d.uniform_range = push_uniform(uniforms, sizeof(uniforms));
        d.vertex_count = 4;
        d.index_count = 6;
        if (i % 64 == 0) set_scissor(Scissor{uint32_t(i & 127), 0, 320, 240});
        push_gx_draw(d);
    }
}

uint64_t clear_key() {
    clear::PipelineConfig config;
    config.color = 1;
    return resolve_clear_pipeline(config);
}

// Main-thread time per GX draw: recording only, the worker encodes in parallel.
void BM_MainThreadPerGxDraw(benchmark::State& state) {
    if (!runtime_ready(state)) return;
    const int draws = static_cast<int>(state.range(0));
    for (auto _ : state) {
        begin_frame();
        record_frame(draws, 0); // not compiled: the worker drops it cheaply
        finish();
        end_frame(&submit);
    }
    render_worker::sync();
    state.counters["ns_per_draw"] = benchmark::Counter(double(state.iterations()) * draws,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MainThreadPerGxDraw)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Worker encoding throughput: draws with a compiled pipeline, timed until the worker is done.
void BM_WorkerEncodeThroughput(benchmark::State& state) {
    if (!runtime_ready(state)) return;
    const int draws = static_cast<int>(state.range(0));
    for (auto _ : state) {
        begin_frame();
        uint64_t key = clear_key();
        for (int pass = 0; pass < 8; ++pass) {
            record_frame(draws / 8, key);
            push_efb_copy(nullptr, 0, 0, 0, 0, false, false, false, {0, 0, 0, 0}, 0, 6, 1); // closes the pass
        }
        finish();
        end_frame(&submit);
        render_worker::sync();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_WorkerEncodeThroughput)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Main-thread time blocked in begin_frame while the worker still runs earlier frames.
void BM_BeginFrameBlocked(benchmark::State& state) {
    if (!runtime_ready(state)) return;
    double blocked_ns = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        begin_frame();
        blocked_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        record_frame(2000, clear_key());
        finish();
        end_frame(&submit);
    }
    render_worker::sync();
    state.counters["begin_frame_us"] = blocked_ns / 1000.0 / double(state.iterations());
}
BENCHMARK(BM_BeginFrameBlocked)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
