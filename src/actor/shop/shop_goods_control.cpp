/*
 * Turns a shop room's marker units into goods, then answers questions about them while the room
 * exists. The constructor chooses the stock by the day's kind, places it on matching markers,
 * fills in seasonal goods and finally clears unused markers. It then publishes a service that
 * reads the item on a unit and records a purchase. Purchases write sold codes both to the floor
 * and to the stock list; because that list outlives the actor, most sold places can be laid out
 * again on the next entry. The destructor withdraws the service.
 */
#include "actor/shop/shop_goods_control.h"

#include "actor/furniture/furniture_manager.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_goods.h"
#include "game/m_shop.h"
#include "game/play.h"

#include <initializer_list>

namespace {

// Static, so what is written through shop_opening_event_list is still there when a room's
// constructor runs.
uint16_t g_event_goods[kShopEventGoods];

// These codes lie inside 0xFE0D to 0xFE18, the range shop_goods_item_at_unit reports as no goods.
// A new sold code has to stay in it, or the mark would need its own test there.
constexpr uint16_t kSoldDiary = 0xFE0E, kSoldClothing = 0xFE0F, kSoldFurniture = 0xFE10, kSoldCarpet = 0xFE11,
                   kSoldWallpaper = 0xFE12, kSoldSeasonal = 0xFE13, kSoldOther = 0xFE14, kSoldFeatured = 0xFE15,
                   kSoldUmbrella = 0xFE16, kSoldPaint = 0xFE17, kSoldTicket = 0xFE18;
constexpr uint16_t kSeasonalGoods = 0x2E00, kHarvestGoods = 0x2806;

bool in(uint16_t c, uint16_t lo, uint16_t hi) { return c >= lo && c <= hi; }
bool furniture(uint16_t c) { return (c >> 12) == 1 || (c >> 12) == 3; }
bool stationery(uint16_t c) { return in(c, 0x2000, 0x2100); }
bool umbrella(uint16_t c) { return in(c, 0x2204, 0x222B); }
bool paint(uint16_t c) { return in(c, 0x222D, 0x2238); }

// The service functions receive only unit numbers, so the purchase finds its stock list through
// this pointer.
ShopGoodsControl* g_owner = nullptr;

// Turns every marker left into the code.
void replace_all(uint16_t marker, uint16_t code) {
    // Each pass uses up one marker, and the loop ends when none is left. The code must differ from
    // the marker, or the loop would never finish.
    while (shop_place_at_marker(code, marker)) {}
}

void place_seasonal(uint16_t item, const uint16_t* markers, int32_t kinds) {
    // With 3 counted and one marker kind on 5 units, 3 units get the item and 2 get the seasonal
    // sold code. The signed cast makes a low byte of 0xFF count as -1, which places none.
    int32_t left = static_cast<int8_t>(shop_record()->counted_stock);
    for (int32_t k = 0; k < kinds; ++k)
        while (left > 0 && shop_place_at_marker(item, markers[k])) --left;
    for (int32_t k = 0; k < kinds; ++k) replace_all(markers[k], kSoldSeasonal);
}

void mark_sold(ShopGoodsControl* shop, uint16_t item, uint16_t mark) {
    shop_stock_mark_sold(item, shop->stock, shop->stock_length, mark);
}

} // namespace

const ActorProfile shop_goods_profile = {kShopGoodsProfile,
                                         kPartControllers,
                                         0x30u,
                                         0,
                                         3,
                                         sizeof(ShopGoodsControl),
                                         &shop_goods_ct,
                                         &shop_goods_dt,
                                         [](Actor*, PlayState*) {},
                                         [](Actor*, PlayState*) {},
                                         nullptr};

uint16_t* shop_opening_event_list(void) { return g_event_goods; }

// Takes sold codes as well as goods, so a sold slot in the stock returns to the same kind of spot
// as its item. The event day comes first because its goods share one marker whatever their class.
uint16_t shop_spot_marker_of(uint16_t c) {
    if (shop_day_kind == kShopDayEvent) return 0xFE07;
    if (c == 0x251E) return 0xFE0C;
    if (furniture(c)) return 0xFE02;
    if (stationery(c) || in(c, 0x2B00, 0x2B0F) || c == kSoldDiary) return 0xFE00;
    if (in(c, 0x2600, 0x2643) || c == kSoldCarpet) return 0xFE03;
    if (in(c, 0x2700, 0x2743) || c == kSoldWallpaper) return 0xFE04;
    if (c == kSoldFurniture) return 0xFE02;
    if (in(c, 0x2400, 0x24FF) || c == kSoldClothing) return 0xFE01;
    // The narrow ranges are tested inside the wide one: 0x2210 gives 0xFE0A, 0x2230 gives 0xFE0B
    // and 0x2250 gives 0xFE06.
    if (in(c, 0x2200, 0x225C)) return umbrella(c) ? 0xFE0A : (paint(c) ? 0xFE0B : 0xFE06);
    if (c == kSoldOther) return 0xFE06;
    if (c == kSoldUmbrella) return 0xFE0A;
    if (c == kSoldPaint) return 0xFE0B;
    if (c == kSoldTicket) return 0xFE0C;
    if (in(c, 0x2900, 0x2901)) return 0xFE05;
    if (c == kHarvestGoods) return 0xFE08;
    // In the October case these goods move to 0xFE05, leaving 0xFE08 to the harvest goods that
    // place_seasonal adds there.
    if (in(c, 0x2902, 0x290A)) return shop_day_kind == kShopDayOctober ? 0xFE05 : 0xFE08;
    return 0;
}

bool shop_place_at_marker(uint16_t item, uint16_t marker) { return field_replace_item_block00(item, marker); }

int32_t shop_level_of_scene(int32_t scene) {
    switch (scene) {
    case 9: return 0;
    case 23: return 1;
    case 24: return 2;
    case 25: return 3;
    default: return -1;
    }
}

void shop_goods_ct(Actor* actor, PlayState* play) {
    ShopGoodsControl* shop = reinterpret_cast<ShopGoodsControl*>(actor);
    const int32_t scene = static_cast<int32_t>(common_data.save.header.scene);
    const int32_t level = shop_level_of_scene(scene);
    actor->argument = static_cast<int16_t>(level);
    const int32_t mode = shop_day_kind;
    if (mode == kShopDayMonthEnd && level >= 0) {
        // Level 1 puts the drum at x 240, z 190; level 2 keeps x but moves it to z 350.
        const float x = level == 0 ? 160.0f : 240.0f, z = level >= 2 ? 350.0f : 190.0f;
        m_actor_spawn(&play->actors, play, kLotteryDrumProfile, x, 60.0f, z, 0, 0, 0, 255, 255, -1, 0, 0, 0xFF, -1);
    }
    // Scene 29 has no level of its own, yet its room gets goods too, so -1 alone must not end the
    // constructor.
    if (level < 0 && scene != 29) return;
    ShopRecord* record = shop_record();
    // This points at the list itself, not at a copy, so a sold mark written through it remains
    // after the actor is gone.
    shop->stock = mode == kShopDayEvent ? g_event_goods : record->stock;
    shop->stock_length = mode == kShopDayEvent ? kShopEventGoods : kShopStockSlots;
    shop->stock_count = 0;
    for (int32_t i = 0; i < shop->stock_length; ++i) shop->stock_count += shop->stock[i] != 0;
    shop_note_visitor();
    if (mode == kShopDayMonthEnd) {
        // Each call takes the first unit still holding 0xFE02, so the order 2, 0, 1 decides which
        // prize stands where.
        for (int32_t prize : {2, 0, 1}) shop_place_at_marker(record->featured[prize], 0xFE02);
    } else {
        for (int32_t i = 0; i < shop->stock_count; ++i) {
            const uint16_t item = shop->stock[i];
            if (item == 0) continue;
            const uint16_t marker = shop_spot_marker_of(item);
            if (marker != 0) shop_place_at_marker(item, marker);
        }
        if (mode != kShopDayEvent) {
            if (record->special_item != 0) shop_place_at_marker(record->special_item, 0xFE09);
            if (mode == kShopDaySale) {
                // The stock has been placed already, so seasonal goods only get leftover spots.
                // The order here is the priority when the count runs out before the markers do.
                static constexpr uint16_t kSaleMarkers[6] = {0xFE06, 0xFE0C, 0xFE0B, 0xFE00, 0xFE05, 0xFE08};
                place_seasonal(kSeasonalGoods, kSaleMarkers, 6);
            } else if (mode == kShopDayOctober) {
                static constexpr uint16_t kHarvestMarkers[1] = {0xFE08};
                place_seasonal(kHarvestGoods, kHarvestMarkers, 1);
            } else {
                replace_all(0xFE05, kSoldSeasonal);
                replace_all(0xFE08, kSoldSeasonal);
            }
        }
    }
    // Must come after all placing, since it removes the markers the placing looks for. Afterwards
    // no display marker is left in the block to be read as an item.
    for (uint16_t marker = 0xFE00; marker <= 0xFE0C; ++marker) replace_all(marker, kNoGoods);
    shop->service = {actor, &shop_goods_item_at_unit, &shop_goods_buy_at_unit};
    // The published pointer leads into this actor's own memory, so it must not outlive the actor.
    service_table_pointers().shop_goods = &shop->service;
    g_owner = shop;
}

void shop_goods_dt(Actor* actor, PlayState*) {
    ShopGoodsControl* shop = reinterpret_cast<ShopGoodsControl*>(actor);
    // The comparison keeps a late destructor from removing the service of another control that has
    // registered in the meantime.
    if (service_table_pointers().shop_goods == &shop->service) service_table_pointers().shop_goods = nullptr;
    if (g_owner == shop) g_owner = nullptr;
}

uint16_t shop_goods_item_at_unit(int32_t ux, int32_t uz) {
    const uint16_t* unit = field_item_ptr_at_unit(ux, uz);
    if (unit == nullptr) return kNoGoods;
    const uint16_t c = *unit;
    if (in(c, 0xFE0D, 0xFE18)) return kNoGoods;
    if (furniture(c)) return c;
    if (in(c, 0x2000, 0x2100) || in(c, 0x2200, 0x225C) || in(c, 0x2400, 0x24FF) || c == 0x251E ||
        in(c, 0x2600, 0x2643) || in(c, 0x2700, 0x2743) || c == kHarvestGoods || in(c, 0x2900, 0x290A) ||
        in(c, 0x2B00, 0x2B0F) || c == kSeasonalGoods)
        return c;
    // For this code the unit does not hold the item itself, so the furniture service is asked for
    // it. If that service is absent or finds nothing, the unit counts as bare.
    if (c == 0xFE1F) {
        furniture_service_table* f = furniture_service();
        uint16_t code = kNoGoods;
        int32_t slot = 0;
        if (f != nullptr && f->furniture_at_unit(&code, &slot, ux, uz, 0)) return code;
    }
    return kNoGoods;
}

// Returns 1 for stationery, which stays on its shelf unmarked, and 0 otherwise. The item is read
// before anything is changed, because price and mark both depend on it.
int32_t shop_goods_buy_at_unit(int32_t ux, int32_t uz) {
    shop_goods_service_table* service = service_table_pointers().shop_goods;
    ShopGoodsControl* shop = g_owner;
    if (service == nullptr || shop == nullptr) return 0;
    const uint16_t c = service->item_at_unit(ux, uz);
    shop_add_sales(static_cast<uint32_t>(shop_item_price(c)));
    if (c == kSeasonalGoods || c == kHarvestGoods || in(c, 0x2900, 0x290A)) {
        mark_sold(shop, c, kSoldSeasonal);
        field_set_item_at_unit(kSoldSeasonal, ux, uz, 0);
        return 0;
    }
    if (in(c, 0x2400, 0x24FF)) {
        mark_sold(shop, c, kSoldClothing);
        // Clothing is also shown by a separate display, which has to be hidden. The floor gets the
        // no-goods code here, while the stock gets the sold mark.
        if (shop_display_service* display = service_table_pointers().shop_display) display->hide_at_unit(ux, uz);
        field_set_item_at_unit(kNoGoods, ux, uz, 0);
        return 0;
    }
    uint16_t mark = 0;
    if (furniture(c)) {
        if (furniture_service_table* f = furniture_service()) {
            uint16_t code = 0;
            int32_t slot = 0;
            // The piece is removed from the furniture service's slot first; the floor code is
            // written further down, when the mark is known.
            if (f->furniture_at_unit(&code, &slot, ux, uz, 0)) f->remove_slot(slot);
            mark = c == shop_record()->special_item ? kSoldFeatured : kSoldFurniture;
        }
    } else if (in(c, 0x2600, 0x2643)) {
        mark = kSoldCarpet;
    } else if (in(c, 0x2700, 0x2743)) {
        mark = kSoldWallpaper;
    } else if (in(c, 0x2B00, 0x2B0F)) {
        mark = kSoldDiary;
    } else if (c == 0x251E) {
        mark = kSoldTicket;
    } else if (umbrella(c)) {
        if (shop_umbrella_service* u = service_table_pointers().shop_umbrella) u->mark_sold(ux, uz);
        mark = kSoldUmbrella;
    } else if (paint(c)) {
        mark = kSoldPaint;
    } else if (in(c, 0x2200, 0x225C)) {
        mark = kSoldOther;
    } else if (stationery(c)) {
        return 1;
    }
    if (shop_day_kind == kShopDayEvent && !event_flag_test(0)) return 0;
    if (mark == 0) return 0;
    // Buying 0x2612 writes 0xFE11 to the stock and the floor. On the next entry
    // shop_spot_marker_of maps 0xFE11 to 0xFE03, the same marker as for 0x2612.
    mark_sold(shop, c, mark);
    field_set_item_at_unit(mark, ux, uz, 0);
    return 0;
}
