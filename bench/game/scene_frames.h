// Frames of a benchmark scene with the host allocations they make. Includes the allocator
// counter, so a benchmark source that uses it includes no other copy.
#pragma once

#include "support/malloc_counter.h"

#include <benchmark/benchmark.h>

namespace orv::bench {

// Runs one frame a step over a fresh scene (its new_frame() readies the frame) and reports the
// host allocations per frame.
template <class Scene, class Step>
void run_scene_frames(benchmark::State& state, Step step) {
    Scene scene;
    long frame = 0;
    const long before = mallocs();
    for (auto _ : state) {
        scene.new_frame();
        step(scene, ++frame);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] = static_cast<double>(mallocs() - before) / static_cast<double>(state.iterations());
}

} // namespace orv::bench
