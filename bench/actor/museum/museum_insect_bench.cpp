// One simulation step of the insect exhibit with all 40 kinds donated, six flying fireflies and
// fifteen ants, against the fixed steps' record copy alone as the reference. "allocs/step" counts
// host allocator calls inside the timed loop (none expected).
#include <benchmark/benchmark.h>

#include "actor/museum/museum_insect.h"
#include "game/svc_audio.h"
#include "support/game/museum_room.h"
#include "support/game/quiet_tables.h"
#include "support/malloc_counter.h"

#include <cstring>

namespace {

using namespace orv::game_test;

struct FullInsectRoom {
    FakeNeighbours fakes;
    MuseumRoom room;
    InsectExhibit* exhibit = nullptr;
    FullInsectRoom() {
        for (int i = 0; i < kExhibitKinds; i++) MuseumRoom::donate_insect(i, 1);
        // The insects' sounds are heard through quiet audio: the recording fake would allocate.
        audio_services() = quiet_audio();
        fakes.log.recording = false;
        exhibit = room.build_insects(21 * kHour);
        room.place_player(280, 240);
        room.effects.reserve(1 << 20);
        for (int s = 0; s < 3000; s++) insect_exhibit_step(exhibit, room.play());
        fill(kInsectFirstFirefly, kInsectFireflies);
        fill(kInsectFirstAnt, kInsectAnts);
    }
    // Every record of a group in use: free ones take a copy of one in use (without its light).
    void fill(int first, int n) {
        const ExhibitInsect* model = nullptr;
        for (int i = first; i < first + n; i++)
            if (exhibit->current[i].flags & kInsectInUse) model = &exhibit->current[i];
        if (model == nullptr) return;
        for (int i = first; i < first + n; i++) {
            if (exhibit->current[i].flags & kInsectInUse) continue;
            exhibit->current[i] = *model;
            exhibit->current[i].light_slot = -1;
            exhibit->current[i].work[4] = static_cast<int16_t>(first == kInsectFirstFirefly ? i - first + 1 : 0);
        }
    }
};

void BM_InsectExhibitStep(benchmark::State& state) {
    FullInsectRoom r;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        insect_exhibit_step(r.exhibit, r.room.play());
        if (r.room.effects.size() > (1u << 19)) r.room.effects.clear();
        benchmark::ClobberMemory();
    }
    state.counters["allocs/step"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InsectExhibitStep);

void BM_RecordCopyOnly(benchmark::State& state) {
    FullInsectRoom r;
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(r.exhibit->previous), r.exhibit->current, sizeof r.exhibit->current);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordCopyOnly);

} // namespace
