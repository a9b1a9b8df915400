// The signboard manager's visibility scan over a 3 x 3 block field with a signboard on every unit
// of odd row and odd column (576 signs), the view's focus in the middle block and a projection
// that keeps a band of units on screen: the scan refills its four block records of row masks.
// The reference is the plain approach: gather every signboard unit of the field into a vector,
// then keep the visible ones in a second vector by the same near, far and on-screen rules.
// "allocs/frame" counts host allocator calls inside the timed loop (none expected of the scan).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "actor/structure/ac_signboard.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "support/game/structure_world.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;

constexpr int kUnits = 48;

struct SignField {
    FakeNeighbours fakes;
    StructureWorld world{fakes};
    SignboardActor* sign = nullptr;
    SignField() {
        fakes.log.recording = false;
        PlayState* play = world.play();
        sign = reinterpret_cast<SignboardActor*>(
            m_actor_spawn(&play->actors, play, kSignboardProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0, 0, 255, -1));
        for (int uz = 1; uz < kUnits; uz += 2)
            for (int ux = 1; ux < kUnits; ux += 2)
                field_set_item_in_block(static_cast<uint16_t>(kSignboardFirst + (ux + uz) % 32), ux / 16, uz / 16,
                                        ux % 16, uz % 16);
        // The focus at unit (24, 24): the camera's centre 80 behind it.
        play->camera.mode = 0;
        play->camera.center = {24 * 40 + 20.0f, 0.0f, 24 * 40 + 20.0f + 80.0f};
        // Screen x is world x less the focus, w 1: units within about four of the focus column show.
        Matrix4f& m = play->view_projection[0];
        m = {};
        m.m[0][0] = 1.0f;
        m.m[3][0] = -(24 * 40 + 20.0f);
        m.m[3][3] = 1.0f;
    }
};

struct VisibleSign {
    int block_row, block_column, unit_row, unit_column;
};

// The reference scan: every sign of the field into a vector, then the visible ones into another.
std::vector<VisibleSign> reference_scan(PlayState* play, const Vec3f& focus) {
    const int fu = static_cast<int>(focus.x) / 40, fr = static_cast<int>(focus.z) / 40;
    std::vector<VisibleSign> signs;
    for (int br = 0; br < field_block_rows(); br++)
        for (int bc = 0; bc < field_block_columns(); bc++) {
            const uint16_t* items = field_block_items(bc, br);
            if (items == nullptr) continue;
            for (int u = 0; u < 256; u++)
                if (signboard_is_code(items[u])) signs.push_back({br, bc, u / 16, u % 16});
        }
    std::vector<VisibleSign> visible;
    for (const VisibleSign& s : signs) {
        const int dr = std::abs(s.block_row * 16 + s.unit_row - fr),
                  dc = std::abs(s.block_column * 16 + s.unit_column - fu);
        bool drawn = dr <= 5 && dc <= 5;
        if (!drawn && dr <= 7 && dc <= 7) {
            Vec3f centre;
            field_unit_center_pos(&centre, s.block_column, s.block_row, s.unit_column, s.unit_row);
            centre.y = m_collision_bg_ground_height(nullptr, &centre, 0.0f) + 40.0f;
            Vec3f out{};
            float w = 1.0f;
            mtx_transform_point_w(&play->view_projection[0], &centre, &out, &w);
            const float d = w > 1.0f ? w : 1.0f;
            drawn = out.z > -160.0f && (std::fabs(out.x) - 160.0f) / d < 1.0f && (std::fabs(out.y) - 160.0f) / d < 1.0f;
        }
        if (drawn) visible.push_back(s);
    }
    return visible;
}

void BM_SignboardVisibilityScan(benchmark::State& state) {
    SignField scene;
    PlayState* play = scene.world.play();
    signboard_visibility_scan(scene.sign, play);
    int shown = 0;
    for (const SignboardVisible& v : scene.sign->visible)
        for (uint16_t row : v.rows) shown += __builtin_popcount(row);
    state.counters["signs drawn"] = shown;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        signboard_visibility_scan(scene.sign, play);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SignboardVisibilityScan);

void BM_SignboardScanVectorReference(benchmark::State& state) {
    SignField scene;
    PlayState* play = scene.world.play();
    const Vec3f focus{24 * 40 + 20.0f, 0.0f, 24 * 40 + 20.0f};
    state.counters["signs drawn"] = static_cast<double>(reference_scan(play, focus).size());
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        std::vector<VisibleSign> visible = reference_scan(play, focus);
        benchmark::DoNotOptimize(visible.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SignboardScanVectorReference);

} // namespace
