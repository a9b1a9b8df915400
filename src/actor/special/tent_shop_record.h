// The travelling sale's records shared by its room, keeper, barker and event: the sale record
// in the control actors' event data area and the room's last visitor in the runtime part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/common_block.h"
#include "game/m_event_links.h"

// The travelling sale's record, the tail of the special day's notice in the control actors' event
// data area (after its date and kind): the first two buyers, the time the stock sold out, the
// sales (3 sold out), what the first two bought and the goods.
struct tent_shop_record {
    uint8_t buyer[2][20];
    RtcDateTime sold_out;
    int32_t sales;
    uint16_t bought[2];
    uint16_t goods[3];
};
// Where the save layer converts the sale's tail (kind 2).
static_assert(kEventNoticeTail + offsetof(tent_shop_record, buyer) + sizeof(tent_shop_record::buyer[0]) == 0x20);
static_assert(kEventNoticeTail + offsetof(tent_shop_record, sold_out) == 0x34);
static_assert(kEventNoticeTail + offsetof(tent_shop_record, sales) == 0x3C);
static_assert(kEventNoticeTail + offsetof(tent_shop_record, bought) == 0x40);
static_assert(kEventNoticeTail + offsetof(tent_shop_record, goods) == 0x44);
static_assert(kEventNoticeTail + sizeof(tent_shop_record) <= sizeof(SaveArea::control_events));
inline tent_shop_record* tent_shop(void) { return reinterpret_cast<tent_shop_record*>(event_notice_tail()); }
// The goods on offer (0 once sold): the record's goods.
inline uint16_t* sale_stock_items(void) { return tent_shop()->goods; }

// The last visitor's identity and the tent-exit value (1 after the keeper's removal, 0 after the
// barker's), in the runtime part.
struct tent_visitor_record {
    uint8_t identity[20];
    uint8_t exit;
    uint8_t spare[3];
};
static_assert(sizeof(tent_visitor_record) == 24);
inline tent_visitor_record* tent_visitor(void) {
    return reinterpret_cast<tent_visitor_record*>(common_data.rt.tent_visitor);
}
