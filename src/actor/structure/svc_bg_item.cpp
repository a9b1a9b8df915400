/*
 * Passes structure shadow drawing on to the field item service through a table that can be
 * replaced.
 */
#include "actor/structure/svc_bg_item.h"

#include "bg_item/bg_item_service.h"
#include "game/service_tables.h"
#include "game/svc_table.h"

BgItemServices bg_item_program_table() {
    BgItemServices s{};
    // Looks the service up at each call, so it may be published later; until then no shadow is
    // drawn.
    s.draw_shadow = [](PlayState* play, const structure_shadow_record* record, int32_t flag) {
        field_item_service_table* items = service_table_pointers().field_item_service;
        if (items != nullptr && items->draw_shadow != nullptr) items->draw_shadow(play, record, flag);
    };
    return s;
}

BgItemServices& bg_item_services() { return service_table<BgItemServices, bg_item_program_table>(); }
void install_bg_item_services(const BgItemServices& table) { bg_item_services() = table; }
