#include "actor/structure/svc_bg_item.h"

#include "game/later_parts.h"
#include "game/svc_table.h"

BgItemServices bg_item_program_table() {
    BgItemServices s{};
    later_bg_item_slots(s);
    return s;
}

BgItemServices& bg_item_services() { return service_table<BgItemServices, bg_item_program_table>(); }
void install_bg_item_services(const BgItemServices& table) { bg_item_services() = table; }

void field_item_draw_shadow(PlayState* play, const structure_shadow_record* record, int32_t flag) {
    bg_item_services().draw_shadow(play, record, flag);
}
