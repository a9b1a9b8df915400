// block_spawner_move per play frame while the player walks loops over a town of 5 x 6 blocks with
// a building in every block, in the wide view (the player's block and the three on its side are
// made, the blocks left behind culled, the culled buildings deleted as the actor walk deletes
// them), against the bare scan of the same four blocks' 256 unit items each. The operator-new
// calls per frame are reported (none are expected).
#include <benchmark/benchmark.h>

#include "support/game/game_harness.h"

#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/structure_actors.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "port/core/globals.h"
#include "support/alloc_counter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kColumns = 5, kRows = 6;
constexpr uint16_t kBuildings[] = {0x5804, 0x5805, 0x5806, 0x5807, 0x5808, 0x584D, 0x580C, 0x5826};

struct SpawnerBench {
    orv::game_test::CollisionField field{kColumns, kRows};
    std::vector<uint8_t> arena = std::vector<uint8_t>(4u << 20);
    std::unique_ptr<uint8_t[]> storage{new uint8_t[sizeof(PlayState) + 16]};
    PlayState* play;
    Actor player{};
    Actor* spawner = nullptr;
    float angle = 0.0f;

    SpawnerBench() {
        auto at = (reinterpret_cast<uintptr_t>(storage.get()) + 15) & ~uintptr_t{15};
        play = reinterpret_cast<PlayState*>(at);
        std::memset(static_cast<void*>(play), 0, sizeof(PlayState));
        play->state.graph = graph_context();
        play->state.running = 1;
        graph_context()->frame_factor = 1.0;
        common_block_clear();
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        m_actor_profiles_clear();
        install_structure_actors();
        for (int row = 0; row < kRows; row++)
            for (int column = 0; column < kColumns; column++)
                field.item(column * 16 + 8, row * 16 + 8, kBuildings[(column + row * kColumns) % 8]);
        play->actors.lists[kPartPlayer].head = &player;
        player.part = kPartPlayer;
        pc_wide_view = 1;
        step();
        field_set_actor_block(play, &player.world.pos, 0);
        m_actor_spawn(&play->actors, play, kStructureControlProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
        spawner =
            m_actor_spawn(&play->actors, play, kBlockSpawnerProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    }
    ~SpawnerBench() {
        play->actors.lists[kPartPlayer].head = nullptr;
        m_actor_delete_all(&play->actors, play);
        game_arena_cleanup();
        pc_wide_view = 0;
    }
    // The player's walk: a loop around the town's middle, 4 units a frame.
    void step() {
        angle += 4.0f / 900.0f;
        player.world.pos = {1600.0f + 900.0f * std::cos(angle), 0.0f, 1920.0f + 1100.0f * std::sin(angle)};
        int32_t column, row;
        field_pos_to_block(&column, &row, &player.world.pos);
        if (play->block_view.items != nullptr && (column != play->block_view.column || row != play->block_view.row))
            field_set_actor_block(play, &player.world.pos, 1);
    }
    // The actor walk's part: the structures that were asked to go are deleted.
    void delete_culled() {
        Actor* a = play->actors.lists[kPartStructures].head;
        while (a != nullptr) a = a->move == nullptr ? m_actor_delete(&play->actors, a, play) : a->next;
    }
};

void BM_BlockSpawnerMove(benchmark::State& state) {
    SpawnerBench b;
    for (int i = 0; i < 600; i++) { // a full loop first: every block seen once
        b.step();
        block_spawner_move(b.spawner, b.play);
        b.delete_culled();
    }
    const std::uint64_t before = orv::bench::allocations();
    long live = 0, frames = 0;
    for (auto _ : state) {
        b.step();
        block_spawner_move(b.spawner, b.play);
        b.delete_culled();
        live += b.play->actors.lists[kPartStructures].count;
        frames++;
        benchmark::ClobberMemory();
    }
    state.counters["news_per_frame"] =
        benchmark::Counter(static_cast<double>(orv::bench::allocations() - before), benchmark::Counter::kAvgIterations);
    state.counters["structures_live"] = static_cast<double>(live) / static_cast<double>(frames > 0 ? frames : 1);
}
BENCHMARK(BM_BlockSpawnerMove);

// The worst frame: the player crosses a block edge every frame (back and forth), so every frame
// culls, makes the buildings of the block entered and its neighbours, and deletes those left.
void BM_BlockSpawnerBlockChangeEveryFrame(benchmark::State& state) {
    SpawnerBench b;
    const Vec3f sides[2] = {{1270.0f, 0.0f, 1590.0f}, {1290.0f, 0.0f, 1590.0f}};
    int side = 0;
    const std::uint64_t before = orv::bench::allocations();
    for (auto _ : state) {
        side ^= 1;
        b.player.world.pos = sides[side];
        field_set_actor_block(b.play, &b.player.world.pos, 1);
        block_spawner_move(b.spawner, b.play);
        b.delete_culled();
        benchmark::ClobberMemory();
    }
    state.counters["news_per_frame"] =
        benchmark::Counter(static_cast<double>(orv::bench::allocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BlockSpawnerBlockChangeEveryFrame);

// The reference: the class of every unit item of four blocks, read once a frame.
void BM_FourBlockScan(benchmark::State& state) {
    SpawnerBench b;
    for (auto _ : state) {
        b.step();
        int32_t structures = 0;
        const int32_t column = b.play->block_view.column, row = b.play->block_view.row;
        for (int n = 0; n < 4; n++) {
            const uint16_t* items = field_block_items(column + (n & 1), row + (n >> 1));
            if (items == nullptr) continue;
            for (int u = 0; u < 256; u++) structures += (items[u] >> 12) == 5 ? 1 : 0;
        }
        benchmark::DoNotOptimize(structures);
    }
}
BENCHMARK(BM_FourBlockScan);

} // namespace
