// The indoor controller's path search in its worst case (a zig-zag across the whole room that
// fills the path record) against a plain breadth-first search over the same grid, and the chat
// pairing walk over nine villagers. "allocs/op" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include <array>
#include <queue>

#include "actor/furniture/furniture_manager.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/ac_npc_room.h"
#include "actor/npc/npc_procs.h"
#include "support/game/game_harness.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;

struct RoomOfOne {
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    npc_actor* npc = nullptr;
    RoomOfOne() {
        furniture_ready_flag = 0;
        world.start_room(9);
        world.frame();
        npc = world.shown(0, 5);
        world.player()->world.pos = {npc_room_cell_x(3), 0.0f, npc_room_cell_z(0)};
    }
};

void BM_RoomPathSearchWorstCase(benchmark::State& state) {
    RoomOfOne room;
    Actor* a = npc_base(room.npc);
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        a->world.pos = {npc_room_cell_x(0), 0.0f, npc_room_cell_z(0)};
        a->shape_angle.y = 0;
        benchmark::DoNotOptimize(npc_room_path_search(room.npc, room.world.play(), 5, 6, 1));
    }
    state.counters["path entries"] = room.npc->room_path_length + 1;
    state.counters["allocs/op"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RoomPathSearchWorstCase);

// The reference: breadth-first over the same masks with a std::queue.
void BM_BreadthFirstReference(benchmark::State& state) {
    RoomOfOne room;
    const npc_room_controller* r = npc_room_instance;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        std::array<std::array<int8_t, kRoomColumns>, kRoomRows> seen{};
        std::queue<std::pair<int, int>> open;
        open.push({0, 0});
        seen[0][0] = 1;
        while (!open.empty()) {
            const auto [c, rr] = open.front();
            open.pop();
            if (c == 5 && rr == 6) break;
            const int mask = r->grid[rr][c];
            const std::pair<int, int> next[4] = {{c + 1, rr}, {c - 1, rr}, {c, rr + 1}, {c, rr - 1}};
            for (int d = 0; d < 4; d++) {
                if (!(mask & (1 << d))) continue;
                const auto [nc, nr] = next[d];
                if (seen[nr][nc]) continue;
                seen[nr][nc] = 1;
                open.push({nc, nr});
            }
        }
        benchmark::DoNotOptimize(seen);
    }
    state.counters["allocs/op"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BreadthFirstReference);

// Nine villagers close together, none free to chat: the pairing walks every pair each frame.
void BM_ChatPairingNineVillagers(benchmark::State& state) {
    FakeNeighbours fakes;
    VillagerWorld world{fakes, 3, 3};
    npc_actor* v[9];
    for (int i = 0; i < 9; i++) {
        v[i] = world.shown(i, 10 + i, 2 + i, 3);
        v[i]->chat_cooldown = 1.0e9f;
    }
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        npc_pair_chatters(world.play());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/op"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChatPairingNineVillagers);

} // namespace
