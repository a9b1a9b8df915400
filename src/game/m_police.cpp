/*
 * Keeps the lost-and-found list in the save data, fed by single items, by a daily random find and
 * by sweeping a town block. Entries are packed at the front with zeros behind them, and both
 * adding and collecting rely on that, using the first free place or the count as the write
 * position. When room runs out the oldest entries go first.
 */
#include "game/m_police.h"

#include "game/common_block.h"
#include "game/m_field_item.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

uint16_t* lost_items(void) { return common_data.save.lost_and_found; }

bool takes(uint16_t code) { return code >= 0x1000 && code <= 0x3FFF; }

} // namespace

int32_t police_count(void) {
    int32_t n = 0;
    for (int32_t i = 0; i < kLostItems; i++) n += lost_items()[i] != 0;
    return n;
}

void police_add_lost_item(uint16_t item) {
    if (!takes(item)) return;
    uint16_t* list = lost_items();
    int32_t n = 0;
    while (n < kLostItems && list[n] != 0) n++;
    if (n == kLostItems) {
        std::memmove(list, list + 1, (kLostItems - 1) * sizeof *list);
        n = kLostItems - 1;
    }
    list[n] = item;
}

void police_compact(const uint16_t* source) {
    // Copied first so that the source may be the list itself.
    uint16_t copy[kLostItems];
    std::memcpy(copy, source, sizeof copy);
    uint16_t* list = lost_items();
    int32_t n = 0;
    for (uint16_t code : copy)
        if (code != 0) list[n++] = code;
    while (n < kLostItems) list[n++] = 0;
}

uint16_t police_random_lost_item(void) {
    const int32_t d = random_below(100);
    if (d <= 85) {
        const int32_t e = random_below(100);
        // Of 100 draws the kinds 0 to 4 get 36, 23, 30, 6 and 5.
        const int32_t kind = e <= 35 ? 0 : e <= 58 ? 1 : e <= 88 ? 2 : e <= 94 ? 3 : 4;
        // If nothing is picked the 0 stays, and police_add_lost_item turns it away.
        uint16_t item = 0;
        shop_pick_items(&item, 1, nullptr, 0, kind, 0, 0);
        return item;
    }
    if (d <= 90) {
        static constexpr uint16_t kTools[6] = {0x2200, 0x2201, 0x2202, 0x2203, 0x2900, 0x2901};
        return kTools[random_below(6)];
    }
    if (d <= 95) return static_cast<uint16_t>(0x2902 + random_below(8));
    uint16_t tool = 0;
    random_tool_codes(&tool, 1);
    return tool;
}

void police_daily(void) {
    if (police_count() > 5) return;
    // The top bit gives an even chance of no find today.
    if (random_u32() & 0x80000000u) return;
    police_add_lost_item(police_random_lost_item());
}

void police_collect_block(int32_t column, int32_t row) {
    if (column < 1 || column > 5 || row < 1 || row > 6) return;
    const int32_t block = (row - 1) * 5 + (column - 1);
    uint16_t* items = common_data.save.town_items[block];
    uint16_t buffer[kLostItems];
    int32_t taken = 0;
    for (int32_t u = 0; u < 256; u++) {
        if (!takes(items[u])) continue;
        if (taken < kLostItems)
            buffer[taken] = items[u];
        else
            buffer[random_below(kLostItems)] = items[u];
        taken++;
        items[u] = 0;
    }
    std::memset(common_data.save.unit_flags[block], 0, sizeof common_data.save.unit_flags[block]);
    // Only the buffered items go in: at most 20 however many the block held.
    const int32_t n = taken < kLostItems ? taken : kLostItems;
    uint16_t* list = lost_items();
    int32_t c = police_count();
    if (c + n > kLostItems) {
        // Keeps the newest entries: with 15 listed and 8 arriving, 12 stay, the first 3 drop out
        // and the new ones fill places 12 to 19.
        const int32_t keep = kLostItems - n;
        std::memmove(list, list + (c - keep), keep * sizeof *list);
        c = keep;
    }
    std::memcpy(list + c, buffer, n * sizeof *list);
    for (int32_t i = c + n; i < kLostItems; i++) list[i] = 0;
}

void police_new_town(void) {
    uint16_t* list = lost_items();
    std::memset(list, 0, kLostItems * sizeof *list);
    shop_pick_items(list, 1, nullptr, 0, 0, kGoodsRandomRarity, 0);
    shop_pick_items(list + 1, 2, nullptr, 0, 2, kGoodsRandomRarity, 0);
}
