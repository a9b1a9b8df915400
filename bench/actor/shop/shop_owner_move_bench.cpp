// The shop owner's own move for one frame (villager step begin and end, zones, the attention step
// with its counter-talk request, the idle choice and turning or walking after a player who moves
// between three spots of the floor), against the villager framework's standard step of the same
// actor. "allocs/frame" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include "actor/npc/npc_procs.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "game/m_scene.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;

struct ShopFloor {
    ShopFloorRig rig;
    RealDemoAndEvents demo;
    EventNeighbourFakes player_side;
    shop_counter_actor* owner = nullptr;
    int frame = 0;
    ShopFloor() {
        rig.fakes.log.recording = false;
        scene_door_data.argument = -1; // straight to following the player
        owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 100);
    }
    // The player moves to the next of three spots every 40 frames.
    void move_player() {
        static constexpr float kSpots[3][2] = {{330, 120}, {60, 100}, {420, 180}};
        const float* spot = kSpots[(frame++ / 40) % 3];
        rig.place_player(spot[0], spot[1]);
        Actor* a = shop_base(owner);
        const float dx = spot[0] - a->world.pos.x, dz = spot[1] - a->world.pos.z;
        a->player_dist_xz = std::sqrt(dx * dx + dz * dz);
    }
};

void BM_ShopOwnerMove(benchmark::State& state) {
    ShopFloor floor;
    Actor* a = shop_base(floor.owner);
    PlayState* play = floor.rig.world.play();
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        floor.move_player();
        a->move(a, play);
        benchmark::ClobberMemory();
    }
    state.counters["process"] = floor.owner->state.process;
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShopOwnerMove);

void BM_VillagerStandardStep(benchmark::State& state) {
    ShopFloor floor;
    Actor* a = shop_base(floor.owner);
    PlayState* play = floor.rig.world.play();
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        floor.move_player();
        npc_main_move(a, play);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VillagerStandardStep);

} // namespace
