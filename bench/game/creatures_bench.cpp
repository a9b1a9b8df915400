// The creature managers' frames: the insect manager with nine insects and the fish control with
// two fish moved and drawn over a pond field, against a reference that steps eleven records
// through a snapshot vector built every frame. "allocs/frame" counts host allocator calls inside
// the timed loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "actor/ac_creatures.h"
#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_insect.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"
#include "support/game/game_harness.h"
#include "support/malloc_counter.h"

namespace {

// The fakes are declared first, so they are built before the other members and destroyed after
// them.
struct Pond {
    orv::game_test::FakeNeighbours fakes;
    std::vector<uint8_t> arena = std::vector<uint8_t>(4 << 20);
    orv::game_test::CollisionField field{2, 2};
    PlayState play{};
    Actor player{};
    Matrix4f matrix_stack[kMatrixStackDepth];
    InsectManager insects{};
    FishControl fish{};
    Pond() {
        mtxstk_init_at(matrix_stack);
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        m_actor_profiles_clear();
        install_creature_actors();
        play.state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        graph_setup_lists(graph_context());
        mtxf_identity(&play.view_projection[0]);
        player.world.pos = {320.0f, 0.0f, 320.0f};
        play.actors.lists[kPartPlayer].head = &player;
        field.flat_rect(4, 4, 11, 11, 12, 0);
        // Both managers are constructed before anything is spawned: the spawn calls below name no
        // manager, yet the records they fill belong to these two.
        insect_manager_ct(&insects.actor, &play);
        fish_control_ct(&fish.actor, &play);
        // Spreads the insects along x with a different first field each: the ninth, i = 8, gets 32
        // and x = 300. Records from kInsectPool upwards are made with 1 as the second argument
        // instead of 0.
        for (int i = 0; i < kInsectRecords; ++i) {
            const InsectSpawnRecord spawn = {i * 4, {60.0f + 30.0f * static_cast<float>(i), 10.0f, 100.0f}, 0, &play};
            service_table_pointers().insect->make_insect(&spawn, i < kInsectPool ? 0 : 1);
        }
        refill_fish();
    }
    // Restarts only records that are no longer live, so it serves both the first fill and the
    // top-up in each frame. While both fish live it costs two comparisons.
    void refill_fish() {
        for (int i = 0; i < kFishRecords; ++i)
            if (fish.records[i].live == 0) {
                const FishSpawnRequest request = {i * 5, 250.0f + 60.0f * static_cast<float>(i), 0.0f, 300.0f, 0,
                                                  &play};
                fish_record_start(&request, i);
            }
    }
    ~Pond() {
        insect_manager_dt(&insects.actor, &play);
        fish_control_dt(&fish.actor, &play);
        // The player is a member of Pond and not an arena actor, so it is unlinked before
        // m_actor_delete_all goes through the lists.
        play.actors.lists[kPartPlayer].head = nullptr;
        m_actor_delete_all(&play.actors, &play);
        m_actor_profiles_clear();
        // Comes last because the actors deleted above may still use arena memory.
        game_arena_cleanup();
    }
};

void BM_CreatureManagers(benchmark::State& state) {
    Pond pond;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        graph_setup_lists(graph_context());
        // Runs inside the timed loop, so a fish that has gone is replaced before the next move and
        // the load stays at two.
        pond.refill_fish();
        insect_manager_move(&pond.insects.actor, &pond.play);
        fish_control_move(&pond.fish.actor, &pond.play);
        insect_manager_draw(&pond.insects.actor, &pond.play);
        fish_control_draw(&pond.fish.actor, &pond.play);
        benchmark::ClobberMemory();
    }
    // Counted after the loop, as insects are not refilled the way fish are: a result below nine
    // shows that some left during the run.
    int live = 0;
    for (const InsectRecord& r : pond.insects.records) live += r.in_use;
    state.counters["insects"] = live;
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CreatureManagers);

// The reference: eleven records stepped by speed and facing through a vector built every frame.
void BM_SnapshotRecords(benchmark::State& state) {
    Pond pond;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        // Built anew in each iteration, so its allocations are counted: where capacity doubles,
        // eleven pointers take five (1, 2, 4, 8, 16).
        std::vector<Actor*> snapshot;
        // Takes the records without looking at in_use or live, so the loop steps all eleven
        // whatever state they are in.
        for (InsectRecord& r : pond.insects.records) snapshot.push_back(&r.actor);
        for (FishRecord& r : pond.fish.records) snapshot.push_back(&r.actor);
        for (Actor* a : snapshot) {
            a->last_pos = a->world.pos;
            m_actor_velocity_from_speed(a);
            mtx_transform_point_w(&pond.play.view_projection[0], &a->world.pos, &a->projected, &a->projected_w);
            // Only the flag is stored; no draw callback is called here, unlike in the managers'
            // frame.
            a->drawn = m_actor_in_view(a, &a->projected, a->projected_w) != 0;
        }
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotRecords);

} // namespace
