#include "game/svc_furniture.h"
#include "game/later_parts.h"
#include "game/svc_table.h"

FurnitureServices furniture_program_table() {
    FurnitureServices s{};
    later_furniture_slots(s);
    return s;
}

FurnitureServices& furniture_services() { return service_table<FurnitureServices, furniture_program_table>(); }
void install_furniture_services(const FurnitureServices& table) { furniture_services() = table; }

int32_t furniture_item_size_class(uint16_t code) { return furniture_services().furniture_item_size_class(code); }
void furniture_reload_banks(void) { furniture_services().furniture_reload_banks(); }
int32_t furniture_table_present(void) { return furniture_services().furniture_table_present(); }
int32_t furniture_place_in_front(PlayState* play, uint16_t item, FurniturePlacement* out) {
    return furniture_services().furniture_place_in_front(play, item, out);
}
int32_t furniture_queue_place(PlayState* play, uint16_t item, int32_t value, const FurniturePlacement* at) {
    return furniture_services().furniture_queue_place(play, item, value, at);
}
