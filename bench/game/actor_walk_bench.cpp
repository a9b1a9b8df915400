// The play state's move and draw walks over 200 live actors (the in-view test, the model
// matrix and the draw-mode words of each), against a plain walk that snapshots the actors into
// a per-frame vector before visiting them. "allocs/frame" counts host allocator calls inside the
// timed loop.
#include <benchmark/benchmark.h>

#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include "support/malloc_counter.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kActors = 200;

// The sum is taken as an int and cast back to 16 bits, so the angle wraps: from 32760 the next
// step gives -32685. The callback itself leaves the position alone.
void walk(Actor* a, PlayState*) {
    a->world.angle.y = static_cast<int16_t>(a->world.angle.y + 91);
    a->speed = 1.0f;
}
void draw(Actor*, PlayState*) {}
void nothing(Actor*, PlayState*) {}

// The leading 7 is the id that Scene registers and spawns under, so the three must agree. No
// callback needs state of its own, so the size is that of a bare Actor.
const ActorProfile kWalker{7,
                           kPartObjects,
                           kActorMoveAlways | kActorDrawAlways | kActorDrawMode,
                           0,
                           0,
                           sizeof(Actor),
                           nothing,
                           nothing,
                           walk,
                           draw,
                           nullptr};

// The arena, the matrix stack and the play state are handed out by address during construction, so
// a Scene must stay where it was built.
struct Scene {
    std::vector<uint8_t> arena = std::vector<uint8_t>(8 << 20);
    PlayState play{};
    Matrix4f matrix_stack[kMatrixStackDepth];
    Scene() {
        mtxstk_init_at(matrix_stack);
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        m_actor_profiles_clear();
        std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
        m_actor_register_profile(7, &kWalker);
        play.state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        graph_setup_lists(graph_context());
        // An identity matrix leaves coordinates as they are, so the small spawn positions below
        // reach the in-view test unscaled.
        mtxf_identity(&play.view_projection[0]);
        // The x position repeats every 20 actors, from 0 to 0.19: actor 45 gets 0.05, the same
        // spot as actor 5.
        for (int i = 0; i < kActors; i++)
            m_actor_spawn(&play.actors, &play, 7, static_cast<float>(i % 20) * 0.01f, 0, 0.5f, 0, 0, 0, 255, 255, -1, 0,
                          static_cast<int16_t>(i), 255, -1);
    }
    // The actors go first, while the arena is still set up; the vector behind it is freed only
    // after this body, when the members are destroyed.
    ~Scene() {
        m_actor_delete_all(&play.actors, &play);
        game_arena_cleanup();
    }
};

void BM_ActorWalks(benchmark::State& state) {
    Scene scene;
    // Read after the scene is built, so spawning the actors is not counted.
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        graph_setup_lists(graph_context());
        m_actor_move_all(&scene.play, &scene.play.actors);
        m_actor_draw_all(&scene.play, &scene.play.actors);
        benchmark::ClobberMemory();
    }
    state.counters["actors"] = scene.play.actors.total;
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ActorWalks);

// The reference: the same actors visited through a snapshot vector built every frame.
void BM_SnapshotWalks(benchmark::State& state) {
    Scene scene;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        graph_setup_lists(graph_context());
        // Starts empty in each iteration and reserves nothing, so its growth is part of the cost:
        // where capacity doubles, 200 pointers take nine allocations (1, 2, 4 up to 256).
        std::vector<Actor*> snapshot;
        for (const ActorList& list : scene.play.actors.lists)
            for (Actor* a = list.head; a != nullptr; a = a->next) snapshot.push_back(a);
        for (Actor* a : snapshot) {
            a->last_pos = a->world.pos;
            a->move(a, &scene.play);
        }
        for (Actor* a : snapshot) {
            mtx_transform_point_w(&scene.play.view_projection[0], &a->world.pos, &a->projected, &a->projected_w);
            a->drawn = m_actor_in_view(a, &a->projected, a->projected_w) != 0;
            if (a->drawn) a->draw(a, &scene.play);
        }
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotWalks);

} // namespace
