// The villager request control's idle upkeep for one frame with every errand record in use: the
// work list built from 15 small, 5 large and 15 villager records, the 35 checks run (clothing,
// pocket paper, letters, acquaintance, expiry and the seasons) and the list cleared, through the
// control's errand upkeep, and the control's whole idle move. "allocs/frame" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_errand.h"
#include "game/m_npc_record.h"
#include "support/game/game_harness.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;

struct FullErrands {
    FakeNeighbours fakes;
    VillagerTown town{fakes};
    PlayShell shell;
    std::vector<uint8_t> arena = std::vector<uint8_t>(1 << 16);
    std::vector<uint8_t> storage = std::vector<uint8_t>(sizeof(npc_request_control));
    npc_request_control* control = reinterpret_cast<npc_request_control*>(storage.data());
    FullErrands() {
        fakes.log.recording = false;
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        service_table_pointers().npc_request = nullptr;
        set_game_now(RtcDateTime{0, 0, 10, 15, 2, 6, 2027});
        for (int v = 0; v < kTownVillagers; v++) {
            town.put(v, v, 2, 3);
            town.remember(v, 0);
        }
        for (int s = 0; s < kErrandSlots; s++) errand_set_fields(errand_slot_errand(s), kErrandSlot, s % 4, 0, 0);
        const int large[kDeliveryErrands] = {3, 4, 6, 10, 12};
        for (int i = 0; i < kDeliveryErrands; i++)
            errand_set_fields(errand_delivery(i), kErrandDelivery, large[i], 0, 2);
        const int own[6] = {0, 1, 3, 4, 5, 6}; // the types alive in June
        for (int v = 0; v < kTownVillagers; v++)
            errand_set_fields(errand_villager_own(v), kErrandOwn, own[v % 6], 0, 1);
        control->actor.part = kPartControllers;
        npc_request_control_profile.construct(&control->actor, shell.play());
    }
    ~FullErrands() {
        npc_request_control_profile.destroy(&control->actor, shell.play());
        game_arena_cleanup();
    }
};

void BM_RequestIdleUpkeep(benchmark::State& state) {
    FullErrands town;
    errand_work_build(town.control);
    state.counters["gathered"] = town.control->entry_count;
    errand_work_upkeep(town.control);
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        errand_work_upkeep(town.control);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RequestIdleUpkeep);

void BM_RequestControlIdleMove(benchmark::State& state) {
    FullErrands town;
    Actor* a = &town.control->actor;
    PlayState* play = town.shell.play();
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        npc_request_control_profile.move(a, play);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RequestControlIdleMove);

} // namespace
