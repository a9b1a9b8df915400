// One frame of the effect controller with its pool full: 100 live instances (rings, dust puffs,
// ground dust, leaves and sprays, stepped once a frame or each sub-step) at a frame factor of 4,
// so 4 sub-steps, then the draw walk into fresh display lists; against the reference of 100
// plain records integrated 4 times and given a fixed-point matrix each. "allocs/frame" counts
// host allocator calls inside the timed loop (the pool is static: none are expected).
#include <benchmark/benchmark.h>

#include "effect/ef_control.h"
#include "game/graph.h"
#include "game/play.h"
#include "game/view.h"
#include "static/gamemath/matrix.h"

#include "support/malloc_counter.h"
#include "support/reference.h"

#include <cstring>
#include <new>

namespace {

constexpr int kTypes[5] = {WATER_RING, DUST_BILLOW, GROUND_DUST, TREE_LEAF, WATER_SPLASH};

struct Scene {
    PlayState* play;
    EffectControlActor* control;
    Matrix4f stack[kMatrixStackDepth];
    Q64Mtx facing;
    Scene() {
        play = static_cast<PlayState*>(::operator new (sizeof(PlayState), std::align_val_t{16}));
        std::memset(static_cast<void*>(play), 0, sizeof(PlayState));
        play->state.graph = graph_context();
        graph_context()->frame_factor = 4.0;
        mtxstk_init_at(stack);
        graph_setup_lists(graph_context());
        view_ct(&play->view, graph_context());
        fmtx_identity(&facing);
        play->billboard_fixed = &facing;
        control = static_cast<EffectControlActor*>(::operator new (sizeof(EffectControlActor), std::align_val_t{16}));
        std::memset(static_cast<void*>(control), 0, sizeof(EffectControlActor));
        effect_control_ct(&control->actor, play);
    }
    ~Scene() {
        effect_control_dt(&control->actor, play);
        ::operator delete (control, std::align_val_t{16});
        ::operator delete (play, std::align_val_t{16});
    }
    // Every free slot gets a new instance, so the frame starts with 100 live ones.
    void fill() {
        int n = 0;
        for (int i = 0; i < kEffectPoolSize; i++) {
            if (effect_active[i] != 0) continue;
            const Vec3f at{static_cast<float>(i), 0.0f, static_cast<float>(n)};
            effect_ring_position = i;
            control->service.make(kTypes[n++ % 5], &at, 2, static_cast<int16_t>(i * 655), play, 0xFFFF, 0, 1);
        }
    }
    void frame() {
        effect_control_move(&control->actor, play);
        graph_setup_lists(graph_context());
        effect_control_draw(&control->actor, play);
    }
};

struct Plain {
    Vec3f pos, velocity, accel, scale;
};

void BM_EffectPoolFrame(benchmark::State& state) {
    Scene scene;
    Plain plain[kEffectPoolSize]{};
    Q64Mtx matrices[kEffectPoolSize];
    for (int i = 0; i < kEffectPoolSize; i++)
        plain[i] = {{float(i), 0, 0}, {0.1f, 1.0f, 0}, {0, -0.05f, 0}, {0.01f, 0.01f, 0.01f}};
    const auto reference = [&] {
        for (int step = 0; step < 4; step++)
            for (Plain& p : plain) {
                p.velocity.y += p.accel.y;
                p.pos.x += p.velocity.x;
                p.pos.y += p.velocity.y;
            }
        for (int i = 0; i < kEffectPoolSize; i++)
            fmtx_scale_translate(&matrices[i], plain[i].scale.x, plain[i].scale.y, plain[i].scale.z, plain[i].pos.x,
                                 plain[i].pos.y, plain[i].pos.z);
        benchmark::DoNotOptimize(matrices);
    };
    long allocations = 0;
    orv::bench::run_interleaved(
        state, reference,
        [&] {
            const long before = orv::bench::mallocs();
            scene.frame();
            allocations += orv::bench::mallocs() - before;
        },
        [&] { scene.fill(); });
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EffectPoolFrame);

} // namespace
