// The town's shop: its saved record (level, sales, stock of the day, featured goods, dates), the
// opening hours and state of the moment, the kind of the day, restocking, the shop's letters and
// the field-make numbers of its scenes.
#pragma once

#include <cstdint>

#include "game/common_block.h"

inline constexpr int32_t kShopStockSlots = 39;

// The shop's part of the save area (the record at 0x20340).
struct ShopRecord {
    uint8_t rarity_map[5];
    uint8_t spare_05;
    uint8_t customer_ids[10][20];
    uint16_t stock[kShopStockSlots];
    uint16_t special_item;
    uint16_t featured[3];
    uint8_t counted_stock;
    uint8_t spare_125;
    uint16_t shop_flags;
    uint32_t sales;
    RtcDateTime stock_date;
    RtcDateTime renovation_date;
    uint32_t visitor_came;
};
static_assert(sizeof(ShopRecord) == 0x140);
static_assert(offsetof(ShopRecord, stock) == 0x2040E - 0x20340);
static_assert(offsetof(ShopRecord, special_item) == 0x2045C - 0x20340);
static_assert(offsetof(ShopRecord, counted_stock) == 0x20464 - 0x20340);
static_assert(offsetof(ShopRecord, shop_flags) == 0x20466 - 0x20340);
static_assert(offsetof(ShopRecord, sales) == 0x20468 - 0x20340);
static_assert(offsetof(ShopRecord, stock_date) == 0x2046C - 0x20340);
static_assert(offsetof(ShopRecord, visitor_came) == 0x2047C - 0x20340);

ShopRecord* shop_record(void);

// Opening states and day kinds.
enum : int32_t {
    kShopPre = 0,
    kShopEnd = 1,
    kShopOpen = 2,
    kShopRenewing = 3,
    kShopPreEvent = 4,
    kShopEndEvent = 5,
    kShopOpenEvent = 6,
};
enum : int32_t { kShopDayOrdinary, kShopDayEvent, kShopDayOctober, kShopDayMonthEnd, kShopDaySale };

extern int32_t shop_day_kind;
extern int32_t shop_event_variant_seen;

int32_t shop_level(void);
uint32_t shop_sales(void);
int32_t shop_level_from_sales(void);
bool shop_apply_level(void);
void shop_add_sales(uint32_t amount);
int32_t shop_opening_hour(void);
int32_t shop_closing_hour(void);
int32_t shop_open_state(void);
void shop_update_state(void);
bool shop_is_renovating(void);
const char* shop_state_name(int32_t state);

void shop_daily_update(void);
void shop_restock(void);
void shop_reset(void);
void shop_start_over(void);
void shop_pick_featured(void);
int32_t shop_stock_count(void);
int32_t shop_goods_kind(uint16_t item);
int32_t shop_record_sale(uint16_t item, uint16_t* stock, int32_t count, uint16_t replacement);
// The goods' sale marked in a list (the shop goods control's name for it).
inline int32_t shop_stock_mark_sold(uint16_t item, uint16_t* list, int32_t length, uint16_t mark) {
    return shop_record_sale(item, list, length, mark);
}
bool shop_note_visitor(void);

// Renovation, driven by the shop control actor: planning it two days ahead (true when planned),
// dropping a plan the clock was put back from (true when dropped), and opening the enlarged shop
// once its date has come (true when done).
bool shop_renovation_plan(void);
bool shop_renovation_drop_if_put_back(void);
bool shop_renovation_finish(void);
void shop_send_renovation_letters(void);
// The letters announcing the renovation (flag bit 3): from the day before its date while the level
// waits, at once once it has been raised.
void shop_send_due_renovation_letters(void);
void shop_advert_letter(int32_t player);
void shop_send_letter(int32_t house, int32_t level, uint16_t item, int32_t variant, int32_t mailbox);

int32_t shop_scene_block_type(int32_t scene);
int32_t shop_scene_layout(int32_t scene);
int32_t shop_event_variant(void);

bool is_last_day_of_month(void);
bool is_october_second_half(void);
bool is_november_sale_day(void);
bool field_replace_item_block00(uint16_t new_item, uint16_t old_item);

// The island's item placeholders turned into goods (the island transfer actor calls it), one unit
// at a time with its world position; a random furniture of a furniture category (0x1EF8 none).
struct Vec3f;
void island_realize_items(void);
uint16_t island_realize_unit(uint16_t item, const Vec3f* position);
uint16_t random_furniture_of_category(int32_t category);
uint16_t random_furniture_1066_1080(void);

struct gfxprint;
// The shop's debug lines: level, sales and state, then the rarity chances of the lists.
void shop_debug_draw(gfxprint* printer);

// The game-side copy of the port setting that drops the visitor condition of the last level.
int32_t shop_visitor_requirement_off(void);
