// The furniture manager's move with 64 live slots (edges, distances, cycle, slot states and the
// kinds' procedures), against a plain pass that snapshots the live slots into a per-frame vector
// and rebuilds only their edges. "allocs/frame" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/game/furniture_room.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

struct FullRoom {
    FakeNeighbours fakes;
    FurnishedRoom room{fakes, 22}; // 64 slots
    FullRoom() {
        for (int i = 0; i < 64; i++) room.put(0, 1 + i % 8, 1 + i / 8, code(i % 2 == 0 ? kLamp : kPlain));
        room.construct();
        room.stand(11, 11, 0);
    }
};

void BM_FurnitureManagerMove(benchmark::State& state) {
    FullRoom full;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        full.room.move();
        benchmark::ClobberMemory();
    }
    state.counters["slots"] = full.room.manager()->slots_used;
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FurnitureManagerMove);

void BM_SnapshotEdgesOnly(benchmark::State& state) {
    FullRoom full;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        std::vector<FurnitureSlot*> live;
        for (int32_t i = 0; i < furniture_slot_count; i++)
            if (furniture_slot_live[i]) live.push_back(&furniture_slots[i]);
        for (FurnitureSlot* s : live) furniture_slot_edges(s);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotEdgesOnly);

} // namespace
