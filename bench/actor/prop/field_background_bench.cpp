// The field background's frame with the player in the middle of nine present blocks, each with
// six sound points (five of the plain kind and, in the player's block, the evening point on a
// summer dusk): the move (blocks, wave cycle, the two nearest points' sounds over the nine blocks,
// the evening and point sounds) and the draw of the nine blocks. The point search is timed alone
// against the reference of gathering every candidate into a vector and sorting it by distance.
// "allocs/frame" counts host allocator calls inside the timed loop (none expected).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "actor/prop/ac_field_background.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/svc_audio.h"
#include "support/game/effect_harness.h"
#include "support/game/quiet_tables.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;

struct NineBlocks {
    FakeNeighbours fakes;
    CollisionField field{3, 3};
    PlayShell shell;
    GameClock saved = game_clock();
    GfxCommand lists[9][2][1]{};
    NineBlocks() {
        fakes.log.recording = false;
        audio_services() = quiet_audio();
        for (int c = 0; c < 3; c++)
            for (int r = 0; r < 3; r++) {
                field_block& block = field.block(c, r);
                block.display_a = lists[c + r * 3][0];
                block.display_b = lists[c + r * 3][1];
                for (int i = 0; i < 6; i++) {
                    const float x = 640.0f * static_cast<float>(c) + 100.0f * static_cast<float>(i) + 40.0f;
                    const float z = 640.0f * static_cast<float>(r) + 60.0f * static_cast<float>(i) + 80.0f;
                    const uint16_t kind = c == 1 && r == 1 && i == 5 ? 3 : 1;
                    block.sound[i] = {kind, x, 0.0f, z};
                }
            }
        shell.place_player(1000.0f, 0.0f, 1000.0f); // block (1, 1)
        game_clock().now.month = 7;
        game_clock().now.hour = 19;
    }
    ~NineBlocks() { game_clock() = saved; }
};

void BM_FieldBackgroundFrame(benchmark::State& state) {
    NineBlocks scene;
    LoneActor actor(scene.shell.play(), field_background_profile, {0.0f, 0.0f, 0.0f});
    scene.shell.new_frame();
    actor.move();
    actor.draw();
    const TwoEndArena* translucent = graph_list(graph_context(), kListTranslucent);
    state.counters["translucent cmds"] =
        static_cast<double>(translucent->head - translucent->base) / sizeof(GfxCommand);
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        scene.shell.new_frame();
        actor.move();
        actor.draw();
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FieldBackgroundFrame);

void BM_NearestPointsNineBlocks(benchmark::State& state) {
    NineBlocks scene;
    const Vec3f from{1000.0f, 0.0f, 1000.0f};
    FieldPointPick picks[2];
    state.counters["found"] = field_background_nearest_points(picks, 1, 1, 1, 0, &from);
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(field_background_nearest_points(picks, 1, 1, 1, 0, &from));
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NearestPointsNineBlocks);

// The reference: every matching point of the nine blocks into a vector, sorted by distance.
void BM_NearestPointsSortReference(benchmark::State& state) {
    NineBlocks scene;
    const Vec3f from{1000.0f, 0.0f, 1000.0f};
    struct Candidate {
        FieldPointPick pick;
        float distance;
    };
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        std::vector<Candidate> candidates;
        for (int dc = -1; dc <= 1; dc++)
            for (int dr = -1; dr <= 1; dr++) {
                const FieldSoundPoint* points = field_block_sound_points(1 + dc, 1 + dr);
                if (points == nullptr) continue;
                for (int i = 0; i < 6; i++) {
                    if (points[i].code != 1) continue;
                    const float dx = points[i].x - from.x, dz = points[i].z - from.z;
                    candidates.push_back({{i, 1 + dc, 1 + dr}, dx * dx + dz * dz});
                }
            }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
        benchmark::DoNotOptimize(candidates.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NearestPointsSortReference);

} // namespace
