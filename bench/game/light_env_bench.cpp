// light_collect over 32 point lights toward one actor position, against walking the same list
// and only counting the lights in reach; env_move of an outdoor frame with the two scene lights
// and 30 point lights in the list, against copying a ready light set into the light context.
#include <benchmark/benchmark.h>

#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_light.h"
#include "game/play.h"

#include <cstring>
#include <memory>

namespace {

// The play state is set up by hand from zeroed bytes, and the list takes the lights by address, so
// this object has to stay in place while the list is in use.
struct LightBench {
    std::unique_ptr<uint8_t[]> storage{new uint8_t[sizeof(PlayState) + 16]};
    PlayState* play;
    PointLight lights[32];
    LightBench(int count) {
        // Adding 15 and clearing the low four bits rounds up to a multiple of 16: an address
        // ending in 0x8 moves on by 8 bytes. The 16 spare bytes cover the largest shift, 15.
        auto at = (reinterpret_cast<uintptr_t>(storage.get()) + 15) & ~uintptr_t{15};
        play = reinterpret_cast<PlayState*>(at);
        std::memset(static_cast<void*>(play), 0, sizeof(PlayState));
        play->state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        common_block_clear();
        common_data.rt.main_light_switch = 1;
        light_context_init(&play->lights);
        // The count picks the case: 32 leaves the environment out and the list holds the point
        // lights alone, while 30 also prepares the environment that env_move works on.
        if (count < 32) env_init(play, &play->env);
        for (int i = 0; i < count; i++) {
            light_init_point(&lights[i], static_cast<int16_t>(i * 40), 40, static_cast<int16_t>(i * 20), 200, 180, 160,
                             600);
            light_list_add(play, &play->lights.list, &lights[i]);
        }
        game_clock().day_seconds = 50000;
    }
};

void BM_LightCollect32(benchmark::State& state) {
    LightBench b(32);
    const Vec3f pos{300.0f, 0.0f, 300.0f};
    for (auto _ : state) {
        LightsRecord record{};
        light_collect(&record, b.play->lights.list, &pos);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_LightCollect32);

void BM_CountLightsInReach32(benchmark::State& state) {
    LightBench b(32);
    const Vec3f pos{300.0f, 0.0f, 300.0f};
    for (auto _ : state) {
        int n = 0;
        for (LightNode* node = b.play->lights.list; node != nullptr; node = node->next) {
            const auto& p = node->light->point;
            const float dx = p.x - pos.x, dy = p.y - pos.y, dz = p.z - pos.z;
            // Squares are compared, so no root is needed, and the comparison adds 0 or 1. Light 0
            // at (0, 40, 0) gives 90000 + 1600 + 90000 = 181600, under 600 x 600 = 360000, and
            // counts; light 31 at (1240, 40, 620) does not.
            n += dx * dx + dy * dy + dz * dz < static_cast<float>(p.radius) * p.radius;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CountLightsInReach32);

void BM_EnvMove(benchmark::State& state) {
    LightBench b(30);
    for (auto _ : state) {
        env_move(b.play, &b.play->env);
        // The results stay in the play state, so the compiler is made to treat memory as read here
        // and keep the writes.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EnvMove);

void BM_CopyLightSet(benchmark::State& state) {
    LightBench b(30);
    const EnvLightSet& set = env_outdoor_sets[kEnvSetA][4];
    for (auto _ : state) {
        b.play->env.current = set;
        std::memcpy(b.play->lights.ambient, set.ambient, 3);
        std::memcpy(b.play->lights.fog_colour, set.fog_colour, 3);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyLightSet);

} // namespace
