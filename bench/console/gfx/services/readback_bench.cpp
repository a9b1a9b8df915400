// Readback frames from request to result on lavapipe: an EFB peek of 64 points (or a copy
// readback) is written into one frame, then frames keep coming until the keyed read finds it.
#include "console/config/layer_config.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/output_layout.h"
#include "console/gfx/readback/readback.h"
#include "console/gfx/recorder.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gx/fifo.h"
#include "console/gx/readback.h"
#include "console/gx/register_state.h"
#include "console/log/log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

using namespace vantor;

namespace {

// The callbacks run as soon as wgpuQueueSubmit returns, so they signal that the work was
// submitted, not that the GPU has finished it.
void submit(WGPUCommandEncoder encoder, gfx::CompletionCallbacks callbacks) {
    gpu::Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder, nullptr));
    WGPUCommandBuffer list[] = {commands.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    for (auto& callback : callbacks) callback();
}

void quiet(int32_t, const char*, const char*, uint32_t) {}

// The runtime with the real services on lavapipe, a 640 x 480 EFB, GX requests decoded inline.
struct Runtime {
    // The name is fixed and the destructor leaves the directory in place, so its contents carry
    // over to later runs.
    std::string cache = (std::filesystem::temp_directory_path() / "orv-readback-bench").string();
    // Stays false when the constructor returns early, and otherwise reports whether asynchronous
    // readback is available. Callers check it before recording a frame.
    bool ok = false;
    Runtime() {
        std::filesystem::create_directories(cache);
        VantorConfig config{};
        config.surface.surfaceKind = VANTOR_SURFACE_NONE;
        config.surface.surfaceWidth = 640;
        config.surface.surfaceHeight = 480;
        config.surface.surfaceScale = 1;
        config.sampleCount = 1;
        config.anisotropyLimit = 16;
        config.logSink = &quiet;
        config.minimumLogLevel = VANTOR_LOG_WARNING;
        config.cacheDirectory = cache.c_str();
        install_config(config);
        gfx::reset_output_layout(config.surface);
        if (!gpu::initialize(VANTOR_BACKEND_VULKAN, true)) return;
        gfx::connect_services();
        gfx::initialize();
        gx::fifo::init(1);
        gx::register_state().pixel_format = 1;
        ok = gfx::readback::async_available();
    }
    // Undoes the constructor in reverse order. It also runs after a failed gpu::initialize,
    // because the constructor still completes; the device check then skips stopping parts that
    // were never started.
    ~Runtime() {
        if (!gpu::device) return;
        gx::fifo::shutdown();
        gfx::shutdown();
        gpu::shutdown();
    }
    // The FIFO frame is nested inside the gfx frame, and what record() wrote is flushed before
    // either one closes. Events are processed once per frame, after submission, so callbacks that
    // depend on event processing can arrive while the benchmark polls.
    template <typename Record>
    void frame(Record record) {
        gfx::begin_frame();
        gx::fifo::begin_frame();
        record();
        gx::fifo::flush();
        gx::fifo::end_frame();
        gfx::finish();
        gfx::end_frame(&submit);
        wgpuInstanceProcessEvents(gpu::instance.get());
    }
};

void BM_ReadbackFramesFromRequestToResult(benchmark::State& state) {
    Runtime runtime; // per run: torn down before the process exits
    if (!runtime.ok) {
        state.SkipWithError("no Vulkan adapter with readback");
        return;
    }
    std::vector<gx::readback::PeekItem> items;
    // The last two values stay inside the 640 x 480 EFB: for i = 63 they are 567 and 441. The
    // second value alternates between 0 and 1.
    for (uint16_t i = 0; i < 64; ++i) items.push_back({i, uint32_t(i % 2), uint16_t(i * 9), uint16_t(i * 7)});
    std::vector<uint32_t> values(items.size());
    std::vector<gx::readback::ReadItem> reads;
    // Each read keeps a pointer into values, so that vector must not be resized after this point.
    for (size_t i = 0; i < items.size(); ++i) reads.push_back({items[i].key, &values[i], 4, 0});
    int64_t frames = 0, requests = 0;
    for (auto _ : state) {
        uint64_t handle = gfx::readback::create_handle();
        runtime.frame([&] { gx::readback::peek_efb(handle, items.data(), uint32_t(items.size()), 1); });
        // Counting starts at 1 for the frame that carried the request. A result found by the third
        // read has needed two empty frames and counts as 3.
        int64_t waited = 1;
        // The limit keeps a request that never completes from hanging the run; it is counted as
        // 1,000 frames.
        while (!gx::readback::read_result(handle, reads.data(), uint32_t(reads.size())) && waited < 1000) {
            runtime.frame([] {});
            ++waited;
        }
        frames += waited;
        ++requests;
        gfx::readback::release_handle(handle);
    }
    // Let the worker finish before Runtime's destructor takes down the FIFO, the runtime and the
    // device.
    gfx::render_worker::sync();
    state.counters["frames_to_result"] = benchmark::Counter(double(frames) / double(requests ? requests : 1));
}
BENCHMARK(BM_ReadbackFramesFromRequestToResult)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
