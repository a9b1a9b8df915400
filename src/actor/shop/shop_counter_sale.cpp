// What the shop counter pays for the player's items: judging the pocket window's selection, the
// amount offered, the counter words, and the sale itself with its 30,000-bell money bags.
#include <cstring>

#include "actor/shop/shop_counter.h"
#include "game/m_goods.h"
#include "game/m_shop.h"
#include "game/m_turnip.h"
#include "game/player_records.h"

namespace {

constexpr uint16_t kSpoiledTurnips = 0x2F03;
constexpr uint16_t kMoneyBag = 8450;
constexpr int32_t kBagValue = 30'000;

// Stationery comes in four rows of 64 codes, row r a stack of r + 1 units.
int32_t stack_units(uint16_t item) { return ((item - 0x2000) >> 6) + 1; }
uint16_t row_code(uint16_t item, int32_t row) { return static_cast<uint16_t>(0x2000 + (item & 0x3F) + 64 * row); }

int32_t turnip_bag_size(uint16_t item) {
    static constexpr int32_t kBag[4] = {10, 50, 100, 0};
    return kBag[item - 0x2F00];
}

// What an item brings: a stationery stack's price covers all its sheets.
int32_t item_value(uint16_t item) {
    if (shop_is_turnip(item)) return turnip_price_today() * turnip_bag_size(item);
    return shop_item_price(item) / 4;
}

// The slot of the first condition-0 stack of a stationery item's place, from the single-unit
// row upward (-1 none).
int32_t first_stationery_slot(const uint8_t* record, uint16_t item) {
    for (int32_t row = 0; row < 4; row++) {
        const int32_t slot = player_pocket_find_cond(record, row_code(item, row), 0);
        if (slot >= 0) return slot;
    }
    return -1;
}

// The counter-word kinds of class-2 items: per sub-kind, runs {last low byte, kind} up to the
// end of the sub-kind's row.
struct KindRun {
    uint8_t last;
    uint8_t kind;
};
struct KindRow {
    const KindRun* runs;
    int32_t count;
};
constexpr KindRun k0[] = {{255, 1}};
constexpr KindRun k1[] = {{3, 6}};
constexpr KindRun k2[] = {{44, 3}, {56, 0}, {67, 3}, {75, 0}, {91, 3}};
constexpr KindRun k3[] = {{39, 5}};
constexpr KindRun k4[] = {{254, 2}, {255, 0}};
constexpr KindRun k5[] = {{29, 0}, {30, 3}, {63, 0}};
constexpr KindRun k6[] = {{66, 1}, {79, 0}};
constexpr KindRun k7[] = {{66, 1}, {71, 0}};
constexpr KindRun k8[] = {{4, 0}, {5, 3}, {7, 0}};
constexpr KindRun k9[] = {{1, 7}, {10, 6}, {15, 0}};
constexpr KindRun k10[] = {{54, 1}, {55, 0}};
constexpr KindRun k11[] = {{15, 9}};
constexpr KindRun k12[] = {{95, 1}};
constexpr KindRun k13[] = {{44, 5}, {47, 0}};
constexpr KindRun k14[] = {{1, 6}, {3, 0}};
constexpr KindRun k15[] = {{3, 4}};
#define ROW(r)                                                                                                         \
    { r, static_cast<int32_t>(sizeof r / sizeof r[0]) }
constexpr KindRow kKinds[16] = {ROW(k0), ROW(k1), ROW(k2),  ROW(k3),  ROW(k4),  ROW(k5),  ROW(k6),  ROW(k7),
                                ROW(k8), ROW(k9), ROW(k10), ROW(k11), ROW(k12), ROW(k13), ROW(k14), ROW(k15)};
#undef ROW

// Past its sub-kind's row a low byte has no entry: it takes kind 0, the plain counter word.
int32_t counter_kind(uint16_t item) {
    const KindRow& row = kKinds[(item >> 8) & 0xF];
    const int32_t low = item & 0xFF;
    for (int32_t i = 0; i < row.count; i++)
        if (low <= row.runs[i].last) return row.runs[i].kind;
    return 0;
}

struct PocketSnapshot {
    uint8_t bytes[kPrWallet + 4 - kPrPockets];
};
PocketSnapshot take(const uint8_t* record) {
    PocketSnapshot s;
    std::memcpy(s.bytes, record + kPrPockets, sizeof s.bytes);
    return s;
}
void put_back(uint8_t* record, const PocketSnapshot& s) { std::memcpy(record + kPrPockets, s.bytes, sizeof s.bytes); }

int32_t wallet_of(const uint8_t* record) {
    int32_t v;
    std::memcpy(&v, record + kPrWallet, 4);
    return v;
}
void set_wallet_of(uint8_t* record, int32_t v) { std::memcpy(record + kPrWallet, &v, 4); }

int32_t free_slots(const uint8_t* record) {
    int32_t n = 0;
    for (int32_t i = 0; i < kPockets; i++)
        if (player_pocket_item(record, i) == 0) n++;
    return n;
}

} // namespace

bool shop_is_stationery(uint16_t item) { return item >= 0x2000 && item <= 0x20FF; }
bool shop_is_turnip(uint16_t item) { return item >= 0x2F00 && item <= kSpoiledTurnips; }

int32_t shop_like_units(const uint8_t* record, uint16_t item) {
    int32_t n = 0;
    for (int32_t i = 0; i < kPockets; i++) {
        const uint16_t it = player_pocket_item(record, i);
        if (it == 0 || player_pocket_condition(record, i) != 0) continue;
        if (shop_is_stationery(item)) {
            if (shop_is_stationery(it) && (it & 0x3F) == (item & 0x3F)) n += stack_units(it);
        } else if (it == item) {
            n++;
        }
    }
    return n;
}

ShopSaleJudgement shop_judge_sale(const uint8_t* record, const ShopSelection* list, int32_t count, int32_t weekday) {
    if (count <= 0 || list[0].item == 0) return {1, 0, 0};
    if (count > 1) {
        bool worth = false;
        for (int32_t i = 0; i < count; i++)
            if ((shop_is_turnip(list[i].item) && list[i].item != kSpoiledTurnips) || shop_item_price(list[i].item) >= 4)
                worth = true;
        return {worth ? 6 : 7, count, 0};
    }
    const uint16_t item = list[0].item;
    if (player_pocket_condition(record, list[0].slot) & 2) return {3, 1, 0};
    if (shop_is_turnip(item) && item != kSpoiledTurnips && weekday == 0) return {2, 0, 0};
    if (item == kSpoiledTurnips || (!shop_is_turnip(item) && shop_item_price(item) < 4)) return {4, 1, 0};
    const int32_t units = shop_like_units(record, item);
    if (units >= 2) return {5, units, units};
    return {0, units < 1 ? 1 : units, units};
}

int32_t shop_sale_total(const ShopSelection* list, int32_t count, int32_t quantity) {
    // One item is sold by units, its quantity counting stationery sheets, each paid at the
    // one-sheet price; several items are sold whole, a stack for all its sheets.
    if (count == 1) {
        const uint16_t item = list[0].item;
        return quantity * item_value(shop_is_stationery(item) ? row_code(item, 0) : item);
    }
    int32_t total = 0;
    for (int32_t i = 0; i < count; i++) total += item_value(list[i].item);
    return total;
}

int32_t shop_counter_word(uint16_t item, int32_t n) {
    if (n > 15) n = 15;
    if (n < 1) n = 1;
    if ((item >> 12) != 2) return 1381 + n;
    return 1382 + 15 * counter_kind(item) + n - 1;
}

int32_t shop_sell(uint8_t* record, const ShopSelection* list, int32_t count, int32_t quantity, int32_t total) {
    if (record == nullptr || count <= 0) return 3;
    int32_t amount = wallet_of(record) + total;
    // The slots this sale empties (a stack is one slot), and the slot a single unit leaves a
    // smaller stack in.
    int32_t emptied[kPockets];
    int32_t n_emptied = 0;
    int32_t shrunk = -1;
    bool one_bag_slot = false; // stacks: only the first emptied one takes a bag
    const uint16_t item = list[0].item;
    if (count > 1) {
        for (int32_t i = 0; i < count && n_emptied < kPockets; i++) emptied[n_emptied++] = list[i].slot;
    } else if (quantity <= 1) {
        int32_t slot = list[0].slot;
        if (shop_is_stationery(item)) {
            const int32_t found = first_stationery_slot(record, item);
            if (found >= 0) slot = found;
        }
        const uint16_t held = player_pocket_item(record, slot);
        if (shop_is_stationery(held) && stack_units(held) > 1)
            shrunk = slot;
        else
            emptied[n_emptied++] = slot;
    } else if (shop_is_stationery(item)) {
        one_bag_slot = true;
        for (int32_t row = 0; row < 4; row++)
            for (int32_t i = 0; i < kPockets; i++)
                if (player_pocket_item(record, i) == row_code(item, row) && player_pocket_condition(record, i) == 0)
                    emptied[n_emptied++] = i;
    } else {
        for (int32_t i = 0; i < kPockets && n_emptied < quantity; i++)
            if (player_pocket_item(record, i) == item && player_pocket_condition(record, i) == 0)
                emptied[n_emptied++] = i;
    }
    const int32_t bags = amount >= 99'999 ? (amount - 69'999) / kBagValue : 0;
    if (bags > free_slots(record) + n_emptied) return 3;

    const PocketSnapshot before = take(record);
    bool bag_in_sold_slot = false;
    if (shrunk >= 0)
        player_pocket_set(record, shrunk, static_cast<uint16_t>(player_pocket_item(record, shrunk) - 64), 0);
    for (int32_t i = 0; i < n_emptied; i++) {
        if (amount >= 99'999 && (!one_bag_slot || i == 0)) {
            player_pocket_set(record, emptied[i], kMoneyBag, 0);
            amount -= kBagValue;
            bag_in_sold_slot = true;
        } else {
            player_pocket_set(record, emptied[i], 0, 0);
        }
    }
    while (amount > 99'998) {
        amount -= kBagValue;
        if (!player_pocket_add(record, kMoneyBag, 0)) {
            put_back(record, before);
            return 3;
        }
    }
    set_wallet_of(record, amount);
    shop_add_sales(static_cast<uint32_t>(total / 2));
    return bag_in_sold_slot ? 0 : 1;
}
