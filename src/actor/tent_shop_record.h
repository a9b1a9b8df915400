// The travelling sale's records shared by its room, keeper, barker and event: the sale record
// in the control actors' event data area and the room's last visitor in the runtime part.
#pragma once

#include <cstdint>

#include "game/common_block.h"

// The travelling sale's record in the control actors' event data area: the first two buyers,
// the time the stock sold out, the sales (3 sold out), what the first two bought and the goods.
struct tent_shop_record {
    uint8_t buyer[2][20];
    RtcDateTime sold_out;
    int32_t sales;
    uint16_t bought[2];
    uint16_t goods[3];
};
static_assert(sizeof(tent_shop_record) <= sizeof(SaveArea::control_events));
inline tent_shop_record* tent_shop(void) {
    return reinterpret_cast<tent_shop_record*>(common_data.save.control_events);
}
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
