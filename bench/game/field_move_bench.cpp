// The field's per-frame step over a 7 by 10 town while the player walks across it (near blocks
// tracked and made ready, kind flags, shore step), against a reference that gathers the blocks
// near the player into per-frame vectors. "allocs/frame" counts host allocator calls inside
// the timed loop.
#include <benchmark/benchmark.h>

#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"

#include "support/malloc_counter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Town {
    field_info info{};
    std::vector<field_block> blocks = std::vector<field_block>(70);
    Town() {
        info.columns = 7;
        info.rows = 10;
        info.slot_count = 4;
        info.blocks = blocks.data();
        for (field_slot& s : info.slots) s = {255, 255, 0};
        for (int i = 0; i < 70; i++) {
            blocks[i].type = 1;
            blocks[i].items = common_data.save.town_items[i % 30];
        }
        common_data.save.header.scene = 1; // no shore spawn
        field_current = &info;
        field_reset_slot_requests();
    }
    ~Town() { field_current = nullptr; }
};

Vec3f walk(long frame) {
    const float t = static_cast<float>(frame % 4000);
    return {20.0f + t * 1.1f, 0.0f, 20.0f + t * 1.55f};
}

void BM_FieldMove(benchmark::State& state) {
    Town town;
    long frame = 0;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        const Vec3f p = walk(frame++);
        field_move(&p);
        benchmark::DoNotOptimize(field_current_block_flags());
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FieldMove);

// The reference: the blocks near the player gathered into a vector each frame and compared with
// the previous frame's vector.
void BM_VectorNearBlocks(benchmark::State& state) {
    Town town;
    long frame = 0;
    std::vector<std::pair<int, int>> previous;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        const Vec3f p = walk(frame++);
        std::vector<std::pair<int, int>> near;
        int32_t c, r;
        if (field_pos_to_block(&c, &r, &p)) {
            const float lx = p.x - 640.0f * c, lz = p.z - 640.0f * r;
            const int xs = lx < 280.0f ? -1 : (lx >= 360.0f ? 1 : 0);
            const int zs = lz < 380.0f ? -1 : (lz >= 400.0f ? 1 : 0);
            for (int dz : {0, zs})
                for (int dx : {0, xs})
                    if (field_block_exists(c + dx, r + dz) &&
                        std::find(near.begin(), near.end(), std::pair{c + dx, r + dz}) == near.end())
                        near.emplace_back(c + dx, r + dz);
        }
        int fresh = 0;
        for (const auto& b : near) fresh += std::find(previous.begin(), previous.end(), b) == previous.end();
        previous = near;
        benchmark::DoNotOptimize(fresh);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VectorNearBlocks);

} // namespace
