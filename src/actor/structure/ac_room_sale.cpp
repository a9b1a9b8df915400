/*
 * Puts the sale's goods on their units and answers questions about them through a table of two
 * functions. The constructor writes the units while the sale's event flag is set, then publishes
 * the table, which lives inside the actor; the destructor has to withdraw it, or the pointer would
 * outlive its memory. The same goods stand in the stock, the block's items and the furniture
 * slots, and taking one touches each of these.
 */
#include "actor/special/tent_shop_record.h"
#include "actor/structure/ac_room_sale.h"

#include "actor/furniture/furniture_manager.h"
#include "actor/structure/structure_actor.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/service_tables.h"

namespace {

// The top four bits are the class, so 0xFE10 and 0xFFFF, both class 15, fail.
bool is_furniture(uint16_t item) { return (item >> 12) == 1 || (item >> 12) == 3; }

uint16_t sale_item_at_unit(int32_t x, int32_t z) {
    furniture_service_table* furniture = service_table_pointers().furniture_service;
    uint16_t code = 0;
    int32_t slot = 0;
    // The remainder makes the unit local to its block: x 18 is asked for as 2.
    if (furniture == nullptr || !furniture->furniture_at_unit(&code, &slot, x % 16, z % 16, 0) || !is_furniture(code))
        return 0xFFFF;
    return code;
}

int32_t sale_take_item(uint32_t x, uint32_t z) {
    const uint16_t item = sale_item_at_unit(static_cast<int32_t>(x), static_cast<int32_t>(z));
    furniture_service_table* furniture = service_table_pointers().furniture_service;
    if (!is_furniture(item) || furniture == nullptr) return 0;
    uint16_t code = 0;
    int32_t slot = 0;
    if (!furniture->furniture_at_unit(&code, &slot, static_cast<int32_t>(x), static_cast<int32_t>(z), 0)) return 0;
    // Furniture and unit are cleared before the stock is searched, so a result of 0 at the end can
    // still follow a removal.
    furniture->remove_slot(slot);
    if (uint16_t* items = field_block_items(0, 0)) items[(z * 16 + x) & 0xFF] = kEmptyDisplayUnit;
    for (int32_t i = 0; i < 3; i++) {
        uint16_t& stock = sale_stock_items()[i];
        // Matched by item code and not by unit: of two equal goods, the lower entry is marked sold
        // first.
        if (stock == item) {
            stock = 0;
            return 1;
        }
    }
    return 0;
}

} // namespace

const ActorProfile room_sale_profile = {
    kRoomSaleProfile,      kPartObjects,          0x30,    0, 3, sizeof(room_sale_actor), &room_sale_ct, &room_sale_dt,
    &structure_proc_empty, &structure_proc_empty, nullptr,
};

void room_sale_place_stock(void) {
    uint16_t* items = field_block_items(0, 0);
    if (items == nullptr) return;
    for (int32_t i = 0; i < 3; i++) {
        const uint16_t stock = sale_stock_items()[i];
        uint16_t& unit = items[kSaleDisplayUnits[i][1] * 16 + kSaleDisplayUnits[i][0]];
        if (stock == 0)
            unit = kEmptyDisplayUnit;
        else if (is_furniture(stock))
            unit = stock;
    }
}

void room_sale_ct(Actor* actor, PlayState*) {
    auto* sale = reinterpret_cast<room_sale_actor*>(actor);
    if (event_flag_test(kRoomSaleFlag)) room_sale_place_stock();
    sale->table = {&sale_item_at_unit, &sale_take_item};
    service_table_pointers().room_sale_service = &sale->table;
}

void room_sale_dt(Actor*, PlayState*) { service_table_pointers().room_sale_service = nullptr; }
