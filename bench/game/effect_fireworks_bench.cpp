// A fireworks volley: 60 live bursts (the y, b, two-layer b and h kinds in turn, half of them in
// a finale) stepped one frame (wobble, spin, eased size, the flash and bang when their frames come)
// and drawn into fresh display lists; a burst that ends is replaced before the next frame, so every
// frame has the full volley. The reference is 60 plain records given the same three angles, the
// wobble, an eased size, nine keyed colours and a fixed-point matrix each. "allocs/frame" counts
// host allocator calls inside the timed loop (the pool is static: none are expected).
#include <benchmark/benchmark.h>

#include "bench_play.h"
#include "effect/ef_control.h"
#include "effect/ef_service.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"
#include "support/malloc_counter.h"
#include "support/reference.h"

#include <cstring>
#include <new>

namespace {

constexpr int kBursts = 60;
constexpr int kKinds[4] = {HANABI_Y, HANABI_B, HANABI_B_DOUBLE, HANABI_H};

struct Scene {
    orv::bench::BenchPlay bench;
    PlayState* play = bench.play;
    EffectControlActor* control;
    Q64Mtx facing;
    int made = 0;
    Scene() {
        fmtx_identity(&facing);
        play->billboard_fixed = &facing;
        control = static_cast<EffectControlActor*>(::operator new (sizeof(EffectControlActor), std::align_val_t{16}));
        std::memset(static_cast<void*>(control), 0, sizeof(EffectControlActor));
        effect_control_ct(&control->actor, play);
    }
    ~Scene() {
        effect_control_dt(&control->actor, play);
        ::operator delete (control, std::align_val_t{16});
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    int live() const {
        int n = 0;
        for (int i = 0; i < kEffectPoolSize; i++) n += effect_active[i] != 0 ? 1 : 0;
        return n;
    }
    // Tops the volley up to 60 bursts spread over a 250-unit square 200 units up.
    void fill() {
        for (int i = 0; i < kEffectPoolSize && live() < kBursts; i++) {
            if (effect_active[i] != 0) continue;
            const Vec3f at{static_cast<float>(made % 8) * 30.0f, 200.0f, static_cast<float>(made / 8 % 8) * 30.0f};
            effect_ring_position = i;
            control->service.make(kKinds[made % 4], &at, 2, 0, play, 0xFFFF, static_cast<int16_t>(made / 4 % 2), 0);
            made++;
        }
    }
    void frame() {
        effect_control_move(&control->actor, play);
        graph_setup_lists(graph_context());
        effect_control_draw(&control->actor, play);
    }
};

struct Plain {
    Vec3f pos, offset;
    float scale;
    int16_t angle[3];
    int16_t age;
};

void BM_FireworksVolley(benchmark::State& state) {
    Scene scene;
    Plain plain[kBursts]{};
    Q64Mtx matrices[kBursts];
    uint8_t colours[kBursts][9];
    for (int i = 0; i < kBursts; i++) plain[i].pos = {static_cast<float>(i % 8) * 30.0f, 200.0f, 0.0f};
    const auto reference = [&] {
        for (int i = 0; i < kBursts; i++) {
            Plain& p = plain[i];
            p.angle[0] = static_cast<int16_t>(p.angle[0] + 768);
            p.angle[1] = static_cast<int16_t>(p.angle[1] + 256);
            p.angle[2] = static_cast<int16_t>(p.angle[2] + 128);
            p.offset.x = 2.0f * angle_sin_f32(p.angle[1]);
            p.offset.z = 2.0f * angle_sin_f32(static_cast<int16_t>(-p.angle[1]));
            p.scale += (0.07f - p.scale) * 0.1f;
            p.age = static_cast<int16_t>((p.age + 1) % 110);
            for (int c = 0; c < 9; c++) colours[i][c] = static_cast<uint8_t>(255 - p.age * 2 + c);
            const float wobble = (angle_sin_f32(p.angle[0]) + 1.0f) * 0.07f + 0.93f;
            fmtx_scale_translate(&matrices[i], p.scale * wobble, p.scale, p.scale, p.pos.x + p.offset.x, p.pos.y,
                                 p.pos.z + p.offset.z);
        }
        benchmark::DoNotOptimize(matrices);
        benchmark::DoNotOptimize(colours);
    };
    long allocations = 0;
    int live = 0;
    orv::bench::run_interleaved(
        state, reference,
        [&] {
            const long before = orv::bench::mallocs();
            scene.frame();
            allocations += orv::bench::mallocs() - before;
        },
        [&] {
            scene.fill();
            live = scene.live();
        });
    state.counters["live"] = live;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FireworksVolley);

} // namespace
