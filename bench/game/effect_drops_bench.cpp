// The thrown water drops and snow clumps: 100 live instances (50 of each) over a field with a
// water strip, stepped at a frame factor of 4 (so 4 sub-steps, each a ballistic step, a ground
// query and the landing test); against the reference of 100 plain records stepped 4 times against
// the same ground queries. "allocs/frame" counts host allocator calls inside the timed loop (the
// pool is static: none are expected).
#include <benchmark/benchmark.h>

#include "bench_play.h"
#include "effect/ef_control.h"
#include "game/m_collision_bg.h"
#include "support/game/game_harness.h"
#include "support/malloc_counter.h"
#include "support/reference.h"

#include <cstring>
#include <new>

namespace {

struct Scene {
    orv::game_test::CollisionField field{1, 1};
    orv::bench::BenchPlay bench;
    PlayState* play = bench.play;
    EffectControlActor* control;
    Scene() {
        field.flat_rect(0, 8, 15, 15, 14, 0);
        graph_context()->frame_factor = 4.0;
        control = static_cast<EffectControlActor*>(::operator new (sizeof(EffectControlActor), std::align_val_t{16}));
        std::memset(static_cast<void*>(control), 0, sizeof(EffectControlActor));
        effect_control_ct(&control->actor, play);
    }
    ~Scene() {
        effect_control_dt(&control->actor, play);
        ::operator delete (control, std::align_val_t{16});
    }
    // Every free slot gets a new drop or clump, so the frame starts with 100 live ones.
    void fill() {
        int n = 0;
        for (int i = 0; i < kEffectPoolSize; i++) {
            if (effect_active[i] != 0) continue;
            const Vec3f at{20.0f + static_cast<float>(i) * 6.0f, 30.0f, 100.0f + static_cast<float>(n % 10) * 40.0f};
            effect_ring_position = i;
            const bool drop = n++ % 2 == 0;
            control->service.make(drop ? MIZUTAMA : YUKIDAMA, &at, 2, static_cast<int16_t>(i * 655), play, 0xFFFF, 0,
                                  static_cast<int16_t>((drop ? 0x3000 : 0x4000) + i % 10));
        }
    }
    void frame() { effect_control_move(&control->actor, play); }
};

struct Plain {
    Vec3f pos, velocity;
    float ground;
};

void BM_EffectDropsAndClumps(benchmark::State& state) {
    Scene scene;
    Plain plain[kEffectPoolSize]{};
    for (int i = 0; i < kEffectPoolSize; i++)
        plain[i] = {{20.0f + static_cast<float>(i) * 6.0f, 30.0f, 100.0f + static_cast<float>(i % 10) * 40.0f},
                    {0.5f, 2.0f, 1.0f},
                    0.0f};
    const auto reference = [&] {
        for (int step = 0; step < 4; step++)
            for (Plain& p : plain) {
                p.ground = m_collision_bg_ground_height(nullptr, &p.pos, 0.0f) + 3.0f;
                p.velocity.y -= 0.375f;
                p.pos.x += p.velocity.x;
                p.pos.y += p.velocity.y;
                p.pos.z += p.velocity.z;
                if (p.pos.y <= p.ground) p.pos.y = 30.0f;
            }
        benchmark::DoNotOptimize(plain);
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
BENCHMARK(BM_EffectDropsAndClumps);

} // namespace
