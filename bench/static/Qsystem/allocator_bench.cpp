// Allocation mixes on the expanding heap and on the arena allocator.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine_test_support.h"
#include "static/libc64/arena.h"

namespace {

// Runs one random mix of allocations and releases on both allocators, with a fixed seed so that
// they get the same sequence of requests as long as none fails.
template <typename Alloc, typename Free>
void mix(benchmark::State& state, Alloc alloc, Free release) {
    std::mt19937 rng(5);
    std::vector<void*> live;
    for (auto _ : state) {
        // Allocates about two times in three, up to 200 live blocks. At 2,015 bytes at most, these
        // stay near 400 KB of the 8 MiB.
        if (live.size() < 200 && (live.empty() || rng() % 3 != 0)) {
            if (void* p = alloc(16 + rng() % 2000, rng() % 4 == 0)) live.push_back(p);
        } else {
            const size_t i = rng() % live.size();
            release(live[i]);
            // Fills the gap with the last pointer, so removal takes constant time and does not
            // shift the vector.
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (void* p : live) release(p);
}

void BM_ExpHeapMix(benchmark::State& state) {
    engine_test::ScopedHeap heap(8u << 20);
    mix(
        state, [&](uint32_t n, bool tail) { return heap->allocate(n, tail ? -32 : 8); },
        [&](void* p) { heap->release(p); });
}

void BM_ArenaMix(benchmark::State& state) {
    static std::vector<uint8_t> region((8u << 20) + 32);
    Arena arena;
    arena_init(&arena, region.data(), 8u << 20);
    mix(
        state, [&](uint32_t n, bool tail) { return tail ? arena_alloc_tail(&arena, n) : arena_alloc(&arena, n); },
        [&](void* p) { arena_free(&arena, p); });
}

BENCHMARK(BM_ExpHeapMix);
BENCHMARK(BM_ArenaMix);

} // namespace
