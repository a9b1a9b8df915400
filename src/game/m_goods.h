// Goods lists, prices and the wallet: the six goods kinds with their rarity and special lists
// (game data, installed or loaded from big-endian records), the draw every giver of goods uses,
// the sale price of any item code, catalogue tests, random-code routines and paying with bags.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kGoodsKinds = 6;
inline constexpr int32_t kGoodsListTypes = 24;
inline constexpr int32_t kGoodsRandomRarity = 8;
inline constexpr int32_t kFurniturePrices = 1266;
inline constexpr int32_t kPriceCategories = 16;

// Lists of one kind by list type (0-2 rarity lists, 3-7 and 9-23 special lists), each ended by 0;
// null where the kind has no such list.
struct GoodsKindLists {
    const uint16_t* lists[kGoodsListTypes];
};
void goods_install_lists(int32_t kind, const GoodsKindLists& lists);
void goods_clear_lists(void);
// Records {u8 kind, u8 list type, u16 count, count u16 codes}, big-endian, one after another;
// replaces every list. False (and no lists) on a malformed or oversized table.
bool goods_load_lists(const uint8_t* data, size_t size);
const uint16_t* goods_list(int32_t kind, int32_t list_type);

// Furniture prices by furniture index and class-2 prices by category, each of the given length.
void goods_install_prices(const uint16_t* furniture, int32_t count);
void goods_install_category_prices(int32_t category, const uint16_t* prices, int32_t count);
// Declares the lists (per kind, ended by 0), the furniture prices and the class-2 prices by
// category (256 each, with their number) as game data.
void goods_data_tables(void);

// The season block of the clothing lists for a month and day: 0 spring, 1 summer, 2 autumn, 3 winter.
int32_t goods_clothing_season(int32_t month, int32_t day);
// The rarity a random-rarity draw takes now (luck and one random integer 0-99).
int32_t goods_random_rarity(void);
// The list index 0-2 of a kind that serves a rarity.
int32_t goods_list_of_rarity(int32_t kind, int32_t rarity);

void shop_pick_items(uint16_t* dst, int32_t count, const uint16_t* exclude, int32_t exclude_count, int32_t kind,
                     int32_t list_type, int32_t prefer_missing);
// One item of a kind from a list type (0: none).
uint16_t shop_pick_item(int32_t kind, int32_t list_type);
bool shop_sells_item(uint16_t item, int32_t kind, int32_t list_type);
int32_t shop_item_price(uint16_t item);
bool shop_item_in_catalog(uint16_t item);
uint16_t pick_missing_furniture(int32_t player);

void random_furniture_codes(uint16_t* dst, int32_t n);
void random_music_codes(uint16_t* dst, int32_t n);
void random_tool_codes(uint16_t* dst, int32_t n);

int32_t player_pay(int32_t amount);
bool player_can_afford(int32_t amount);

// The debug item tool on the third controller: switched with 0x1000, categories stepped with
// 0x0800, the value raised and lowered with 0x0100 and 0x0200 (by 10 or 100 while 0x4000 or
// 0x8000 is held), the item given into the first empty pocket with 0x0400.
struct ItemDebugTool {
    int32_t on, category, value;
};
ItemDebugTool& item_debug_tool(void);
struct GameState;
struct gfxprint;
void item_debug_tool_update(GameState* state);
void item_debug_tool_draw(gfxprint* printer);
