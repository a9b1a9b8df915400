// The furniture draw of a full room: 64 slots, four in each of the 16 unit rows, every piece with
// a texture, a palette and an opaque and a translucent model, a few of them furniture 1052 and
// draw exceptions. Both filters walk the 16 rows. Against it, in the same run: the same two
// 16-row walks choosing the same slots without drawing them, and the obvious ordering that
// gathers the live slots into a vector and sorts them by row. "allocs/frame" counts host
// allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "game/gfx_list.h"
#include "game/graph.h"
#include "support/game/furniture_room.h"
#include "support/malloc_counter.h"

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

constexpr uint16_t kLastDrawn = 1052;
// Plain pieces, mode values 96, 11 and 250, a draw exception and the piece drawn last.
constexpr std::array<uint16_t, 8> kNumbers = {600, 1020, 65, 915, 1030, 700, kLastDrawn, 400};

struct Models {
    static constexpr FurnitureProcs kNoProcs = {nullptr, nullptr, nullptr, nullptr, nullptr};
    std::array<GfxCommand, 3> opaque = {GfxCommand{kGfxPrimColour, 1, 0}, GfxCommand{kGfxNoOp, 0, 0},
                                        GfxCommand{kGfxEndList, 0, 0}};
    std::array<GfxCommand, 2> xlu = {GfxCommand{kGfxPrimColour, 2, 0}, GfxCommand{kGfxEndList, 0, 0}};
    alignas(32) std::array<uint8_t, 2048> texture{};
    alignas(32) std::array<uint16_t, 16> palette{};
    FurnitureRecord record{};
    std::vector<const FurnitureRecord*> table = std::vector<const FurnitureRecord*>(kFurnitureNumbers);
    Models() {
        record.dl_opaque_a = opaque.data();
        record.dl_xlu_a = xlu.data();
        record.texture = texture.data();
        record.palette = palette.data();
        record.top_height = 15.7f;
        record.model_scale = 0.01f;
        record.size_kind = 4;
        record.procs = &kNoProcs;
        for (uint16_t n : kNumbers) table[n] = &record;
    }
};

struct FullRoom {
    Models models; // outlives the room
    FakeNeighbours fakes;
    FurnishedRoom room{fakes, 22}; // 64 slots
    FullRoom() {
        furniture_install_records(models.table.data(), nullptr);
        for (int i = 0; i < 64; i++) room.put(0, 1 + 4 * (i % 4), i / 4, code(kNumbers[static_cast<size_t>(i) % 8]));
        room.construct();
        graph_setup_lists(graph_context());
    }
    bool full() const {
        int per_row[16] = {};
        int live = 0;
        for (int32_t i = 0; i < furniture_slot_count; i++) {
            if (!furniture_slot_live[i]) continue;
            live++;
            const int row = static_cast<int>(furniture_slots[i].position.z / 40.0f);
            if (row >= 0 && row < 16) per_row[row]++;
        }
        return live == 64 && std::all_of(std::begin(per_row), std::end(per_row), [](int n) { return n == 4; });
    }
};

// The frame's lists start empty each frame, as the graph's frame set-up leaves them.
void fresh_lists() {
    GraphContext* graph = graph_context();
    for (TwoEndArena& list : graph->lists) two_end_arena_reset(&list);
}

void report_allocs(benchmark::State& state, long before) {
    state.counters["allocs/frame"] =
        static_cast<double>(orv::bench::mallocs() - before) / static_cast<double>(state.iterations());
}

void BM_FurnitureDraw(benchmark::State& state) {
    FullRoom full;
    if (!full.full()) {
        state.SkipWithError("the room does not hold 64 slots over 16 rows");
        return;
    }
    const long before = orv::bench::mallocs();
    size_t written = 0;
    for (auto _ : state) {
        fresh_lists();
        furniture_manager_profile.draw(&full.room.manager()->actor, full.room.play());
        written = static_cast<size_t>(graph_list(graph_context(), kListOpaque)->head -
                                      graph_list(graph_context(), kListOpaque)->base);
        benchmark::ClobberMemory();
    }
    report_allocs(state, before);
    state.counters["slots"] = full.room.manager()->slots_used;
    state.counters["opaque cmds"] = static_cast<double>(written / sizeof(GfxCommand));
}
BENCHMARK(BM_FurnitureDraw);

// The same walks: two filters, rows 15 down to 0, slots in index order; the chosen slots are only
// summed.
void BM_RowWalkWithoutDrawing(benchmark::State& state) {
    FullRoom full;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (bool last_only : {false, true})
            for (int32_t row = 15; row >= 0; row--)
                for (int32_t i = 0; i < furniture_slot_count; i++) {
                    if (!furniture_slot_live[i]) continue;
                    const FurnitureSlot* s = &furniture_slots[i];
                    if (static_cast<int32_t>(s->position.z / 40.0f) != row) continue;
                    if ((s->furniture == kLastDrawn) != last_only) continue;
                    sum += reinterpret_cast<uintptr_t>(s);
                }
        benchmark::DoNotOptimize(sum);
    }
    report_allocs(state, before);
}
BENCHMARK(BM_RowWalkWithoutDrawing);

// The obvious ordering: the live slots gathered into a vector and stably sorted, 1052 last and
// back rows first; the ordered slots are only summed.
void BM_SortedVectorWithoutDrawing(benchmark::State& state) {
    FullRoom full;
    const long before = orv::bench::mallocs();
    for (auto _ : state) {
        std::vector<const FurnitureSlot*> order;
        for (int32_t i = 0; i < furniture_slot_count; i++)
            if (furniture_slot_live[i]) order.push_back(&furniture_slots[i]);
        std::stable_sort(order.begin(), order.end(), [](const FurnitureSlot* a, const FurnitureSlot* b) {
            const bool la = a->furniture == kLastDrawn, lb = b->furniture == kLastDrawn;
            if (la != lb) return lb;
            return static_cast<int32_t>(a->position.z / 40.0f) > static_cast<int32_t>(b->position.z / 40.0f);
        });
        uintptr_t sum = 0;
        for (const FurnitureSlot* s : order) sum += reinterpret_cast<uintptr_t>(s);
        benchmark::DoNotOptimize(sum);
    }
    report_allocs(state, before);
}
BENCHMARK(BM_SortedVectorWithoutDrawing);

} // namespace
