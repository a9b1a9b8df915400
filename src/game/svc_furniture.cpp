/*
 * Routes furniture calls through a replaceable table of function pointers. A plain call such as
 * furniture_queue_place fetches the table and jumps through its entry. Except for the size class,
 * the program's entries then look up the room's furniture manager on each call, since there may be
 * none. Placement and queueing also turn the item code into a furniture number on the way.
 */
#include "game/svc_furniture.h"

#include "actor/furniture/furniture_manager.h"
#include "game/svc_table.h"

namespace {

// The services go to the room's furniture manager when one lives (its table is published).
int32_t table_present() { return furniture_service() != nullptr ? 1 : 0; }

void reload_banks() {
    if (furniture_service_table* t = furniture_service()) t->reload_banks();
}

// A furniture item's number; items given by their number pass through.
uint16_t number_of(uint16_t item) {
    const int32_t n = furniture_number_of_code(item);
    // Zero counts as a found number, so only a negative n falls back: n = 0 gives 0, while n = -1
    // gives the item as passed in.
    return static_cast<uint16_t>(n >= 0 ? n : item);
}

int32_t place_in_front(PlayState* play, uint16_t item, FurniturePlacement* out) {
    furniture_service_table* t = furniture_service();
    // -3 tells a room with no manager apart from the search's own -2 and -1; out is left untouched
    // in this case.
    if (t == nullptr) return -3;
    int16_t facing = 0;
    const int32_t r =
        t->place_in_front(play, number_of(item), &out->unit_x, &out->unit_z, &facing, &out->corner, &out->on_top);
    // The manager writes a 16-bit facing into the local, which is widened here whatever r says.
    out->facing = facing;
    return r;
}

int32_t queue_place(PlayState* play, uint16_t item, int32_t value, const FurniturePlacement* at) {
    furniture_service_table* t = furniture_service();
    // With no manager the answer is 0, the same value as when all requests are taken.
    if (t == nullptr) return 0;
    return t->queue_place(play, static_cast<int16_t>(number_of(item)), value, at->unit_x, at->unit_z,
                          static_cast<int16_t>(at->facing), at->corner, static_cast<int16_t>(at->on_top));
}

// Must not call furniture_item_size_class: that goes through the table and would come straight
// back here without end.
int32_t size_class(uint16_t code) { return furniture_item_size_class_of_record(code); }

} // namespace

FurnitureServices furniture_program_table() {
    FurnitureServices s{};
    s.furniture_item_size_class = &size_class;
    s.furniture_reload_banks = &reload_banks;
    s.furniture_table_present = &table_present;
    s.furniture_place_in_front = &place_in_front;
    s.furniture_queue_place = &queue_place;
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
