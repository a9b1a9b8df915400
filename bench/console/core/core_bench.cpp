// Start-up to the first presented frame on lavapipe under Xvfb: the layer's whole start-up
// (window, device, graphics runtime, GX front and back ends), gx_init and one frame, until the
// render worker has presented it to the window. Shut-down is not timed. The GX scene variant
// includes compiling its two pipelines inline; the empty variant presents a frame with no draws.
// The display connection is opened once, outside the timing.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/present.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using namespace orv::test::gx_frame;

namespace {

void BM_StartUpToFirstPresentedFrame(benchmark::State& state) {
    const bool scene = state.range(0) != 0;
    // The X connection stays open across iterations (Xvfb refuses some quick reconnections).
    if (!hold_x11_video()) {
        state.SkipWithError("no X display");
        return;
    }
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orv-core-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string folder_text = folder.string();
    InlinePipelines pipelines;
    vantor::gfx::set_services(&pipelines);
    for (auto _ : state) {
        VantorConfig config =
            layer_config(VANTOR_BACKEND_VULKAN, VANTOR_SURFACE_SDL_WINDOW, 640, 480, 0, folder_text.c_str());
        VantorInfo info = vantor_start_up(0, nullptr, &config);
        bool presented = false;
        if (info.backend == VANTOR_BACKEND_VULKAN) {
            init_gx();
            vantor_poll_events();
            if (vantor_begin_frame()) {
                if (scene) draw_scene();
                vantor_end_frame();
                vantor::gfx::render_worker::sync();
                presented = vantor::gfx::present::target_status(vantor::gfx::present::primary_target()) ==
                            vantor::gfx::present::PresentStatus::Presented;
            }
        }
        state.PauseTiming();
        vantor_shut_down();
        state.ResumeTiming();
        if (!presented) {
            state.SkipWithError(info.backend == VANTOR_BACKEND_VULKAN ? "the first frame was not presented"
                                                                      : "no Vulkan adapter");
            break;
        }
    }
    vantor::gfx::set_services(nullptr);
    release_x11_video();
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_StartUpToFirstPresentedFrame)
    ->ArgName("gx_scene")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
