// One event manager frame with 32 listed records whose start/finish pass and placement walk run
// every frame (the calendar's counter bumped, the player in a block-edge transition). The
// records' procedures answer at once, so the manager's own pass is what is timed.
// "allocs/frame" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include "support/game/event_town.h"
#include "support/malloc_counter.h"

#include "game/m_event_links.h"

namespace {

using namespace orv::game_test;

int32_t started(EventManagerActor*, event_type_record*) { return 2; }
int32_t not_now(EventManagerActor*, event_type_record*) { return 2; }

struct BusyTown {
    FakeNeighbours fakes;
    EventTown town{fakes};
    BusyTown() {
        for (event_type_record& r : event_type_table) {
            r.start = &started;
            r.finish = &started;
            r.place = &not_now;
        }
        event_link_hooks.event_is_scheduled = [](int32_t) -> int32_t { return 1; };
        for (int i = 0; i < 16; i++) town.activate(event_record_type(&event_type_table[i]));
        town.make_manager();
        town.in_transition = true;
        town.frame();
    }
};

void BM_EventManagerPassAndWalk(benchmark::State& state) {
    BusyTown busy;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        busy.town.record().change_count++;
        busy.town.frame();
        benchmark::ClobberMemory();
    }
    state.counters["records"] = event_manager_statics.active_count;
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EventManagerPassAndWalk);

} // namespace
