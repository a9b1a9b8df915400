// One simulation step of the fish exhibit with all 40 fish donated, every one of the 21 behaviour
// groups present (weeds, pushes, collisions, bubbles, every fish's move), against the collision pass
// alone over the same room as the reference. "allocs/step" counts host allocator calls inside the
// timed loop (none expected).
#include <benchmark/benchmark.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/svc_audio.h"
#include "support/game/museum_room.h"
#include "support/game/quiet_tables.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;

struct FullAquarium {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* exhibit = nullptr;
    FullAquarium() {
        for (int i = 0; i < kMuseumFish; i++) MuseumRoom::donate_fish(i, 1);
        // The frog's croak is heard through quiet audio: the recording fake would allocate.
        audio_services() = quiet_audio();
        exhibit = room.build();
        room.place_player(460, 540, static_cast<int16_t>(0x8000));
        room.effects.reserve(1 << 20);
    }
};

void BM_ExhibitStep(benchmark::State& state) {
    FullAquarium a;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        museum_fish_step(a.exhibit, a.room.play());
        if (a.room.effects.size() > (1u << 19)) a.room.effects.clear();
        benchmark::ClobberMemory();
    }
    state.counters["allocs/step"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExhibitStep);

void BM_CollisionPassOnly(benchmark::State& state) {
    FullAquarium a;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        museum_fish_collide(a.exhibit);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/step"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollisionPassOnly);

} // namespace
