// The music step of every frame (selection and request list) in the town while the clock runs
// one second per frame, against a reference list that re-sorts a vector of requests each frame;
// and one daily growth pass over the 30 town blocks and the 2 island blocks of a planted town,
// against a plain copy of the same layout (the pass restores the layout each round the same way).
#include <benchmark/benchmark.h>

#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_growth.h"
#include "game/m_time.h"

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
        info.blocks = blocks.data();
        for (int i = 0; i < 70; i++) {
            const int column = i % 7;
            // Ground attribute 0 (class 4) in the west, 1 (class 2) in the middle, 2 (class 0) east.
            const uint32_t attr = column <= 2 ? 0u : (column <= 4 ? 1u : 2u);
            for (uint32_t& a : blocks[i].attrs) a = attr << 26;
        }
        field_town_kind_flags[1 + 7 * 8] = field_town_kind_flags[2 + 7 * 8] = 0x200000;
        common_data.save.header.scene = 7;
        field_current = &info;
    }
    ~Town() { field_current = nullptr; }
};

void BM_BgmMain(benchmark::State& state) {
    common_block_clear();
    Town town;
    bgm_boot();
    game_clock().now = RtcDateTime{0, 0, 9, 4, 1, 5, 2026};
    bgm_state_start();
    for (auto _ : state) {
        rtc_add_seconds(&game_clock().now, 1);
        bgm_main();
        benchmark::DoNotOptimize(bgm_current_song());
    }
}
BENCHMARK(BM_BgmMain);

// The reference: the same three standing requests kept in a vector, re-sorted by category and
// priority and searched for the lead every frame.
void BM_VectorRequestsReference(benchmark::State& state) {
    struct Request {
        int category, priority, song;
    };
    std::vector<Request> requests = {{11, 255, 10}, {7, 255, 127}, {10, 4, 56}};
    int frame = 0;
    for (auto _ : state) {
        requests[0].song = 10 + (frame++ / 3600) % 24;
        std::stable_sort(requests.begin(), requests.end(), [](const Request& a, const Request& b) {
            return a.category != b.category ? a.category < b.category : a.priority < b.priority;
        });
        const auto lead =
            std::find_if(requests.begin(), requests.end(), [](const Request& r) { return r.song != 127; });
        benchmark::DoNotOptimize(lead->song);
    }
}
BENCHMARK(BM_VectorRequestsReference);

void plant(uint16_t (*items)[256], int blocks) {
    static constexpr uint16_t kCodes[] = {2048, 2052, 2056, 2058, 2110, 8, 0x2F00, 2126, 2132, 0, 0, 0};
    for (int b = 0; b < blocks; b++)
        for (int u = 0; u < 256; u++) items[b][u] = kCodes[(u * 7 + b * 3) % 12];
}

void BM_GrowthPass(benchmark::State& state) {
    common_block_clear();
    Town town;
    plant(common_data.save.town_items, 30);
    plant(reinterpret_cast<uint16_t(*)[256]>(common_data.save.island + 0x14), 2);
    std::vector<uint8_t> saved(reinterpret_cast<uint8_t*>(&common_data.save),
                               reinterpret_cast<uint8_t*>(&common_data.save) + sizeof common_data.save);
    const RtcDateTime last{0, 0, 12, 4, 1, 5, 2026}, now{0, 0, 12, 5, 2, 5, 2026};
    for (auto _ : state) {
        std::memcpy(common_data.save.town_items, saved.data() + 0x137A8, sizeof common_data.save.town_items);
        std::memcpy(common_data.save.island, saved.data() + 0x22540, 0x420);
        common_data.save.last_growth = last;
        uint8_t hide = 0;
        town_growth_update(&now, &hide);
        benchmark::DoNotOptimize(common_data.save.town_items[0][0]);
    }
}
BENCHMARK(BM_GrowthPass);

// The reference: only the restoring copy of the same layout.
void BM_LayoutCopyReference(benchmark::State& state) {
    common_block_clear();
    std::vector<uint8_t> saved(sizeof common_data.save);
    for (auto _ : state) {
        std::memcpy(common_data.save.town_items, saved.data() + 0x137A8, sizeof common_data.save.town_items);
        std::memcpy(common_data.save.island, saved.data() + 0x22540, 0x420);
        benchmark::DoNotOptimize(common_data.save.town_items[0][0]);
    }
}
BENCHMARK(BM_LayoutCopyReference);

} // namespace
