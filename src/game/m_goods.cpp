/*
 * Serves goods draws, price lookups and payments from file-level tables of lists and prices. The
 * tables hold borrowed pointers, set by the install calls, by goods_load_lists from its own pool
 * or by the data-file callbacks, so an installed array has to stay alive while it is in use. A
 * draw goes from choose_list through collect_candidates to a random index and the test in
 * rejected, and repeats until the wanted number is stored. Draws share one candidate buffer. Lists
 * and prices have to be installed first: without them a draw gives the kind's default item and
 * table prices come out as 0.
 */
#include "game/m_goods.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_lib.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "game/game.h"
#include "static/debug/gfxprint.h"
#include "static/gamemath/gamemath.h"
#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <cstring>

using nimbrel::bytes::load_be16;

namespace {

// Handed out by shop_pick_items when a kind has neither the requested list nor a list 0; the index
// is the kind.
constexpr uint16_t kDefaultItem[kGoodsKinds] = {0x1004, 0x2000, 0x2400, 0x2600, 0x2700, 0x2B00};

// Clothing lists: the year-round entries, then the four season blocks.
constexpr int32_t kClothingYearRound = 32;
// Block sizes in the order goods_clothing_season returns. A block starts after the year-round
// entries and the earlier blocks: autumn starts at 32 + 10 + 11 = 53.
constexpr int32_t kClothingSeason[4] = {10, 11, 9, 9};
// 32 + 10 + 11 + 9 + 9; it has to follow any change of the sizes above, because collect_candidates
// uses it to recognise a list with season blocks.
constexpr int32_t kClothingLength = 71;

// Null marks a list the kind does not have; slot 0 also stands in for missing slots in
// choose_list.
const uint16_t* lists[kGoodsKinds][kGoodsListTypes];

// The pools the loaders fill.
constexpr int32_t kListPool = 4096;
// Each loaded list takes its count plus one entry for the closing 0. A new load fills the pool
// from the start again, so pointers kept from an earlier load then see other codes.
uint16_t list_pool[kListPool];

// Each price pointer is set together with its count, and a null pointer goes with count 0, so a
// range check against the count also covers the null case for furniture.
const uint16_t* furniture_prices = nullptr;
int32_t furniture_price_count = 0;
const uint16_t* category_prices[kPriceCategories];
int32_t category_price_count[kPriceCategories];

// A null list has length 0, so callers need no test of their own.
int32_t list_length(const uint16_t* list) {
    int32_t n = 0;
    if (list != nullptr)
        while (list[n] != 0) n++;
    return n;
}

bool contains(const uint16_t* codes, int32_t n, uint16_t code) {
    for (int32_t i = 0; i < n; i++)
        if (codes[i] == code) return true;
    return false;
}

uint16_t special_item(void) { return shop_record()->special_item; }

// The list a draw uses for a list type (a random-rarity type draws its rarity here).
const uint16_t* choose_list(int32_t kind, int32_t list_type) {
    // Types 0-2 are rarities, not list indexes: both they and the random type pass through the
    // shop's rarity map. Other types index the table directly.
    if (list_type == kGoodsRandomRarity)
        list_type = goods_list_of_rarity(kind, goods_random_rarity());
    else if (list_type >= 0 && list_type <= 2)
        list_type = goods_list_of_rarity(kind, list_type);
    // A type out of range or an empty slot falls back to list 0 of the kind, which can itself be
    // null.
    const uint16_t* list = list_type >= 0 && list_type < kGoodsListTypes ? lists[kind][list_type] : nullptr;
    return list != nullptr ? list : lists[kind][0];
}

// The candidate entries of one draw, as indexes into the list.
struct Candidates {
    // A list from list_pool has at most 4095 codes, since its closing 0 needs an entry too, so it
    // fits here whole.
    int32_t index[kListPool];
    int32_t count;
};
// One shared buffer: each collect_candidates call overwrites the result of the one before.
Candidates candidates;

void collect_candidates(const uint16_t* list, int32_t kind, int32_t list_type, int32_t prefer_missing) {
    const int32_t length = list_length(list);
    candidates.count = 0;
    auto add = [&](int32_t i) {
        // With prefer_missing set, codes already in the current player's catalogue are left out,
        // which can leave no candidates.
        if (!prefer_missing || !shop_item_in_catalog(list[i])) candidates.index[candidates.count++] = i;
    };
    // The season filter applies to kind 2 drawn by rarity from a list long enough to hold the four
    // blocks. A shorter list or a special list type offers all its entries.
    const bool seasonal = kind == 2 && (list_type == kGoodsRandomRarity || (list_type >= 0 && list_type <= 2)) &&
                          length >= kClothingLength;
    if (!seasonal) {
        for (int32_t i = 0; i < length; i++) add(i);
        return;
    }
    const RtcDateTime& now = game_clock().now;
    const int32_t season = goods_clothing_season(now.month, now.day);
    // Skips the blocks of the earlier seasons. In summer (1) first becomes 32 + 10 = 42, so the
    // candidates are entries 0-31 and 42-52.
    int32_t first = kClothingYearRound;
    for (int32_t s = 0; s < season; s++) first += kClothingSeason[s];
    for (int32_t i = 0; i < kClothingYearRound; i++) add(i);
    for (int32_t i = 0; i < kClothingSeason[season]; i++) add(first + i);
}

// Refuses a code already stored in this draw, one the caller excludes, or the shop's current
// special item. Only the first stored entries of dst are compared.
bool rejected(uint16_t code, const uint16_t* dst, int32_t stored, const uint16_t* exclude, int32_t exclude_count) {
    if (contains(dst, stored, code)) return true;
    if (exclude != nullptr && contains(exclude, exclude_count, code)) return true;
    return code == special_item();
}

// Fills n codes with different values of first + step * k, k below range (repeats once n passes it).
void random_codes(uint16_t* dst, int32_t n, uint16_t first, int32_t step, int32_t range) {
    for (int32_t i = 0; i < n; i++) {
        uint16_t code;
        // Different values are demanded only while unused ones remain. With a range of 52 the 53rd
        // code has to repeat; without the i < range test this loop would never end there.
        do {
            code = static_cast<uint16_t>(first + step * random_below(range));
        } while (i < range && contains(dst, i, code));
        dst[i] = code;
    }
}

// In rising order of value, matched by index with kBagValue. player_pay opens bags in this order,
// so small ones go first.
constexpr uint16_t kBags[4] = {0x2103, 0x2100, 0x2101, 0x2102};
constexpr int32_t kBagValue[4] = {100, 1'000, 10'000, 30'000};

// The record is plain bytes, so the value is copied out instead of being read through an int
// pointer that might be misaligned.
int32_t wallet_of(const uint8_t* record) {
    int32_t v;
    std::memcpy(&v, record + kPrWallet, 4);
    return v;
}
void set_wallet(uint8_t* record, int32_t v) { std::memcpy(record + kPrWallet, &v, 4); }

// Missing-furniture draw from one list of kind 0 against a furniture catalogue.
uint16_t missing_from_list(const uint16_t* list, const uint8_t* record) {
    // Two walks over the list: the first counts the missing codes, the second finds the one drawn.
    // Both have to use the same test, or the drawn position would not match the count.
    int32_t count = 0;
    for (int32_t i = 0; list != nullptr && list[i] != 0; i++)
        if (!player_catalog_has(record, list[i])) count++;
    if (count == 0) return 0;
    // k counts down on missing codes alone, because the catalogue test comes first in the
    // condition. With three missing codes and k = 1 the second missing one is returned.
    int32_t k = random_below(count);
    for (int32_t i = 0; list[i] != 0; i++)
        if (!player_catalog_has(record, list[i]) && k-- == 0) return list[i];
    return 0;
}

} // namespace

void goods_clear_lists(void) { std::memset(lists, 0, sizeof lists); }

void goods_install_lists(int32_t kind, const GoodsKindLists& kind_lists) {
    if (kind < 0 || kind >= kGoodsKinds) return;
    // Replaces the whole row, so a null in the new set removes the list that was there before.
    for (int32_t t = 0; t < kGoodsListTypes; t++) lists[kind][t] = kind_lists.lists[t];
}

const uint16_t* goods_list(int32_t kind, int32_t list_type) {
    if (kind < 0 || kind >= kGoodsKinds || list_type < 0 || list_type >= kGoodsListTypes) return nullptr;
    return lists[kind][list_type];
}

// Clears before reading, so a failure leaves no lists at all, not even those installed by other
// means.
bool goods_load_lists(const uint8_t* data, size_t size) {
    goods_clear_lists();
    int32_t used = 0;
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) return goods_clear_lists(), false;
        const int32_t kind = data[at], type = data[at + 1], count = load_be16(data + at + 2);
        at += 4;
        // The size is tested before any code is read, and the pool test includes the closing 0. A
        // record with count 3 takes 4 + 6 = 10 bytes of data and 4 pool entries.
        if (kind >= kGoodsKinds || type >= kGoodsListTypes || size - at < size_t(count) * 2 ||
            used + count + 1 > kListPool)
            return goods_clear_lists(), false;
        uint16_t* list = list_pool + used;
        for (int32_t i = 0; i < count; i++) list[i] = load_be16(data + at + 2 * i);
        list[count] = 0;
        if (list_length(list) != count) return goods_clear_lists(), false; // a 0 inside would cut the list
        // A later record for the same kind and type takes the slot over; the pool entries of the
        // earlier one stay used until the next load.
        lists[kind][type] = list;
        used += count + 1;
        at += size_t(count) * 2;
    }
    return true;
}

void goods_install_prices(const uint16_t* furniture, int32_t count) {
    furniture_prices = furniture;
    furniture_price_count = furniture != nullptr ? count : 0;
}

void goods_install_category_prices(int32_t category, const uint16_t* prices, int32_t count) {
    if (category < 0 || category >= kPriceCategories) return;
    category_prices[category] = prices;
    category_price_count[category] = prices != nullptr ? count : 0;
}

namespace {

// The lists and prices as the data file gives them: per kind its lists (each ended by 0), the
// furniture prices by furniture index, and per category its class-2 prices with their number.
GoodsKindLists g_goods_file_lists[kGoodsKinds];
// Remembers which pointers came from the data file, so that a reload can tell its own lists from
// ones installed later by someone else.
const uint16_t* g_goods_installed_lists[kGoodsKinds][kGoodsListTypes];
uint16_t g_goods_file_furniture_prices[kFurniturePrices];
uint16_t g_goods_file_category_prices[kPriceCategories][256];
int32_t g_goods_file_category_counts[kPriceCategories];

// Per kind: lists given by the file are installed; if the file gives none, the kind is emptied
// only while its current lists are still the file's. Lists from another source stay.
void goods_file_lists_loaded() {
    for (int32_t kind = 0; kind < kGoodsKinds; kind++) {
        const GoodsKindLists& given = g_goods_file_lists[kind];
        if (!game_data_empty(given)) {
            goods_install_lists(kind, given);
            std::memcpy(g_goods_installed_lists[kind], given.lists, sizeof given.lists);
        } else if (!game_data_empty(g_goods_installed_lists[kind]) &&
                   std::memcmp(lists[kind], g_goods_installed_lists[kind], sizeof lists[kind]) == 0) {
            goods_install_lists(kind, GoodsKindLists{});
            std::memset(g_goods_installed_lists[kind], 0, sizeof g_goods_installed_lists[kind]);
        }
    }
}

void goods_file_prices_loaded() {
    game_data_loaded(
        g_goods_file_furniture_prices, furniture_prices == g_goods_file_furniture_prices,
        [](const uint16_t* prices) { goods_install_prices(prices, prices != nullptr ? kFurniturePrices : 0); });
    for (int32_t c = 0; c < kPriceCategories; c++) {
        // Holds the count within the 256 entries of one category row. A count of 0 or less
        // withdraws the prices, but only if the file's own array is the one in use.
        const int32_t count = std::clamp(g_goods_file_category_counts[c], 0, 256);
        if (count > 0)
            goods_install_category_prices(c, g_goods_file_category_prices[c], count);
        else if (category_prices[c] == g_goods_file_category_prices[c])
            goods_install_category_prices(c, nullptr, 0);
    }
}

} // namespace

void goods_data_tables(void) {
    data_type<GoodsKindLists>("GoodsKindLists", "ref:u16[24]");
    // Each list is walked to its 0.
    data_type_check("GoodsKindLists", [](const void* record, std::string& reason) {
        const auto& given = *static_cast<const GoodsKindLists*>(record);
        // The walks over a list stop at its 0 and check no length, so a list without one would be
        // read past its end.
        for (int32_t t = 0; t < kGoodsListTypes; t++) {
            if (data_file_list_ends(given.lists[t], sizeof(uint16_t), 0)) continue;
            reason = "list " + std::to_string(t) + " does not end with 0";
            return false;
        }
        return true;
    });
    data_table("goods_lists", "GoodsKindLists", g_goods_file_lists, goods_file_lists_loaded);
    data_table("goods_furniture_prices", "u16", g_goods_file_furniture_prices, goods_file_prices_loaded);
    // Declared as one flat run of 16 * 256 prices; the price of index i in category c is entry c *
    // 256 + i.
    data_table_declare("goods_category_prices", "u16", g_goods_file_category_prices, kPriceCategories * 256,
                       goods_file_prices_loaded);
    data_table("goods_category_price_counts", "i32", g_goods_file_category_counts, goods_file_prices_loaded);
}

int32_t goods_clothing_season(int32_t month, int32_t day) {
    // Month and day become one ordered number: 26 May is 526 and still season 0, 27 May is 527 and
    // season 1. Winter crosses the year's end, so it is what the three ranges leave over.
    const int32_t md = month * 100 + day;
    if (md >= 225 && md <= 526) return 0;
    if (md >= 527 && md <= 826) return 1;
    if (md >= 827 && md <= 1126) return 2;
    return 3;
}

int32_t goods_random_rarity(void) {
    const int32_t b = player_bonus_a();
    // One number decides both steps. With bonus 0, 0-4 gives rarity 2, 5-39 rarity 1 and 40-99
    // rarity 0. A negative bonus leaves the 5 in 100 for rarity 2 and shrinks rarity 1: at -10 it
    // is 5-29.
    const int32_t d = random_below(100);
    if (d < (b < 0 ? 5 : b + 5)) return 2;
    if (d < b + 40) return 1;
    return 0;
}

int32_t goods_list_of_rarity(int32_t kind, int32_t rarity) {
    // Kind 5 has no map byte of its own and shares that of kind 0.
    const uint8_t map = shop_record()->rarity_map[kind == 5 ? 0 : kind];
    // Two bits per list, each holding the rarity that list serves now. 0x12 gives 2, 0, 1: rarity
    // 2 comes from list 0, rarity 0 from list 1 and rarity 1 from list 2.
    const int32_t field[3] = {map & 3, (map >> 2) & 3, (map >> 4) & 3};
    // A byte that is no permutation of 0, 1, 2 (a cleared record) serves rarity r by list r.
    if (field[0] + field[1] + field[2] != 3 || field[0] * field[1] * field[2] != 0 || field[0] > 2 || field[1] > 2 ||
        field[2] > 2 || field[0] == field[1])
        return rarity;
    for (int32_t k = 0; k < 3; k++)
        if (field[k] == rarity) return k;
    return rarity;
}

void shop_pick_items(uint16_t* dst, int32_t count, const uint16_t* exclude, int32_t exclude_count, int32_t kind,
                     int32_t list_type, int32_t prefer_missing) {
    if (dst == nullptr || count <= 0) return;
    // Zeroed before the kind is tested, so an unknown kind leaves zeros rather than old contents.
    std::memset(dst, 0, sizeof *dst * count);
    if (kind < 0 || kind >= kGoodsKinds) return;
    if (exclude == nullptr) exclude_count = 0;
    // stored moves on only when a code is kept. The list is chosen again on each turn, so with a
    // random rarity the items of one call can come from different lists.
    for (int32_t stored = 0; stored < count;) {
        const uint16_t* list = choose_list(kind, list_type);
        if (list == nullptr) {
            for (int32_t i = 0; i < count; i++) dst[i] = kDefaultItem[kind];
            return;
        }
        collect_candidates(list, kind, list_type, prefer_missing);
        // Happens with an empty list, or with prefer_missing when the catalogue holds every code
        // on offer. The whole result becomes 0, including codes stored on earlier turns.
        if (candidates.count == 0) {
            std::memset(dst, 0, sizeof *dst * count);
            return;
        }
        const uint16_t code = list[candidates.index[random_below(candidates.count)]];
        // Too few candidates to satisfy every exclusion means the draw is taken as it is. With 3
        // wanted and 2 excluded, 4 candidates are fewer than 5, so repeats and excluded codes are
        // accepted.
        bool keep = !rejected(code, dst, stored, exclude, exclude_count) || candidates.count < count + exclude_count;
        if (!keep) {
            // A draw whose every candidate is rejected would never end: keep the rejected one.
            keep = true;
            // One acceptable candidate is enough to turn keep false, which ends the search and
            // leads to another draw.
            for (int32_t i = 0; i < candidates.count && keep; i++)
                if (!rejected(list[candidates.index[i]], dst, stored, exclude, exclude_count)) keep = false;
        }
        if (keep) dst[stored++] = code;
    }
}

uint16_t shop_pick_item(int32_t kind, int32_t list_type) {
    uint16_t item = 0;
    shop_pick_items(&item, 1, nullptr, 0, kind, list_type, 0);
    return item;
}

bool shop_sells_item(uint16_t item, int32_t kind, int32_t list_type) {
    if (kind < 0 || kind >= kGoodsKinds || item == 0) return false;
    // Goes through the same choice as a draw, so list 0 stands in for a missing list and the
    // random type draws a rarity on each call. The whole list is searched, without the season
    // filter.
    const uint16_t* list = choose_list(kind, list_type);
    return list != nullptr && contains(list, list_length(list), item);
}

bool shop_item_in_catalog(uint16_t item) { return player_catalog_has(player_current(), item) != 0; }

int32_t shop_item_price(uint16_t item) {
    if (item == 0x2E00) return game_clock().now.year;
    // Done before the range tests, so all prices below are looked up by the catalogue code.
    item = item_to_catalog_code(item);
    if (item >= 0x2514 && item <= 0x251B) {
        static constexpr int32_t kFixed[8] = {160, 80, 600, 120, 240, 1'800, 1'400, 1'000};
        return kFixed[item - 0x2514];
    }
    if (item == 0x251E) return 500;
    const int32_t cls = item >> 12;
    if (cls == 1 || cls == 3) {
        const int32_t index = ftr_item_to_index(item);
        return index >= 0 && index < furniture_price_count ? furniture_prices[index] : 0;
    }
    if (cls != 2) return 0;
    // The third hex digit from the right is the category, the last two the index: 0x2A05 is
    // category 10, entry 5.
    const int32_t category = (item >> 8) & 0xF;
    const uint16_t* prices = category_prices[category];
    const int32_t n = category_price_count[category];
    if (prices == nullptr) return 0;
    if (category == 0) {
        // The 256 codes are four blocks of 64 designs, and the block sets the multiplier. 0x2045
        // is 69 past the start: design 5, pack 2, so twice the price of design 5.
        const int32_t design = (item - 0x2000) % 64, pack = (item - 0x2000) / 64 + 1;
        return design < n ? prices[design] * pack : 0;
    }
    const int32_t index = item - (0x2000 + 0x100 * category);
    if (index >= n) return 0;
    // Comes after the range check, so a code beyond the installed prices still costs 0, even if it
    // is not the native fruit.
    if (item >= 0x2800 && item <= 0x2804 && item != common_data.save.native_fruit) return 2'000;
    return prices[index];
}

uint16_t pick_missing_furniture(int32_t player) {
    const uint8_t* record = player >= 0 && player <= 3 ? player_record(player) : player_current();
    // Lists 5 and 3 get an even chance to be tried first. The other is tried when nothing is
    // missing from the first, and when both are complete an ordinary draw gives a code already
    // owned.
    const int32_t first = random_below(2) == 0 ? 5 : 3;
    uint16_t item = missing_from_list(lists[0][first], record);
    if (item == 0) item = missing_from_list(lists[0][first == 5 ? 3 : 5], record);
    if (item == 0) shop_pick_items(&item, 1, nullptr, 0, 0, random_below(2) == 0 ? 5 : 3, 0);
    return item;
}

// The step of 4 keeps to one code in each group of four: 0x15B0 up to 0x17A8.
void random_furniture_codes(uint16_t* dst, int32_t n) { random_codes(dst, n, 0x15B0, 4, 127); }
void random_music_codes(uint16_t* dst, int32_t n) { random_codes(dst, n, 0x2A00, 1, 0x34); }
void random_tool_codes(uint16_t* dst, int32_t n) { random_codes(dst, n, 0x2204, 1, 0x20); }

// Returns the money left in the wallet. A shortfall takes everything, bags included, and returns
// 0, the same as an exact payment, so player_can_afford has to be asked beforehand.
int32_t player_pay(int32_t amount) {
    uint8_t* record = player_current();
    if (record == nullptr) return 0;
    int32_t wallet = wallet_of(record);
    if (wallet >= amount) {
        set_wallet(record, wallet - amount);
        return wallet - amount;
    }
    // Bags are opened one by one, smallest first, and the change stays in the wallet. With 50 in
    // the wallet, one 100 bag and one 1,000 bag, paying 900 opens both and leaves 250.
    for (int32_t b = 0; b < 4; b++)
        for (int32_t slot = 0; slot < kPockets; slot++) {
            if (player_pocket_item(record, slot) != kBags[b]) continue;
            player_pocket_set(record, slot, 0, 0);
            wallet += kBagValue[b];
            if (wallet >= amount) {
                set_wallet(record, wallet - amount);
                return wallet - amount;
            }
        }
    set_wallet(record, 0);
    return 0;
}

bool player_can_afford(int32_t amount) {
    const uint8_t* record = player_current();
    if (record == nullptr) return amount <= 0;
    // Summed in 64 bits, because a wallet plus pockets full of the largest bags need not fit in
    // 32. The same four bag kinds count here as in player_pay.
    int64_t total = wallet_of(record);
    for (int32_t b = 0; b < 4 && total < amount; b++)
        total += int64_t{kBagValue[b]} * player_pocket_count(record, kBags[b]);
    return total >= amount;
}

namespace {
struct ToolCategory {
    const char* name;
    uint16_t first;
    int32_t count;
};
constexpr ToolCategory kToolCategories[18] = {
    {"", 0, 0},          {"FTR", 0x1000, 1266}, {"PPR", 0x2000, 256}, {"MNY", 0x2100, 4},  {"TOL", 0x2200, 92},
    {"FSH", 0x2300, 40}, {"CLT", 0x2400, 255},  {"ELS", 0x2500, 49},  {"CPT", 0x2600, 67}, {"WLL", 0x2700, 67},
    {"FOD", 0x2800, 8},  {"PLT", 0x2900, 11},   {"MSC", 0x2A00, 55},  {"DST", 0x2B00, 16}, {"LOT", 0x2C00, 96},
    {"IST", 0x2D00, 45}, {"HPY", 0x2E00, 2},    {"KAB", 0x2F00, 4},
};
ItemDebugTool tool{};

// Used by both the update and the drawing, so an index shown as --- is also one that cannot be
// given.
bool furniture_refused(int32_t index) {
    const int32_t category = ftr_index_class(index);
    return index > 1265 || category == 16 || category == 27;
}
} // namespace

ItemDebugTool& item_debug_tool(void) { return tool; }

void item_debug_tool_update(GameState* state) {
    const GamePad& pad = state->pads[2];
    const uint16_t press = pad.on.buttons, held = pad.now.buttons;
    if (press & 0x1000) {
        const int32_t on = !tool.on;
        // Switching either way puts category and value back to 0.
        tool = {on, 0, 0};
        return;
    }
    if (!tool.on) return;
    const ToolCategory& cat = kToolCategories[tool.category];
    // 0x8000 wins when both step buttons are held.
    const int32_t step = (held & 0x8000) ? 100 : (held & 0x4000) ? 10 : 1;
    if (press & 0x0800) {
        tool.category = (tool.category + 1) % 18;
        tool.value = 0;
    } else if (press & 0x0100) {
        tool.value += step;
        // Passing the end goes to 0 and drops the overshoot: in TOL with 92 entries, 85 + 10 gives
        // 0, not 3. Lowering stops at 0 and does not wrap.
        if (tool.value > cat.count - 1) tool.value = 0;
    } else if (press & 0x0200) {
        tool.value = tool.value - step < 0 ? 0 : tool.value - step;
    } else if ((press & 0x0400) && tool.category != 0) {
        uint16_t item;
        if (tool.category == 1) {
            if (furniture_refused(tool.value)) return;
            item = ftr_index_to_item(tool.value, 0);
        } else {
            item = static_cast<uint16_t>(cat.first + tool.value);
        }
        if (uint8_t* record = player_current()) player_pocket_add(record, item, 0);
    }
}

void item_debug_tool_draw(gfxprint* printer) {
    if (!tool.on) return;
    gfxprint_set_rgba(printer, 225, 225, 255, 255);
    gfxprint_move_to_cell(printer, 3, 20);
    const ToolCategory& cat = kToolCategories[tool.category];
    if (tool.category == 0)
        gfxprint_format(printer, "%s", cat.name);
    else if (tool.category == 1 && furniture_refused(tool.value))
        gfxprint_format(printer, "%s:---(%d)", cat.name, tool.value);
    else
        gfxprint_format(printer, "%s:%d", cat.name, tool.value);
}
