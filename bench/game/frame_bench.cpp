// One frame of the frame loop (lists set up, the state's main procedure writing commands, the
// lists linked and submitted on the stand-ins) against the same frame built in per-frame
// vectors; and the frame-rate-corrected easing calls against a plain uncorrected ease. The
// "allocs/frame" counter counts calls of the host allocator inside the timed loop.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "game/graph.h"
#include "game/m_lib.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" void* __libc_malloc(size_t size);

namespace {
std::atomic<long> g_mallocs{0};
} // namespace

extern "C" void* malloc(size_t size) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace {

constexpr int kCommandsPerList = 100;

void busy_main(GameState* state) {
    for (int list = 0; list < kListCount; ++list) {
        TwoEndArena* l = graph_list(state->graph, static_cast<GraphList>(list));
        const int n = list == kListHead ? 16 : kCommandsPerList;
        for (int i = 0; i < n; ++i) gfx_list_append(l, 0xFA000000u, static_cast<uint32_t>(i), nullptr);
    }
    game_frame_close(state->graph);
}

void BM_GraphTaskFrame(benchmark::State& state) {
    GameState s{};
    s.graph = graph_context();
    s.main = busy_main;
    s.running = 1;
    graph_task(graph_context(), &s); // first touch of the block
    const long before = g_mallocs.load();
    for (auto _ : state) graph_task(graph_context(), &s);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_mallocs.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GraphTaskFrame);

// The obvious alternative: nine growable command lists built anew every frame.
void BM_VectorListsFrame(benchmark::State& state) {
    const long before = g_mallocs.load();
    for (auto _ : state) {
        std::vector<GfxCommand> lists[kListCount];
        for (int list = 0; list < kListCount; ++list) {
            const int n = list == kListHead ? 16 : kCommandsPerList;
            for (int i = 0; i < n; ++i) lists[list].push_back({0xFA000000u, static_cast<uint32_t>(i), 0});
            lists[list].push_back({kGfxEndList, 0, 0});
        }
        benchmark::DoNotOptimize(lists);
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_mallocs.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VectorListsFrame);

void BM_EaseF32(benchmark::State& state) {
    graph_context()->frame_factor = 1.37;
    float v = 0.0f;
    float target = 100.0f;
    for (auto _ : state) {
        if (math_ease_f32(&v, target, 0.1f, 50.0f, 0.01f) == 0.0f) target = -target;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_EaseF32);

void BM_EaseAngle(benchmark::State& state) {
    graph_context()->frame_factor = 1.37;
    int16_t a = 0;
    int16_t target = 0x7000;
    for (auto _ : state) {
        if (math_ease_angle(&a, target, 0.1f, 0x800, 0x10) == 0) target = static_cast<int16_t>(-target);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_EaseAngle);

// Reference: the uncorrected ease value += f (target - value).
void BM_PlainEase(benchmark::State& state) {
    float v = 0.0f;
    float target = 100.0f;
    for (auto _ : state) {
        v += 0.1f * (target - v);
        if (std::fabs(target - v) < 0.01f) target = -target;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_PlainEase);

} // namespace
