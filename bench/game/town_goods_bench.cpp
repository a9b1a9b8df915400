// shop_pick_items preferring missing items over a 104-entry list (half of it in the catalogue)
// against a plain filter-then-pick over the same list; the no-planting map over a town full of
// trees and structures against one plain pass over the town's units.
#include <benchmark/benchmark.h>

#include "game/common_block.h"
#include "game/m_goods.h"
#include "game/m_growth_place.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "static/gamemath/gamemath.h"

#include <cstring>
#include <vector>

namespace {

// Times two game routines, each beside a simple loop over the same data. Both benchmarks of a pair
// call one setup function before the timed loop, so they start from equal state. The setups clear
// and refill the shared common_data, so no benchmark relies on an earlier one.
std::vector<uint16_t> g_list;

void set_up_goods() {
    common_block_clear();
    common_data.rt.player_record = common_data.save.players[0];
    common_data.rt.player_no = 0;
    std::memset(shop_record()->rarity_map, 36, 5);
    // 104 distinct catalogue codes: the 67 carpets, then wallpaper.
    g_list.clear();
    for (int i = 0; i < 104; i++) g_list.push_back(static_cast<uint16_t>(i < 67 ? 0x2600 + i : 0x2700 + (i - 67)));
    // Pushed before data() is taken below, because a later push_back could reallocate and leave
    // that pointer dangling.
    g_list.push_back(0);
    GoodsKindLists lists{};
    lists.lists[0] = g_list.data();
    goods_install_lists(3, lists);
    // Marks the even indexes, so 52 codes count as owned and 52 stay missing.
    for (int i = 0; i < 104; i += 2) player_catalog_mark(g_list[i]);
}

void BM_PickPreferMissing(benchmark::State& state) {
    set_up_goods();
    uint16_t out[3];
    for (auto _ : state) {
        shop_pick_items(out, 3, nullptr, 0, 3, 0, 1);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PickPreferMissing);

void BM_ReferenceFilterThenPick(benchmark::State& state) {
    set_up_goods();
    std::vector<uint16_t> missing;
    uint16_t out[3];
    for (auto _ : state) {
        // clear() keeps the capacity, so passes after the first don't allocate.
        missing.clear();
        for (int i = 0; i < 104; i++)
            if (!player_catalog_has(player_current(), g_list[i])) missing.push_back(g_list[i]);
        // Draws with replacement, so one code can fill two slots; a draw of 0.5 over 52 missing
        // codes takes index 26.
        for (int k = 0; k < 3; k++) {
            out[k] = missing[static_cast<size_t>(random_float01() * static_cast<float>(missing.size()))];
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReferenceFilterThenPick);

void set_up_town() {
    common_block_clear();
    for (int b = 0; b < kTownBlocks; b++)
        for (int u = 0; u < 256; u++) {
            // The tests run in order, so unit 77, divisible by both 7 and 11, gets 2052; each
            // block ends up with 58 occupied units.
            uint16_t code = 0;
            if (u % 7 == 0)
                code = 2052;
            else if (u % 11 == 0)
                code = 2050;
            else if (u == 130)
                code = 0x5000 + b;
            common_data.save.town_items[b][u] = code;
        }
}

void BM_NoPlantingMap(benchmark::State& state) {
    set_up_town();
    GrowthZoneMap map;
    for (auto _ : state) {
        growth_zone_map_build(map);
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_NoPlantingMap);

void BM_ReferenceUnitPass(benchmark::State& state) {
    set_up_town();
    GrowthZoneMap map;
    for (auto _ : state) {
        // The loop only ORs bits in, so each pass must start from zero; unit 130 sets bit 2 of row
        // 8.
        std::memset(map, 0, sizeof map);
        for (int b = 0; b < kTownBlocks; b++)
            for (int u = 0; u < 256; u++)
                if (common_data.save.town_items[b][u] != 0) map[b][u >> 4] |= static_cast<uint16_t>(1u << (u & 15));
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_ReferenceUnitPass);

} // namespace
