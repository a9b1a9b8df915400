// The actor check of a walking actor over a field with steps, trees and water (radius 18: a
// 3 by 3 unit square; radius 90: 7 by 7) against the bare ground-height query, and the object
// collision pair check over 50 pipes against a plain distance loop over the same pairs.
// "allocs/iter" counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_collision_obj.h"
#include "game/m_field_info.h"
#include "game/play.h"

#include "stepped_field.h"
#include "support/malloc_counter.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Field = orv::bench::Field;

// Both coordinates stay from 100 up to just under 1100 and wrap separately, and the whole path
// restarts after 2000 frames. Frame 500 gives x = 100 + (1150 mod 1000) = 250 and z = 100 + 850 =
// 950.
Vec3f walk(long frame) {
    const float t = static_cast<float>(frame % 2000);
    return {100.0f + std::fmod(t * 2.3f, 1000.0f), 0.0f, 100.0f + std::fmod(t * 1.7f, 1000.0f)};
}

void BM_CheckActor(benchmark::State& state) {
    Field field;
    Actor actor{};
    actor.profile_id = 1;
    actor.moving_ground_slot = -1;
    const float radius = static_cast<float>(state.range(0));
    long frame = 0;
    actor.world.pos = walk(frame);
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        // Saved before the position changes, so the check gets both ends of this frame's step.
        actor.last_pos = actor.world.pos;
        const Vec3f p = walk(++frame);
        // Only x and z come from the path. The height is carried over from the previous check and
        // lowered by one unit, so the actor keeps pressing down on the ground and does not restart
        // at height 0 each frame.
        actor.world.pos.x = p.x;
        actor.world.pos.z = p.z;
        actor.world.pos.y -= 1.0f;
        m_collision_bg_check_actor(nullptr, &actor, radius, 0.0f, 1, 0, 1);
        benchmark::DoNotOptimize(actor.bg.flags);
    }
    state.counters["allocs/iter"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
// Registers two runs, one per radius, which the body reads through state.range(0).
BENCHMARK(BM_CheckActor)->Arg(18)->Arg(90);

// The reference: the ground height alone under the same walk.
void BM_GroundHeightOnly(benchmark::State& state) {
    Field field;
    long frame = 0;
    for (auto _ : state) {
        const Vec3f p = walk(++frame);
        benchmark::DoNotOptimize(m_collision_bg_ground_height(nullptr, &p, 0.0f));
    }
}
BENCHMARK(BM_GroundHeightOnly);

// Gives the owners a move that is not null; in the block spawner benchmark a null move marks an
// actor that is to be deleted.
void no_move(Actor*, PlayState*) {}

// Each pipe is set up with the address of its owner, so neither vector may be resized once the
// constructor has run.
struct Pipes {
    std::vector<Actor> owners = std::vector<Actor>(50);
    std::vector<ColliderPipe> pipes = std::vector<ColliderPipe>(50);
    Pipes() {
        for (int i = 0; i < 50; i++) {
            collider_status_init(&owners[i].collision);
            owners[i].move = no_move;
            collider_pipe_ct(nullptr, &pipes[i]);
            // The last three values place the pipes on a grid of 10 by 5, 20 units apart: pipe 37
            // lands at x = 140, z = 60.
            const ColliderPipeData data = {0x09,
                                           0x08,
                                           kColliderPipe,
                                           1,
                                           12,
                                           30,
                                           0,
                                           static_cast<int16_t>((i % 10) * 20),
                                           0,
                                           static_cast<int16_t>((i / 10) * 20)};
            collider_pipe_set(nullptr, &pipes[i], &owners[i], &data);
        }
    }
};

void BM_ColliderPairs50(benchmark::State& state) {
    Pipes p;
    auto play = std::make_unique<PlayState>();
    ColliderCheckList* list = &play->collision_check;
    collider_check_list_ct(play.get(), list);
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        // The list is filled, run and cleared within one iteration. Without the clear, the pipes
        // of earlier iterations would still be listed when the same 50 are added again.
        for (auto& pipe : p.pipes) collider_check_list_add(play.get(), list, &pipe.head);
        collider_check_run(play.get(), list);
        collider_check_list_clear(play.get(), list);
        benchmark::DoNotOptimize(p.owners[0].collision.push.x);
    }
    state.counters["allocs/iter"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColliderPairs50);

// The reference: every pair's horizontal distance against the radii, nothing marked or pushed.
void BM_PlainPairDistances50(benchmark::State& state) {
    Pipes p;
    for (auto _ : state) {
        int hits = 0;
        // Starting k at i + 1 visits each pair once and skips a pipe against itself, 50 * 49 / 2 =
        // 1225 pairs.
        for (int i = 0; i < 50; i++)
            for (int k = i + 1; k < 50; k++) {
                const GeomCylinder& a = p.pipes[i].cylinder;
                const GeomCylinder& b = p.pipes[k].cylinder;
                const float dx = static_cast<float>(a.centre.x - b.centre.x),
                            dz = static_cast<float>(a.centre.z - b.centre.z);
                // The comparison adds 0 or 1. It is strict, so circles that just touch do not
                // count, and height plays no part.
                hits += std::sqrt(dx * dx + dz * dz) < static_cast<float>(a.radius + b.radius);
            }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainPairDistances50);

} // namespace
