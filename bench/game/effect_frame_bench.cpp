// One frame of the effect controller with its pool full: 100 live instances (rings, dust puffs,
// ground dust, leaves and sprays, stepped once a frame or each sub-step) at a frame factor of 4,
// so 4 sub-steps, then the draw walk into fresh display lists; against the reference of 100
// plain records integrated 4 times and given a fixed-point matrix each. "allocs/frame" counts
// host allocator calls inside the timed loop (the pool is static: none are expected). A second
// case draws 100 live character marks in one frame.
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
    // Every free slot gets a new instance of the types in turn, so the frame starts with 100 live
    // ones; each slot's owner is its own, so single-instance types are made in every slot.
    template <size_t N>
    void fill(const int (&types)[N]) {
        int n = 0;
        for (int i = 0; i < kEffectPoolSize; i++) {
            if (effect_active[i] != 0) continue;
            const Vec3f at{static_cast<float>(i), 0.0f, static_cast<float>(n)};
            effect_ring_position = i;
            control->service.make(types[n++ % N], &at, 2, static_cast<int16_t>(i * 655), play,
                                  static_cast<uint16_t>(0xE000 + i), 0, 1);
        }
    }
    void fill() { fill(kTypes); }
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

// The draw walk of 100 live character marks (billboards and model matrices, colours, segment
// textures and tile scrolls) into fresh display lists, beside 100 fixed-point matrices with a
// colour and a call word each written into a plain array.
constexpr int kMarks[] = {QUESTION_MARK, SIDE_MARK,   IDEA_BULB, THOUGHT_BUBBLE, ANGER_PUFF, MUSIC_NOTE, FLOATING_HEART,
                          LOVE_HEART,    JOY_GLOW,    JOY_SPARK, HEARTBREAK,     SHOCK_MARK, ANGER_MARK, HUFF_STEAM,
                          HUFF_FLASH,    TEAR_DROP,   SLEEP_Z,   SLEEP_BUBBLE,   SWEAT_DROP, COLD_SWEAT, SHIVER,
                          CROSS_MARK,    GLOOM_CLOUD, LAUGH,     EATING,         SCHEME,     FORTUNE,    SPOT_MARK};

void BM_MarksDraw(benchmark::State& state) {
    Scene scene;
    scene.fill(kMarks);
    Q64Mtx matrices[kEffectPoolSize];
    uint32_t words[kEffectPoolSize][4];
    const auto reference = [&] {
        for (int i = 0; i < kEffectPoolSize; i++) {
            fmtx_scale_translate(&matrices[i], 0.01f, 0.01f, 0.01f, float(i), 0.0f, 0.0f);
            words[i][0] = 0xDA380003u;
            words[i][1] = 0xFA0000FFu;
            words[i][2] = 0xFFFFFF00u | static_cast<uint32_t>(i);
            words[i][3] = 0xDE000000u;
        }
        benchmark::DoNotOptimize(matrices);
        benchmark::DoNotOptimize(words);
    };
    long allocations = 0;
    int live = 0;
    orv::bench::run_interleaved(state, reference, [&] {
        const long before = orv::bench::mallocs();
        graph_setup_lists(graph_context());
        effect_control_draw(&scene.control->actor, scene.play);
        allocations += orv::bench::mallocs() - before;
    });
    for (int i = 0; i < kEffectPoolSize; i++) live += effect_active[i] != 0 ? 1 : 0;
    state.counters["live"] = live;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MarksDraw);

} // namespace
