// The field item layer's frame with four full blocks near the player: every unit holds an item
// (stones, trees, flowers, weeds and fences, synthetic one-quad models with shadows), the layer
// rebuilds nothing and only culls and draws; against the reference of the same 1,024 placements
// turned into fixed-point matrices and written as matrix and call commands. "allocs/frame" counts
// host allocator calls inside the timed loop (the draw lists are fixed arrays: none are expected).
#include <benchmark/benchmark.h>

#include "support/game/field_item_harness.h"

#include "game/graph.h"
#include "game/m_field_near.h"
#include "static/gamemath/matrix.h"

#include "support/malloc_counter.h"
#include "support/reference.h"

#include <array>

namespace {

using namespace orv::game_test;

constexpr uint16_t kCodes[6] = {0x063, 0x804, 0x845, 0x008, 0x005, 0x80C};

void BM_FieldItemFrame(benchmark::State& state) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes, 1, 2, 2, {630.0f, 0.0f, 630.0f});
    items.near_blocks({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    for (int uz = 0; uz < 32; uz++)
        for (int ux = 0; ux < 32; ux++) items.field().item(ux, uz, kCodes[(ux + uz) % 6]);
    items.construct();
    items.move();
    std::array<Matrix4f, 1024> placements{};
    std::array<Q64Mtx, 1024> fixed{};
    std::array<GfxCommand, 2048> commands{};
    for (int i = 0; i < 1024; i++)
        placements[static_cast<size_t>(i)] = {{{0.01f, 0, 0, 0},
                                               {0, 0.01f, 0, 0},
                                               {0, 0, 0.01f, 0},
                                               {40.0f * (i & 31) + 20.0f, 1.0f, 40.0f * (i >> 5) + 20.0f, 1.0f}}};
    const auto reference = [&] {
        for (size_t i = 0; i < placements.size(); i++) {
            mtxf_to_fixed(&placements[i], &fixed[i]);
            commands[2 * i] = {0xDA380003u, 0, reinterpret_cast<uintptr_t>(&fixed[i])};
            commands[2 * i + 1] = {0xDE000000u, 0, reinterpret_cast<uintptr_t>(&commands[0])};
        }
        benchmark::DoNotOptimize(commands);
    };
    long allocations = 0;
    orv::bench::run_interleaved(
        state, reference,
        [&] {
            const long before = orv::bench::mallocs();
            items.move();
            items.draw();
            allocations += orv::bench::mallocs() - before;
        },
        [] {});
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FieldItemFrame);

} // namespace
